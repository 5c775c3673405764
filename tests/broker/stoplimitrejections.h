#pragma once

// What a broker reports when it takes a new order but rejects the stop or limit that came with
// it, as table updates a scripted backend pushes: the trade the order opened (or the entry
// order it placed) without the rejected part, then the broker's message saying why. The rows
// carry the request id of the order, as the broker's rows do (OpenOrderReqID, RequestID).
// Tests of the windows that send orders play them after the window's order left, with the
// request id the order request manager announced (requestSent).

#include <QByteArray>
#include <QVector>

#include "platform/forexconnect/scriptedbackend.h"

namespace stoplimitrejections {

struct Order
{
    QByteArray requestId;
    QByteArray offerId = "1";
    QByteArray accountId = "A1";
    QByteArray side = "B";
    int amount = 1000;
};

inline o2gstandin::TableUpdate message(const QByteArray &id, const QByteArray &text)
{
    using namespace o2gstandin;
    return {MessagesTable, UpdateInsert,
            RowData(MessagesTable, {{IO2GMessageRow::MsgID, id}, {IO2GMessageRow::Text, text}})};
}

inline o2gstandin::RowData tradeRow(const Order &order, const QByteArray &tradeId, double stop, double limit)
{
    using namespace o2gstandin;
    return RowData(TradesTable, {{IO2GTradeRow::TradeID, tradeId},
                                 {IO2GTradeRow::AccountID, order.accountId},
                                 {IO2GTradeRow::OfferID, order.offerId},
                                 {IO2GTradeRow::Amount, order.amount},
                                 {IO2GTradeRow::BuySell, order.side},
                                 {IO2GTradeRow::OpenOrderReqID, order.requestId},
                                 {IO2GTradeRow::Stop, stop},
                                 {IO2GTradeRow::Limit, limit}});
}

inline o2gstandin::RowData entryRow(const Order &order, const QByteArray &orderId, double stop, double limit)
{
    using namespace o2gstandin;
    return RowData(OrdersTable, {{IO2GOrderRow::OrderID, orderId},
                                 {IO2GOrderRow::RequestID, order.requestId},
                                 {IO2GOrderRow::AccountID, order.accountId},
                                 {IO2GOrderRow::OfferID, order.offerId},
                                 {IO2GOrderRow::Amount, order.amount},
                                 {IO2GOrderRow::BuySell, order.side},
                                 {IO2GOrderRow::Type, QByteArray("LE")},
                                 {IO2GOrderRow::Stop, stop},
                                 {IO2GOrderRow::Limit, limit}});
}

// The trade opened without its stop (or limit, as rejected names it: "Stop rejected: <why>" or
// "Limit rejected: <why>"), then the message.
inline QVector<o2gstandin::TableUpdate> tradeOpenedWithout(const Order &order, const QByteArray &tradeId,
                                                           const QByteArray &rejected)
{
    using namespace o2gstandin;
    return {{TradesTable, UpdateInsert, tradeRow(order, tradeId, 0.0, 0.0)}, message("m" + tradeId, rejected)};
}

// The entry order placed without its stop (or limit), then the message.
inline QVector<o2gstandin::TableUpdate> entryPlacedWithout(const Order &order, const QByteArray &orderId,
                                                           const QByteArray &rejected)
{
    using namespace o2gstandin;
    return {{OrdersTable, UpdateInsert, entryRow(order, orderId, 0.0, 0.0)}, message("m" + orderId, rejected)};
}

// The entry order placed whole, with its stop; it waits.
inline QVector<o2gstandin::TableUpdate> entryPlaced(const Order &order, const QByteArray &orderId, double stop)
{
    using namespace o2gstandin;
    return {{OrdersTable, UpdateInsert, entryRow(order, orderId, stop, 0.0)}};
}

// The waiting entry order given a stop afterwards (by an edit, from any window): its row again,
// carrying it. A broker may put the edit's request on the row: order.requestId says which.
inline QVector<o2gstandin::TableUpdate> stopGiven(const Order &order, const QByteArray &orderId, double stop)
{
    using namespace o2gstandin;
    return {{OrdersTable, UpdateChange, entryRow(order, orderId, stop, 0.0)}};
}

// The entry order filled into a trade without its stop, then the message.
inline QVector<o2gstandin::TableUpdate> entryFilledWithout(const Order &order, const QByteArray &orderId,
                                                           const QByteArray &tradeId, const QByteArray &rejected)
{
    using namespace o2gstandin;
    return {{OrdersTable, UpdateDelete, entryRow(order, orderId, 0.0, 0.0)},
            {TradesTable, UpdateInsert, tradeRow(order, tradeId, 0.0, 0.0)},
            message("m" + tradeId, rejected)};
}

} // namespace stoplimitrejections
