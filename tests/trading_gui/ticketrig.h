#pragma once

// A broker the ticket tests trade with: a facade on the scripted backend holding EUR/USD
// (offer "1", point size 0.0001, pip cost 0.1 per base unit), GBP/USD (offer "2") and
// USD/JPY (offer "3", closed for trading) and one account "A1" (balance 10,000, base unit
// 1,000), logged in; the commands the backend recorded, one line each.

#include <QtTest>

#include <memory>

#include "broker/recordedcommand.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/scriptedbackend.h"

struct TicketRig
{
    static constexpr double kTime = 45000.5; // 2023-03-15 12:00 as the library's day number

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

    explicit TicketRig(int baseUnitSize = 1000, bool login = true)
    {
        using namespace o2gstandin;
        const QVector<RowData> book{offer("1", "EUR/USD", 1.1050, 1.1052, 0.0001),
                                    offer("2", "GBP/USD", 1.2500, 1.2503, 0.0001),
                                    offer("3", "USD/JPY", 150.10, 150.13, 0.01, "C"),
                                    RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"},
                                                            {IO2GAccountRow::Balance, 10000.0},
                                                            {IO2GAccountRow::BaseUnitSize, baseUnitSize}})};
        setBackendFactory([this, book] {
            auto made = std::make_unique<ScriptedBackend>();
            made->setTableRows(book);
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        setBackendFactory(nullptr);
        if (login) {
            facade->login();
            QTRY_VERIFY(facade->isTablesLoaded());
        }
    }
    ~TicketRig()
    {
        if (facade->isConnected()) {
            facade->logout();
            QTRY_VERIFY(!facade->isConnected());
        }
    }

    // The commands sent so far, once expected of them arrived (or, for none, after queued
    // sends had the time to run).
    QStringList commands(int expected) const
    {
        QTest::qWaitFor([&] { return backend->commands().size() >= expected; }, 5000);
        if (expected == 0)
            QTest::qWait(50);
        QStringList lines;
        for (const o2gstandin::RecordedValueMap &command : backend->commands())
            lines << describe(command);
        return lines;
    }
};
