#include "broker/session/stoplimitwatcher.h"

#include <QCoreApplication>

#include "broker/session/rowstores.h"
#include "core/clock.h"
#include "core/log.h"

using corvexa::forexconnect::Message;
using corvexa::forexconnect::Order;
using corvexa::forexconnect::Trade;

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("StopLimitWatcher", text);
}

// The broker's words for a stop or limit it would not place, and the reason after them.
bool readRejection(const QByteArray &text, StopLimitRejection::Part *part, QString *reason)
{
    static const struct
    {
        const char *prefix;
        StopLimitRejection::Part part;
    } kinds[] = {{"Stop rejected", StopLimitRejection::Stop}, {"Limit rejected", StopLimitRejection::Limit}};
    for (const auto &kind : kinds) {
        const QByteArray prefix(kind.prefix);
        if (!text.startsWith(prefix))
            continue;
        QByteArray rest = text.mid(prefix.size());
        if (!rest.isEmpty() && !rest.startsWith(':'))
            continue;
        *part = kind.part;
        *reason = QString::fromUtf8(rest.mid(1)).trimmed();
        return true;
    }
    return false;
}

// The message cache is bounded: a session that runs for weeks reads many.
constexpr int kMaxReadMessages = 2000;

double partOf(double stop, double limit, int part)
{
    return part == StopLimitRejection::Stop ? stop : limit;
}

// The stop or limit order the broker put on a trade, by its type; -1 for any other order.
int attachedPart(const QByteArray &type)
{
    if (type == "S" || type == "ST")
        return StopLimitRejection::Stop;
    if (type == "L")
        return StopLimitRejection::Limit;
    return -1;
}

} // namespace

QString stopLimitRejectionText(const StopLimitRejection &rejection)
{
    const bool stop = rejection.part == StopLimitRejection::Stop;
    const bool ofTrade = !rejection.tradeId.isEmpty();
    QString subject = ofTrade ? translated("trade %1").arg(QString::fromUtf8(rejection.tradeId))
                              : translated("order %1").arg(QString::fromUtf8(rejection.orderId));
    if (!rejection.instrument.isEmpty())
        subject += QStringLiteral(" (%1)").arg(QString::fromUtf8(rejection.instrument));
    if (ofTrade && !rejection.orderId.isEmpty())
        subject += translated(", opened by order %1").arg(QString::fromUtf8(rejection.orderId));
    QString text = stop ? translated("The broker rejected the stop of %1") : translated("The broker rejected the limit of %1");
    text = text.arg(subject);
    QString reason = rejection.reason.trimmed();
    if (!reason.isEmpty()) {
        // The broker's own sentence keeps its end; a bare phrase gets one.
        const QChar last = reason.back();
        if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?'))
            reason += QLatin1Char('.');
        text += QStringLiteral(": ") + reason;
    } else {
        text += QLatin1Char('.');
    }
    QString consequence;
    if (ofTrade && rejection.closed)
        consequence = translated("The position has closed.");
    else if (ofTrade)
        consequence = stop ? translated("The position has no stop.") : translated("The position has no limit.");
    else
        consequence = stop ? translated("The order has no stop.") : translated("The order has no limit.");
    return text + QLatin1Char(' ') + consequence;
}

StopLimitWatcher::StopLimitWatcher(OrderTableModel *orders, TradeTableModel *trades, MessageTableModel *messages,
                                   QSharedPointer<kestal::Log> log, QObject *parent)
    : QObject(parent), m_orders(orders), m_trades(trades), m_log(std::move(log)),
      m_waitTimer(new cxdata::ClockTimer(this))
{
    qRegisterMetaType<StopLimitRejection>("StopLimitRejection");
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &cxdata::ClockTimer::timeout, this, &StopLimitWatcher::expireWaiting);
    connect(trades, &TradeTableModel::inserted, this, &StopLimitWatcher::tradeChanged);
    connect(trades, &TradeTableModel::updated, this, &StopLimitWatcher::tradeChanged);
    connect(trades, &TradeTableModel::aboutToBeRemoved, this, &StopLimitWatcher::tradeClosing);
    connect(trades, &TradeTableModel::removed, this, &StopLimitWatcher::tradeRemoved);
    connect(orders, &OrderTableModel::inserted, this, &StopLimitWatcher::orderChanged);
    connect(orders, &OrderTableModel::updated, this, &StopLimitWatcher::orderChanged);
    connect(orders, &OrderTableModel::removed, this, &StopLimitWatcher::orderRemoved);
    connect(messages, &MessageTableModel::inserted, this, &StopLimitWatcher::messageArrived);
}

