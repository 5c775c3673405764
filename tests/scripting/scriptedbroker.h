#pragma once

// A broker facade on the scripted backend for the scripting tests: two offers (AUD/USD is
// offer 22, EUR/USD offer 23) and two accounts (A1, A2), logged in on request; the commands
// the backend recorded, one line each.

#include <QtTest>

#include <memory>

#include "broker/recordedcommand.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/scriptedbackend.h"

struct ScriptedBroker
{
    o2gstandin::ScriptedBackend *backend = nullptr;
    std::unique_ptr<QForexConnect> facade;

    // loginStatuses: what a login reports; a 3 or an 8 loads the tables.
    explicit ScriptedBroker(const QVector<int> &loginStatuses = {1, 3})
    {
        using namespace o2gstandin;
        const auto offer = [](const QByteArray &id, const QByteArray &instrument) {
            return RowData(OffersTable, {{IO2GOfferRow::OfferID, id},
                                         {IO2GOfferRow::Instrument, instrument},
                                         {IO2GOfferRow::Bid, 0.7000},
                                         {IO2GOfferRow::Ask, 0.7002},
                                         {IO2GOfferRow::PointSize, 0.0001}});
        };
        const QVector<RowData> book{offer("22", "AUD/USD"), offer("23", "EUR/USD"),
                                    RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}}),
                                    RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A2"}})};
        setBackendFactory([this, book, loginStatuses] {
            auto made = std::make_unique<ScriptedBackend>();
            made->setTableRows(book);
            made->setLoginStatuses(loginStatuses);
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        o2gstandin::setBackendFactory(nullptr);
    }
    ~ScriptedBroker()
    {
        if (facade->isConnected()) {
            facade->logout();
            QTRY_VERIFY(!facade->isConnected());
        }
    }
    // Returns once the tables are loaded and announced: what listens to tablesLoaded (the
    // script globals) has them.
    void login()
    {
        QSignalSpy announced(facade.get(), &QForexConnect::tablesLoaded);
        facade->login();
        QTRY_VERIFY(facade->isTablesLoaded() && !announced.isEmpty());
    }
    // A new price of an offer, as the broker pushes it: the offer table changes its row.
    void pushPrice(const QByteArray &offerId, double bid, double ask)
    {
        using namespace o2gstandin;
        backend->pushUpdates({{OffersTable, UpdateChange,
                               RowData(OffersTable, {{IO2GOfferRow::OfferID, offerId},
                                                     {IO2GOfferRow::Bid, bid},
                                                     {IO2GOfferRow::Ask, ask}})}});
    }
    // The commands sent so far, once expected of them arrived (or, for none, after queued
    // sends had the time to run).
    QStringList commands(int expected) const { return recordedCommands(backend, expected); }
};
