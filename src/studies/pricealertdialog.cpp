/*
 * Fills a form from one alert row, or starts with none, and writes it back as a new record.
 * Setting the current index emits a signal that loads the row into the widgets; choosing a symbol
 * then sets the step and decimals of both level boxes. The feed is kept apart from the widgets in
 * m_dataFeed, because one kind of symbol list names it per row and the other does not. Saving
 * removes the edited row first and then inserts the new record at row 0. A valid persistent index
 * is what tells an edit from a new alert.
 */
#include "studies/pricealertdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "marketdata/itradingsession.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/symbolattributes.h"
#include "studies/pricealertmodel.h"

namespace {
// Used until a symbol's attributes are found; six decimals are just enough to show this step.
constexpr double DefaultStep = 0.000001;
constexpr int DefaultDecimals = 6;
// The most decimals a QDoubleSpinBox takes.
constexpr int MaxDecimals = std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::digits10;
} // namespace

PriceAlertDialog::PriceAlertDialog(const AppServices &services, ITradingSession *brokerFacade, QWidget *parent)
    : QDialog(parent), m_services(services), m_brokerFacade(brokerFacade)
{
    buildForm();
    fillSymbolList();

    // The item data are the numbers stored in the alert, and loading finds entries by them, so
    // entries may be reordered but their numbers must stay.
    m_y1->addItem(QStringLiteral("Bid"), 3);
    m_y1->addItem(QStringLiteral("Ask"), 4);
    m_y1->addItem(QStringLiteral("Mid"), 5);
    m_y1->addItem(tr("Last"), 6);
    m_condition->addItem(QStringLiteral("Above"), 0);
    m_condition->addItem(QStringLiteral("Below"), 1);
    m_condition->addItem(QStringLiteral("Inside"), 2);
    m_condition->addItem(QStringLiteral("Outside"), 3);
    for (QDoubleSpinBox *box : {m_y2, m_y3}) {
        box->setMinimum(0.0);
        // A QDoubleSpinBox stops at 99.99 by default, which would cut a level of 150 down.
        box->setMaximum(std::numeric_limits<double>::max());
        box->setDecimals(DefaultDecimals);
        box->setSingleStep(DefaultStep);
    }

    // Connected after the lists are filled, so filling them does not run onSymbolChanged.
    connect(this, &PriceAlertDialog::currentIndexChanged, this, &PriceAlertDialog::onCurrentIndexChanged);
    connect(m_symbol, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PriceAlertDialog::onSymbolChanged);
    connect(m_deleteButton, &QPushButton::clicked, this, &PriceAlertDialog::onDeleteClicked);
}

void PriceAlertDialog::buildForm()
{
    setWindowTitle(tr("Price Alert"));
    resize(300, 357);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    const auto label = [this, &named](const QString &text, const char *name) {
        return named(new QLabel(text, this), name);
    };
    m_enabled = new QCheckBox(tr("Enabled"), this);
    grid->addWidget(named(m_enabled, "enabled"), 0, 1);
    grid->addWidget(label(tr("Symbol"), "label"), 1, 0);
    m_symbol = new QComboBox(this);
    grid->addWidget(named(m_symbol, "symbol"), 1, 1);
    grid->addWidget(label(tr("y1"), "label_2"), 2, 0);
    m_y1 = new QComboBox(this);
    grid->addWidget(named(m_y1, "y1"), 2, 1);
    grid->addWidget(label(tr("Condition"), "label_3"), 3, 0);
    m_condition = new QComboBox(this);
    grid->addWidget(named(m_condition, "alarmCondition"), 3, 1);
    grid->addWidget(label(tr("y2"), "label_4"), 4, 0);
    m_y2 = new QDoubleSpinBox(this);
    grid->addWidget(named(m_y2, "y2"), 4, 1);
    grid->addWidget(label(tr("y3"), "label_5"), 5, 0);
    m_y3 = new QDoubleSpinBox(this);
    grid->addWidget(named(m_y3, "y3"), 5, 1);
    grid->addWidget(label(tr("Repeat"), "label_6"), 6, 0);
    m_repeat = new QSpinBox(this);
    m_repeat->setRange(0, 99);
    grid->addWidget(named(m_repeat, "repeat"), 6, 1);
    grid->addWidget(label(tr("Comment"), "label_7"), 7, 0, Qt::AlignLeft | Qt::AlignTop);
    m_comment = new QPlainTextEdit(this);
    grid->addWidget(named(m_comment, "comment"), 7, 1);
    layout->addLayout(grid);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    // The destructive role fires neither accepted nor rejected, so the constructor connects this
    // button by itself.
    m_deleteButton = m_buttons->addButton(tr("Delete"), QDialogButtonBox::DestructiveRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &PriceAlertDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &PriceAlertDialog::reject);
    layout->addWidget(m_buttons);
}