void StopLimitWatcher::watch(const QByteArray &requestId, bool stop, bool limit)
{
    if (requestId.isEmpty() || (!stop && !limit))
        return;
    const int known = indexOfRequest(requestId);
    if (known >= 0) {
        m_watches[known].asked[StopLimitRejection::Stop] |= stop;
        m_watches[known].asked[StopLimitRejection::Limit] |= limit;
        return;
    }
    Watch watch;
    watch.requestId = requestId;
    watch.asked[StopLimitRejection::Stop] = stop;
    watch.asked[StopLimitRejection::Limit] = limit;
    m_watches.append(watch);
    keepBounded();
}

void StopLimitWatcher::forget(const QByteArray &requestId)
{
    const int index = indexOfRequest(requestId);
    if (index >= 0)
        end(index);
}

bool StopLimitWatcher::isWatching(const QByteArray &requestId) const
{
    return indexOfRequest(requestId) >= 0;
}

void StopLimitWatcher::tableLoadStarted()
{
    m_loading = true;
    m_lastRow = Target();
}

void StopLimitWatcher::tableLoadEnded()
{
    m_loading = false;
    m_lastRow = Target();
    // The tables are whole now: an entry order not among them left without a trade (deleted,
    // or while the session was away), and a trade not among them closed.
    for (int i = m_watches.size() - 1; i >= 0; --i) {
        const Watch &watch = m_watches.at(i);
        const bool gone = watch.tradeId.isEmpty() ? !watch.orderId.isEmpty() && !m_orders->find(watch.orderId)
                                                  : !m_trades->find(watch.tradeId);
        if (gone)
            end(i);
    }
    armWaitTimer();
}

int StopLimitWatcher::indexOfRequest(const QByteArray &requestId) const
{
    for (int i = 0; !requestId.isEmpty() && i < m_watches.size(); ++i) {
        if (m_watches.at(i).requestId == requestId)
            return i;
    }
    return -1;
}

int StopLimitWatcher::indexOfOrder(const QByteArray &orderId) const
{
    for (int i = 0; !orderId.isEmpty() && i < m_watches.size(); ++i) {
        if (m_watches.at(i).orderId == orderId)
            return i;
    }
    return -1;
}

int StopLimitWatcher::indexOfTradeId(const QByteArray &tradeId) const
{
    for (int i = 0; !tradeId.isEmpty() && i < m_watches.size(); ++i) {
        if (m_watches.at(i).tradeId == tradeId)
            return i;
    }
    return -1;
}

int StopLimitWatcher::indexOfTrade(const Trade &trade) const
{
    const int known = indexOfTradeId(trade.tradeId);
    if (known >= 0)
        return known;
    // A trade not yet known to any watch: the one its order opened, by the order's id; by the
    // request only when no order has that id (a market order never has a row of its own), as
    // two entry orders may carry one request.
    for (int i = 0; !trade.openOrderId.isEmpty() && i < m_watches.size(); ++i) {
        const Watch &watch = m_watches.at(i);
        if (watch.tradeId.isEmpty() && watch.orderId == trade.openOrderId)
            return i;
    }
    for (int i = 0; !trade.openOrderReqId.isEmpty() && i < m_watches.size(); ++i) {
        const Watch &watch = m_watches.at(i);
        if (watch.tradeId.isEmpty() && watch.requestId == trade.openOrderReqId
            && (watch.orderId.isEmpty() || trade.openOrderId.isEmpty()))
            return i;
    }
    return -1;
}

