/*
 * Turns commands on open trades and orders into requests for the broker. The public methods funnel
 * into a few workers: closeTrade for one trade, closeAll and deleteAll for many, and moveFromPips
 * followed by moveStopLimitOrderRate for stops and limits. The workers look up rows afresh through
 * table(), which answers null without a session, and scan whole tables with walkRows. Rows are
 * reference counted, so whatever a find method returns goes straight into an O2G2Ptr here. No
 * method waits for the broker's answer.
 */
#include "broker/session/trademanager.h"

#include <QtDebug>

#include <cmath>
#include <functional>
#include <limits>

#include "broker/session/ibrokerfacade.h"
#include "broker/session/orderrequestmanager.h"
#include "platform/forexconnect/requestparameters.h"

namespace {

using cxdata::trading::BuySell;

// The side that closes a trade of this side.
BuySell closingSide(const char *tradeSide)
{
    // A null or empty side compares unequal to "B" and so counts as a sell trade, which a buy
    // closes.
    return QByteArray(tradeSide) == "B" ? BuySell::Sell : BuySell::Buy;
}

// Walks the rows of a table (all of them, or those whose column holds the value), giving
// each to visit until it answers false; every row is released after its visit.
void walkRows(IO2GTable *table, int column, const QByteArray &value, const std::function<bool(IO2GRow *)> &visit)
{
    // Callers hand over the result of table() unchecked, so a missing table is caught here and
    // reads as a table without rows.
    if (!table)
        return;
    // The iterator carries the position from one call to the next, so each walk needs its own.
    IO2GTableIterator iterator;
    IO2GRow *next = nullptr;
    // A negative column means no filter, and value is then ignored. An empty value with a real
    // column still filters.
    while (column < 0 ? table->getNextRow(iterator, next)
                      : table->getNextRowByColumnValue(column, value.constData(), iterator, next)) {
        // The pointer gives the row back on the early return too. A visitor that keeps a row
        // beyond its turn must add a reference first, as findOrderTableRowByTradeId does.
        const O2G2Ptr<IO2GRow> row(next);
        if (!visit(row))
            return;
    }
}

// Tells the orders that hang on a trade from the entry orders; deleteAll leaves out the types
// listed here.
bool isAttachedOrderType(const QByteArray &type)
{
    return type == "S" || type == "L" || type == "ST";
}

} // namespace

TradeManager::TradeManager(IBrokerFacade *facade, QObject *parent) : QObject(parent), m_facade(facade)
{
}

TradeManager::~TradeManager() = default;

namespace {
// Shared by both directions of the pip formula, so that they refuse the same inputs. The
// comparison already rejects a NaN point size, but an infinite one passes it and needs the extra
// test.
bool usablePipInputs(double base, double value, double pointSize)
{
    return pointSize > 0 && std::isfinite(pointSize) && std::isfinite(base) && std::isfinite(value);
}
} // namespace

// From 1.1000, 20 pips of 0.0001 give 1.1020 for a buy and 1.0980 for a sell. A negative count
// goes the other way.
double TradeManager::rateFromPips(double base, double pips, double pointSize, bool buy)
{
    if (!usablePipInputs(base, pips, pointSize))
        return 0.0;
    const double distance = pips * pointSize;
    return buy ? base + distance : base - distance;
}

// For a sell from 1.1000, a rate of 1.0980 is -20 pips by price, turned round to 20 in the trade's
// favour. A result of 0 can mean either no distance or refused input.
double TradeManager::pipsFromRate(double base, double rate, double pointSize, bool buy)
{
    if (!usablePipInputs(base, rate, pointSize))
        return 0.0;
    const double pips = (rate - base) / pointSize;
    return buy ? pips : -pips;
}

// Each step is tried only if the one before gave an object, so a null facade, session or manager
// comes out as a null table. The session and manager are let go on return, while the table keeps
// its own reference for the caller.
O2G2Ptr<IO2GTable> TradeManager::table(O2GTableType type) const
{
    const O2G2Ptr<IO2GSession> session = m_facade ? m_facade->getSession() : O2G2Ptr<IO2GSession>();
    const O2G2Ptr<IO2GTableManager> manager(session ? session->getTableManager() : nullptr);
    return O2G2Ptr<IO2GTable>(manager ? manager->getTable(type) : nullptr);
}

