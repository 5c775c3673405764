#pragma once

// A broker facade logged in to a scripted broker that holds the given rows, for the trading
// tables and commands: row builders for the tables they read, updates pushed as the broker
// would push them, and the commands the broker received, one line each.

#include <QtTest>

#include <memory>

#include "broker/recordedcommand.h"
#include "broker/scriptedsession.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/scriptedbackend.h"

namespace tradingrig {

using namespace o2gstandin;

inline RowData offer(const QByteArray &id, const QByteArray &instrument, double bid, double ask, double point,
                     int digits, int type = 1)
{
    return RowData(OffersTable, {{IO2GOfferRow::OfferID, id},
                                 {IO2GOfferRow::Instrument, instrument},
                                 {IO2GOfferRow::Bid, bid},
                                 {IO2GOfferRow::Ask, ask},
                                 {IO2GOfferRow::PointSize, point},
                                 {IO2GOfferRow::Digits, digits},
                                 {IO2GOfferRow::InstrumentType, type}});
}

inline RowData trade(const QByteArray &id, const QByteArray &offerId, const QByteArray &side, int amount,
                     double openRate, const QByteArray &account = "A1")
{
    return RowData(TradesTable, {{IO2GTradeRow::TradeID, id},
                                 {IO2GTradeRow::AccountID, account},
                                 {IO2GTradeRow::OfferID, offerId},
                                 {IO2GTradeRow::Amount, amount},
                                 {IO2GTradeRow::BuySell, side},
                                 {IO2GTradeRow::OpenRate, openRate}});
}

inline RowData order(const QByteArray &id, const QByteArray &type, const QByteArray &offerId = "1",
                     const QByteArray &tradeId = QByteArray())
{
    return RowData(OrdersTable, {{IO2GOrderRow::OrderID, id},
                                 {IO2GOrderRow::AccountID, "A1"},
                                 {IO2GOrderRow::OfferID, offerId},
                                 {IO2GOrderRow::TradeID, tradeId},
                                 {IO2GOrderRow::BuySell, "B"},
                                 {IO2GOrderRow::Rate, 1.2},
                                 {IO2GOrderRow::Type, type}});
}

inline RowData account(const QByteArray &id)
{
    return RowData(AccountsTable, {{IO2GAccountRow::AccountID, id}});
}

struct Rig
{
    ScriptedBackend *backend = nullptr;
    std::unique_ptr<QForexConnect> facade;

    // Logged in with the rows when login is true; otherwise the caller logs in.
    explicit Rig(const QVector<RowData> &rows, bool login = true)
    {
        facade = madeOnBackend(&backend, [] { return std::make_unique<QForexConnect>(nullptr); });
        backend->setTableRows(rows);
        if (login)
            this->login();
    }
    ~Rig()
    {
        if (facade->isConnected()) {
            facade->logout();
            QTRY_VERIFY(!facade->isConnected());
        }
    }
    void login()
    {
        loginAndLoadTables(facade.get());
    }
    void push(O2GTableType table, O2GTableUpdateType kind, const RowData &row)
    {
        TableUpdate update;
        update.table = table;
        update.kind = kind;
        update.row = row;
        backend->pushUpdates({update});
    }
    // The commands sent so far, once expected of them arrived; for none, after queued sends
    // had the time to run.
    QStringList commands(int expected) const
    {
        const bool arrived = QTest::qWaitFor([&] { return backend->commands().size() >= expected; }, 5000);
        Q_UNUSED(arrived)
        if (expected == 0)
            QTest::qWait(50);
        QStringList lines;
        for (const RecordedValueMap &command : backend->commands())
            lines << describe(command);
        return lines;
    }
};

} // namespace tradingrig