void StopLimitWatcher::tradeChanged(const Trade &trade)
{
    m_lastRow = Target{RowKind::Trade, trade.tradeId};
    if (indexOfTradeId(trade.tradeId) < 0)
        endReusedOrder(trade);
    const int index = indexOfTrade(trade);
    QByteArray followedOrder;
    if (index >= 0) {
        Watch &watch = m_watches[index];
        watch.tradeId = trade.tradeId;
        watch.goneDueMs = 0;
        followedOrder = watch.orderId;
        for (int part : {StopLimitRejection::Stop, StopLimitRejection::Limit}) {
            if (partOf(trade.stop, trade.limit, part) != 0.0)
                watch.settled[part] = true;
        }
    }
    if (!m_untied.isEmpty())
        tie(trade, index);
    // Before the watch may end: a rejection that came ahead of this row is the watch's.
    if (!m_waiting.isEmpty())
        retryWaiting(trade.tradeId, trade.openOrderId, followedOrder);
    const int still = indexOfTradeId(trade.tradeId);
    if (still >= 0)
        endWhenSettled(still);
}

void StopLimitWatcher::endReusedOrder(const Trade &trade)
{
    // The broker gave the id of an entry order that left to a later order, whose trade names
    // another request (a market order's, sent within the wait for the first one's trade): the
    // order that left was deleted, its watch ends, it takes nothing of this trade. A request its
    // own rows named (an edit's) is still that order's.
    if (trade.openOrderId.isEmpty() || trade.openOrderReqId.isEmpty())
        return;
    for (int i = m_watches.size() - 1; i >= 0; --i) {
        const Watch &watch = m_watches.at(i);
        if (watch.orderId == trade.openOrderId && watch.orderGone && watch.tradeId.isEmpty()
            && !watch.requestId.isEmpty() && watch.requestId != trade.openOrderReqId
            && watch.orderRequestId != trade.openOrderReqId) {
            dropHeldFor(watch.orderId);
            end(i);
        }
    }
}

void StopLimitWatcher::dropHeldFor(const QByteArray &orderId)
{
    // A message held for the trade of an order whose id the broker gave again spoke of the
    // order that left, which was deleted; the later order's rows are not what it meant.
    for (int i = m_waiting.size() - 1; i >= 0; --i) {
        const Waiting &waiting = m_waiting.at(i);
        if (waiting.heldForFill && waiting.target.kind == RowKind::Order && waiting.target.id == orderId) {
            markRead(waiting.msgId);
            m_waiting.remove(i);
        }
    }
}

void StopLimitWatcher::tradeClosing(const Trade &trade)
{
    // The broker may say a rejection of it only now; what it was is then gone from the table.
    ClosedTrade closed;
    closed.tradeId = trade.tradeId;
    closed.instrument = trade.instrument;
    closed.orderId = trade.openOrderId;
    closed.requestId = trade.openOrderReqId;
    const int index = indexOfTradeId(trade.tradeId);
    for (int part : {StopLimitRejection::Stop, StopLimitRejection::Limit}) {
        closed.had[part] = partOf(trade.stop, trade.limit, part) != 0.0;
        if (index >= 0)
            closed.asked[part] = m_watches.at(index).asked[part] && !m_watches.at(index).settled[part];
    }
    if (index >= 0) {
        closed.requestId = m_watches.at(index).requestId;
        if (!m_watches.at(index).orderId.isEmpty())
            closed.orderId = m_watches.at(index).orderId;
    }
    m_closed.append(closed);
    if (m_closed.size() > kMaxRemembered)
        m_closed.removeFirst();
}

void StopLimitWatcher::tradeRemoved(const QByteArray &tradeId)
{
    for (int i = 0; i < m_watches.size(); ++i) {
        if (!tradeId.isEmpty() && m_watches.at(i).tradeId == tradeId) {
            end(i);
            return;
        }
    }
}

