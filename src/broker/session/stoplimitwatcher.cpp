#include "broker/session/stoplimitwatcher.h"

#include <QCoreApplication>

#include "broker/session/rowstores.h"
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
    if (ofTrade)
        consequence = stop ? translated("The position has no stop.") : translated("The position has no limit.");
    else
        consequence = stop ? translated("The order has no stop.") : translated("The order has no limit.");
    return text + QLatin1Char(' ') + consequence;
}

StopLimitWatcher::StopLimitWatcher(OrderTableModel *orders, TradeTableModel *trades, MessageTableModel *messages,
                                   QSharedPointer<kestal::Log> log, QObject *parent)
    : QObject(parent), m_orders(orders), m_trades(trades), m_log(std::move(log))
{
    qRegisterMetaType<StopLimitRejection>("StopLimitRejection");
    connect(trades, &TradeTableModel::inserted, this, [this](const Trade &trade) { tradeChanged(trade, true); });
    connect(trades, &TradeTableModel::updated, this, [this](const Trade &trade) { tradeChanged(trade, false); });
    connect(trades, &TradeTableModel::removed, this, &StopLimitWatcher::tradeRemoved);
    connect(orders, &OrderTableModel::inserted, this, [this](const Order &order) { orderChanged(order, true); });
    connect(orders, &OrderTableModel::updated, this, [this](const Order &order) { orderChanged(order, false); });
    connect(orders, &OrderTableModel::removed, this, &StopLimitWatcher::orderRemoved);
    connect(messages, &MessageTableModel::inserted, this, &StopLimitWatcher::messageArrived);
}

void StopLimitWatcher::watch(const QByteArray &requestId, bool stop, bool limit)
{
    if (requestId.isEmpty() || (!stop && !limit) || watchOf(requestId))
        return;
    Watch watch;
    watch.requestId = requestId;
    watch.asked[StopLimitRejection::Stop] = stop;
    watch.asked[StopLimitRejection::Limit] = limit;
    m_watches.append(watch);
    if (m_watches.size() > kMaxWatched)
        end(0);
}

void StopLimitWatcher::forget(const QByteArray &requestId)
{
    for (int i = 0; i < m_watches.size(); ++i) {
        if (m_watches.at(i).requestId == requestId) {
            end(i);
            return;
        }
    }
}

bool StopLimitWatcher::isWatching(const QByteArray &requestId) const
{
    for (const Watch &watch : m_watches) {
        if (watch.requestId == requestId)
            return true;
    }
    return false;
}

StopLimitWatcher::Watch *StopLimitWatcher::watchOf(const QByteArray &requestId)
{
    if (requestId.isEmpty())
        return nullptr;
    for (Watch &watch : m_watches) {
        if (watch.requestId == requestId)
            return &watch;
    }
    return nullptr;
}

