/*
 * Builds the full order ticket, keeps it on the live offer and account rows, and sends its
 * contents as a market or entry order. A symbol chosen in the combo box, by offer id, by chart
 * symbol or by model index ends in setSymbol, which announces a change and then has setOfferIndex
 * fill the rates, steps and limits from the offer row. Price updates refresh that row's figures,
 * while edits recompute the pips and the risk text. A click on Sell or Buy goes through the amount
 * check and the wrong-side question before a request leaves, and SentOrders then reports what
 * becomes of it.
 */
#include "trading_gui/orderticketwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "broker/session/accounttableproxymodel.h"
#include "trading_gui/accountchoice.h"
#include "broker/session/amountbounds.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sentorders.h"
#include "trading_gui/ticketmath.h"
#include "trading_gui/wrongsidecheck.h"
#include "widgets/noticelabel.h"
#include "widgets/scaledfont.h"

namespace {

using Offer = corvexa::forexconnect::RecordTraits<corvexa::forexconnect::Offer>;
using Account = corvexa::forexconnect::RecordTraits<corvexa::forexconnect::Account>;

using ticketmath::cell;

} // namespace

OrderTicketWidget::OrderTicketWidget(const BrokerWidgetFactoryPtr &factory, QForexConnect *forexConnect, QWidget *parent)
    : QWidget(parent), m_factory(factory), m_forexConnect(forexConnect)
{
    buildForm();
    // The types are added before the combo box is connected, so filling it triggers nothing; the
    // explicit updateTicketType call below then sets the first type's expiry choices once.
    m_orderType->addItem(tr("Limit Entry"), int(cxdata::trading::LimitEntryOrder));
    m_orderType->addItem(tr("Stop Entry"), int(cxdata::trading::StopEntryOrder));
    m_orderType->addItem(tr("At Market"), int(cxdata::trading::MarketOrder));
    m_expiryDate->setDateTime(QDateTime::currentDateTimeUtc());

    connect(m_orderType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OrderTicketWidget::updateTicketType);
    connect(m_expiry, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OrderTicketWidget::updateExpiryDate);
    updateTicketType();

    // The ticket starts locked, and stays so when it is built without a session object; otherwise
    // the session state read further down decides.
    enableInputs(false);

    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // setOfferIndex can move the symbol combo box to the shown row without being called again by
    // it.
    connect(m_account, QOverload<int>::of(&QComboBox::activated), this, &OrderTicketWidget::updateAccountModelIndex);
    connect(m_symbolCombo, QOverload<int>::of(&QComboBox::activated), this,
            QOverload<int>::of(&OrderTicketWidget::setOfferIndex));
    connect(m_shortBtn, &QPushButton::clicked, this, &OrderTicketWidget::createOrder);
    connect(m_longBtn, &QPushButton::clicked, this, &OrderTicketWidget::createOrder);

    // Unlike activated, currentIndexChanged also fires when code moves the combo boxes, so the
    // risk text is recomputed in that case too.
    for (QComboBox *box : {m_account, m_symbolCombo})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OrderTicketWidget::updateRiskLabel);
    connect(m_amount, QOverload<int>::of(&QSpinBox::valueChanged), this, &OrderTicketWidget::updateRiskLabel);
    connect(m_amount, QOverload<int>::of(&QSpinBox::valueChanged), this, &OrderTicketWidget::amountEdited);
    for (QCheckBox *box : {m_useStopLoss, m_useLimit})
        connect(box, &QCheckBox::stateChanged, this, &OrderTicketWidget::updateRiskLabel);
    for (QDoubleSpinBox *box : {m_stopRate, m_limitRate})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &OrderTicketWidget::updateRiskLabel);

    m_sentOrders = new SentOrders(m_forexConnect, this);
    connect(m_sentOrders, &SentOrders::refused, this, &OrderTicketWidget::showError);
    // A rejected stop or limit arrives after the order has left, when the ticket may no longer be
    // in view; noticeAdded lets its container bring it forward.
    connect(m_sentOrders, &SentOrders::stopLimitRejected, this, [this](const QString &text) {
        m_errorLabel->addNotice(text);
        emit noticeAdded();
    });

    if (m_forexConnect) {
        m_accountChoice->setModel(m_forexConnect->accountModel(), Account::accountId);
        m_symbolCombo->setModel(m_forexConnect->sortedOfferModel());
        // The current state is read once here because the status signal reports later changes
        // alone. The same goes for tables that were loaded before the ticket was made.
        enableInputs(m_forexConnect->sessionState() == cxdata::session::SessionState::Connected);
        if (m_forexConnect->isTablesLoaded())
            tablesLoaded();
        connect(m_forexConnect, &ITradingSession::updateSessionStatusChanged, this,
                &OrderTicketWidget::sessionStatusChanged);
        connect(m_forexConnect->offerModel(), &QAbstractItemModel::dataChanged, this,
                &OrderTicketWidget::offersDataChanged);
        // A new login reloads the offers: the row the ticket showed is gone, its symbol's new
        // row is the one to follow.
        connect(m_forexConnect->offerModel(), &QAbstractItemModel::rowsInserted, this,
                &OrderTicketWidget::followOfferRow);
        connect(m_forexConnect->offerModel(), &QAbstractItemModel::modelReset, this,
                &OrderTicketWidget::followOfferRow);
        connect(m_forexConnect, &ITradingSession::tablesLoaded, this, &OrderTicketWidget::tablesLoaded);
    }

    // The shortcut works while the focus is in the ticket or one of its fields, so an embedded
    // ticket does not take Escape from the rest of the window.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, &OrderTicketWidget::reject);
    addAction(escape);
}