void PriceAlertDialog::fillSymbolList()
{
    if (m_services.capabilities.testFlag(cxdata::BrokerCapability::ChartSymbolRows)) {
        // Every entry names its own feed: the program session's rows, in its order.
        m_rowSession = m_services.session;
        if (m_rowSession) {
            m_symbol->setModel(m_rowSession->symbolTable());
            m_symbol->setModelColumn(m_rowSession->symbolTableColumn());
        }
        return;
    }
    // Rows of this list name no feed, so this one holds until an alert is loaded and brings its
    // own.
    m_dataFeed = QStringLiteral("FXCM");
    if (QAbstractItemModel *table = m_brokerFacade ? m_brokerFacade->symbolTable() : nullptr) {
        const int column = m_brokerFacade->symbolTableColumn();
        // Instruments in alphabetical order whatever their case, kept so as the offers change.
        auto *sorted = new QSortFilterProxyModel(this);
        sorted->setSourceModel(table);
        sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
        sorted->setDynamicSortFilter(true);
        sorted->sort(column, Qt::AscendingOrder);
        m_symbol->setModel(sorted);
        m_symbol->setModelColumn(column);
    }
}

fx::ChartSymbol PriceAlertDialog::entrySymbol(int entry) const
{
    // An empty result tells callers that the entry names no symbol of its own; it also covers the
    // entry -1 of a combo box without a selection.
    if (!m_rowSession || entry < 0 || entry >= m_symbol->count())
        return {};
    return m_rowSession->chartSymbol(m_symbol->model()->index(entry, m_symbol->modelColumn()));
}

PriceAlertModel *PriceAlertDialog::alertModel() const
{
    return qobject_cast<PriceAlertModel *>(m_services.priceAlerts);
}

void PriceAlertDialog::setCurrentIndex(QModelIndex index)
{
    // Setting the same index again does not reload the form, so typed changes stay.
    if (QModelIndex(m_currentIndex) == index)
        return;
    // Stored as a persistent index, which follows the row while others are inserted or removed.
    m_currentIndex = index;
    emit currentIndexChanged(index);
}

QString PriceAlertDialog::selectedSymbol() const
{
    QString symbol = m_symbol->currentText();
    const fx::ChartSymbol chosen = entrySymbol(m_symbol->currentIndex());
    if (!chosen.symbol.isEmpty())
        symbol = chosen.symbol;
    // The loaded alert's symbol is the last resort, for a list that offers no text.
    return symbol.isEmpty() ? m_editedSymbol : symbol;
}

void PriceAlertDialog::onCurrentIndexChanged()
{
    if (!m_currentIndex.isValid())
        return;
    PriceAlertModel *model = alertModel();
    const PriceAlertItem *item =
        model ? model->findAlarm(m_currentIndex.data(PriceAlertModel::IdRole).toByteArray()) : nullptr;
    if (!item)
        return;
    m_enabled->setChecked(item->enabled);
    // Set before the symbol is chosen below, because onSymbolChanged looks up the attributes with
    // this feed.
    m_dataFeed = item->dataFeed;
    m_editedSymbol = item->symbol;

    int entry = findSymbolEntry(item->chartSymbol());
    // The text search ignores feeds and serves lists whose rows carry none.
    if (entry < 0)
        entry = m_symbol->findText(item->symbol, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0)
        m_symbol->setCurrentIndex(entry);

    m_y1->setCurrentIndex(m_y1->findData(int(item->y1)));
    m_condition->setCurrentIndex(m_condition->findData(item->condition));
    // The levels come after the symbol because a box rounds to its decimals when it is set:
    // 0.00001234 put in at six decimals would stay 0.000012 even if the symbol then allowed eight.
    m_y2->setValue(item->y2);
    m_y3->setValue(item->y3);
    m_repeat->setValue(item->repeat);
    m_comment->setPlainText(item->comment);
}

