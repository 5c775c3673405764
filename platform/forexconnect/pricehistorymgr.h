#pragma once

// The price history companion library: a communicator made on a broker session with a cache
// folder, which fetches history bars, pages through long ranges by itself and keeps a quote
// store on disk. The broker price history manager is its only user.

#include "platform/forexconnect/o2gbase.h"
#include "platform/forexconnect/o2gsession.h"

namespace pricehistorymgr {

// The listeners' reference count base: atomic, from 1.
template <class Interface>
using TThreadSafeAddRefImpl = TO2GThreadSafeAddRef<Interface>;

class IError : public IAddRef
{
public:
    virtual const char *getMessage() = 0;
    virtual int getCode() = 0;
};

class IPriceHistoryCommunicatorRequest : public IAddRef
{
public:
    virtual const char *getInstrument() = 0;
    virtual const char *getTimeframeID() = 0;
};

class IPriceHistoryCommunicatorResponse : public IAddRef
{
};

// Exactly one of the three calls for each request sent, on a library thread.
class IPriceHistoryCommunicatorListener : public IAddRef
{
public:
    virtual void onRequestCompleted(IPriceHistoryCommunicatorRequest *request,
                                    IPriceHistoryCommunicatorResponse *response) = 0;
    virtual void onRequestFailed(IPriceHistoryCommunicatorRequest *request, IError *error) = 0;
    virtual void onRequestCancelled(IPriceHistoryCommunicatorRequest *request) = 0;
};

class IPriceHistoryCommunicatorStatusListener : public IAddRef
{
public:
    virtual void onCommunicatorStatusChanged(bool ready) = 0;
    virtual void onCommunicatorInitFailed(IError *error) = 0;
};

// Timeframes of the Overview's codes ("m1", "H1", "D1", "W1", "M1", "t1"); an error for others.
class ITimeframeFactory : public IAddRef
{
public:
    virtual IO2GTimeframe *create(const char *code, IError **error) = 0;
};

// What the quote store knows of one instrument: the OLE date (New York wall time) up to which it
// holds a timeframe's bars, 0 when none.
class IQuotesStorageInstrument : public IAddRef
{
public:
    virtual const char *getName() = 0;
    virtual double getDate(const char *timeframe) = 0;
};

class IQuotesStorageInstruments : public IAddRef
{
public:
    virtual int size() = 0;
    virtual IQuotesStorageInstrument *find(const char *name) = 0;
};

class IQuotesStorage : public IAddRef
{
public:
    virtual IQuotesStorageInstruments *getInstruments(int reserved) = 0;
};

class IPriceHistoryCommunicator : public IAddRef
{
public:
    virtual void addListener(IPriceHistoryCommunicatorListener *listener) = 0;
    virtual void removeListener(IPriceHistoryCommunicatorListener *listener) = 0;
    virtual void addStatusListener(IPriceHistoryCommunicatorStatusListener *listener) = 0;
    virtual void removeStatusListener(IPriceHistoryCommunicatorStatusListener *listener) = 0;
    // Ready while its session is connected.
    virtual bool isReady() = 0;
    virtual ITimeframeFactory *getTimeframeFactory() = 0;
    // from and to are OLE dates in UTC (0 open); count 0 means as many as the range holds.
    virtual IPriceHistoryCommunicatorRequest *createRequest(const char *instrument, IO2GTimeframe *timeframe,
                                                            double from, double to, int count,
                                                            IError **error) = 0;
    virtual bool sendRequest(IPriceHistoryCommunicatorRequest *request, IError **error) = 0;
    virtual void cancelRequest(IPriceHistoryCommunicatorRequest *request) = 0;
    virtual IO2GMarketDataSnapshotResponseReader *createResponseReader(IPriceHistoryCommunicatorResponse *response,
                                                                       IError **error) = 0;
    virtual IQuotesStorage *getQuotesStorage() = 0;
};

class PriceHistoryCommunicatorFactory
{
public:
    // The communicator of a session with its quote store in cacheFolder; null with an error when
    // the folder cannot be used.
    static IPriceHistoryCommunicator *createCommunicator(IO2GSession *session, const char *cacheFolder,
                                                         IError **error);
};

} // namespace pricehistorymgr