void StopLimitWatcher::orderChanged(const Order &order)
{
    if (order.tradeId.isEmpty()) {
        ownOrderChanged(order);
        return;
    }
    // An order on a trade: as far as a rejection goes, the row of that trade.
    m_lastRow = Target{RowKind::Trade, order.tradeId};
    const int part = attachedPart(order.type);
    if (part < 0)
        return;
    // The watch of that trade; by the request only when no watch has the trade yet.
    int index = indexOfTradeId(order.tradeId);
    for (int i = 0; index < 0 && !order.requestId.isEmpty() && i < m_watches.size(); ++i) {
        const Watch &watch = m_watches.at(i);
        if (watch.tradeId.isEmpty() && watch.requestId == order.requestId)
            index = i;
    }
    if (index < 0)
        return;
    m_watches[index].settled[part] = true;
    endWhenSettled(index);
}

void StopLimitWatcher::ownOrderChanged(const Order &order)
{
    m_lastRow = Target{RowKind::Order, order.orderId};
    followOrder(order);
    // A rejection that came ahead of this row, of a followed order or of any other named one.
    if (!m_waiting.isEmpty())
        retryWaiting(QByteArray(), order.orderId);
}

void StopLimitWatcher::followOrder(const Order &order)
{
    // An order waiting to open a trade: what its row carries is what the trader asks for.
    const double carried[2] = {order.stop, order.limit};
    int index = indexOfOrder(order.orderId);
    if (index >= 0 && m_watches.at(index).orderGone && m_watches.at(index).tradeId.isEmpty()
        && m_watches.at(index).requestId != order.requestId) {
        // The broker gave the id of an order that left to a later one: the watch of the one
        // that left ends here, it takes nothing of the later order.
        dropHeldFor(order.orderId);
        end(index);
        index = -1;
    }
    for (int i = 0; index < 0 && !order.requestId.isEmpty() && i < m_watches.size(); ++i) {
        // The request's watch that has no order of its own yet.
        const Watch &watch = m_watches.at(i);
        if (watch.requestId == order.requestId && watch.orderId.isEmpty() && watch.tradeId.isEmpty())
            index = i;
    }
    if (index < 0) {
        if (carried[StopLimitRejection::Stop] == 0.0 && carried[StopLimitRejection::Limit] == 0.0)
            return;
        Watch watch;
        watch.requestId = order.requestId;
        m_watches.append(watch);
        index = m_watches.size() - 1;
    }
    Watch &watch = m_watches[index];
    watch.orderId = order.orderId;
    watch.orderRequestId = order.requestId;
    watch.orderGone = false;
    watch.goneDueMs = 0;
    for (int part : {StopLimitRejection::Stop, StopLimitRejection::Limit}) {
        if (carried[part] != 0.0) {
            watch.asked[part] = true;
            watch.settled[part] = false;
        } else if (watch.shown[part]) {
            // The trader took it off: no longer asked, never blamed.
            watch.asked[part] = false;
        }
        // A 0 never shown before is a part the request asked for and the broker has not
        // placed: its rejection comes next.
        watch.shown[part] = carried[part] != 0.0;
    }
    keepBounded();
}

void StopLimitWatcher::orderRemoved(const QByteArray &orderId)
{
    // An entry order leaves the table when it fills (its trade comes, carrying the order's id
    // and request) or when it is deleted.
    const int index = indexOfOrder(orderId);
    if (index < 0)
        return;
    Watch &watch = m_watches[index];
    watch.orderGone = true;
    if (!watch.tradeId.isEmpty())
        return;
    if (!watch.asked[StopLimitRejection::Stop] && !watch.asked[StopLimitRejection::Limit]) {
        end(index);
        return;
    }
    // Its trade may still come; if not, the order was deleted and there is nothing to follow.
    watch.goneDueMs = m_waitTimer->clock()->currentMSecsSinceEpoch() + kWaitForRowMs;
    armWaitTimer();
}