void TradeManager::closeTrade(QByteArray tradeId, int amount)
{
    // Holds the row until the other overload has read it. An unknown id gives null, which that
    // overload ignores.
    const O2G2Ptr<IO2GTradeTableRow> trade(findTradeTableRow(tradeId));
    closeTrade(trade.get(), amount);
}

void TradeManager::closeTrade(IO2GTradeTableRow *trade, int amount)
{
    if (!trade || !m_facade)
        return;
    // A close is an order on the opposite side that names the trade. The amount is passed on as
    // given, without being compared with the trade's size.
    m_facade->orderRequestManager()->createTrueMarketCloseOrder(trade->getOfferID(), trade->getAccountID(),
                                                                trade->getTradeID(),
                                                                amount == 0 ? trade->getAmount() : amount,
                                                                closingSide(trade->getBuySell()));
}

// Works out an amount and leaves the sending to closeTrade. The percent is a factor, so 0.25 is a
// quarter, and it is not limited to 1 here.
void TradeManager::closeTradePartial(IO2GTradeTableRow *trade, double percent)
{
    if (!trade || !m_facade)
        return;
    const int tradeAmount = trade->getAmount();
    const O2G2Ptr<IO2GAccountTableRow> account(findAccountTableRow(trade->getAccountID()));
    const O2G2Ptr<IO2GOfferTableRow> offer(findOfferTableRow(trade->getOfferID()));
    // The offer decides between lots and single units, so without it no amount can be worked out.
    if (!offer)
        return;
    double amount = 0;
    if (offer->getInstrumentType() == 1) {
        // Forex closes whole lots of the size the broker sets for the account.
        if (!account)
            return;
        const O2G2Ptr<IO2GSession> session = m_facade->getSession();
        const O2G2Ptr<IO2GLoginRules> rules(session ? session->getLoginRules() : nullptr);
        const O2G2Ptr<IO2GTradingSettingsProvider> settings(rules ? rules->getTradingSettingsProvider() : nullptr);
        const int lot = settings ? settings->getBaseUnitSize(offer->getInstrument(), account) : 0;
        // Without a lot size there is no amount to round to: send nothing rather than divide by 0.
        if (lot <= 0)
            return;
        // With 10000 held, a factor of 0.25 and lots of 1000, 2.5 lots become 3 and the amount
        // 3000. Rounding up means that even a tiny positive fraction closes one lot.
        amount = std::trunc(std::ceil(tradeAmount * percent / lot)) * lot;
    } else {
        // Other instruments round up to single units: 0.5 of 5 closes 3.
        amount = std::trunc(std::ceil(tradeAmount * percent));
    }
    // Zero must stop here, because closeTrade takes 0 as the whole trade. The comparisons also
    // turn away negative and NaN amounts, and the upper bound keeps the conversion to int defined.
    if (amount > 0 && amount <= double(std::numeric_limits<int>::max()))
        closeTrade(trade, int(amount));
}

void TradeManager::closeAllTrades()
{
    closeAll(nullptr, QByteArray());
}

void TradeManager::closeAllTradesByOfferId(QByteArray offerId)
{
    closeAll(&offerId, QByteArray());
}

void TradeManager::closeAllTradesByTypeOfferId(QByteArray offerId, cxdata::trading::BuySell buySell)
{
    // Anything but Buy selects the sell trades.
    closeAll(&offerId, buySell == BuySell::Buy ? QByteArray("B") : QByteArray("S"));
}

