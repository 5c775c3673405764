#pragma once

// A broker facade on the scripted backend for the order and quote windows: a folder of its
// own for the per-user files, offers of the given instruments (offer ids "1", "2", ... in
// order) and one account "A1", logged in on request; the commands the backend recorded, one
// line each.

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "broker/recordedcommand.h"
#include "broker/scriptedsession.h"
#include "broker/session/qforexconnect.h"
#include "platform/forexconnect/scriptedbackend.h"

struct TradingBroker
{
    QTemporaryDir config;
    o2gstandin::ScriptedBackend *backend = nullptr;
    std::unique_ptr<QForexConnect> facade;
    // The per-user files of the windows under test go to the rig's folder.
    AppServices services;

    explicit TradingBroker(const QStringList &instruments)
    {
        using namespace o2gstandin;
        services.settingsFolder = config.path();
        QVector<RowData> book;
        for (int i = 0; i < instruments.size(); ++i)
            book << RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray::number(i + 1)},
                                          {IO2GOfferRow::Instrument, instruments.at(i).toLatin1()},
                                          {IO2GOfferRow::Bid, 1.1000},
                                          {IO2GOfferRow::Ask, 1.1002},
                                          {IO2GOfferRow::Digits, 5},
                                          {IO2GOfferRow::PointSize, 0.0001}});
        book << RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}});
        setBackendFactory([this, book] {
            auto made = std::make_unique<ScriptedBackend>();
            made->setTableRows(book);
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        setBackendFactory(nullptr);
    }
    ~TradingBroker()
    {
        if (facade->isConnected()) {
            facade->logout();
            QTRY_VERIFY(!facade->isConnected());
        }
        facade.reset();
    }
    void login()
    {
        loginAndLoadTables(facade.get());
    }
    // The commands sent so far, once as many as expected arrived.
    QStringList commands(int expected) const { return recordedCommands(backend, expected); }
};
