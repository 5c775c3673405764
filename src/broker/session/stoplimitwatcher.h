#pragma once

// Tells when the broker rejected the stop or the limit a trader asked for on an order. The
// broker takes the order all the same: the trade opens (or the entry order waits) without the
// stop, its row shows 0 where "no stop" shows 0 too, and the broker's reason is one message
// among the others. An order's request is accepted long before that, so whoever sent it has
// stopped listening by then.
//
// What the trader asked for is read from the orders table itself, whatever sent it: every
// waiting entry order that carries a stop or a limit is followed, whether this program sent
// it, an edit gave it the stop later, a retry gave it again after a rejection, or the order
// came with the tables at login (placed before a restart, by another platform, the broker's
// own). A new order's request tells the watcher too (watch), since a stop rejected at once
// never shows on any row. An order is followed until its trade shows each part it asked for,
// the part is told rejected, the trader takes the part off, the trade closes, or the order
// leaves without a trade.
//
// The broker's rejection ("Stop rejected: <reason>", "Limit rejected: <reason>") belongs to
// the order or trade its subject names ("order 51", "trade 52") or else to the order or trade
// whose row came just before it, as the broker says it right after the row it concerns. It is
// told only of a row that lacks the part and was asked for it; a part the trader took off is
// never blamed. Messages that come with a table load are only marked read unless their
// subject names a followed order: a reload's rows and messages come table by table, so their
// order says nothing.
//
// A broker's rows and messages need not come in the order of events. A subject naming an
// entry order that has filled means the trade that order opened, whether or not the order's
// row has left yet (a broker may report the trade before it deletes the order). A message
// naming a trade or order whose row has not come yet (a fill during a reload's walk lands in
// the messages table after the trades table was read; a broker may say it before the row), or
// an order whose row still carries the part (its fill may come without it), waits for the
// row, at most kWaitForRowMs. A row that comes after the message is news, even within a table
// load. Told when the row comes, or else told once with what the message says, when that is
// still true (a message of a table load only when it names a followed order: history is not
// told); an order that showed its part all the while was not left without it. A trade that
// closed before its rejection came is told as closed. A rejection told without the row it
// names cannot name the request either: when the row comes, the request's followers hear of it
// (rejectionTied), and the log is not told twice. A message is marked read once it was told or
// is known to need no telling, never before.
//
// An entry order that leaves the table without a trade is followed kWaitForRowMs longer (a
// broker may delete a filled order before it reports the trade), and not past the end of the
// next table load. A rejection still waiting, at the end of its wait, for the trade of an order
// that left says that trade is late: a message naming the order (the broker rejects the part
// an order showed when it fills) and the order wait kWaitForRowMs more, told of the trade when
// it comes and of nothing when none does (a deleted order lacks nothing, and "the order has no
// stop" is untrue of a filled one); after one told of a trade whose row has not come, an order
// that left asking for that part is followed kWaitForRowMs more, so that the trade, if it is
// that order's, ties the rejection to its request. A later order given its id is another
// order, also a market order whose trade names the id with another request than the order's
// rows named.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "broker/session/forexconnectrecords.h"

namespace cxdata {
class ClockTimer;
}

namespace kestal {
class Log;
}

class MessageTableModel;
class OrderTableModel;
class TradeTableModel;

struct StopLimitRejection
{
    enum Part { Stop, Limit };
    QByteArray requestId; // the request of the order that asked for it
    Part part = Stop;
    QByteArray tradeId;    // the position left without it; empty while an entry order waits
    QByteArray orderId;    // the entry order that carried it (waiting, or filled into the trade)
    QByteArray instrument; // empty when the row had none
    QString reason;        // the broker's own words
    bool closed = false;   // the position had closed by the time the broker said it
};

// "The broker rejected the stop of trade 50 (EUR/USD): Stop too close to market. The
// position has no stop." For a waiting entry order: "... of order 51 (EUR/USD): ... The order
// has no stop."; for a filled one: "... of trade 52 (EUR/USD), opened by order 51: ...". A
// position closed by then: "... The position has closed."
QString stopLimitRejectionText(const StopLimitRejection &rejection);

class StopLimitWatcher : public QObject
{
    Q_OBJECT

public:
    // Rejections go to the log too, when it has a handler.
    StopLimitWatcher(OrderTableModel *orders, TradeTableModel *trades, MessageTableModel *messages,
                     QSharedPointer<kestal::Log> log = {}, QObject *parent = nullptr);

    // A new order left with a stop, a limit or both.
    void watch(const QByteArray &requestId, bool stop, bool limit);
    // The broker refused the order: there is nothing to follow.
    void forget(const QByteArray &requestId);
    bool isWatching(const QByteArray &requestId) const;

    // The tables are read in whole (a login, a reconnection): the rows and messages that come
    // until tableLoadEnded are the broker's state, not the order of events.
    void tableLoadStarted();
    void tableLoadEnded();