// Gathers which sides are held per account and offer, then sends one batch of net closes. Trades
// are only read to find those combinations; their amounts play no part.
void TradeManager::closeAll(const QByteArray *offerId, const QByteArray &side)
{
    CloseNetPositionsRequestData data;
    const O2G2Ptr<IO2GTable> trades = table(TradesTable);
    // The pointer, not its content, tells whether to filter: an empty offer id is still looked for
    // as an id and does not widen the command to all offers.
    const int column = offerId ? int(IO2GTradeRow::OfferID) : -1;
    walkRows(trades, column, offerId ? *offerId : QByteArray(), [&](IO2GRow *row) {
        auto *trade = static_cast<IO2GTradeRow *>(row);
        const QByteArray tradeSide(trade->getBuySell());
        // The set keeps each side once, so three buy trades of one offer in one account lead to a
        // single close. A second one would ask for the same net position again.
        if (side.isEmpty() || tradeSide == side)
            data[QByteArray(trade->getAccountID())][QByteArray(trade->getOfferID())].insert(tradeSide);
        return true;
    });
    // Takes over the reference that createCloseNetPositionsRequest returns. A refusal by the
    // factory has been logged there already.
    const O2G2Ptr<IO2GRequest> request(createCloseNetPositionsRequest(&data));
    if (!request || !m_facade)
        return;
    // What each part closes, in the order the batch holds them, for the log of a refusal.
    const O2G2Ptr<IO2GSession> session = m_facade->getSession();
    QStringList descriptions;
    // These loops must visit data in the same order as those in createCloseNetPositionsRequest, or
    // a description would be matched with the wrong child.
    for (auto account = data.cbegin(); account != data.cend(); ++account) {
        for (auto offer = account->cbegin(); offer != account->cend(); ++offer) {
            for (const QByteArray &tradeSide : offer.value()) {
                using Parameter = OrderRequestManager::Parameter;
                descriptions << OrderRequestManager::describe(
                    session, {Parameter::textValue(requestparam::Command, "CreateOrder"),
                              Parameter::textValue(requestparam::OrderType, "CM"),
                              Parameter::textValue(requestparam::AccountId, account.key()),
                              Parameter::textValue(requestparam::OfferId, offer.key()),
                              Parameter::textValue(requestparam::BuySell, tradeSide == "B" ? "S" : "B")});
            }
        }
    }
    m_facade->orderRequestManager()->sendRequest(request, descriptions);
}

// The caller owns the reference of the returned request and must release it, which closeAll does
// through an O2G2Ptr.
IO2GRequest *TradeManager::createCloseNetPositionsRequest(const CloseNetPositionsRequestData *data)
{
    const O2G2Ptr<IO2GSession> session = m_facade ? m_facade->getSession() : O2G2Ptr<IO2GSession>();
    const O2G2Ptr<IO2GRequestFactory> factory(session ? session->getRequestFactory() : nullptr);
    if (!factory)
        return nullptr;
    const O2G2Ptr<IO2GValueMap> batch(factory->createValueMap());
    // The command is set on the batch itself as well as on each child.
    batch->setString(requestparam::Command, "CreateOrder");
    for (auto account = data->cbegin(); account != data->cend(); ++account) {
        for (auto offer = account->cbegin(); offer != account->cend(); ++offer) {
            for (const QByteArray &side : offer.value()) {
                // No amount: the broker closes the whole net position of this side.
                const O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
                child->setString(requestparam::Command, "CreateOrder");
                child->setString(requestparam::NetQuantity, "Y");
                child->setString(requestparam::OrderType, "CM");
                child->setString(requestparam::AccountId, account.key().constData());
                child->setString(requestparam::OfferId, offer.key().constData());
                // The map holds the side of the trades, while the order needs the side that closes
                // them: held "B" is closed with "S".
                child->setString(requestparam::BuySell, side == "B" ? "S" : "B");
                batch->appendChild(child);
            }
        }
    }
    // The request is built only after all children have been appended.
    IO2GRequest *request = factory->createOrderRequest(batch);
    if (!request)
        qWarning() << "createCloseNetPositionsRequest" << factory->getLastError();
    return request;
}

void TradeManager::deleteOrder(IO2GOrderTableRow *order)
{
    // The ids are copied into byte arrays here, so the rest of the deletion no longer depends on
    // the row.
    if (order)
        deleteOrder(QByteArray(order->getOrderID()), QByteArray(order->getAccountID()));
}

void TradeManager::deleteOrder(QByteArray orderId, QByteArray accountId)
{
    if (m_facade)
        m_facade->orderRequestManager()->deleteOrder(orderId, accountId);
}

void TradeManager::deleteAllOrders()
{
    deleteAll(nullptr);
}

