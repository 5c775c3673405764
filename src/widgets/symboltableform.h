#pragma once

// The form both symbol dialogs share: a filter line above a table of the broker's symbols,
// 700 x 485, the table without grid or headers, sortable, with the "No symbols" placeholder.

class LineEdit;
class QAbstractItemModel;
class QDialog;
class QString;
class QVBoxLayout;
class TableView;

struct SymbolTableForm
{
    QVBoxLayout *layout = nullptr;
    LineEdit *lineEdit = nullptr;
    TableView *tableView = nullptr;
};

// Builds the form into dialog (named objectName) and adds the filter and the table to its
// layout; the caller adds what follows them.
SymbolTableForm setUpSymbolTableForm(QDialog *dialog, const char *objectName);
// Shows model (none leaves the table empty) with its columns stretched to the table's width.
void showSymbolModel(TableView *tableView, QAbstractItemModel *model);
// The translated texts of the form, in the dialog's own translation context.
void retranslateSymbolTableForm(const SymbolTableForm &form, const QString &filterText, const QString &placeholder);