void StopLimitWatcher::tradeChanged(const Trade &trade, bool inserted)
{
    Watch *watch = watchOf(trade.openOrderReqId);
    if (!watch)
        return;
    watch->tradeId = trade.tradeId;
    if (inserted)
        watch->seen = ++m_sequence;
    const double placed[2] = {trade.stop, trade.limit};
    for (int part : {StopLimitRejection::Stop, StopLimitRejection::Limit}) {
        // A part rejected on the waiting order was told then; the trade will not have it.
        if (placed[part] != 0.0 || watch->rejectedOnOrder[part])
            watch->settled[part] = true;
    }
    endWhenSettled(watch->requestId);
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

void StopLimitWatcher::orderChanged(const Order &order, bool inserted)
{
    Watch *watch = watchOf(order.requestId);
    if (!watch)
        return;
    if (order.tradeId.isEmpty()) {
        // The entry order itself, waiting.
        watch->orderId = order.orderId;
        watch->orderWaiting = true;
        if (inserted)
            watch->seen = ++m_sequence;
        return;
    }
    // The stop or limit order the broker placed on the request's trade.
    if (!watch->tradeId.isEmpty() && order.tradeId != watch->tradeId)
        return;
    if (order.type == "S")
        watch->settled[StopLimitRejection::Stop] = true;
    else if (order.type == "L")
        watch->settled[StopLimitRejection::Limit] = true;
    endWhenSettled(watch->requestId);
}

void StopLimitWatcher::orderRemoved(const QByteArray &orderId)
{
    // An entry order leaves the table when it fills (its trade follows) or when it is deleted;
    // either way the trade, if one comes, carries the request.
    for (Watch &watch : m_watches) {
        if (!orderId.isEmpty() && watch.orderId == orderId)
            watch.orderWaiting = false;
    }
}

StopLimitWatcher::Watch *StopLimitWatcher::rejectedOne(StopLimitRejection::Part part)
{
    Watch *found = nullptr;
    for (Watch &watch : m_watches) {
        if (!watch.asked[part] || watch.settled[part] || watch.rejectedOnOrder[part])
            continue;
        bool without = false;
        if (const Trade *trade = watch.tradeId.isEmpty() ? nullptr : m_trades->find(watch.tradeId))
            without = (part == StopLimitRejection::Stop ? trade->stop : trade->limit) == 0.0;
        else if (const Order *order = watch.orderWaiting ? m_orders->find(watch.orderId) : nullptr)
            without = (part == StopLimitRejection::Stop ? order->stop : order->limit) == 0.0;
        if (without && (!found || watch.seen > found->seen))
            found = &watch;
    }
    return found;
}

void StopLimitWatcher::messageArrived(const Message &message)
{
    StopLimitRejection rejection;
    if (!readRejection(message.text, &rejection.part, &rejection.reason))
        return;
    if (!message.msgId.isEmpty()) {
        if (m_readMessages.contains(message.msgId))
            return;
        m_readMessages.insert(message.msgId);
        m_readOrder.enqueue(message.msgId);
        if (m_readOrder.size() > kMaxReadMessages)
            m_readMessages.remove(m_readOrder.dequeue());
    }
    Watch *watch = rejectedOne(rejection.part);
    if (!watch)
        return;
    rejection.requestId = watch->requestId;
    rejection.orderId = watch->orderId;
    const Trade *trade = watch->tradeId.isEmpty() ? nullptr : m_trades->find(watch->tradeId);
    if (trade) {
        rejection.tradeId = trade->tradeId;
        rejection.instrument = trade->instrument;
        watch->settled[rejection.part] = true;
    } else {
        const Order *order = m_orders->find(watch->orderId);
        rejection.instrument = order ? order->instrument : QByteArray();
        watch->rejectedOnOrder[rejection.part] = true;
    }
    const QByteArray requestId = watch->requestId;
    // The log keeps it whoever sent the order, and whether or not a window of it is open.
    if (m_log && m_log->handler())
        m_log->log(kestal::LogLevel::Error, QString::fromLatin1(requestId), stopLimitRejectionText(rejection));
    emit rejected(rejection);
    endWhenSettled(requestId);
}

void StopLimitWatcher::endWhenSettled(const QByteArray &requestId)
{
    for (int i = 0; i < m_watches.size(); ++i) {
        const Watch &watch = m_watches.at(i);
        if (watch.requestId != requestId)
            continue;
        bool open = false;
        for (int part : {StopLimitRejection::Stop, StopLimitRejection::Limit}) {
            // What was rejected on the waiting order is not to come on its trade either.
            const bool done = watch.settled[part] || (watch.rejectedOnOrder[part] && watch.tradeId.isEmpty());
            open = open || (watch.asked[part] && !done);
        }
        if (!open)
            end(i);
        return;
    }
}

void StopLimitWatcher::end(int index)
{
    const QByteArray requestId = m_watches.at(index).requestId;
    m_watches.remove(index);
    emit watchEnded(requestId);
}
