#pragma once

// A broker the ticket tests trade with: a facade on the scripted backend holding EUR/USD
// (offer "1", point size 0.0001, pip cost 0.1 per base unit), GBP/USD (offer "2") and
// USD/JPY (offer "3", closed for trading) and one account "A1" (balance 10,000, base unit
// 1,000), logged in; the commands the backend recorded, one line each, and the session's log
// as the program's log window holds it.

#include <QtTest>

#include <cmath>
#include <memory>

#include "app/log/logitemmodel.h"
#include "broker/recordedcommand.h"
#include "broker/scriptedsession.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/scriptedbackend.h"

struct TicketRig
{
    static constexpr double kTime = 45000.5; // 2023-03-15 12:00 as the library's day number

    kestal::LogItemModel logModel;
    QSharedPointer<kestal::Log> log = QSharedPointer<kestal::Log>::create();
    o2gstandin::ScriptedBackend *backend = nullptr;
    std::unique_ptr<QForexConnect> facade;

    static o2gstandin::RowData offer(const QByteArray &id, const QByteArray &instrument, double bid, double ask,
                                     double pointSize, const QByteArray &status = "O")
    {
        using namespace o2gstandin;
        return RowData(OffersTable, {{IO2GOfferRow::OfferID, id},
                                     {IO2GOfferRow::Instrument, instrument},
                                     {IO2GOfferRow::Bid, bid},
                                     {IO2GOfferRow::Ask, ask},
                                     {IO2GOfferRow::Low, bid - 0.01},
                                     {IO2GOfferRow::High, ask + 0.01},
                                     {IO2GOfferRow::Time, kTime},
                                     {IO2GOfferRow::Digits, pointSize < 0.001 ? 5 : 3},
                                     {IO2GOfferRow::PointSize, pointSize},
                                     {IO2GOfferRow::InstrumentType, 1},
                                     {IO2GOfferRow::TradingStatus, status},
                                     {IO2GOfferRow::PipCost, 0.1}});
    }

    // The price of an offer moved (bid and ask, a later time).
    static o2gstandin::TableUpdate price(const QByteArray &id, double bid, double ask)
    {
        using namespace o2gstandin;
        return {OffersTable, UpdateChange,
                RowData(OffersTable, {{IO2GOfferRow::OfferID, id},
                                      {IO2GOfferRow::Bid, bid},
                                      {IO2GOfferRow::Ask, ask},
                                      {IO2GOfferRow::Time, kTime + 0.001}})};
    }

    // The rows of the tables: the three offers, EUR/USD at bid, and the accounts (balance
    // 10,000 each).
    static QVector<o2gstandin::RowData> tableRows(double bid = 1.1050, const QByteArrayList &accounts = {"A1"},
                                                  int baseUnitSize = 1000)
    {
        using namespace o2gstandin;
        QVector<RowData> rows{offer("1", "EUR/USD", bid, std::round((bid + 0.0002) * 1e5) / 1e5, 0.0001),
                              offer("2", "GBP/USD", 1.2500, 1.2503, 0.0001),
                              offer("3", "USD/JPY", 150.10, 150.13, 0.01, "C")};
        for (const QByteArray &account : accounts)
            rows << RowData(AccountsTable, {{IO2GAccountRow::AccountID, account},
                                            {IO2GAccountRow::Balance, 10000.0},
                                            {IO2GAccountRow::BaseUnitSize, baseUnitSize}});
        return rows;
    }

    explicit TicketRig(int baseUnitSize = 1000, bool login = true)
    {
        using namespace o2gstandin;
        const QVector<RowData> book = tableRows(1.1050, {"A1"}, baseUnitSize);
        setBackendFactory([this, book] {
            auto made = std::make_unique<ScriptedBackend>();
            made->setTableRows(book);
            backend = made.get();
            return made;
        });
        log->setHandler(logModel.handler());
        facade = std::make_unique<QForexConnect>(log);
        setBackendFactory(nullptr);
        if (login) {
            loginAndLoadTables(facade.get());
        }
    }
    ~TicketRig()
    {
        if (facade->isConnected()) {
            facade->logout();
            QTRY_VERIFY(!facade->isConnected());
        }
    }

    // A reload of every table, as a reconnection or a new login brings: the session ends and
    // a new one loads these rows.
    void reload(const QVector<o2gstandin::RowData> &rows)
    {
        facade->logout();
        QTRY_VERIFY(!facade->isConnected());
        QTRY_COMPARE(facade->offerModel()->rowCount(), 0);
        backend->setTableRows(rows);
        loginAndLoadTables(facade.get());
    }

    // The lines of the log so far.
    QStringList logLines() const
    {
        QStringList lines;
        for (int row = 0; row < logModel.rowCount(); ++row)
            lines << logModel.index(row, 1).data().toString();
        return lines;
    }

    // The commands sent so far, once expected of them arrived (or, for none, after queued
    // sends had the time to run).
    QStringList commands(int expected) const { return recordedCommands(backend, expected); }
};
