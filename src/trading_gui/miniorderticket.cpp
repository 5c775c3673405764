/*
 * Places market and range orders for one instrument and account from a small form, and shows the
 * quote and the risk of the chosen amount. Symbols come from the link channel, the symbol dialog,
 * a drop, the workspace file or a default and go through selectInstrument() to setCurrentIndex(),
 * which stores the offer row, id and pip figures the other methods use. Later quotes re-enter it
 * through slotDataChanged(). A market order needs that offer row, must pass the amount and side
 * checks and is handed to m_sentOrders, whose refusals come back to showError(). Pending orders
 * are only announced by a signal with a prefill.
 */
#include "trading_gui/miniorderticket.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPoint>
#include <QPushButton>
#include <QSettings>
#include <QSize>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/facade/appcore.h"
#include "broker/session/accounttableproxymodel.h"
#include "broker/session/amountbounds.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sentorders.h"
#include "core/inisave.h"
#include "marketdata/symbollist.h"
#include "trading_gui/accountchoice.h"
#include "trading_gui/quotebutton.h"
#include "trading_gui/ticketmath.h"
#include "trading_gui/wrongsidecheck.h"
#include "widgets/linksymbol.h"
#include "widgets/linksymbolcombobox.h"
#include "widgets/noticelabel.h"
#include "widgets/scaledfont.h"

namespace {

using Offer = corvexa::forexconnect::RecordTraits<corvexa::forexconnect::Offer>;
using Account = corvexa::forexconnect::RecordTraits<corvexa::forexconnect::Account>;

using ticketmath::cell;

// The minimum stays at the spin box's default of 0, so distances are entered without a sign;
// sendMarketOrder() adds the sign that fits the side.
QSpinBox *pipBox(QWidget *parent, const char *name, int maximum, const QString &toolTip)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaximum(maximum);
    box->setSuffix(QStringLiteral(" p"));
    box->setToolTip(toolTip);
    return box;
}

} // namespace

MiniOrderTicket::MiniOrderTicket(const BrokerWidgetFactoryPtr &factory, QForexConnect *forexConnect, QWidget *parent)
    : QWidget(parent), m_factory(factory), m_forexConnect(forexConnect)
{
    // The form comes first, as the calls below use the account and amount boxes it creates. The
    // start values are set before the boxes are connected, so they set off no risk calculation.
    buildForm();
    retranslateAccount();
    m_amount->setValue(1);
    m_stopLossPips->setValue(50);
    m_takeProfitPips->setValue(200);
    m_rangePips->setValue(0);
    connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MiniOrderTicket::retranslateAccount);
    setAcceptDrops(true);
    // Connected after retranslateAccount: Qt runs slots in the order of connection, so the risk is
    // worked out with the row and base unit of the newly chosen account.
    connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MiniOrderTicket::updateRiskLabel);
    for (QSpinBox *box : {m_amount, m_stopLossPips, m_takeProfitPips})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &MiniOrderTicket::updateRiskLabel);
    // What the ticket said of the last order goes once the trader changes the next one: the
    // risk line it covers then shows the new figures.
    for (QSpinBox *box : {m_amount, m_stopLossPips, m_takeProfitPips})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { showError(QString()); });
    m_sentOrders = new SentOrders(m_forexConnect, this);
    connect(m_sentOrders, &SentOrders::refused, this, &MiniOrderTicket::showError);
    // A position left without the stop the trader sent stays said until the trader reads it.
    connect(m_sentOrders, &SentOrders::stopLimitRejected, m_errorLabel, &NoticeLabel::addNotice);
    if (m_forexConnect) {
        // The tables may have been loaded before this ticket was created; the signal connected
        // below has then already passed.
        if (m_forexConnect->isTablesLoaded())
            tablesLoaded();
        connect(m_forexConnect->offerModel(), &QAbstractItemModel::dataChanged, this,
                &MiniOrderTicket::slotDataChanged);
        connect(m_forexConnect, &ITradingSession::tablesLoaded, this, &MiniOrderTicket::tablesLoaded);
    }
    connect(linkSymbol(), &LinkSymbol::activate, this, &MiniOrderTicket::setChartSymbol);
    if (parentWidget())
        parentWidget()->setProperty("DontShowWindowTitle", true);
}