    // The most orders followed at once; beyond it the oldest is given up, one whose order
    // left the table without a trade first.
    static constexpr int kMaxWatched = 500;
    // How long a message waits for the row it names, and how many wait at once (beyond it the
    // oldest is settled at once, as if its time had run out).
    static constexpr int kWaitForRowMs = 15000;
    static constexpr int kMaxWaiting = 100;
    // How many closed trades are kept for a late rejection, and told rejections for their row.
    static constexpr int kMaxRemembered = 100;

signals:
    void rejected(StopLimitRejection rejection);
    // A rejection told before its row came, without the request of that row: the row has come
    // and names it, for whoever follows the request. It was told already.
    void rejectionTied(StopLimitRejection rejection);
    // Nothing more will be told of the request (of any of its orders).
    void watchEnded(QByteArray requestId);

private:
    enum class RowKind { None, Order, Trade };
    struct Watch
    {
        QByteArray requestId;
        bool asked[2] = {false, false};   // the trader asks for it now
        bool shown[2] = {false, false};   // the waiting order's last row showed it
        bool settled[2] = {false, false}; // on the trade, or told rejected of it
        QByteArray orderId; // the entry order, once its row came
        QByteArray orderRequestId; // the request its order's last row named (an edit's, maybe)
        bool orderGone = false;
        qint64 goneDueMs = 0; // its order left without a trade: followed until then
        QByteArray tradeId;
    };
    // What is known of a trade that closed, for a rejection the broker says after it.
    struct ClosedTrade
    {
        QByteArray tradeId;
        QByteArray instrument;
        QByteArray orderId;
        QByteArray requestId;
        bool had[2] = {false, false};   // it carried the part when it closed
        bool asked[2] = {false, false}; // its order asked for the part, not yet on it nor told
    };
    struct Target
    {
        RowKind kind = RowKind::None;
        QByteArray id;
    };
    // What became of a rejection: told, nothing to tell, or its row has not come yet.
    enum class Outcome { Told, Nothing, NotYet };
    // A rejection whose row has not come yet.
    struct Waiting
    {
        QByteArray msgId;
        StopLimitRejection said; // part and reason
        Target target;
        bool live = false; // came outside a table load
        bool rowCame = false; // its row came after it and showed nothing to tell
        bool heldForFill = false; // its order left: waited longer, for that order's trade
        qint64 dueMs = 0;
    };
    // A rejection told without its row (of a trade): tied to the request when the row comes.
    struct Untied
    {
        QByteArray tradeId;
        StopLimitRejection told;
    };

    void tradeChanged(const corvexa::forexconnect::Trade &trade);
    void tradeClosing(const corvexa::forexconnect::Trade &trade);
    void tradeRemoved(const QByteArray &tradeId);
    void orderChanged(const corvexa::forexconnect::Order &order);
    void ownOrderChanged(const corvexa::forexconnect::Order &order);
    void followOrder(const corvexa::forexconnect::Order &order);
    void orderRemoved(const QByteArray &orderId);
    void messageArrived(const corvexa::forexconnect::Message &message);
    bool isKnown(const QByteArray &msgId) const;
    void markRead(const QByteArray &msgId);
    Outcome settle(const StopLimitRejection &said, const Target &target, bool anyRow);
    Outcome settleTrade(StopLimitRejection rejection, const corvexa::forexconnect::Trade &trade, bool anyRow,
                        const QByteArray &namedOrder);
    Outcome settleOrder(StopLimitRejection rejection, const corvexa::forexconnect::Order &order, bool anyRow);
    Outcome settleClosed(StopLimitRejection rejection, const ClosedTrade &closed, bool anyRow,
                         const QByteArray &namedOrder);
    const ClosedTrade *closedTrade(const QByteArray &tradeId, const QByteArray &openOrderId) const;
    // A rejection told before this trade's row came: now told to the trade's request.
    void tie(const corvexa::forexconnect::Trade &trade, int index);
    const corvexa::forexconnect::Trade *tradeOpenedBy(const QByteArray &orderId) const;
    void wait(const QByteArray &msgId, const StopLimitRejection &said, const Target &target, bool live);
    // Settles again the waiting rejections of a trade (named, or named by an order that opened
    // it) or of an order whose row just came.
    void retryWaiting(const QByteArray &tradeId, const QByteArray &orderId, const QByteArray &otherOrderId = QByteArray());
    void expireWaiting();
    bool holdForFill(Waiting *waiting, qint64 now);
    void keepGoneOrdersFor(int part, qint64 now);
    void endReusedOrder(const corvexa::forexconnect::Trade &trade);
    void dropHeldFor(const QByteArray &orderId);
    void endGoneOrders(qint64 now);
    void giveUp(const Waiting &waiting);
    void armWaitTimer();
    void tell(const StopLimitRejection &rejection);
    int indexOfRequest(const QByteArray &requestId) const;
    int indexOfOrder(const QByteArray &orderId) const;
    int indexOfTradeId(const QByteArray &tradeId) const;
    int indexOfTrade(const corvexa::forexconnect::Trade &trade) const;
    void endWhenSettled(int index);
    void keepBounded();
    void end(int index);

    OrderTableModel *m_orders;
    TradeTableModel *m_trades;
    QSharedPointer<kestal::Log> m_log;
    QVector<Watch> m_watches; // oldest first
    // The order or trade whose row came last: what the broker's next rejection is about.
    Target m_lastRow;
    bool m_loading = false;
    // Messages read already: the tables read again after a reconnection bring them once more.
    QSet<QByteArray> m_readMessages;
    QQueue<QByteArray> m_readOrder;
    QVector<Waiting> m_waiting; // oldest first
    // Bounded: only what the broker says soon after is wanted.
    QVector<ClosedTrade> m_closed; // oldest first
    QVector<Untied> m_untied;      // oldest first
    cxdata::ClockTimer *m_waitTimer;
};

Q_DECLARE_METATYPE(StopLimitRejection)