bool StopLimitWatcher::isKnown(const QByteArray &msgId) const
{
    if (msgId.isEmpty())
        return false;
    if (m_readMessages.contains(msgId))
        return true;
    for (const Waiting &waiting : m_waiting) {
        if (waiting.msgId == msgId)
            return true;
    }
    return false;
}

void StopLimitWatcher::markRead(const QByteArray &msgId)
{
    if (msgId.isEmpty() || m_readMessages.contains(msgId))
        return;
    m_readMessages.insert(msgId);
    m_readOrder.enqueue(msgId);
    if (m_readOrder.size() > kMaxReadMessages)
        m_readMessages.remove(m_readOrder.dequeue());
}

void StopLimitWatcher::messageArrived(const Message &message)
{
    StopLimitRejection said;
    // A message read again (a reload brings the table once more) or waiting already.
    if (!readRejection(message.text, &said.part, &said.reason) || isKnown(message.msgId))
        return;
    // The broker's subject may name the order or trade; otherwise the row just before it.
    Target target;
    const QList<QByteArray> subject = message.subject.trimmed().toLower().split(' ');
    const bool named = subject.size() == 2 && !subject.at(1).isEmpty()
        && (subject.at(0) == "order" || subject.at(0) == "trade");
    if (named)
        target = Target{subject.at(0) == "order" ? RowKind::Order : RowKind::Trade, message.subject.trimmed().mid(6)};
    else if (!m_loading)
        target = m_lastRow;
    // A row the broker names is told even when nobody asked here (another platform's order);
    // a row found by its place only when its order asked for the part.
    const bool live = !m_loading;
    if (settle(said, target, named && live) == Outcome::NotYet && named) {
        wait(message.msgId, said, target, live);
        return;
    }
    markRead(message.msgId);
}

StopLimitWatcher::Outcome StopLimitWatcher::settle(const StopLimitRejection &said, const Target &target, bool anyRow)
{
    if (target.kind == RowKind::Trade) {
        if (const Trade *trade = m_trades->find(target.id))
            return settleTrade(said, *trade, anyRow, QByteArray());
        const ClosedTrade *closed = closedTrade(target.id, QByteArray());
        return closed ? settleClosed(said, *closed, anyRow, QByteArray()) : Outcome::NotYet;
    }
    if (target.kind != RowKind::Order)
        return Outcome::Nothing;
    // Filled: its rejection is the trade's, though the broker may not have deleted the order's
    // row yet.
    if (const Trade *trade = tradeOpenedBy(target.id))
        return settleTrade(said, *trade, anyRow, target.id);
    if (const Order *order = m_orders->find(target.id)) {
        if (!order->tradeId.isEmpty())
            return Outcome::Nothing;
        // Still showing the part: the fill that comes without it is what the broker means. A
        // message of a load is history.
        if (partOf(order->stop, order->limit, said.part) != 0.0)
            return anyRow ? Outcome::NotYet : Outcome::Nothing;
        return settleOrder(said, *order, anyRow);
    }
    const ClosedTrade *closed = closedTrade(QByteArray(), target.id);
    return closed ? settleClosed(said, *closed, anyRow, target.id) : Outcome::NotYet;
}

const StopLimitWatcher::ClosedTrade *StopLimitWatcher::closedTrade(const QByteArray &tradeId,
                                                                   const QByteArray &openOrderId) const
{
    for (int i = m_closed.size() - 1; i >= 0; --i) {
        const ClosedTrade &closed = m_closed.at(i);
        if ((!tradeId.isEmpty() && closed.tradeId == tradeId) || (!openOrderId.isEmpty() && closed.orderId == openOrderId))
            return &closed;
    }
    return nullptr;
}

StopLimitWatcher::Outcome StopLimitWatcher::settleClosed(StopLimitRejection rejection, const ClosedTrade &closed,
                                                         bool anyRow, const QByteArray &namedOrder)
{
    const int part = rejection.part;
    if (closed.had[part] || (!closed.asked[part] && !anyRow))
        return Outcome::Nothing;
    rejection.tradeId = closed.tradeId;
    rejection.instrument = closed.instrument;
    rejection.requestId = closed.requestId;
    rejection.orderId = closed.orderId.isEmpty() ? namedOrder : closed.orderId;
    rejection.closed = true;
    tell(rejection);
    return Outcome::Told;
}

