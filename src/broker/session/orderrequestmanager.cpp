/*
 * Turns order calls into lists of broker parameters, sends them and follows the answers. The
 * create, edit and delete methods build a list and pass it to send(), which checks it, writes it
 * into a value map, has the session's factory make the request and returns the request's id, or an
 * empty id when nothing went out. sendRequest() keeps a description of the request under its id in
 * m_descriptions until the broker answers or the reply object goes. A failure takes that
 * description for the log line, while a completed request is announced with its order's id.
 */
#include "broker/session/orderrequestmanager.h"

#include "broker/session/amountbounds.h"
#include "broker/session/sessionclient.h"
#include "core/log.h"
#include "platform/forexconnect/requestparameters.h"

#include <cmath>

namespace {

using Parameter = OrderRequestManager::Parameter;
using Parameters = OrderRequestManager::Parameters;

Parameter text(int id, const QByteArray &value)
{
    return Parameter::textValue(id, value);
}

Parameter integer(int id, int value)
{
    return Parameter::integerValue(id, value);
}

Parameter real(int id, double value)
{
    return Parameter::realValue(id, value);
}

// Runs while the list is being built, before send() has checked the number, so an invalid side may
// get this far but is refused before anything is sent.
QByteArray side(int buySell)
{
    return cxdata::trading::buySellCode(buySell).toLatin1();
}

// Attached stop and limit rates are written only when set.
void addRate(Parameters &parameters, int id, double rate)
{
    if (rate != 0)
        parameters << real(id, rate);
}

void addTimeInForce(Parameters &parameters, const QByteArray &timeInForce)
{
    if (!timeInForce.isEmpty())
        parameters << text(requestparam::TimeInForce, timeInForce);
}

// Only a good-till-date order carries its expiry, in the time spec the caller gave.
void addExpiry(Parameters &parameters, const QByteArray &timeInForce, const QDateTime &expiry)
{
    if (timeInForce == "GTD")
        parameters << text(requestparam::ExpireDateTime,
                           expiry.toString(QStringLiteral("yyyyMMdd-hh:mm:ss")).toLatin1());
}

// A peg of 0 pips means none: sent, it would put the stop (or limit) on the fill price and
// close the trade the moment it opens.
void addPegs(Parameters &parameters, int stopPips, int limitPips)
{
    if (stopPips != 0)
        parameters << text(requestparam::StopPegType, "M") << real(requestparam::StopPegOffset, stopPips);
    if (limitPips != 0)
        parameters << text(requestparam::LimitPegType, "O") << real(requestparam::LimitPegOffset, limitPips);
}

// What every new order starts with: the command, its type code, the account and the offer.
Parameters opening(const QByteArray &orderType, const QByteArray &accountID, const QByteArray &offerID)
{
    return Parameters{text(requestparam::Command, "CreateOrder"), text(requestparam::OrderType, orderType),
                      text(requestparam::AccountId, accountID), text(requestparam::OfferId, offerID)};
}

// Given to send() when there is no side as a number to check: for edits, deletions and lists the
// caller wrote.
constexpr int kNoSide = -1;

// Words for the refusal messages, as in "invalid stop rate: nan is not a finite number"; an id
// without a name here still gives "parameter" and its number.
QString rateName(int id)
{
    switch (id) {
    case requestparam::Rate:
        return QStringLiteral("rate");
    case requestparam::StopRate:
        return QStringLiteral("stop rate");
    case requestparam::LimitRate:
        return QStringLiteral("limit rate");
    case requestparam::StopPegOffset:
        return QStringLiteral("stop peg");
    case requestparam::LimitPegOffset:
        return QStringLiteral("limit peg");
    case requestparam::RateMin:
        return QStringLiteral("lowest rate");
    case requestparam::RateMax:
        return QStringLiteral("highest rate");
    default:
        return QStringLiteral("parameter %1").arg(id);
    }
}

// The pointer leads into the caller's list, so it holds only while that list lives and is not
// changed. Null when the list lacks the id.
const Parameter *find(const Parameters &parameters, int id)
{
    for (const Parameter &parameter : parameters) {
        if (parameter.id == id)
            return &parameter;
    }
    return nullptr;
}

QByteArray textOf(const Parameters &parameters, int id)
{
    // A missing parameter and one with an empty text look the same to the callers.
    const Parameter *parameter = find(parameters, id);
    return parameter ? parameter->text : QByteArray();
}

// The orders that add a position, as opposed to closes ("CM", "C", "CR") and the stops and limits
// of a trade ("S", "L"). Both the amount bounds and the stopLimitRequested signal hang on this
// answer, so a new opening type has to be added here.
bool opensPosition(const QByteArray &orderType)
{
    return orderType == "OM" || orderType == "OR" || orderType == "LE" || orderType == "SE";
}

// The offer an edit's amount is bounded by: that of the entry order it changes. Empty for any
// other order (a stop or limit carries its trade's amount) or one the orders table lacks.
QByteArray editedEntryOffer(IO2GSession *session, const QByteArray &orderId)
{
    const O2G2Ptr<IO2GTableManager> manager(session && !orderId.isEmpty() ? session->getTableManager() : nullptr);
    const O2G2Ptr<IO2GTable> orders(manager ? manager->getTable(OrdersTable) : nullptr);
    const O2G2Ptr<IO2GOrderRow> order(orders ? static_cast<IO2GOrderRow *>(orders->findRow(orderId.constData()))
                                             : nullptr);
    // The offer id is copied into a QByteArray while the row is still held.
    return order && opensPosition(QByteArray(order->getType())) ? QByteArray(order->getOfferID()) : QByteArray();
}

// A row of one of the session's tables, or null.
template <class Row>
O2G2Ptr<Row> tableRow(IO2GSession *session, O2GTableType table, const QByteArray &id)
{
    // The cast below is not checked at run time: Row has to be the row type of the table asked
    // for, as IO2GOrderRow is for OrdersTable.
    const O2G2Ptr<IO2GTableManager> manager(session && !id.isEmpty() ? session->getTableManager() : nullptr);
    const O2G2Ptr<IO2GTable> rows(manager ? manager->getTable(table) : nullptr);
    return O2G2Ptr<Row>(rows ? static_cast<Row *>(rows->findRow(id.constData())) : nullptr);
}

// The instrument of an offer ("EUR/USD"), or "offer 7" when the offers table lacks it.
QString instrumentOf(IO2GSession *session, const QByteArray &offerId)
{
    const O2G2Ptr<IO2GOfferRow> offer = tableRow<IO2GOfferRow>(session, OffersTable, offerId);
    const QByteArray instrument = offer ? QByteArray(offer->getInstrument()) : QByteArray();
    return instrument.isEmpty() ? QStringLiteral("offer %1").arg(QString::fromLatin1(offerId))
                                : QString::fromUtf8(instrument);
}

// The instrument an order is for: its offer's, or the symbol it names instead of an offer (the
// edit dialogs' stops and limits of a trade).
QString instrumentOf(IO2GSession *session, const Parameters &parameters)
{
    const QByteArray offerId = textOf(parameters, requestparam::OfferId);
    const QByteArray symbol = textOf(parameters, requestparam::Symbol);
    return offerId.isEmpty() && !symbol.isEmpty() ? QString::fromUtf8(symbol) : instrumentOf(session, offerId);
}

QString rateText(const Parameters &parameters, int id)
{
    const Parameter *rate = find(parameters, id);
    return rate ? QString::number(rate->number, 'g', 10) : QString();
}

QString sideText(const Parameters &parameters)
{
    return textOf(parameters, requestparam::BuySell) == "B" ? QStringLiteral("Buy") : QStringLiteral("Sell");
}

QString amountText(const Parameters &parameters)
{
    const Parameter *amount = find(parameters, requestparam::Amount);
    return amount ? QString::number(amount->integer) : QString();
}

// "Buy 1000 EUR/USD": what an order opens or closes.
QString dealText(IO2GSession *session, const Parameters &parameters)
{
    // The words are joined at the end so that an order without an amount leaves no gap, as in "Buy
    // EUR/USD".
    QStringList words{sideText(parameters)};
    const QString amount = amountText(parameters);
    if (!amount.isEmpty())
        words << amount;
    words << instrumentOf(session, parameters);
    return words.join(QLatin1Char(' '));
}

// The reason the amount cannot be sent, or an empty text when there is none. Which bounds apply
// depends on the order: an opening order is measured against its own offer and account, an edit
// against the offer of the entry order it changes, and any other order against default bounds.
QString amountRefusal(IO2GSession *session, const Parameters &parameters)
{
    const Parameter *amount = find(parameters, requestparam::Amount);
    if (!amount || amount->kind != ValueInt)
        return QString();
    const QByteArray command = textOf(parameters, requestparam::Command);
    // For a "CM" close this stays empty and the offer's bounds do not apply; for an "LE" order on
    // offer 1 it becomes "1" and they do.
    QByteArray offerId;
    if (command == "CreateOrder" && opensPosition(textOf(parameters, requestparam::OrderType)))
        offerId = textOf(parameters, requestparam::OfferId);
    else if (command == "EditOrder")
        offerId = editedEntryOffer(session, textOf(parameters, requestparam::OrderId));
    // Unknown bounds check the sign alone.
    const AmountBounds bounds = offerId.isEmpty()
        ? AmountBounds()
        : AmountBounds::ofOffer(session, offerId, textOf(parameters, requestparam::AccountId));
    return bounds.refusal(double(amount->integer));
}

} // namespace