void TradeManager::deleteAllOrdersOfferId(QByteArray offerId)
{
    deleteAll(&offerId);
}

void TradeManager::deleteAll(const QByteArray *offerId)
{
    // Collected first: the deletions must not run while the walk holds the table.
    QVector<QPair<QByteArray, QByteArray>> orders;
    const int column = offerId ? int(IO2GOrderRow::OfferID) : -1;
    walkRows(table(OrdersTable), column, offerId ? *offerId : QByteArray(), [&](IO2GRow *row) {
        auto *order = static_cast<IO2GOrderRow *>(row);
        // Stops and limits are passed over whichever command led here, so a trade that stays open
        // keeps its protection.
        if (!isStopLimitOrder(order))
            orders.append({QByteArray(order->getOrderID()), QByteArray(order->getAccountID())});
        return true;
    });
    for (const auto &order : qAsConst(orders))
        deleteOrder(order.first, order.second);
}

// Translates the instrument name into an offer id, since deleteAll filters the orders by offer id.
void TradeManager::deleteAllOrdersSymbol(QByteArray symbol)
{
    QByteArray offerId;
    walkRows(table(OffersTable), IO2GOfferRow::Instrument, symbol, [&](IO2GRow *row) {
        offerId = static_cast<IO2GOfferRow *>(row)->getOfferID();
        // The first match is enough and ends the walk.
        return false;
    });
    // The id stays null when no offer has this name. Nothing is deleted then, so a mistyped symbol
    // does not reach other orders.
    if (!offerId.isNull())
        deleteAllOrdersOfferId(offerId);
}

// The deletions follow whatever became of the closing: closeAllTrades reports nothing back, and a
// batch that could not be built does not hold them up.
void TradeManager::flattenEverything()
{
    closeAllTrades();
    deleteAllOrders();
}

void TradeManager::breakEvenStop(IO2GTradeTableRow *trade)
{
    // Uses the exact open rate, with no pip distance and no rounding.
    if (trade)
        moveStopLimitOrderRate(trade, trade->getOpenRate(), "S");
}

void TradeManager::moveStopFromMarketInPips(IO2GTradeTableRow *trade, double pips)
{
    moveFromPips(trade, pips, true, "S");
}

void TradeManager::moveStopFromEntryInPips(IO2GTradeTableRow *trade, double pips)
{
    moveFromPips(trade, pips, false, "S");
}

void TradeManager::moveLimitFromMarketInPips(IO2GTradeTableRow *trade, double pips)
{
    moveFromPips(trade, pips, true, "L");
}

void TradeManager::moveLimitFromEntryInPips(IO2GTradeTableRow *trade, double pips)
{
    moveFromPips(trade, pips, false, "L");
}