const Trade *StopLimitWatcher::tradeOpenedBy(const QByteArray &orderId) const
{
    for (const Trade &trade : m_trades->records()) {
        if (trade.openOrderId == orderId)
            return &trade;
    }
    // A trade row without its order's id, tied to the order by its request.
    const int index = indexOfOrder(orderId);
    if (index < 0 || m_watches.at(index).tradeId.isEmpty())
        return nullptr;
    return m_trades->find(m_watches.at(index).tradeId);
}

StopLimitWatcher::Outcome StopLimitWatcher::settleTrade(StopLimitRejection rejection, const Trade &trade, bool anyRow,
                                                        const QByteArray &namedOrder)
{
    const int part = rejection.part;
    if (partOf(trade.stop, trade.limit, part) != 0.0)
        return Outcome::Nothing;
    const int index = indexOfTrade(trade);
    const bool asked = index >= 0 && m_watches.at(index).asked[part] && !m_watches.at(index).settled[part];
    if (!asked && !anyRow)
        return Outcome::Nothing;
    rejection.tradeId = trade.tradeId;
    rejection.instrument = trade.instrument;
    rejection.requestId = trade.openOrderReqId;
    rejection.orderId = namedOrder;
    if (index >= 0) {
        Watch &watch = m_watches[index];
        watch.tradeId = trade.tradeId;
        watch.settled[part] = true;
        rejection.requestId = watch.requestId;
        rejection.orderId = watch.orderId.isEmpty() ? namedOrder : watch.orderId;
    }
    tell(rejection);
    if (index >= 0)
        endWhenSettled(index);
    return Outcome::Told;
}

StopLimitWatcher::Outcome StopLimitWatcher::settleOrder(StopLimitRejection rejection, const Order &order, bool anyRow)
{
    const int part = rejection.part;
    if (partOf(order.stop, order.limit, part) != 0.0)
        return Outcome::Nothing;
    const int index = indexOfOrder(order.orderId);
    const bool asked = index >= 0 && m_watches.at(index).asked[part];
    if (!asked && !anyRow)
        return Outcome::Nothing;
    rejection.orderId = order.orderId;
    rejection.instrument = order.instrument;
    rejection.requestId = order.requestId;
    if (index >= 0) {
        // The order waits without it; given again, it is followed again.
        Watch &watch = m_watches[index];
        watch.asked[part] = false;
        watch.shown[part] = false;
        rejection.requestId = watch.requestId;
    }
    tell(rejection);
    return Outcome::Told;
}

void StopLimitWatcher::wait(const QByteArray &msgId, const StopLimitRejection &said, const Target &target, bool live)
{
    Waiting waiting;
    waiting.msgId = msgId;
    waiting.said = said;
    waiting.target = target;
    waiting.live = live;
    waiting.dueMs = m_waitTimer->clock()->currentMSecsSinceEpoch() + kWaitForRowMs;
    m_waiting.append(waiting);
    while (m_waiting.size() > kMaxWaiting)
        giveUp(m_waiting.takeFirst());
    armWaitTimer();
}

void StopLimitWatcher::retryWaiting(const QByteArray &tradeId, const QByteArray &orderId,
                                    const QByteArray &otherOrderId)
{
    const auto concerns = [&](const Target &target) {
        if (target.kind == RowKind::Trade)
            return !tradeId.isEmpty() && target.id == tradeId;
        return (!orderId.isEmpty() && target.id == orderId) || (!otherOrderId.isEmpty() && target.id == otherOrderId);
    };
    // A row that comes after its message is news, within a table load too: the broker's
    // history came before it. Telling may end watches, never add waiting messages: the list
    // is only shortened here.
    for (int i = 0; i < m_waiting.size();) {
        if (!concerns(m_waiting.at(i).target)) {
            ++i;
            continue;
        }
        const Waiting waiting = m_waiting.at(i);
        if (settle(waiting.said, waiting.target, true) == Outcome::NotYet) {
            m_waiting[i].rowCame = true;
            ++i;
            continue;
        }
        m_waiting.remove(i);
        markRead(waiting.msgId);
    }
    armWaitTimer();
}

