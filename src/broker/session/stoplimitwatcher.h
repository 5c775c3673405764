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
// the part is told rejected, the trader takes the part off, or the trade closes.
//
// The broker's rejection ("Stop rejected: <reason>", "Limit rejected: <reason>") belongs to
// the order or trade its subject names ("order 51", "trade 52") or else to the order or trade
// whose row came just before it, as the broker says it right after the row it concerns. It is
// told only of a row that lacks the part and was asked for it; a part the trader took off is
// never blamed. Messages that come with a table load are only marked read unless their
// subject names a followed order: a reload's rows and messages come table by table, so their
// order says nothing.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "broker/session/forexconnectrecords.h"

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
};

// "The broker rejected the stop of trade 50 (EUR/USD): Stop too close to market. The
// position has no stop." For a waiting entry order: "... of order 51 (EUR/USD): ... The order
// has no stop."; for a filled one: "... of trade 52 (EUR/USD), opened by order 51: ...".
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

signals:
    void rejected(StopLimitRejection rejection);
    // Nothing more will be told of the request.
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
        bool orderGone = false;
        QByteArray tradeId;
    };
    struct Target
    {
        RowKind kind = RowKind::None;
        QByteArray id;
    };

    void tradeChanged(const corvexa::forexconnect::Trade &trade);
    void tradeRemoved(const QByteArray &tradeId);
    void orderChanged(const corvexa::forexconnect::Order &order);
    void ownOrderChanged(const corvexa::forexconnect::Order &order);
    void orderRemoved(const QByteArray &orderId);
    void messageArrived(const corvexa::forexconnect::Message &message);
    bool firstRead(const QByteArray &msgId);
    void tell(const StopLimitRejection &rejection);
    int indexOfRequest(const QByteArray &requestId) const;
    int indexOfOrder(const QByteArray &orderId) const;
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
};

Q_DECLARE_METATYPE(StopLimitRejection)
