/*
 * Creates the shared widgets as children of the dialog, which owns them; the returned struct only
 * points at them. setUpSymbolTableForm() has to come first, as the other two functions work on the
 * widgets it made. The texts arrive already translated, so they can be set again whenever the
 * language changes.
 */
#include "widgets/symboltableform.h"

#include <QDialog>
#include <QHeaderView>
#include <QVBoxLayout>

#include "widgets/lineedit.h"
#include "widgets/tableview.h"

SymbolTableForm setUpSymbolTableForm(QDialog *dialog, const char *objectName)
{
    SymbolTableForm form;
    dialog->setObjectName(QLatin1String(objectName));
    dialog->resize(700, 485);
    // Given the dialog as parent, the layout installs itself as the dialog's layout.
    form.layout = new QVBoxLayout(dialog);
    form.layout->setObjectName(QStringLiteral("verticalLayout"));
    form.lineEdit = new LineEdit(dialog);
    form.lineEdit->setObjectName(QStringLiteral("lineEdit"));
    form.tableView = new TableView(dialog);
    form.tableView->setObjectName(QStringLiteral("tableView"));
    form.tableView->setAlternatingRowColors(true);
    form.tableView->setShowGrid(false);
    form.tableView->setSortingEnabled(true);
    form.tableView->verticalHeader()->setVisible(false);
    form.tableView->horizontalHeader()->setVisible(false);
    form.layout->addWidget(form.lineEdit);
    form.layout->addWidget(form.tableView);
    return form;
}

void showSymbolModel(TableView *tableView, QAbstractItemModel *model)
{
    if (model)
        tableView->setModel(model);
    // Set on the header as a whole, so it also holds for columns that a model brings later.
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void retranslateSymbolTableForm(const SymbolTableForm &form, const QString &filterText, const QString &placeholder)
{
    form.lineEdit->setPlaceholderText(filterText);
    form.tableView->setPlaceholderText(placeholder);
}