void StopLimitWatcher::expireWaiting()
{
    const qint64 now = m_waitTimer->clock()->currentMSecsSinceEpoch();
    // Giving up may end watches, never add waiting messages: the list is only shortened here.
    for (int i = 0; i < m_waiting.size();) {
        if (m_waiting.at(i).dueMs > now || holdForFill(&m_waiting[i], now))
            ++i;
        else
            giveUp(m_waiting.takeAt(i));
    }
    endGoneOrders(now);
    armWaitTimer();
}

bool StopLimitWatcher::holdForFill(Waiting *waiting, qint64 now)
{
    // The message names an entry order that has left the table, and no trade of it has come:
    // the broker rejects the part of an order that showed it when the order fills, so that
    // order's trade is on its way, late. Its order is followed kWaitForRowMs longer and the
    // message waits with it, once; "the order has no stop" would be untrue of a filled order.
    if (waiting->heldForFill || waiting->target.kind != RowKind::Order)
        return false;
    const int index = indexOfOrder(waiting->target.id);
    if (index < 0 || !m_watches.at(index).orderGone || !m_watches.at(index).tradeId.isEmpty())
        return false;
    Watch &watch = m_watches[index];
    watch.goneDueMs = qMax(watch.goneDueMs, now + kWaitForRowMs);
    waiting->dueMs = watch.goneDueMs;
    waiting->heldForFill = true;
    return true;
}

void StopLimitWatcher::keepGoneOrdersFor(int part, qint64 now)
{
    // A rejection was told of a trade whose row has not come. An order that asked for the part
    // and left without its trade yet may have opened that trade: it is followed kWaitForRowMs
    // longer, so that the trade, when it comes, ties the rejection to the order's request.
    for (Watch &watch : m_watches) {
        if (watch.orderGone && watch.tradeId.isEmpty() && watch.goneDueMs > 0 && watch.asked[part]
            && !watch.settled[part])
            watch.goneDueMs = qMax(watch.goneDueMs, now + kWaitForRowMs);
    }
}

void StopLimitWatcher::endGoneOrders(qint64 now)
{
    for (int i = m_watches.size() - 1; i >= 0; --i) {
        const Watch &watch = m_watches.at(i);
        if (watch.orderGone && watch.tradeId.isEmpty() && watch.goneDueMs > 0 && watch.goneDueMs <= now)
            end(i);
    }
}

void StopLimitWatcher::giveUp(const Waiting &waiting)
{
    // The row never came: the message is told with what it says, when it came live or names
    // an order or trade followed here. A load's message of a row long gone is history. An
    // order that showed the part all the while (before the message or since) lacks nothing.
    StopLimitRejection rejection = waiting.said;
    const int part = rejection.part;
    const bool ofTrade = waiting.target.kind == RowKind::Trade;
    const int index = ofTrade ? indexOfTradeId(waiting.target.id) : indexOfOrder(waiting.target.id);
    const bool asked = index >= 0 && m_watches.at(index).asked[part] && !m_watches.at(index).settled[part];
    markRead(waiting.msgId);
    if (waiting.rowCame || (!waiting.live && !asked))
        return;
    // An order that left and whose trade never came, even after the longer wait, was deleted:
    // nothing was left without the part (also when its watch has ended since).
    const bool gone = index >= 0 && m_watches.at(index).orderGone && m_watches.at(index).tradeId.isEmpty();
    if (!ofTrade && (waiting.heldForFill || gone))
        return;
    if (!ofTrade) {
        const Order *order = m_orders->find(waiting.target.id);
        if (order && partOf(order->stop, order->limit, part) != 0.0)
            return;
    }
    if (ofTrade)
        rejection.tradeId = waiting.target.id;
    else
        rejection.orderId = waiting.target.id;
    if (index >= 0) {
        Watch &watch = m_watches[index];
        rejection.requestId = watch.requestId;
        if (ofTrade) {
            rejection.orderId = watch.orderId;
            watch.settled[part] = true;
        } else {
            watch.asked[part] = false;
            watch.shown[part] = false;
        }
    }
    tell(rejection);
    if (index < 0) {
        // Said without the request, which only the row names.
        if (ofTrade) {
            m_untied.append(Untied{waiting.target.id, rejection});
            if (m_untied.size() > kMaxRemembered)
                m_untied.removeFirst();
            keepGoneOrdersFor(part, m_waitTimer->clock()->currentMSecsSinceEpoch());
        }
        return;
    }
    const Watch &watch = m_watches.at(index);
    if (ofTrade)
        endWhenSettled(index);
    else if (watch.orderGone && !watch.asked[StopLimitRejection::Stop] && !watch.asked[StopLimitRejection::Limit])
        end(index);
}

