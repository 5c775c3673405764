/*
 * Lets the user filter a symbol table and reports the chosen row through symbolSelected() before
 * closing. The factory supplies a lookup, which provides the table's model, applies the filter
 * text and maps a row to its symbol. The OK button, Return in the filter field and activating a
 * row all lead to accept(), which reads the table's current index. Factory and lookup may both be
 * null, and the dialog then still opens and closes.
 */
#include "widgets/symboldialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/isymbollookup.h"
#include "widgets/lineedit.h"
#include "widgets/tableview.h"

SymbolDialog::SymbolDialog(std::shared_ptr<IBrokerWidgetFactory> factory, QWidget *parent)
    : QDialog(parent), m_factory(std::move(factory))
{
    m_form = setUpSymbolTableForm(this, "SymbolDialog");
    m_form.tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_form.tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_form.layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SymbolDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SymbolDialog::reject);

    if (m_factory)
        m_lookup = m_factory->createSymbolLookup(this);

    // The text comes from retranslateUi(). The action role makes the button neither accept nor
    // reject the dialog.
    m_addSymbols = m_buttonBox->addButton(QString(), QDialogButtonBox::ActionRole);
    connect(m_addSymbols, &QPushButton::clicked, this, &SymbolDialog::addSymbols);

    // A factory without a lookup (a broker that offers no search) leaves an empty table.
    showSymbolModel(m_form.tableView, m_lookup ? m_lookup->model() : nullptr);

    connect(m_form.lineEdit, &QLineEdit::returnPressed, this, &SymbolDialog::acceptFirstInstrumentInTable);
    connect(m_form.lineEdit, &QLineEdit::textChanged, this, &SymbolDialog::setFilterString);
    connect(m_form.tableView, &QAbstractItemView::activated, this, &SymbolDialog::accept);
    // The filter sees Tab and Down before the line edit does, which lets eventFilter() send them
    // to the table.
    m_form.lineEdit->installEventFilter(this);
    // This comes last because it writes to the button and the form widgets created above.
    retranslateUi();
}

SymbolDialog::~SymbolDialog() = default;

void SymbolDialog::setSubscribedOnly(bool subscribedOnly)
{
    if (m_lookup)
        m_lookup->setSubscribedOnly(subscribedOnly);
}

bool SymbolDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form.lineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Shift+Tab arrives as Key_Backtab, so it still moves the focus backwards as usual.
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            m_form.tableView->setFocus(Qt::TabFocusReason);
            QItemSelectionModel *selection = m_form.tableView->selectionModel();
            // The topmost visible row is picked only if nothing is selected, so an earlier choice
            // survives. A view without a model has no selection model.
            if (selection && !selection->hasSelection())
                m_form.tableView->setCurrentIndex(m_form.tableView->indexAt(QPoint(0, 0)));
            // Consuming the key keeps Tab from moving the focus a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SymbolDialog::accept()
{
    fx::ChartSymbol symbol;
    const QModelIndex current = m_form.tableView->currentIndex();
    if (current.isValid() && m_lookup)
        symbol = m_lookup->symbolAt(current.row());
    // With no row or no lookup the symbol stays empty: the dialog closes as accepted, but without
    // a signal. Receivers should rely on symbolSelected(), which they get while the dialog is
    // still open.
    if (!symbol.symbol.isEmpty()) {
        // A lookup of a broker with one feed names none: the symbol is the default feed's.
        if (symbol.dataFeed.isEmpty() && m_defaultDataFeed)
            symbol.dataFeed = m_defaultDataFeed();
        emit symbolSelected(symbol);
    }
    QDialog::accept();
}

void SymbolDialog::setFilterString(const QString &pattern)
{
    if (m_lookup)
        m_lookup->setFilterString(pattern);
}

void SymbolDialog::addSymbols()
{
    if (!m_factory)
        return;
    QDialog *dialog = m_factory->createSymbolSubscriptionDialog(this);
    if (!dialog)
        return;
    // show() returns at once and nothing here keeps the pointer, so the dialog has to delete
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SymbolDialog::acceptFirstInstrumentInTable()
{
    // Return goes on to the dialog, whose default button is OK: this picks its row.
    QItemSelectionModel *selection = m_form.tableView->selectionModel();
    // A selected row becomes the current one, since accept() looks at the current index and not at
    // the selection. Otherwise the topmost visible row is taken; in an empty table that index is
    // invalid and no symbol is reported.
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (!selected.isEmpty())
        m_form.tableView->setCurrentIndex(selected.first());
    else
        m_form.tableView->setCurrentIndex(m_form.tableView->indexAt(QPoint(0, 0)));
}

void SymbolDialog::changeEvent(QEvent *event)
{
    // Qt sends this event when the translators change, and texts set from code have to be set
    // again.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void SymbolDialog::retranslateUi()
{
    setWindowTitle(tr("Symbol Search"));
    retranslateSymbolTableForm(m_form, tr("Filter symbols"), tr("<big>No symbols</big>"));
    m_addSymbols->setText(tr("Add Symbols"));
}
