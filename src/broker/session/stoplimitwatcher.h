#pragma once

// Tells when the broker rejected the stop or the limit that came with a new order. The broker
// takes the order all the same: the trade opens (or the entry order waits) without the stop,
// its row shows 0 where "no stop" shows 0 too, and the broker's reason is one message among
// the others, naming neither order nor trade. An order's request is accepted long before
// that, so whoever sent it has stopped listening by then.
//
// The order request manager hands every new order that asks for a stop or a limit to the
// watcher (watch). The watcher follows the orders, trades and messages stores: the entry
// order and the trade that carry the request's id (RequestID, OpenOrderReqID), the stop and
// limit that go on them, and the broker's rejections ("Stop rejected: <reason>", "Limit
// rejected: <reason>"). A rejection belongs to the order that came last among those still
// without what they asked for, since the broker says it right after the row it concerns. An
// entry order is followed until it fills, because the broker checks its stop and limit again
// when they go on the trade. A request is watched until each part it asked for is on the
// position or told rejected, until its trade closes, or until it fails.

#include <QByteArray>
#include <QHash>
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

    // The most requests followed at once; beyond it the oldest is given up.
    static constexpr int kMaxWatched = 500;

signals:
    void rejected(StopLimitRejection rejection);
    // Nothing more will be told of the request.
    void watchEnded(QByteArray requestId);

private:
    struct Watch
    {
        QByteArray requestId;
        bool asked[2] = {false, false};
        bool settled[2] = {false, false}; // on the position, or told rejected
        bool rejectedOnOrder[2] = {false, false};
        QByteArray orderId; // the entry order
        bool orderWaiting = false;
        QByteArray tradeId;
        quint64 seen = 0; // when its last row arrived, in the order the rows came
    };

    void tradeChanged(const corvexa::forexconnect::Trade &trade, bool inserted);
    void tradeRemoved(const QByteArray &tradeId);
    void orderChanged(const corvexa::forexconnect::Order &order, bool inserted);
    void orderRemoved(const QByteArray &orderId);
    void messageArrived(const corvexa::forexconnect::Message &message);
    Watch *watchOf(const QByteArray &requestId);
    // The watch a rejection of part belongs to, or null.
    Watch *rejectedOne(StopLimitRejection::Part part);
    void endWhenSettled(const QByteArray &requestId);
    void end(int index);

    OrderTableModel *m_orders;
    TradeTableModel *m_trades;
    QSharedPointer<kestal::Log> m_log;
    QVector<Watch> m_watches; // oldest first
    quint64 m_sequence = 0;
    // Messages read already: the tables read again after a reconnection bring them once more.
    QSet<QByteArray> m_readMessages;
    QQueue<QByteArray> m_readOrder;
};

Q_DECLARE_METATYPE(StopLimitRejection)