void StopLimitWatcher::tie(const Trade &trade, int index)
{
    for (int i = 0; i < m_untied.size();) {
        if (m_untied.at(i).tradeId != trade.tradeId) {
            ++i;
            continue;
        }
        StopLimitRejection rejection = m_untied.takeAt(i).told;
        if (index < 0)
            continue;
        // Told already: the watch waits for nothing more of that part.
        Watch &watch = m_watches[index];
        const int part = rejection.part;
        const bool open = watch.asked[part] && !watch.settled[part];
        watch.settled[part] = true;
        if (!open)
            continue;
        rejection.requestId = watch.requestId;
        rejection.orderId = watch.orderId;
        rejection.instrument = trade.instrument;
        emit rejectionTied(rejection);
    }
}

void StopLimitWatcher::armWaitTimer()
{
    qint64 due = 0;
    for (const Waiting &waiting : qAsConst(m_waiting))
        due = due == 0 ? waiting.dueMs : qMin(due, waiting.dueMs);
    for (const Watch &watch : qAsConst(m_watches)) {
        if (watch.goneDueMs > 0 && watch.tradeId.isEmpty())
            due = due == 0 ? watch.goneDueMs : qMin(due, watch.goneDueMs);
    }
    if (due == 0) {
        m_waitTimer->stop();
        return;
    }
    const qint64 now = m_waitTimer->clock()->currentMSecsSinceEpoch();
    m_waitTimer->start(int(qBound<qint64>(0, due - now, kWaitForRowMs)));
}

void StopLimitWatcher::tell(const StopLimitRejection &rejection)
{
    // The log keeps it whoever sent the order, and whether or not a window of it is open.
    if (m_log && m_log->handler())
        m_log->log(kestal::LogLevel::Error, QString::fromLatin1(rejection.requestId),
                   stopLimitRejectionText(rejection));
    emit rejected(rejection);
}

void StopLimitWatcher::endWhenSettled(int index)
{
    // Followed while the order waits; once its trade is there, until each part asked is on it.
    const Watch &watch = m_watches.at(index);
    if (watch.tradeId.isEmpty())
        return;
    for (int part : {StopLimitRejection::Stop, StopLimitRejection::Limit}) {
        if (watch.asked[part] && !watch.settled[part])
            return;
    }
    end(index);
}

void StopLimitWatcher::keepBounded()
{
    while (m_watches.size() > kMaxWatched) {
        int oldest = 0;
        for (int i = 0; i < m_watches.size(); ++i) {
            if (m_watches.at(i).orderGone && m_watches.at(i).tradeId.isEmpty()) {
                oldest = i;
                break;
            }
        }
        end(oldest);
    }
}

void StopLimitWatcher::end(int index)
{
    const QByteArray requestId = m_watches.at(index).requestId;
    m_watches.remove(index);
    // Two entry orders may carry one request: it ends with the last of them.
    if (indexOfRequest(requestId) < 0)
        emit watchEnded(requestId);
}