// The session is taken from the client once, here. Without a client it stays null and send()
// answers an empty id.
OrderRequestManager::OrderRequestManager(SessionClient *client, QSharedPointer<kestal::Log> log, QObject *parent)
    : QObject(parent), m_client(client), m_session(client ? client->session() : O2G2Ptr<IO2GSession>()),
      m_log(std::move(log))
{
    // Registers the side by name, which Qt needs to carry it through queued or invoked calls.
    qRegisterMetaType<cxdata::trading::BuySell>("cxdata::trading::BuySell");
}

OrderRequestManager::~OrderRequestManager() = default;

// The types of the stop and limit arguments choose between the two forms: whole numbers are pips
// from the fill price, doubles are rates. A caller that passes a plain 20 means pips.
QByteArray OrderRequestManager::createTrueMarketOrder(const QByteArray &offerID, const QByteArray &accountID,
                                                      int amount, cxdata::trading::BuySell buySell, int stopPips,
                                                      int limitPips, const QByteArray &timeInForce)
{
    Parameters parameters = opening("OM", accountID, offerID);
    parameters << text(requestparam::BuySell, side(buySell)) << integer(requestparam::Amount, amount);
    // With 20 stop pips and 0 limit pips only the stop peg is written: type "M" and offset 20.
    addPegs(parameters, stopPips, limitPips);
    addTimeInForce(parameters, timeInForce);
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::createTrueMarketOrder(const QByteArray &offerID, const QByteArray &accountID,
                                                      int amount, cxdata::trading::BuySell buySell, double stopRate,
                                                      double limitRate, const QByteArray &timeInForce,
                                                      const QDateTime &expireDateTime)
{
    Parameters parameters = opening("OM", accountID, offerID);
    parameters << text(requestparam::BuySell, side(buySell)) << integer(requestparam::Amount, amount);
    // A stop of 1.1 and a limit of 0 write the stop alone. A NaN is unequal to 0, so it does enter
    // the list and is refused later in send().
    addRate(parameters, requestparam::StopRate, stopRate);
    addRate(parameters, requestparam::LimitRate, limitRate);
    addTimeInForce(parameters, timeInForce);
    addExpiry(parameters, timeInForce, expireDateTime);
    return send(parameters, buySell);
}

// The caller gives the range the right way round, the lower rate first, as both ends are written
// unchanged.
QByteArray OrderRequestManager::createRangeOrder(const QByteArray &offerID, const QByteArray &accountID, int amount,
                                                 double rateMin, double rateMax, cxdata::trading::BuySell buySell,
                                                 int stopPips, int limitPips, const QByteArray &timeInForce)
{
    Parameters parameters = opening("OR", accountID, offerID);
    parameters << text(requestparam::BuySell, side(buySell)) << real(requestparam::RateMin, rateMin)
               << real(requestparam::RateMax, rateMax);
    addPegs(parameters, stopPips, limitPips);
    addTimeInForce(parameters, timeInForce);
    parameters << integer(requestparam::Amount, amount);
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::createRangeOrder(const QByteArray &offerID, const QByteArray &accountID, int amount,
                                                 double rateMin, double rateMax, cxdata::trading::BuySell buySell,
                                                 double stopRate, double limitRate, const QByteArray &timeInForce)
{
    Parameters parameters = opening("OR", accountID, offerID);
    parameters << text(requestparam::BuySell, side(buySell)) << real(requestparam::RateMin, rateMin)
               << real(requestparam::RateMax, rateMax);
    addRate(parameters, requestparam::StopRate, stopRate);
    addRate(parameters, requestparam::LimitRate, limitRate);
    addTimeInForce(parameters, timeInForce);
    parameters << integer(requestparam::Amount, amount);
    return send(parameters, buySell);
}

// The side is written as the caller gives it; nothing here looks up the trade to turn it round.
// The same holds for the other two close methods.
QByteArray OrderRequestManager::createRangeCloseOrder(const QByteArray &offerID, const QByteArray &accountID,
                                                      const QByteArray &tradeID, int amount, double rateMin,
                                                      double rateMax, cxdata::trading::BuySell buySell,
                                                      const QByteArray &timeInForce)
{
    Parameters parameters = opening("CR", accountID, offerID);
    parameters << text(requestparam::TradeId, tradeID) << text(requestparam::BuySell, side(buySell))
               << integer(requestparam::Amount, amount) << real(requestparam::RateMin, rateMin)
               << real(requestparam::RateMax, rateMax);
    addTimeInForce(parameters, timeInForce);
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::createTrueMarketCloseOrder(const QByteArray &offerID, const QByteArray &accountID,
                                                           const QByteArray &tradeID, int amount,
                                                           cxdata::trading::BuySell buySell)
{
    // Carries neither a rate nor a range, unlike the other two closes.
    Parameters parameters = opening("CM", accountID, offerID);
    parameters << text(requestparam::TradeId, tradeID) << integer(requestparam::Amount, amount)
               << text(requestparam::BuySell, side(buySell));
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::createMarketCloseOrder(const QByteArray &offerId, const QByteArray &accountId,
                                                       const QByteArray &tradeId, int amount, double rate,
                                                       cxdata::trading::BuySell buySell)
{
    Parameters parameters = opening("C", accountId, offerId);
    // The rate is written even when it is 0, since real() is used directly and not addRate().
    parameters << text(requestparam::TradeId, tradeId) << text(requestparam::BuySell, side(buySell))
               << integer(requestparam::Amount, amount) << real(requestparam::Rate, rate);
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::createStopLimitOrder(const QByteArray &offerId, const QByteArray &accountId,
                                                     const QByteArray &tradeId, int amount, double rate,
                                                     cxdata::trading::BuySell buySell, const QByteArray &orderType)
{
    // The caller's code goes out as it stands. describe() knows "S" as a trade's stop and "L" as
    // its limit, and the code also decides which amount bounds apply.
    Parameters parameters = opening(orderType, accountId, offerId);
    parameters << text(requestparam::TradeId, tradeId) << text(requestparam::BuySell, side(buySell))
               << integer(requestparam::Amount, amount) << real(requestparam::Rate, rate);
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::editOrder(const QByteArray &orderId, const QByteArray &accountId, int amount,
                                          double rate)
{
    // Rate and amount are both sent each time, so a caller changing one has to pass the current
    // value of the other.
    Parameters parameters{text(requestparam::Command, "EditOrder"), text(requestparam::OrderId, orderId),
                          text(requestparam::AccountId, accountId), real(requestparam::Rate, rate),
                          integer(requestparam::Amount, amount)};
    return send(parameters, kNoSide);
}

QByteArray OrderRequestManager::createEntryLimitStopOrder(const QByteArray &offerID, const QByteArray &accountID,
                                                          int amount, double rate, cxdata::trading::BuySell buySell,
                                                          const QByteArray &orderType, const QByteArray &timeInForce,
                                                          double stopRate, double limitRate,
                                                          const QDateTime &expireDateTime)
{
    // The type code decides more than the request itself: with "LE" or "SE" send() also measures
    // the amount against the offer and announces an attached stop or limit.
    Parameters parameters = opening(orderType, accountID, offerID);
    parameters << text(requestparam::BuySell, side(buySell)) << real(requestparam::Rate, rate)
               << integer(requestparam::Amount, amount);
    addTimeInForce(parameters, timeInForce);
    addExpiry(parameters, timeInForce, expireDateTime);
    addRate(parameters, requestparam::StopRate, stopRate);
    addRate(parameters, requestparam::LimitRate, limitRate);
    return send(parameters, buySell);
}

QByteArray OrderRequestManager::createEntryLimitStopOrder(const QByteArray &offerID, const QByteArray &accountID,
                                                          int amount, double rate, cxdata::trading::BuySell buySell,
                                                          cxdata::trading::OrderType orderType,
                                                          const QByteArray &timeInForce, double stopRate,
                                                          double limitRate, const QDateTime &expireDateTime)
{
    // Only the type differs: the enum becomes the broker's code and the other form does the rest.
    return createEntryLimitStopOrder(offerID, accountID, amount, rate, buySell,
                                     cxdata::trading::orderTypeCode(orderType).toLatin1(), timeInForce, stopRate,
                                     limitRate, expireDateTime);
}

QByteArray OrderRequestManager::deleteOrder(const QByteArray &orderID, const QByteArray &accountID)
{
    return send(Parameters{text(requestparam::Command, "DeleteOrder"), text(requestparam::OrderId, orderID),
                           text(requestparam::AccountId, accountID)},
                kNoSide);
}

// The common path of the methods above and of sendParameters(). The checks come before the value
// map is made, so a refused order never reaches the broker and is reported by requestError and an
// empty id.
QByteArray OrderRequestManager::send(const Parameters &parameters, int buySell)
{
    const O2G2Ptr<IO2GRequestFactory> factory(m_session ? m_session->getRequestFactory() : nullptr);
    // Without a session or a factory the empty id is the only answer; no requestError is emitted.
    if (!factory)
        return QByteArray();
    // Tested on the number, because side() has already turned it into text by now.
    if (buySell != kNoSide && buySell != cxdata::trading::Buy && buySell != cxdata::trading::Sell) {
        emit requestError(QStringLiteral("invalid side"));
        return QByteArray();
    }
    // A NaN or infinite rate (a script's text, a division by zero) would reach the broker as
    // "nan" or "inf", an amount out of bounds would open more (or less) than the broker
    // allows: refused here, so that no caller can send either.
    const QString refused = refusal(m_session, parameters);
    if (!refused.isEmpty()) {
        emit requestError(refused);
        return QByteArray();
    }
    const O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
    writeParameters(map, parameters);
    const O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
    // When the factory makes no request from the map, its last error is passed on as the reason.
    if (!request) {
        emit requestError(QString::fromLatin1(factory->getLastError()));
        return QByteArray();
    }
    // describe() runs before the request is sent, so an order about to be deleted can still be
    // looked up in the orders table.
    if (!sendRequest(request, {describe(m_session, parameters)}))
        return QByteArray();
    const QByteArray requestId(request->getRequestID());
    // A new order's own stop and limit: the broker may take the order and reject them.
    if (textOf(parameters, requestparam::Command) == "CreateOrder"
        && opensPosition(textOf(parameters, requestparam::OrderType))) {
        // For the lists built above, presence is enough: addRate() and addPegs() leave out a stop
        // or limit of 0.
        const bool stop = find(parameters, requestparam::StopRate) || find(parameters, requestparam::StopPegOffset);
        const bool limit = find(parameters, requestparam::LimitRate) || find(parameters, requestparam::LimitPegOffset);
        // Comes after requestSent for the same id, which sendRequest() has already emitted.
        if (stop || limit)
            emit stopLimitRequested(requestId, stop, limit);
    }
    return requestId;
}

// Puts a request into words for the log and for requestDescription(). The command is tried first,
// since the edits and deletions built here carry no order type; after that the type code selects
// the sentence.
QString OrderRequestManager::describe(IO2GSession *session, const Parameters &parameters)
{
    const QByteArray command = textOf(parameters, requestparam::Command);
    const QByteArray type = textOf(parameters, requestparam::OrderType);
    const QString tradeId = QString::fromLatin1(textOf(parameters, requestparam::TradeId));
    const QString orderId = QString::fromLatin1(textOf(parameters, requestparam::OrderId));
    if (command == "EditOrder" || command == "DeleteOrder") {
        // The edits and deletions built here name no offer, so the instrument comes from the
        // order's row: "Change of order 55 (EUR/USD)", or just "Change of order 55" when the table
        // lacks the order.
        const O2G2Ptr<IO2GOrderRow> order = tableRow<IO2GOrderRow>(session, OrdersTable, orderId.toLatin1());
        const QString of = order ? QStringLiteral(" (%1)").arg(instrumentOf(session, QByteArray(order->getOfferID())))
                                 : QString();
        return command == "EditOrder" ? QStringLiteral("Change of order %1%2").arg(orderId, of)
                                      : QStringLiteral("Deletion of order %1%2").arg(orderId, of);
    }
    const QString rate = rateText(parameters, requestparam::Rate);
    if (type == "OM")
        return QStringLiteral("Market order %1").arg(dealText(session, parameters));
    if (type == "OR")
        return QStringLiteral("Range order %1 at %2 to %3")
            .arg(dealText(session, parameters), rateText(parameters, requestparam::RateMin),
                 rateText(parameters, requestparam::RateMax));
    if (type == "LE" || type == "SE")
        return QStringLiteral("%1 entry order %2 at %3")
            .arg(type == "LE" ? QStringLiteral("Limit") : QStringLiteral("Stop"), dealText(session, parameters), rate);
    if (type == "CM" || type == "C" || type == "CR") {
        if (tradeId.isEmpty())
            return QStringLiteral("Close of the net position, %1").arg(dealText(session, parameters));
        return QStringLiteral("Close of trade %1, %2").arg(tradeId, dealText(session, parameters));
    }
    if (type == "S" || type == "L")
        return QStringLiteral("%1 of trade %2 on %3 at %4")
            .arg(type == "S" ? QStringLiteral("Stop") : QStringLiteral("Limit"), tradeId,
                 instrumentOf(session, parameters), rate);
    // A code not named above is still described, by the code itself.
    return QStringLiteral("Order %1 %2").arg(QString::fromLatin1(type), dealText(session, parameters));
}

// Stops at the first number that is NaN or infinite and names it; an empty answer means there is
// none. Only ValueDouble parameters are looked at, as an integer can hold neither.
QString OrderRequestManager::nonFiniteError(const Parameters &parameters)
{
    for (const Parameter &parameter : parameters) {
        if (parameter.kind == ValueDouble && !std::isfinite(parameter.number))
            return QStringLiteral("invalid %1: %2 is not a finite number")
                .arg(rateName(parameter.id), QString::number(parameter.number));
    }
    return QString();
}

QString OrderRequestManager::refusal(IO2GSession *session, const Parameters &parameters)
{
    // The finite test comes first and its reason wins; the amount's bounds, which may need the
    // session's tables, are looked up only when it passes.
    const QString nonFinite = nonFiniteError(parameters);
    return nonFinite.isEmpty() ? amountRefusal(session, parameters) : nonFinite;
}

bool OrderRequestManager::writeParameters(IO2GValueMap *map, const Parameters &parameters)
{
    // The whole list is tested before the first write, so a list with a non-finite number leaves
    // the map as it was, not half filled.
    if (!map || !nonFiniteError(parameters).isEmpty())
        return false;
    for (const Parameter &parameter : parameters) {
        switch (parameter.kind) {
        case ValueInt:
            map->setInt(parameter.id, parameter.integer);
            break;
        case ValueDouble:
            map->setDouble(parameter.id, parameter.number);
            break;
        default:
            map->setString(parameter.id, parameter.text.constData());
            break;
        }
    }
    return true;
}

// Sends a request and files its descriptions. For a batch the descriptions stand in the order of
// the child requests; for a single request the first one counts.
corvexa::forexconnect::AbstractReply *OrderRequestManager::sendRequest(IO2GRequest *request,
                                                                      const QStringList &descriptions)
{
    corvexa::forexconnect::AbstractReply *reply = sendAndConnectReply(
        m_client, request, this, &OrderRequestManager::onRequestCompleted, &OrderRequestManager::onRequestFailed);
    // Without a reply nothing is remembered and no requestSent goes out.
    if (!reply || !request)
        return reply;
    // A batch is answered child by child, each under its own id.
    QList<QByteArray> ids;
    const int children = request->getChildrenCount();
    for (int i = 0; i < children; ++i) {
        const O2G2Ptr<IO2GRequest> child(request->getChildRequest(i));
        // A missing child still takes a place in ids, so that the children after it keep their own
        // descriptions.
        if (child)
            ids << QByteArray(child->getRequestID());
        else
            ids << QByteArray();
    }
    if (children == 0)
        ids << QByteArray(request->getRequestID());
    for (int i = 0; i < ids.size(); ++i) {
        // value(i) gives an empty text past the end of a shorter list, so at(i) is reached only
        // for an entry that exists.
        if (!ids.at(i).isEmpty() && !descriptions.value(i).isEmpty())
            m_descriptions.insert(ids.at(i), descriptions.at(i));
    }
    // A request never answered (a session lost on the way) leaves nothing behind.
    connect(reply, &QObject::destroyed, this, [this, ids] {
        // The lambda holds its own copy of the ids, as the local list is gone by then. For an
        // answered request the description has been removed already and this does nothing. With
        // this manager as the connection's context, the lambda is not called once the manager is
        // destroyed.
        for (const QByteArray &id : ids)
            m_descriptions.remove(id);
    });
    // Emitted after the descriptions are in place, so a slot can call requestDescription() with
    // the id. qAsConst keeps the loop from detaching the list, whose data the lambda shares.
    for (const QByteArray &id : qAsConst(ids)) {
        if (!id.isEmpty())
            emit requestSent(id);
    }
    return reply;
}

void OrderRequestManager::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    // Dropped before the checks below, as the request is answered whatever the kind of response.
    m_descriptions.remove(requestId);
    // Only a command response is read for an order id; others end here without a signal.
    if (!response || response->getType() != ResponseCommand || !m_session)
        return;
    const O2G2Ptr<IO2GResponseReaderFactory> readers(m_session->getResponseReaderFactory());
    if (!readers)
        return;
    const O2G2Ptr<IO2GOrderResponseReader> reader(readers->createOrderResponseReader(response));
    if (!reader)
        return;
    emit requestCompleted(QString::fromLatin1(requestId), QString::fromLatin1(reader->getOrderID()));
}

void OrderRequestManager::onRequestFailed(QByteArray requestId, QByteArray error)
{
    const QString id = QString::fromLatin1(requestId);
    const QString text = QString::fromLatin1(error);
    // The log says what was refused, not only the broker's words: "Market order Buy 1000
    // EUR/USD refused by the broker: Not enough margin".
    QString description = m_descriptions.take(requestId);
    // No description was kept for this id, so the line begins with "Order request" and the id. The
    // entry has been taken out by now, so requestDescription() answers empty during requestFailed.
    if (description.isEmpty())
        description = QStringLiteral("Order request %1").arg(id);
    emit requestFailed(id, text);
    // The signal goes out with or without a log; the line is written only when the log has a
    // handler.
    if (m_log && m_log->handler())
        m_log->log(kestal::LogLevel::Error, kestal::RequestStatus::Failed, id,
                   refusalLine(description, text));
}

QString OrderRequestManager::requestDescription(const QByteArray &requestId) const
{
    // Empty for an unknown id, and once the request has been answered.
    return m_descriptions.value(requestId);
}

QString OrderRequestManager::refusalLine(const QString &description, const QString &error)
{
    return QStringLiteral("%1 refused by the broker: %2").arg(description, error);
}

QByteArray OrderRequestManager::sendParameters(const Parameters &parameters)
{
    // The sides were written by the caller; only the broker's own codes are taken.
    const QByteArray written = textOf(parameters, requestparam::BuySell);
    // A list without a side passes, as an edit or a deletion has none.
    if (!written.isEmpty() && written != "B" && written != "S") {
        emit requestError(QStringLiteral("invalid side"));
        return QByteArray();
    }
    // kNoSide skips the test on the number, the text having been tested above; the finite and
    // amount checks in send() still apply.
    return send(parameters, kNoSide);
}
