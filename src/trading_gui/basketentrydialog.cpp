/*
 * Fills an editable table from one of the built-in baskets and turns its rows into market orders
 * on the chosen account. Choosing a basket replaces the rows, and either button runs the same send
 * with a different side. That send first checks the rows, then asks about stops and limits on the
 * wrong side, and only then creates orders, so a refused amount or a No sends nothing. The request
 * ids go to a tracker whose refusals come back into the notice label, which also shows amounts
 * refused before sending and pairs without an offer. The buttons follow the session state.
 */
#include "trading_gui/basketentrydialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QStringList>
#include <QVBoxLayout>
#include <QVector>

#include <cmath>

#include "broker/session/amountbounds.h"
#include "broker/session/forexconnectrecords.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sentorders.h"
#include "marketdata/tradingrecords.h"
#include "trading_gui/accountchoice.h"
#include "trading_gui/basketmodel.h"
#include "trading_gui/wrongsidecheck.h"
#include "widgets/noticelabel.h"

using Account = corvexa::forexconnect::RecordTraits<corvexa::forexconnect::Account>;

namespace {

struct BasketRow
{
    const char *symbol;
    const char *side;
};

struct Basket
{
    const char *name;
    BasketRow rows[4];
};

// Each side is the one taken when the basket is bought: buying the USD Basket sells EUR/USD and
// buys USD/JPY. The order matters, because the saved choice is an index into this list. Every
// basket must fill its four rows, since loadBasket reads them all and a missing one would have
// null strings.
const Basket kBaskets[] = {
    {"USD Basket", {{"AUD/USD", "S"}, {"EUR/USD", "S"}, {"GBP/USD", "S"}, {"USD/JPY", "B"}}},
    {"JPY Basket", {{"AUD/JPY", "S"}, {"EUR/JPY", "S"}, {"GBP/JPY", "S"}, {"USD/JPY", "S"}}},
    {"EUR Basket", {{"EUR/AUD", "B"}, {"EUR/GBP", "B"}, {"EUR/JPY", "B"}, {"EUR/USD", "B"}}},
    {"GBP Basket", {{"EUR/GBP", "S"}, {"GBP/AUD", "B"}, {"GBP/JPY", "B"}, {"GBP/USD", "B"}}},
    {"AUD Basket", {{"AUD/JPY", "B"}, {"AUD/USD", "B"}, {"EUR/AUD", "S"}, {"GBP/AUD", "S"}}},
};

QString basketsFile(const AppServices &services)
{
    return services.settingsFile(QStringLiteral("baskets.ini"));
}

// A cell read as a number; 0 when it is empty or no number.
double numberOf(const QVariant &value, bool *isNumber = nullptr)
{
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    // The text conversion accepts words such as "inf" and "nan", so being finite is checked
    // separately.
    const bool valid = ok && std::isfinite(number);
    if (isNumber)
        *isNumber = valid;
    return valid ? number : 0.0;
}

// Whole pips, cut toward zero, inside the range of an int.
int wholePips(double pips)
{
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. 12.9 gives 12, -12.9 gives -12 and 0.4 gives 0.
    return int(std::trunc(qBound(-1.0e9, pips, 1.0e9)));
}

} // namespace