MiniOrderTicket::~MiniOrderTicket() = default;

void MiniOrderTicket::buildForm()
{
    setObjectName(QStringLiteral("MiniOrderTicket"));
    setWindowTitle(tr("Ticket"));
    resize(309, 182);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);

    auto *accountRow = new QHBoxLayout;
    auto *accountLabel = new QLabel(tr("Account:"), this);
    accountLabel->setObjectName(QStringLiteral("label_4"));
    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("accounts"));
    m_accountChoice = new AccountChoice(m_accounts);
    QSizePolicy stretch(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stretch.setHorizontalStretch(1);
    m_accounts->setSizePolicy(stretch);
    accountLabel->setBuddy(m_accounts);
    accountRow->addWidget(accountLabel);
    accountRow->addWidget(m_accounts);
    layout->addLayout(accountRow);

    auto *infoRow = new QHBoxLayout;
    m_instrument = new QPushButton(QStringLiteral("ORVANE"), this);
    m_instrument->setObjectName(QStringLiteral("instrument"));
    m_instrument->setFlat(true);
    m_instrument->setStyleSheet(QStringLiteral("margin: 0"));
    m_instrument->setToolTip(tr("Change Symbol"));
    infoRow->addWidget(m_instrument);
    infoRow->addStretch();
    auto *range = new QVBoxLayout;
    range->setSpacing(0);
    m_high = new QLabel(QStringLiteral("00.0000"), this);
    m_high->setObjectName(QStringLiteral("high"));
    m_high->setToolTip(tr("Daily High"));
    m_low = new QLabel(QStringLiteral("00.0000"), this);
    m_low->setObjectName(QStringLiteral("low"));
    m_low->setToolTip(tr("Daily Low"));
    for (QLabel *label : {m_high, m_low}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        range->addWidget(label);
    }
    infoRow->addLayout(range);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    infoRow->addWidget(line);
    auto *times = new QVBoxLayout;
    times->setSpacing(0);
    m_lastUpdateTime = new QLabel(QStringLiteral("00:00:00 AP t"), this);
    m_lastUpdateTime->setObjectName(QStringLiteral("lastUpdateTime"));
    m_lastUpdateDate = new QLabel(QStringLiteral("00/00/00"), this);
    m_lastUpdateDate->setObjectName(QStringLiteral("lastUpdateDate"));
    times->addWidget(m_lastUpdateTime);
    times->addWidget(m_lastUpdateDate);
    infoRow->addLayout(times);
    layout->addLayout(infoRow);

    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    m_sellAtMarket = new QuoteButton(this);
    m_sellAtMarket->setObjectName(QStringLiteral("sellAtMarketPushButton"));
    m_sellAtMarket->setToolTip(tr("Sell at market"));
    m_buyAtMarket = new QuoteButton(this);
    m_buyAtMarket->setObjectName(QStringLiteral("buyAtMarketPushButton"));
    m_buyAtMarket->setToolTip(tr("Buy at market"));
    for (QuoteButton *button : {m_sellAtMarket, m_buyAtMarket}) {
        button->setText(QStringLiteral("0"));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    }
    grid->addWidget(m_sellAtMarket, 0, 0, 1, 2);
    grid->addWidget(m_buyAtMarket, 0, 2, 1, 2);
    m_sellPending = new QPushButton(tr("Sell"), this);
    m_sellPending->setObjectName(QStringLiteral("sellPendingPushButton"));
    m_sellPending->setToolTip(tr("Create pending sell"));
    m_amount = new QSpinBox(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setMaximum(9999);
    m_amount->setSuffix(QStringLiteral(" K"));
    m_amount->setToolTip(tr("Amount (K)"));
    m_amount->setSizePolicy(stretch);
    m_buyPending = new QPushButton(tr("Buy"), this);
    m_buyPending->setObjectName(QStringLiteral("buyPendingPushButton"));
    m_buyPending->setToolTip(tr("Create pending buy"));
    grid->addWidget(m_sellPending, 1, 0);
    grid->addWidget(m_amount, 1, 1, 1, 2);
    grid->addWidget(m_buyPending, 1, 3);
    layout->addLayout(grid);

    auto *pipsRow = new QHBoxLayout;
    pipsRow->setSpacing(2);
    m_stopLossPips = pipBox(this, "stopLossPips", 9999, tr("Stop Loss in Pips"));
    m_takeProfitPips = pipBox(this, "takeProfitPips", 9999, tr("Take Profit (Limit) in Pips"));
    m_rangePips = pipBox(this, "rangePips", 99, tr("Range in Pips"));
    m_linkSymbolCombo = new LinkSymbolComboBox(this);
    m_linkSymbolCombo->setObjectName(QStringLiteral("linkSymbolCombo"));
    for (QWidget *widget : {static_cast<QWidget *>(m_stopLossPips), static_cast<QWidget *>(m_takeProfitPips),
                            static_cast<QWidget *>(m_rangePips), static_cast<QWidget *>(m_linkSymbolCombo)})
        pipsRow->addWidget(widget);
    layout->addLayout(pipsRow);

    // This text stands until updateRiskLabel() has both an offer and an account to calculate with.
    m_riskLabel = new QLabel(tr("Unlimited Risk"), this);
    m_riskLabel->setObjectName(QStringLiteral("riskLabel"));
    m_riskLabel->setWordWrap(true);
    layout->addWidget(m_riskLabel);
    // Why an order was not sent, or was refused, lies over the risk line and is no part of the
    // layout (NoticeLabel::lieOver).
    m_errorLabel = new NoticeLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    // The background is filled with the window colour so that the risk line underneath does not
    // show through the message.
    m_errorLabel->setStyleSheet(QStringLiteral("color: rgb(255, 48, 18); background-color: palette(window)"));
    m_errorLabel->lieOver(m_riskLabel);

    for (QLabel *label : {m_high, m_low, m_lastUpdateTime, m_lastUpdateDate, m_riskLabel})
        label->setFont(scaledFont(0.8, 8));
    m_errorLabel->setFont(scaledFont(0.8, 8));
    m_instrument->setFont(scaledFont(1.4, 14));

    // The slots have the kind of name that QMetaObject::connectSlotsByName() looks for, but are
    // connected by hand. Calling that function as well would run each slot twice per click, and so
    // send a market order twice.
    connect(m_instrument, &QPushButton::clicked, this, &MiniOrderTicket::on_instrument_clicked);
    connect(m_buyAtMarket, &QPushButton::clicked, this, &MiniOrderTicket::on_buyAtMarketPushButton_clicked);
    connect(m_sellAtMarket, &QPushButton::clicked, this, &MiniOrderTicket::on_sellAtMarketPushButton_clicked);
    connect(m_buyPending, &QPushButton::clicked, this, &MiniOrderTicket::on_buyPendingPushButton_clicked);
    connect(m_sellPending, &QPushButton::clicked, this, &MiniOrderTicket::on_sellPendingPushButton_clicked);
}

LinkSymbol *MiniOrderTicket::linkSymbol() const
{
    return m_linkSymbolCombo->linkSymbol();
}

// Runs again on each tablesLoaded signal, so it keeps a symbol already chosen or read from the
// workspace; EUR/USD is used only when there is none.
void MiniOrderTicket::tablesLoaded()
{
    m_accountChoice->setModel(m_forexConnect->accountModel(), Account::accountId);
    m_accountChoice->settle();
    setCurrentSymbol(m_symbol.isEmpty() ? QStringLiteral("EUR/USD") : m_symbol);
    updateRiskLabel();
}

void MiniOrderTicket::retranslateAccount()
{
    // Cleared first, so that without a session or an account table no row of the earlier account
    // is kept; baseUnit() then falls back to 1000.
    m_accountRow = QPersistentModelIndex();
    if (m_forexConnect && m_forexConnect->accountTableModel())
        m_accountRow = m_forexConnect->accountTableModel()->findRowByAccountId(m_accounts->currentText());
    // The amount box counts in thousands, so one step is one base unit: a base unit of 10000 gives
    // a step of 10, the fallback of 1000 a step of 1.
    m_amount->setSingleStep(int(baseUnit() * 0.001));
}

double MiniOrderTicket::baseUnit() const
{
    return m_accountRow.isValid() ? cell(m_accountRow, Account::baseUnitSize).toDouble() : 1000.0;
}

void MiniOrderTicket::setCurrentSymbol(QString symbol)
{
    selectInstrument(symbol);
}

// Finds the offer by an exact, case-sensitive comparison of the name. A name that is not in the
// model changes nothing: the ticket keeps its instrument and shows no message.
void MiniOrderTicket::selectInstrument(const QString &symbol)
{
    if (!m_forexConnect || !m_forexConnect->offerModel())
        return;
    const QAbstractItemModel *offers = m_forexConnect->offerModel();
    for (int row = 0; row < offers->rowCount(); ++row) {
        const QModelIndex index = offers->index(row, Offer::instrument);
        if (index.data().toString() == symbol)
            setCurrentIndex(index);
    }
}

void MiniOrderTicket::setChartSymbol(fx::ChartSymbol symbol)
{
    // Offers are looked up by name alone, so a symbol of another feed with the same name has to be
    // stopped here.
    if (symbol.dataFeed.name() == QLatin1String("FXCM"))
        setCurrentSymbol(symbol.symbol);
}

void MiniOrderTicket::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only if the drag was accepted on entry, so this decides what dropEvent()
    // gets to see.
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void MiniOrderTicket::dropEvent(QDropEvent *event)
{
    const QStringList symbols = fx::splitSymbolList(event->mimeData()->text());
    if (symbols.isEmpty())
        return;
    // The ticket holds one instrument, so only the first symbol of a dropped list is used. The
    // drop is accepted even when no offer has that name.
    selectInstrument(symbols.first());
    event->acceptProposedAction();
}

void MiniOrderTicket::on_instrument_clicked()
{
    ticketmath::showSubscribedSymbolDialog(m_factory, this, [this](const fx::ChartSymbol &symbol) { setChartSymbol(symbol); });
}

// Runs when another instrument is chosen and also on each quote change of the present one. The
// steps meant only for a change compare with the stored row or symbol, so these may be overwritten
// only after their comparison.
void MiniOrderTicket::setCurrentIndex(QModelIndex index)
{
    if (!index.isValid() || !m_forexConnect || !m_forexConnect->offerTableModel())
        return;
    const QString instrument = cell(index, Offer::instrument).toString();
    const QDateTime time = cell(index, Offer::time).toDateTime();
    const int pipDigits = m_forexConnect->offerTableModel()->pipDigits(index);

    m_instrument->setText(instrument);
    setWindowTitle(instrument);
    if (QModelIndex(m_offerRow) != index) {
        m_sellAtMarket->setDigits(pipDigits);
        m_buyAtMarket->setDigits(pipDigits);
    }
    m_sellAtMarket->setQuote(cell(index, Offer::bid).toDouble());
    m_buyAtMarket->setQuote(cell(index, Offer::ask).toDouble());
    m_lastUpdateTime->setText(locale().toString(time.time(), QLocale::LongFormat));
    m_lastUpdateDate->setText(locale().toString(time.date(), QLocale::ShortFormat));
    m_offerRow = index;
    m_pipDigits = pipDigits;
    m_offerId = cell(index, Offer::offerId).toString().toLatin1();

    // Only the status "O" enables the four order buttons; any other value disables them. As this
    // runs on changes of the offer row too, the buttons follow the status.
    const bool open = cell(index, Offer::tradingStatus).toString() == QLatin1String("O");
    for (QPushButton *button : {static_cast<QPushButton *>(m_sellAtMarket), static_cast<QPushButton *>(m_buyAtMarket),
                                m_sellPending, m_buyPending})
        button->setEnabled(open);

    // m_symbol is set before the channel is told: if the channel hands the same symbol back
    // through setChartSymbol(), this test is false and the exchange ends. Plain quote changes
    // announce nothing.
    if (instrument != m_symbol) {
        m_symbol = instrument;
        linkSymbol()->setSymbol(fx::ChartSymbol(instrument, fx::DataFeed(QStringLiteral("FXCM"))));
    }
    m_pipCost = cell(index, Offer::pipCost).toDouble();
    // Put off to the next turn of the event loop. The daily high and low are written there too, so
    // they follow the bid and ask a moment later.
    QTimer::singleShot(0, this, &MiniOrderTicket::updateRiskLabel);
}

void MiniOrderTicket::slotDataChanged(QModelIndex topLeft, QModelIndex bottomRight)
{
    // The model reports a block of changed rows: with the ticket on row 7, a report for rows 5 to
    // 9 refreshes it and one for rows 0 to 6 does not.
    if (m_offerRow.isValid() && topLeft.row() <= m_offerRow.row() && m_offerRow.row() <= bottomRight.row())
        setCurrentIndex(m_offerRow);
}

void MiniOrderTicket::updateRiskLabel()
{
    // Until both an offer and an account are known, the labels keep the text they had.
    if (!m_offerRow.isValid() || !m_accountRow.isValid())
        return;
    // The amount box holds thousands, so 10 stands for 10000 units. If these are worth 1.00 a pip,
    // the start values of 50 and 200 pips give a risk of 50 and a reward of 200.
    const double perPip = ticketmath::pipValue(m_amount->value() * 1000.0, baseUnit(), m_pipCost);
    const double risk = perPip * m_stopLossPips->value();
    const double reward = perPip * m_takeProfitPips->value();
    const double balance = cell(m_accountRow, Account::balance).toDouble();
    const QString currency = ticketmath::accountCurrency(m_forexConnect);

    QString text = ticketmath::accountRiskText(locale(), risk, balance, currency);
    m_low->setText(locale().toString(cell(m_offerRow, Offer::low).toDouble(), 'f', m_pipDigits));
    m_high->setText(locale().toString(cell(m_offerRow, Offer::high).toDouble(), 'f', m_pipDigits));
    text += ticketmath::rewardToRiskText(locale(), reward, risk);
    m_riskLabel->setText(text);
}

void MiniOrderTicket::on_buyAtMarketPushButton_clicked()
{
    sendMarketOrder(cxdata::trading::Buy);
}

void MiniOrderTicket::on_sellAtMarketPushButton_clicked()
{
    sendMarketOrder(cxdata::trading::Sell);
}

void MiniOrderTicket::sendMarketOrder(cxdata::trading::BuySell side)
{
    if (!m_offerRow.isValid() || !m_forexConnect)
        return;
    const bool buy = side == cxdata::trading::Buy;
    // Stop and limit are signed pip distances: 50 and 200 become -50 and +200 for a buy, +50 and
    // -200 for a sell.
    const int stop = buy ? -m_stopLossPips->value() : m_stopLossPips->value();
    const int limit = buy ? m_takeProfitPips->value() : -m_takeProfitPips->value();
    const QByteArray accountId = m_accounts->currentText().toLatin1();
    const double units = double(m_amount->value()) * 1000.0;
    const QString refusal =
        AmountBounds::of(m_forexConnect->session(), cell(m_offerRow, Offer::instrument).toString().toLatin1(), accountId)
            .refusal(units);
    // Passed on either way, as an empty text means the amount is accepted and clears the message
    // of the previous order. The side check, which can stop the order too, comes only after the
    // amount and the connection have passed.
    showError(refusal);
    if (!refusal.isEmpty() || !m_forexConnect->isConnected())
        return;
    // The pip boxes take no negative distance, so the pegs lie on the right side; asked all the
    // same, as every order with a stop or limit is.
    if (!wrongside::confirmed(this,
                              {wrongside::Outgoing{wrongside::Rate::StopPips, buy, double(stop), {}, 0, QString()},
                               wrongside::Outgoing{wrongside::Rate::LimitPips, buy, double(limit), {}, 0, QString()}},
                              locale()))
        return;
    const int amount = int(units);
    OrderRequestManager *orders = m_forexConnect->orderRequestManager();
    // A peg of 0 pips is no stop (or limit) at all: the order request manager leaves it out.
    if (m_rangePips->value() == 0) {
        // What the order call returns goes to m_sentOrders, which reports a refusal to showError()
        // and a rejected stop or limit to the label as a notice.
        m_sentOrders->add(orders->createTrueMarketOrder(m_offerId, accountId, amount, side, stop, limit, QByteArray()));
        return;
    }
    // The range is the full width around the price, half on either side; a buy starts from the
    // ask, a sell from the bid. With an ask of 1.1000, a point size of 0.0001 and a range of 4,
    // half is 4 * 0.5 * 0.0001 = 0.0002, and the bounds are 1.0998 and 1.1002.
    const double price = cell(m_offerRow, buy ? Offer::ask : Offer::bid).toDouble();
    const double half = m_rangePips->value() * 0.5 * cell(m_offerRow, Offer::pointSize).toDouble();
    m_sentOrders->add(orders->createRangeOrder(m_offerId, accountId, amount, price - half, price + half, side, stop,
                                               limit, QByteArray()));
}

void MiniOrderTicket::showError(const QString &text)
{
    m_errorLabel->setPassingText(text);
}

void MiniOrderTicket::on_buyPendingPushButton_clicked()
{
    sendPendingOrder(cxdata::trading::Buy);
}

void MiniOrderTicket::on_sellPendingPushButton_clicked()
{
    sendPendingOrder(cxdata::trading::Sell);
}

void MiniOrderTicket::sendPendingOrder(cxdata::trading::BuySell side)
{
    // The full order ticket takes it from here, at a rate the user chooses there.
    cxdata::trading::OrderTicketPrefill prefill;
    // Only symbol, order type and side are handed over; the amount, stop, limit and range set in
    // this ticket are not. The type is a limit entry for both sides.
    prefill.symbol = m_symbol;
    prefill.orderType = cxdata::trading::LimitEntryOrder;
    prefill.buySell = side;
    emit newEntryStopLimitOrder(prefill);
}

bool MiniOrderTicket::writeToWorkspace(QString workspacePath, QString prefix)
{
    // Each prefix has a file of its own: "main" gives "main.ticket", and the overload without a
    // prefix writes ".ticket".
    const QString path = QStringLiteral("%1/%2.ticket").arg(workspacePath, prefix);
    const QWidget *host = parentWidget();
    return cxdata::saveIniFile(path, [this, host](QSettings &settings) {
        settings.beginGroup(QStringLiteral("ticket"));
        settings.setValue(QStringLiteral("symbol"), m_symbol);
        settings.setValue(QStringLiteral("symbolLink"), linkSymbol()->channel());
        settings.endGroup();
        // Position and size are those of the parent widget that hosts the ticket. Without a parent
        // no window group is written, and readWindowSettings() uses its defaults for the missing
        // values.
        if (host) {
            settings.beginGroup(QStringLiteral("window"));
            settings.setValue(QStringLiteral("pos"), host->pos());
            settings.setValue(QStringLiteral("size"), host->size());
            settings.endGroup();
        }
    });
}

bool MiniOrderTicket::writeToWorkspace(QString workspacePath)
{
    return writeToWorkspace(workspacePath, QString());
}

void MiniOrderTicket::readSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("ticket"));
    const QString symbol = settings.value(QStringLiteral("symbol")).toString();
    bool isNumber = false;
    const int channel = settings.value(QStringLiteral("symbolLink")).toInt(&isNumber);
    settings.endGroup();
    if (!symbol.isEmpty()) {
        // Stored even when the offers are not loaded yet, as tablesLoaded() looks the name up
        // again. Because m_symbol is then already equal, setCurrentIndex() does not announce the
        // restored symbol on the link channel.
        m_symbol = symbol;
        m_instrument->setText(symbol);
        setCurrentSymbol(symbol);
    }
    // A channel the link combo does not offer would leave the ticket on no channel it shows.
    if (isNumber && channel >= 0 && channel <= LinkSymbolComboBox::ChannelCount)
        linkSymbol()->setChannel(channel);
}

void MiniOrderTicket::readWindowSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("window"));
    const QPoint pos = settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint();
    QSize size = settings.value(QStringLiteral("size"), QSize(320, 240)).toSize();
    settings.endGroup();
    // A size from a file someone sent is bounded to what a screen can hold.
    if (!size.isValid() || size.width() > 10000 || size.height() > 10000)
        size = QSize(320, 240);
    // The size is usable by now: one with a negative side, or with a side above 10000 such as
    // 12000 x 300, has become 320 x 240. It goes to the same parent whose geometry was saved, or
    // to the ticket itself when it has none.
    QWidget *host = parentWidget() ? parentWidget() : this;
    host->move(pos);
    host->resize(size);
}