std::optional<double> TradeManager::pipMoveRate(const QByteArray &orderType, bool buy, double reference, double pips,
                                                 double pointSize, int digits)
{
    if (orderType != "S" && orderType != "L")
        return std::nullopt;
    // The positive comparison alone would let an infinite point size or reference through, hence
    // the separate finite tests.
    if (!std::isfinite(pointSize) || pointSize <= 0 || !std::isfinite(reference) || reference <= 0
        || !std::isfinite(pips))
        return std::nullopt;
    // A buy's stop sits above its reference for a positive count, its limit below: a limit's
    // count is the stop's mirrored through the one pip formula.
    double rate = rateFromPips(reference, orderType == "S" ? pips : -pips, pointSize, buy);
    // Digits coarser than a pip would move the rate off the pip grid: those are not rounded to.
    if (digits >= 0 && digits <= 12 && std::pow(10.0, -digits) <= pointSize * (1 + 1e-9)) {
        // With 5 digits, 1.101234 is scaled to 110123.4, rounded to 110123 and becomes 1.10123.
        // The small allowance in the test above lets a digit step equal to the pip pass despite
        // floating-point error; a step of 0.1 with a pip of 0.01 skips the rounding.
        const double scale = std::pow(10.0, digits);
        rate = std::round(rate * scale) / scale;
    }
    // A distance larger than the reference ends here: 60 pips of 0.0001 down from 0.0050 would be
    // -0.0010.
    if (!std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    return rate;
}

// The market reference of a buy is the ask, of a sell the bid; the entry is the open rate.
void TradeManager::moveFromPips(IO2GTradeTableRow *trade, double pips, bool fromMarket, const QByteArray &orderType)
{
    if (!trade)
        return;
    const O2G2Ptr<IO2GOfferTableRow> offer(findOfferTableRow(trade->getOfferID()));
    if (!offer)
        return;
    // Both the choice of the reference and the direction of the move hang on this side.
    const bool buy = QByteArray(trade->getBuySell()) == "B";
    const double reference =
        fromMarket ? marketReference(buy, offer->getBid(), offer->getAsk()) : trade->getOpenRate();
    const std::optional<double> rate =
        pipMoveRate(orderType, buy, reference, pips, offer->getPointSize(), offer->getDigits());
    // Without a rate the existing stop or limit stays as it is.
    if (rate)
        moveStopLimitOrderRate(trade, *rate, orderType);
}

void TradeManager::moveStopLimitOrderRate(IO2GTradeTableRow *trade, double rate, QByteArray orderType)
{
    if (!trade || !m_facade || (orderType != "S" && orderType != "L"))
        return;
    // A rate that is no price never reaches the broker.
    if (!std::isfinite(rate) || rate <= 0)
        return;
    OrderRequestManager *orders = m_facade->orderRequestManager();
    // Looked up at each call, so the choice between editing and creating follows the table as it
    // is now.
    const O2G2Ptr<IO2GOrderTableRow> existing(findOrderTableRowByTradeId(trade->getTradeID(), orderType));
    if (existing) {
        const QByteArray orderId(existing->getOrderID());
        // An order row without an id cannot be edited, yet it still ends the call, so that no
        // second order is created beside it.
        if (!orderId.isEmpty())
            orders->editOrder(orderId, trade->getAccountID(), trade->getAmount(), rate);
        return;
    }
    // The new order takes the closing side: the stop or limit of a buy trade is a sell order for
    // the whole trade amount.
    orders->createStopLimitOrder(trade->getOfferID(), trade->getAccountID(), trade->getTradeID(), trade->getAmount(),
                                 rate, closingSide(trade->getBuySell()), orderType);
}

// The table is released on return, while the row found carries its own reference for the caller.
// The offer and trade lookups below work the same way.
IO2GAccountTableRow *TradeManager::findAccountTableRow(QByteArray accountId)
{
    const O2G2Ptr<IO2GTable> accounts = table(AccountsTable);
    return accounts ? static_cast<IO2GAccountTableRow *>(accounts->findRow(accountId.constData())) : nullptr;
}

IO2GOfferTableRow *TradeManager::findOfferTableRow(QByteArray offerId)
{
    const O2G2Ptr<IO2GTable> offers = table(OffersTable);
    return offers ? static_cast<IO2GOfferTableRow *>(offers->findRow(offerId.constData())) : nullptr;
}

IO2GTradeTableRow *TradeManager::findTradeTableRow(QByteArray tradeId)
{
    const O2G2Ptr<IO2GTable> trades = table(TradesTable);
    return trades ? static_cast<IO2GTradeTableRow *>(trades->findRow(tradeId.constData())) : nullptr;
}

// Orders are keyed by their own id, so the trade's order is found by walking the rows that carry
// the trade id. The first one of exactly the wanted type wins.
IO2GOrderTableRow *TradeManager::findOrderTableRowByTradeId(QByteArray tradeId, QByteArray orderType)
{
    IO2GOrderTableRow *found = nullptr;
    walkRows(table(OrdersTable), IO2GOrderRow::TradeID, tradeId, [&](IO2GRow *row) {
        auto *order = static_cast<IO2GOrderTableRow *>(row);
        if (QByteArray(order->getType()) != orderType)
            return true;
        // walkRows releases its reference after this visit; this extra one keeps the row alive for
        // the caller.
        order->addRef();
        found = order;
        return false;
    });
    return found;
}

bool TradeManager::isStopLimitOrder(IO2GOrderRow *order)
{
    // A null order counts as not attached.
    return order && isAttachedOrderType(QByteArray(order->getType()));
}