BasketEntryDialog::BasketEntryDialog(const AppServices &services, QForexConnect *forexConnect, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , m_forexConnect(forexConnect)
    , m_model(new BasketModel(this))
    , m_sentOrders(new SentOrders(forexConnect, this))
{
    setWindowTitle(tr("Basket Entry"));
    resize(500, 350);
    setMinimumSize(350, 0);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *accountLabel = new QLabel(tr("Account:"), this);
    accountLabel->setObjectName(QStringLiteral("label_2"));
    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("accounts"));
    m_accountChoice = new AccountChoice(m_accounts);
    form->addRow(accountLabel, m_accounts);
    layout->addLayout(form);

    m_basketCase = new QComboBox(this);
    m_basketCase->setObjectName(QStringLiteral("basketCase"));
    layout->addWidget(m_basketCase);

    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    QSizePolicy tablePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tablePolicy.setHorizontalStretch(1);
    m_tableView->setSizePolicy(tablePolicy);
    m_tableView->setAcceptDrops(true);
    m_tableView->verticalHeader()->hide();
    layout->addWidget(m_tableView);

    m_notOffered = new NoticeLabel(this);
    m_notOffered->setObjectName(QStringLiteral("notOffered"));
    layout->addWidget(m_notOffered);

    auto *buttons = new QHBoxLayout;
    m_sell = new QPushButton(tr("Sell Basket"), this);
    m_sell->setObjectName(QStringLiteral("sell"));
    m_sell->setEnabled(false);
    m_buy = new QPushButton(tr("Buy Basket"), this);
    m_buy->setObjectName(QStringLiteral("buy"));
    m_buy->setEnabled(false);
    buttons->addWidget(m_sell);
    buttons->addWidget(m_buy);
    layout->addLayout(buttons);

    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->setModel(m_model);
    m_tableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The view does not take ownership of a delegate, so the delegate is made its child and goes
    // with it.
    m_tableView->setItemDelegateForColumn(BasketModel::Side, new BuySellDelegate(m_tableView));
    connect(m_buy, &QPushButton::clicked, this, &BasketEntryDialog::buyBasket);
    connect(m_sell, &QPushButton::clicked, this, &BasketEntryDialog::sellBasket);
    // The refusals of one send stay together: each adds its line to what is shown.
    connect(m_sentOrders, &SentOrders::refused, this, [this](const QString &text) {
        const QString before = m_notOffered->passingText();
        m_notOffered->setPassingText(before.isEmpty() ? text : before + QLatin1Char('\n') + text);
    });
    // These go in as notices and not as passing text, which the next send clears.
    connect(m_sentOrders, &SentOrders::stopLimitRejected, m_notOffered, &NoticeLabel::addNotice);
    // Without a facade the baskets can still be browsed, but both buttons stay disabled.
    if (m_forexConnect) {
        m_accountChoice->setModel(m_forexConnect->accountModel(), Account::accountId);
        // Tables that were loaded before the dialog opened announce themselves only at the next
        // load, so the account is settled here.
        if (m_forexConnect->isTablesLoaded())
            tablesLoaded();
        // The signal connected below reports later changes only; the state at opening has to be
        // read once.
        const bool connected = m_forexConnect->sessionState() == cxdata::session::SessionState::Connected;
        m_sell->setEnabled(connected);
        m_buy->setEnabled(connected);
        connect(m_forexConnect, &QForexConnect::updateSessionStatusChanged, this,
                &BasketEntryDialog::sessionStatusChanged);
        connect(m_forexConnect, &QForexConnect::tablesLoaded, this, &BasketEntryDialog::tablesLoaded);
    }
    // Connected before the names go in: adding the first name to the empty combo box selects it,
    // and that signal fills the table. A saved index other than 0 then changes the selection and
    // fills it again.
    connect(m_basketCase, &QComboBox::currentTextChanged, this, &BasketEntryDialog::loadBasket);
    loadBasketNames();
}

BasketEntryDialog::~BasketEntryDialog()
{
    // The child widgets are still alive in this body, as QObject deletes them only afterwards, so
    // the selector can be read here.
    QSettings settings(basketsFile(m_services), QSettings::IniFormat);
    settings.setValue(QStringLiteral("baskets/current"), m_basketCase->currentIndex());
}

QStringList BasketEntryDialog::basketNames()
{
    QStringList names;
    for (const Basket &basket : kBaskets)
        names << QString::fromLatin1(basket.name);
    return names;
}