// Compared as chart symbols: a QVariant of one compares its bytes, so findData would match
// only the very strings the list holds. Entries named alone are found by their text instead.
int PriceAlertDialog::findSymbolEntry(const fx::ChartSymbol &symbol) const
{
    // Without a row session the loop does not start, and -1 sends the caller to the text search.
    for (int entry = 0; m_rowSession && entry < m_symbol->count(); ++entry) {
        if (entrySymbol(entry) == symbol)
            return entry;
    }
    return -1;
}

void PriceAlertDialog::onSymbolChanged()
{
    const QString symbol = selectedSymbol();
    const fx::ChartSymbol chosen = entrySymbol(m_symbol->currentIndex());
    if (!chosen.symbol.isEmpty())
        m_dataFeed = chosen.dataFeed.name();
    double step = DefaultStep;
    int decimals = DefaultDecimals;
    cxdata::marketdata::SymbolAttributes attributes;
    cxdata::marketdata::PriceHistoryMediator *mediator = m_services.priceHistory;
    if (mediator && mediator->getSymbolAttributes(fx::DataFeed(m_dataFeed), symbol, attributes)) {
        // A zero scale or point would give an infinite or empty step, and the box would then
        // not move at all; those keep the defaults.
        const double size = double(attributes.pointValue) / double(attributes.priceScale);
        if (std::isfinite(size) && size > 0.0) {
            step = size;
            // A pointValue of 5 over a priceScale of 1000 gives 0.005, whose log10 is about -2.3;
            // without its sign and rounded up that makes three decimals. The upper bound is 308 +
            // 15 = 323.
            decimals = qBound(0, int(std::ceil(std::fabs(std::log10(size)))), MaxDecimals);
        }
    }
    for (QDoubleSpinBox *box : {m_y2, m_y3}) {
        box->setDecimals(decimals);
        box->setSingleStep(step);
    }
}

void PriceAlertDialog::onDeleteClicked()
{
    // A new alert has no row yet, so Delete then just closes the dialog.
    if (PriceAlertModel *model = alertModel(); model && m_currentIndex.isValid())
        model->removeAlarm(m_currentIndex);
    // This must be the base class's accept; the override would insert the alert again.
    QDialog::accept();
}

void PriceAlertDialog::accept()
{
    PriceAlertModel *model = alertModel();
    if (!model) {
        close();
        return;
    }
    PriceAlertId id;
    if (m_currentIndex.isValid()) {
        // The id must be read before the row is removed, since removal makes the persistent index
        // invalid and it would return no data.
        id = m_currentIndex.data(PriceAlertModel::IdRole).toByteArray();
        model->removeAlarm(m_currentIndex);
    }
    if (id.isEmpty())
        id = createPriceAlertId();

    auto *item = new PriceAlertItem;
    item->id = id;
    item->enabled = m_enabled->isChecked();
    item->symbol = selectedSymbol();
    item->dataFeed = m_dataFeed;
    item->y1 = quint16(m_y1->currentData().toInt());
    item->condition = m_condition->currentData().toInt();
    item->y2 = m_y2->value();
    item->y3 = m_y3->value();
    item->repeat = m_repeat->value();
    item->comment = m_comment->toPlainText();
    // Assigned directly, not through setCurrentIndex, so the form is not loaded again; a further
    // accept would now replace this new row.
    m_currentIndex = model->insertAlarm(0, item);
    close();
}
