#pragma once

// What the session's parts ask of the broker facade that makes them. The facade (QForexConnect)
// creates the offers view, the trade manager and the history service and hands itself to each
// through its constructor as this interface; so no part needs the facade's header, and the
// facade's source, which needs every part's, stays the only one above them all.

#include <QDateTime>
#include <QString>

#include "platform/forexconnect/forexconnect.h"

class HistoricalOffer;
class ITradingSession;
class OrderRequestManager;
class SessionClient;

class IBrokerFacade
{
public:
    // The facade as the session the windows see, for its signals (tablesLoaded and the rest).
    virtual ITradingSession *tradingSession() = 0;
    virtual SessionClient *client() const = 0;
    virtual O2G2Ptr<IO2GSession> getSession() const = 0;
    // Null until the facade has made them.
    virtual HistoricalOffer *historicalOffer() const = 0;
    virtual OrderRequestManager *orderRequestManager() const = 0;

    virtual bool isTablesLoaded() const = 0;
    // The broker server's current time (local time); null while the session has none.
    virtual QDateTime serverTime() const = 0;
    virtual bool isInstrumentStatusZero(const QString &instrument) const = 0;

protected:
    ~IBrokerFacade() = default;
};