void BasketEntryDialog::loadBasketNames()
{
    m_basketCase->addItems(basketNames());
    // Only a number is read from the file; anything else (or a file someone sent) is 0.
    const QSettings settings(basketsFile(m_services), QSettings::IniFormat);
    bool isNumber = false;
    const int current = settings.value(QStringLiteral("baskets/current"), 0).toString().toInt(&isNumber);
    // An index outside the list, such as 7, selects nothing: the text becomes empty and loadBasket
    // leaves the table without rows.
    m_basketCase->setCurrentIndex(isNumber ? current : 0);
}

// Drops whatever was typed for the previous basket. Every new row starts at amount 0, so nothing
// can be sent until the trader enters one. A name that matches no basket leaves the table empty,
// and names must be unique, since the rows of each match are appended.
void BasketEntryDialog::loadBasket(const QString &name)
{
    m_model->clear();
    for (const Basket &basket : kBaskets) {
        if (name != QLatin1String(basket.name))
            continue;
        for (const BasketRow &row : basket.rows)
            m_model->appendRow(row.symbol, row.side, 0);
    }
}

void BasketEntryDialog::buyBasket()
{
    sendBasket(cxdata::trading::Buy);
}

void BasketEntryDialog::sellBasket()
{
    sendBasket(cxdata::trading::Sell);
}

// Scans the offers for an exact, case-sensitive match of column 1 and returns column 0 of the
// first one; empty means the broker does not offer the pair. The facade must not be null, which
// sendBasket checks first.
QByteArray BasketEntryDialog::offerIdOf(const QByteArray &symbol) const
{
    const QAbstractItemModel *offers = m_forexConnect->offerModel();
    for (int row = 0; row < offers->rowCount(); ++row) {
        if (offers->index(row, 1).data().toString() == QLatin1String(symbol))
            return offers->index(row, 0).data().toString().toLatin1();
    }
    return QByteArray();
}