OrderTicketWidget::~OrderTicketWidget() = default;

// Creates the widgets and their layout but fills in no order types, accounts or symbols. It has to
// run first in the constructor, since the connections and the first updateTicketType call use
// these widgets.
void OrderTicketWidget::buildForm()
{
    setObjectName(QStringLiteral("OrderTicketWidget"));
    setWindowTitle(tr("Order Entry"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);

    auto *symbolRow = new QHBoxLayout;
    m_symbolBig = new QPushButton(QStringLiteral("NO SYMBOL"), this);
    m_symbolBig->setObjectName(QStringLiteral("symbolBig"));
    m_symbolBig->setFlat(true);
    m_symbolBig->setStyleSheet(QStringLiteral("margin: 0"));
    symbolRow->addWidget(m_symbolBig);
    symbolRow->addStretch();
    layout->addLayout(symbolRow);

    auto *ratesRow = new QHBoxLayout;
    ratesRow->setContentsMargins(0, 10, 0, 0);
    m_bidRateBig = new QLabel(QStringLiteral("0.0000"), this);
    m_bidRateBig->setObjectName(QStringLiteral("bidRateBig"));
    m_askRateBig = new QLabel(QStringLiteral("0.0000"), this);
    m_askRateBig->setObjectName(QStringLiteral("askRateBig"));
    for (QLabel *label : {m_bidRateBig, m_askRateBig}) {
        label->setAlignment(Qt::AlignCenter);
        ratesRow->addWidget(label);
    }
    layout->addLayout(ratesRow);

    m_lastUpdateTime = new QLabel(QStringLiteral("00:00:00 AP t 00/00/00"), this);
    m_lastUpdateTime->setObjectName(QStringLiteral("lastUpdateTimeLlabel"));
    layout->addWidget(m_lastUpdateTime);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    // The field spans two columns because the stop and limit rows further down need the second of
    // them for their pips text.
    const auto addRow = [this, grid](int row, const char *name, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, 2);
    };
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("account"));
    m_accountChoice = new AccountChoice(m_account);
    addRow(0, "label", tr("Account:"), m_account);
    m_orderType = new QComboBox(this);
    m_orderType->setObjectName(QStringLiteral("orderType"));
    addRow(1, "label_4", tr("Order Type:"), m_orderType);
    m_symbolCombo = new QComboBox(this);
    m_symbolCombo->setObjectName(QStringLiteral("symbol"));
    addRow(2, "label_3", tr("Symbol:"), m_symbolCombo);
    m_amount = new QSpinBox(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setMaximum(16777215);
    m_amount->setSuffix(QStringLiteral(" K"));
    addRow(3, "label_5", tr("Amount (K):"), m_amount);
    m_rate = new QDoubleSpinBox(this);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setMaximum(16777200);
    m_rate->setAcceptDrops(true);
    addRow(4, "label_2", tr("Rate:"), m_rate);
    m_expiry = new QComboBox(this);
    m_expiry->setObjectName(QStringLiteral("expiry"));
    m_expiry->setToolTip(tr("Time In Force"));
    addRow(5, "label_6", tr("Expiry:"), m_expiry);
    m_expiryDate = new QDateTimeEdit(this);
    m_expiryDate->setObjectName(QStringLiteral("expiryDate"));
    m_expiryDate->setCalendarPopup(true);
    // The field shows and takes UTC. The constructor fills it with the current UTC time, and
    // createOrder sends it as UTC, so no local time enters on the way.
    m_expiryDate->setTimeSpec(Qt::UTC);
    m_expiryDate->setToolTip(
        tr("The date and time until which the order shall be waiting for execution, in <b>UTC</b>."));
    grid->addWidget(m_expiryDate, 6, 1, 1, 2);

    // The rate box starts disabled to match its unticked check box; from then on the toggled
    // signal keeps the two in step.
    const auto addPriceRow = [this, grid](int row, QCheckBox *use, QDoubleSpinBox *box, QLabel *pips) {
        box->setEnabled(false);
        grid->addWidget(use, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(pips, row, 2);
        connect(use, &QCheckBox::toggled, box, &QWidget::setEnabled);
    };
    m_useStopLoss = new QCheckBox(tr("Stop Loss:"), this);
    m_useStopLoss->setObjectName(QStringLiteral("useStopLoss"));
    m_stopRate = new QDoubleSpinBox(this);
    m_stopRate->setObjectName(QStringLiteral("stopRate"));
    m_stopRate->setToolTip(tr("Stop Loss Rate"));
    m_stopPips = new QLabel(QStringLiteral("= 0 p"), this);
    m_stopPips->setObjectName(QStringLiteral("stopPips"));
    addPriceRow(7, m_useStopLoss, m_stopRate, m_stopPips);
    m_useLimit = new QCheckBox(tr("Limit:"), this);
    m_useLimit->setObjectName(QStringLiteral("useLimit"));
    m_limitRate = new QDoubleSpinBox(this);
    m_limitRate->setObjectName(QStringLiteral("limitRate"));
    m_limitRate->setToolTip(tr("Take Profit Rate"));
    m_limitPips = new QLabel(QStringLiteral("= 0 p"), this);
    m_limitPips->setObjectName(QStringLiteral("limitPips"));
    addPriceRow(8, m_useLimit, m_limitRate, m_limitPips);
    layout->addLayout(grid);

    m_riskLabel = new QLabel(tr("Unlimited Risk"), this);
    m_riskLabel->setObjectName(QStringLiteral("riskLabel"));
    m_riskLabel->setWordWrap(true);
    layout->addWidget(m_riskLabel);
    // Why the last order did not leave, and the stops and limits the broker rejected; hidden
    // until there is something to say, read with a click. It lies over the risk text, outside
    // the layout: notices stay until read, and one that took room would keep Sell and Buy
    // away from where the trader's next click lands. A notice longer than the risk text's two
    // lines ("... opened by order 51: <the broker's reason>. The position has no stop.")
    // grows upward over the form's rows as far as it needs, to be read whole; the click that
    // reads it gives them back.
    m_errorLabel = new NoticeLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: rgb(255, 48, 18); background-color: palette(window)"));
    m_errorLabel->lieOver(m_riskLabel, m_account);

    auto *buttons = new QHBoxLayout;
    m_shortBtn = new QPushButton(tr("Sell"), this);
    m_shortBtn->setObjectName(QStringLiteral("shortBtn"));
    m_longBtn = new QPushButton(tr("Buy"), this);
    m_longBtn->setObjectName(QStringLiteral("longBtn"));
    buttons->addWidget(m_shortBtn);
    buttons->addWidget(m_longBtn);
    layout->addLayout(buttons);

    m_lastUpdateTime->setFont(scaledFont(0.8, 8));
    m_riskLabel->setFont(scaledFont(0.9, 9));
    for (QWidget *widget : {static_cast<QWidget *>(m_symbolBig), static_cast<QWidget *>(m_shortBtn),
                            static_cast<QWidget *>(m_longBtn)})
        widget->setFont(scaledFont(1.8, 18));
    m_bidRateBig->setFont(scaledFont(2.8, 28));
    m_askRateBig->setFont(scaledFont(2.8, 28));

    connect(m_symbolBig, &QPushButton::clicked, this, &OrderTicketWidget::on_symbolBig_clicked);
}

// Locks what sends an order or changes its account or symbol. Amount, rates and expiry stay
// editable, so an order can be prepared while the session is down.
void OrderTicketWidget::enableInputs(bool enabled)
{
    for (QWidget *widget : {static_cast<QWidget *>(m_shortBtn), static_cast<QWidget *>(m_longBtn),
                            static_cast<QWidget *>(m_account), static_cast<QWidget *>(m_symbolCombo)})
        widget->setEnabled(enabled);
}

// A ticket in a window of its own closes; an embedded one cannot decide that, so it emits rejected
// and leaves the reaction to its container.
void OrderTicketWidget::reject()
{
    if (isWindow())
        close();
    else
        emit rejected();
}

// Puts the stop and the limit on the rate as a starting point for editing. Until one is moved away
// from the rate it counts as not set, even when ticked: createOrder passes 0.0 for it.
void OrderTicketWidget::setRate(double rate)
{
    m_rate->setValue(rate);
    m_stopRate->setValue(rate);
    m_limitRate->setValue(rate);
}

// Fills the ticket from an offer row. An index of the sorted model or of the offers model will do;
// an invalid one leaves the ticket as it is. It does not touch m_symbol or emit symbolChanged, so
// a caller that wants the change announced goes through setSymbol.
void OrderTicketWidget::setOfferIndex(QModelIndex index)
{
    if (!index.isValid())
        return;
    // Rows are kept in the offers model's numbering, which its dataChanged signal speaks.
    if (m_forexConnect && index.model() == m_forexConnect->sortedOfferModel())
        index = m_forexConnect->sortedOfferModel()->mapToSource(index);
    // When the user picked from the combo box it already shows the right entry. In other cases the
    // source row has to be translated, because sorting gives it a different position; a row the
    // sorted model does not contain leaves the selection alone.
    if (sender() != m_symbolCombo && m_forexConnect) {
        const QModelIndex shown = m_forexConnect->sortedOfferModel()->mapFromSource(index.sibling(index.row(), 0));
        if (shown.isValid())
            m_symbolCombo->setCurrentIndex(shown.row());
    }
    const QString instrument = cell(index, Offer::instrument).toString();
    // The same instrument's row again (the tables were reloaded) keeps the rates the trader
    // typed; only another instrument starts them on its bid.
    const bool sameInstrument = !m_filledInstrument.isEmpty() && instrument == m_filledInstrument;
    // Kept apart from m_symbol, which setSymbol has already set to the new name by the time this
    // method runs and which therefore cannot tell whether the instrument changed.
    m_filledInstrument = instrument;
    m_offerRow = index;
    m_offerId = cell(index, Offer::offerId).toString().toLatin1();
    m_symbolBig->setText(instrument);
    m_digits = cell(index, Offer::digits).toInt();
    m_pointSize = cell(index, Offer::pointSize).toDouble();
    const double bid = cell(index, Offer::bid).toDouble();
    const double ask = cell(index, Offer::ask).toDouble();

    // Read before the digits change, because setDecimals rounds the value in the box. The new
    // value is set after it, so that it is rounded to this instrument's digits and not the
    // previous one's.
    const double typedRate = m_rate->value();
    m_rate->setSingleStep(m_pointSize);
    m_rate->setDecimals(m_digits);
    m_rate->setValue(sameInstrument ? typedRate : bid);
    for (QDoubleSpinBox *box : {m_stopRate, m_limitRate}) {
        // Read before the new range is set: a spin box pulls its value into a narrowed range, and
        // the test below would then accept the altered number as the typed one. With a bid of
        // 1.1000 and a point size of 0.0001 the maximum is 2.6000, so a typed 3.0000 is replaced
        // by the bid instead of becoming 2.6000.
        const double typed = box->value();
        box->setMaximum(bid + 15000 * m_pointSize);
        box->setMinimum(0);
        box->setSingleStep(m_pointSize);
        box->setDecimals(m_digits);
        const bool keep = sameInstrument && typed >= box->minimum() && typed <= box->maximum();
        box->setValue(keep ? typed : bid);
    }
    m_pipDecimals = ticketmath::pipDecimals(m_pointSize);
    showBigRates(bid, ask);
}

void OrderTicketWidget::showBigRates(double bid, double ask)
{
    m_bidRateBig->setText(locale().toString(bid, 'f', m_pipDecimals));
    m_askRateBig->setText(locale().toString(ask, 'f', m_pipDecimals));
}

// Takes a row of the sorted combo box, not of the offers model. It goes through the instrument's
// name and setSymbol rather than filling the ticket directly, so that symbolChanged is emitted for
// a pick by the user as well.
void OrderTicketWidget::setOfferIndex(int index)
{
    if (!m_forexConnect)
        return;
    const QSortFilterProxyModel *sorted = m_forexConnect->sortedOfferModel();
    const QModelIndex source = sorted->mapToSource(sorted->index(index, 0));
    if (source.isValid())
        setSymbol(cell(source, Offer::instrument).toString());
}

// Translates the id to its instrument so that this path, too, runs through setSymbol.
void OrderTicketWidget::setOfferId(QString offerId)
{
    if (!m_forexConnect)
        return;
    setSymbol(cell(m_forexConnect->offerTableModel()->findRowByOfferId(offerId), Offer::instrument).toString());
}

void OrderTicketWidget::setOrderType(cxdata::trading::OrderType orderType)
{
    // A type that is not in the list leaves the current one selected.
    const int item = m_orderType->findData(int(orderType));
    if (item >= 0)
        m_orderType->setCurrentIndex(item);
}

// The common entry for a symbol change. It returns early while the same symbol still has a live
// row, which also ends the loop when a listener to symbolChanged sets the symbol back on the
// ticket.
void OrderTicketWidget::setSymbol(QString symbol)
{
    // The same symbol is taken again once its row is gone (the offers were reloaded), so that
    // the ticket shows the live row and not the prices of the last session.
    if (symbol == m_symbol && m_offerRow.isValid())
        return;
    // A symbol taken again after a reload is no change for listeners, so symbolChanged stays
    // silent while the row is still looked up anew. When it is emitted, m_symbol is already the
    // new one but the rates are still those of the previous row.
    const bool changed = symbol != m_symbol;
    m_symbol = symbol;
    if (changed)
        emit symbolChanged(symbol);
    if (m_forexConnect)
        setOfferIndex(QModelIndex(m_forexConnect->offerTableModel()->findRowByInstrument(symbol)));
}

void OrderTicketWidget::setSymbol(QModelIndex index)
{
    setSymbol(cell(index, Offer::instrument).toString());
}

// Chart symbols from other data feeds are ignored, so a linked chart of such a feed leaves the
// ticket on its symbol.
void OrderTicketWidget::setChartSymbol(fx::ChartSymbol symbol)
{
    if (symbol.dataFeed.name() == QLatin1String("FXCM"))
        setSymbol(symbol.symbol);
}

void OrderTicketWidget::sessionStatusChanged(cxdata::session::SessionState status)
{
    enableInputs(status == cxdata::session::SessionState::Connected);
}

// Finds the symbol's row again after the offers were reloaded. It is called on inserted rows, on a
// model reset and from tablesLoaded, and does nothing while the present row is valid. If the
// symbol's row has not arrived yet, it returns and a later insertion tries again.
void OrderTicketWidget::followOfferRow()
{
    if (m_symbol.isEmpty() || m_offerRow.isValid() || !m_forexConnect)
        return;
    const QModelIndex row(m_forexConnect->offerTableModel()->findRowByInstrument(m_symbol));
    if (!row.isValid())
        return;
    setOfferIndex(row);
    // The row's time and, for an at-market ticket, its mid at once, not at the next price.
    offersDataChanged(m_offerRow, m_offerRow);
    updateRiskLabel();
}

// Runs on the first load and on each reload, so what the trader has prepared must survive it: a
// symbol already set is followed instead of replaced by the default, and the amount is set once.
void OrderTicketWidget::tablesLoaded()
{
    m_accountChoice->settle();
    m_symbolCombo->setModelColumn(Offer::instrument);
    if (m_symbol.isEmpty())
        setSymbol(QStringLiteral("EUR/USD"));
    else
        followOfferRow();
    // The account combo box has been settled above, and the step below is read from the row found
    // here, so the order matters. A base unit size of 1000 gives a step of 1 K, one of 100000 a
    // step of 100 K.
    updateAccountModelIndex();
    const int step = int(cell(m_accountRow, Account::baseUnitSize).toDouble() * 0.001);
    m_amount->setSingleStep(step);
    // 0 stays in the field as typed, so that sending refuses it with the reason instead of a
    // spin box putting back the previous amount; the broker's bounds are checked on sending.
    m_amount->setMinimum(0);
    // Only the first load sets the amount; a reload keeps the one prepared (its bounds are
    // checked when it is sent).
    if (!m_amountSet && m_accountRow.isValid()) {
        m_amount->setValue(step);
        m_amountSet = true;
    }
    updateRiskLabel();
}

void OrderTicketWidget::updateAccountModelIndex()
{
    if (!m_forexConnect)
        return;
    // The combo box shows the account id column, so its text serves as the key. createOrder takes
    // the account id from the same text.
    m_accountRow = m_forexConnect->accountTableModel()->findRowByAccountId(m_account->currentText());
}

// The signal names a block of rows. With the ticket on row 5, a change of rows 2 to 4 is skipped
// and one of rows 4 to 6 is taken.
void OrderTicketWidget::offersDataChanged(QModelIndex topLeft, QModelIndex bottomRight)
{
    if (!m_offerRow.isValid() || topLeft.row() > m_offerRow.row() || m_offerRow.row() > bottomRight.row())
        return;
    const QModelIndex row = m_offerRow;
    const double bid = row.sibling(row.row(), Offer::bid).data().toDouble();
    const double ask = row.sibling(row.row(), Offer::ask).data().toDouble();
    showBigRates(bid, ask);
    // An at-market ticket sends no rate: the mid only serves the pips and the risk shown.
    if (!m_rate->isEnabled())
        m_rate->setValue((bid + ask) * 0.5);
    const QDateTime time = row.sibling(row.row(), Offer::time).data().toDateTime();
    m_lastUpdateTime->setText(QStringLiteral("%1 %2").arg(locale().toString(time.time(), QLocale::LongFormat),
                                                          locale().toString(time.date(), QLocale::ShortFormat)));
}

int OrderTicketWidget::currentOrderType() const
{
    return m_orderType->currentData().toInt();
}

// Refills the expiry list for the order type and resets the choice. At market the list is GTC,
// IOC, FOK, DAY, GTD and index 1 picks IOC; for an entry order it is GTC, DAY, GTD and index 0
// picks GTC. An expiry chosen earlier is lost when the type changes.
void OrderTicketWidget::updateTicketType()
{
    const bool atMarket = currentOrderType() == cxdata::trading::MarketOrder;
    // The enabled state doubles as the at-market mark: offersDataChanged writes the mid into the
    // rate box when it is disabled and leaves a typed entry rate alone otherwise.
    m_rate->setEnabled(!atMarket);
    // Clearing and refilling would call updateExpiryDate for passing selections. The signal is
    // held back meanwhile, which is why the method is called by hand at the end.
    const QSignalBlocker blocker(m_expiry);
    m_expiry->clear();
    m_expiry->addItem(QStringLiteral("Good Till Cancelled"), QStringLiteral("GTC"));
    if (atMarket) {
        m_expiry->addItem(QStringLiteral("Immediate Or Cancel"), QStringLiteral("IOC"));
        m_expiry->addItem(QStringLiteral("Fill Or Kill"), QStringLiteral("FOK"));
    }
    m_expiry->addItem(QStringLiteral("Day Order"), QStringLiteral("DAY"));
    m_expiry->addItem(QStringLiteral("Good Till Date"), QStringLiteral("GTD"));
    m_expiry->setCurrentIndex(atMarket ? 1 : 0);
    updateExpiryDate();
}

void OrderTicketWidget::updateExpiryDate()
{
    const bool dated = m_expiry->currentData().toString() == QLatin1String("GTD");
    m_expiryDate->setEnabled(dated);
    m_expiryDate->setVisible(dated);
}

// Returns 0 for an unticked box, so a distance that is not in use can neither make the ticket
// invalid nor add to the risk or reward.
double OrderTicketWidget::showPips(QCheckBox *use, QLabel *label, double distance)
{
    if (!use->isChecked()) {
        label->hide();
        return 0;
    }
    const double result = ticketmath::pips(distance, m_pointSize);
    label->setText(QStringLiteral("= %1 p").arg(locale().toString(result, 'g', 6)));
    label->show();
    return result;
}

// The distance is positive when the stop lies on the losing side: below the rate for a buy, above
// it for a sell. A buy at 1.1000 with a stop at 1.0950 gives 0.0050. With no side set it stays 0.
double OrderTicketWidget::updateStopPipsLabel(int side)
{
    double distance = 0;
    if (side == cxdata::trading::Buy)
        distance = m_rate->value() - m_stopRate->value();
    else if (side == cxdata::trading::Sell)
        distance = m_stopRate->value() - m_rate->value();
    return showPips(m_useStopLoss, m_stopPips, distance);
}

// The mirror of the stop: positive when the limit lies on the winning side, above the rate for a
// buy and below it for a sell.
double OrderTicketWidget::updateLimitPipsLabel(int side)
{
    double distance = 0;
    if (side == cxdata::trading::Buy)
        distance = m_limitRate->value() - m_rate->value();
    else if (side == cxdata::trading::Sell)
        distance = m_rate->value() - m_limitRate->value();
    return showPips(m_useLimit, m_limitPips, distance);
}

// Recomputes the pips and the risk text from the fields. Without an account row it returns at once
// and leaves the texts as they were.
void OrderTicketWidget::updateRiskLabel()
{
    if (!m_accountRow.isValid())
        return;
    // Sell or Buy has not been pressed yet, so the side is inferred, from the stop first and from
    // the limit if there is no stop. With the rate at 1.1000, a stop at 1.0950 means a buy; a
    // limit at 1.0980 then gives a distance of -0.0020 and the ticket is called invalid.
    int side = cxdata::trading::BuySellNotSet;
    if (m_useStopLoss->isChecked())
        side = m_rate->value() > m_stopRate->value() ? cxdata::trading::Buy : cxdata::trading::Sell;
    else if (m_useLimit->isChecked())
        side = m_limitRate->value() > m_rate->value() ? cxdata::trading::Buy : cxdata::trading::Sell;
    const double stopPips = updateStopPipsLabel(side);
    const double limitPips = updateLimitPipsLabel(side);
    if (stopPips < 0 || limitPips < 0) {
        m_riskLabel->setText(tr("Invalid stop loss or limit rate."));
        return;
    }

    const double pipCost =
        m_offerRow.isValid() ? m_offerRow.sibling(m_offerRow.row(), Offer::pipCost).data().toDouble() : 0.0;
    // The amount field counts thousands, so 10 K goes in as 10000 units. Without an offer row the
    // pip cost counts as 0.
    const double perPip = ticketmath::pipValue(m_amount->value() * 1000.0,
                                               cell(m_accountRow, Account::baseUnitSize).toDouble(), pipCost);
    const double risk = perPip * stopPips;
    const double reward = perPip * limitPips;
    const double balance = cell(m_accountRow, Account::balance).toDouble();
    const QString currency = ticketmath::accountCurrency(m_forexConnect);

    QString text = tr("<b>Per Pip</b> ") + ticketmath::currencyText(locale(), perPip, currency) + QStringLiteral("<br>");
    // A ticked stop that sits on the rate has 0 pips and is shown as unlimited risk, in line with
    // createOrder, which leaves such a stop out.
    if (m_useStopLoss->isChecked() && stopPips != 0) {
        text += ticketmath::accountRiskText(locale(), risk, balance, currency);
        if (m_useLimit->isChecked())
            text += ticketmath::rewardToRiskText(locale(), reward, risk);
    } else {
        text += tr("<b>Unlimited Risk</b>. ");
    }
    m_riskLabel->setTextFormat(Qt::RichText);
    m_riskLabel->setText(text);
}

// Shows why an order was not sent; an empty text clears it. It also resets m_amountRefused, so a
// caller that wants the mark has to set it after this call.
void OrderTicketWidget::showError(const QString &text)
{
    m_amountRefused = false;
    m_errorLabel->setPassingText(text);
}

// A new amount answers a refusal of the old one, so that message goes. Messages with another cause
// stay, since editing the amount does not settle them.
void OrderTicketWidget::amountEdited()
{
    if (m_amountRefused)
        showError(QString());
}

// Sends the order for the button that was clicked. The side comes from sender(), so this has to
// run as the slot of one of the two buttons; a direct call from elsewhere returns without sending.
void OrderTicketWidget::createOrder()
{
    cxdata::trading::BuySell side;
    if (sender() == m_longBtn)
        side = cxdata::trading::Buy;
    else if (sender() == m_shortBtn)
        side = cxdata::trading::Sell;
    else
        return;
    if (!m_forexConnect || !m_forexConnect->orderRequestManager())
        return;

    // A stop or limit on the rate itself is no distance at all: it would close the trade the
    // moment it opens, so it is left out like an unchecked one.
    const double stopRate = m_useStopLoss->isChecked() && m_stopRate->value() != m_rate->value() ? m_stopRate->value() : 0.0;
    const double limitRate =
        m_useLimit->isChecked() && m_limitRate->value() != m_rate->value() ? m_limitRate->value() : 0.0;
    const int orderType = currentOrderType();
    const QByteArray accountId = m_account->currentText().toLatin1();
    // Calculated as a double because the field's maximum of 16777215 K is 16,777,215,000 units,
    // more than a 32-bit int holds. The conversion to int waits until the bounds have been
    // checked.
    const double units = double(m_amount->value()) * 1000.0;
    const QString refusal =
        AmountBounds::of(m_forexConnect->session(), cell(m_offerRow, Offer::instrument).toString().toLatin1(), accountId)
            .refusal(units);
    if (!refusal.isEmpty()) {
        showError(refusal);
        // Set after showError, which clears it.
        m_amountRefused = true;
        return;
    }
    const int amount = int(units);
    // The order manager is tested again after the question, because the session may have ended
    // before the answer came.
    if (!wrongside::confirmed(this, wrongSideProblems(side == cxdata::trading::Buy, orderType, stopRate, limitRate))
        || !m_forexConnect || !m_forexConnect->orderRequestManager())
        return;
    const QByteArray timeInForce = m_expiry->currentData().toString().toLatin1();
    // Stays a null date for the other expiry choices, even though the hidden date field still
    // holds a value.
    QDateTime expiry;
    if (timeInForce == "GTD")
        expiry = m_expiryDate->dateTime().toUTC();

    OrderRequestManager *orders = m_forexConnect->orderRequestManager();
    QString error;
    // Catches an error reported while the request is being made, so the ticket can show that
    // reason. The lambda writes to a local variable, so the connection must be cut before this
    // method returns; keep any early return out of the lines between connect and disconnect.
    const QMetaObject::Connection watch =
        connect(orders, &OrderRequestManager::requestError, this, [&error](const QString &text) { error = text; });
    QByteArray requestId;
    if (orderType == cxdata::trading::MarketOrder)
        requestId = orders->createTrueMarketOrder(m_offerId, accountId, amount, side, stopRate, limitRate, timeInForce,
                                                  expiry);
    else
        requestId = orders->createEntryLimitStopOrder(m_offerId, accountId, amount, m_rate->value(), side,
                                                      cxdata::trading::OrderType(orderType), timeInForce, stopRate,
                                                      limitRate, expiry);
    disconnect(watch);

    // An empty id means that no request left. The ticket then keeps its contents, shows the caught
    // reason or a general one, and does not emit orderSent.
    if (requestId.isEmpty()) {
        showError(error.isEmpty() ? tr("The order was not sent: the broker session cannot take it now.") : error);
        return;
    }
    // From here on SentOrders watches the request, and a later refusal or rejected stop or limit
    // comes back through the connections made in the constructor. orderSent goes out last, when
    // the ticket is done with the order.
    m_sentOrders->add(requestId);
    showError(QString());
    emit orderSent();
}

// Collects a text for each price on the wrong side for the given direction; an empty list means
// there is nothing to report. Without a live offer row the reference keeps its default bid and
// ask.
QStringList OrderTicketWidget::wrongSideProblems(bool buy, int orderType, double stopRate, double limitRate) const
{
    wrongside::Reference reference;
    if (m_offerRow.isValid()) {
        reference.bid = cell(m_offerRow, Offer::bid).toDouble();
        reference.ask = cell(m_offerRow, Offer::ask).toDouble();
    }
    QStringList problems;
    const auto add = [&problems](const QString &problem) {
        if (!problem.isEmpty())
            problems << problem;
    };
    if (orderType != cxdata::trading::MarketOrder) {
        // The entry rate against the market; its stop and limit against the entry rate.
        add(wrongside::problem(orderType == cxdata::trading::StopEntryOrder ? wrongside::Rate::StopEntry
                                                                           : wrongside::Rate::LimitEntry,
                               buy, m_rate->value(), reference, m_digits, locale()));
        // Set after the entry rate has been checked against the market and before the stop and
        // limit are checked. For a market order it keeps its default.
        reference.entryRate = m_rate->value();
    }
    add(wrongside::problem(wrongside::Rate::Stop, buy, stopRate, reference, m_digits, locale()));
    add(wrongside::problem(wrongside::Rate::Limit, buy, limitRate, reference, m_digits, locale()));
    return problems;
}

void OrderTicketWidget::on_symbolBig_clicked()
{
    // The chosen symbol goes through setChartSymbol, so the data feed test applies to this dialog
    // as well.
    ticketmath::showSubscribedSymbolDialog(m_factory, this, [this](const fx::ChartSymbol &symbol) { setChartSymbol(symbol); });
}