// Works in stages so that nothing leaves before the whole basket is judged: collect an order per
// row, stop on any refused amount, ask about wrong-side pegs, then send. A pair without an offer
// is the one problem that does not hold back the others.
void BasketEntryDialog::sendBasket(int side)
{
    // Cleared before the early returns, so a click without an account also removes the message of
    // the send before.
    m_notOffered->setPassingText(QString());
    if (!m_forexConnect)
        return;
    const QByteArray accountId = m_accounts->currentText().toLatin1();
    if (accountId.isEmpty())
        return;
    struct Order
    {
        QString symbol;
        QByteArray offerId;
        int units;
        cxdata::trading::BuySell buySell;
        int stop;
        int limit;
    };
    QVector<Order> orders;
    QStringList notOffered;
    QStringList refused;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const auto cell = [this, row](int column) { return m_model->index(row, column).data(); };
        const QByteArray symbol = cell(BasketModel::Symbol).toByteArray();
        // An empty amount or 0 leaves the pair out of the basket; any other amount must be one
        // the broker takes, or nothing of the basket is sent.
        const QVariant typed = m_model->index(row, BasketModel::Amount).data(BasketModel::TypedRole);
        bool isNumber = false;
        const double amount = numberOf(typed, &isNumber);
        // Text that is no number also yields 0, but with isNumber false, so "abc" goes on to the
        // amount check and is not silently left out.
        if (typed.toString().trimmed().isEmpty() || (isNumber && amount == 0))
            continue;
        int units = 0;
        // The column is in thousands, hence the factor of 1000. The units are used only when the
        // refusal is empty.
        const QString refusal =
            AmountBounds::of(m_forexConnect->session(), symbol, accountId).refusal(typed, 1000.0, &units);
        if (!refusal.isEmpty()) {
            refused << QStringLiteral("%1: %2").arg(QString::fromLatin1(symbol), refusal);
            // The loop goes on after a refusal, so that one message lists every bad amount of the
            // basket.
            continue;
        }
        const QByteArray rowSide = cell(BasketModel::Side).toByteArray();
        // An empty or unreadable distance counts as 0.
        const double stopPips = numberOf(cell(BasketModel::StopPips));
        const double limitPips = numberOf(cell(BasketModel::LimitPips));

        // An order without an offer can only fail at the broker; the other pairs still go.
        const QByteArray offerId = offerIdOf(symbol);
        // This comes after the amount check, so a bad amount still stops the basket even when its
        // pair is not offered.
        if (offerId.isEmpty()) {
            notOffered << QString::fromLatin1(symbol);
            continue;
        }

        // The row's side holds for buying the basket, and selling flips it: EUR/USD, marked S in
        // the USD Basket, is sold by "Buy Basket" and bought by "Sell Basket". Any side other than
        // "B" counts as a sell.
        cxdata::trading::BuySell buySell;
        if (side == cxdata::trading::Buy)
            buySell = rowSide == "B" ? cxdata::trading::Buy : cxdata::trading::Sell;
        else
            buySell = rowSide == "B" ? cxdata::trading::Sell : cxdata::trading::Buy;
        // Typed distances are positive, while the order takes signed offsets. With a stop of 20
        // and a limit of 40, a buy gets -20 and 40, and a sell gets 20 and -40.
        const int sign = buySell == cxdata::trading::Buy ? 1 : -1;
        orders.append({QString::fromLatin1(symbol), offerId, units, buySell, wholePips(-sign * stopPips),
                       wholePips(sign * limitPips)});
    }
    // Up to here nothing has been sent, so returning leaves the whole basket unsent.
    if (!refused.isEmpty()) {
        m_notOffered->setPassingText(refused.join(QLatin1Char('\n')));
        return;
    }
    // A peg the wrong way (a negative stop distance) would close its trade at once: one
    // question for the whole basket, and nothing of it goes on No.
    QVector<wrongside::Outgoing> pegs;
    for (const Order &order : qAsConst(orders)) {
        // The signed offsets are what gets checked: a stop typed as -20 on a buy arrives here as
        // 20, on the wrong side of the market.
        const bool buy = order.buySell == cxdata::trading::Buy;
        pegs << wrongside::Outgoing{wrongside::Rate::StopPips, buy, double(order.stop), {}, 0, order.symbol}
             << wrongside::Outgoing{wrongside::Rate::LimitPips, buy, double(order.limit), {}, 0, order.symbol};
    }
    if (!wrongside::confirmed(this, pegs, locale()))
        return;
    OrderRequestManager *manager = m_forexConnect->orderRequestManager();
    for (const Order &order : qAsConst(orders)) {
        // A peg of 0 pips would put the stop or limit at the market and close the trade at
        // once: an order without either goes without pegs.
        QByteArray requestId;
        if (order.stop == 0 && order.limit == 0)
            requestId = manager->createTrueMarketOrder(order.offerId, accountId, order.units, order.buySell, 0.0, 0.0);
        else
            requestId = manager->createTrueMarketOrder(order.offerId, accountId, order.units, order.buySell,
                                                       order.stop, order.limit);
        // The broker's answer comes later and by request id; the symbol kept with it lets the
        // message name the pair.
        m_sentOrders->add(requestId, order.symbol);
    }
    // Reached also when no order was left to send, so a basket with no offered pair still gets an
    // explanation.
    if (!notOffered.isEmpty()) {
        m_notOffered->setPassingText(
            tr("Not sent, the broker does not offer: %1").arg(notOffered.join(QStringLiteral(", "))));
    }
}

// Any state other than Connected disables both buttons; the typed amounts stay in the table.
void BasketEntryDialog::sessionStatusChanged(cxdata::session::SessionState status)
{
    const bool connected = status == cxdata::session::SessionState::Connected;
    m_sell->setEnabled(connected);
    m_buy->setEnabled(connected);
}

// Also called directly by the constructor, after the account model is set, when the tables are
// there already.
void BasketEntryDialog::tablesLoaded()
{
    m_accountChoice->settle();
}
