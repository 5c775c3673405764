#pragma once

// Requests, answers and their readers.
//
// Commands are value maps of numbered parameters (1 command, 2 account, 3 offer, 4 trade,
// 5 side, 6 amount, 7 rate, 8 stop, 9 limit, 12 time in force, 14 order, 15-18 pegs,
// 21 net quantity, 22 order type, 23-24 rate range, 26 subscription status, 82 expiry) that
// the request factory turns into a request; the order request builder, the trade manager, the
// margin refresh and the symbol subscription build them. History and live prices use the
// factory's snapshot and refresh requests. Every answer arrives later on the session's response
// listeners with the request's id.

#include "platform/forexconnect/o2gbase.h"
#include "platform/forexconnect/o2grows.h"

enum O2GValueKind { ValueNone = 0, ValueText = 1, ValueInt = 2, ValueDouble = 3, ValueBool = 4 };

class IO2GValueMap : public IAddRef
{
public:
    // Written by the order, subscription and margin builders in the order they choose; the map
    // keeps that order, and a parameter written twice keeps its first place and its last value.
    virtual void setString(int parameterID, const char *value) = 0;
    virtual void setInt(int parameterID, int value) = 0;
    virtual void setDouble(int parameterID, double value) = 0;
    virtual void setBoolean(int parameterID, bool value) = 0;
    // Child maps make one request of several (the trade manager's closing of net positions).
    virtual void appendChild(IO2GValueMap *child) = 0;
    virtual void clear() = 0;

    // Reading back, in writing order (used by whoever answers the request).
    virtual int size() = 0;
    virtual int getParameterID(int index) = 0;
    virtual O2GValueKind getKind(int index) = 0;
    virtual const char *getString(int index) = 0;
    virtual int getInt(int index) = 0;
    virtual double getDouble(int index) = 0;
    virtual bool getBoolean(int index) = 0;
    virtual int getChildrenCount() = 0;
    virtual IO2GValueMap *getChild(int index) = 0;
};

class IO2GRequest : public IAddRef
{
public:
    // The id its answer comes back with (the response manager's key).
    virtual const char *getRequestID() = 0;
    // The requests of the child maps, in order (the response manager tracks each child's id).
    virtual int getChildrenCount() = 0;
    virtual IO2GRequest *getChildRequest(int index) = 0;
};

class IO2GResponse : public IAddRef
{
public:
    virtual O2GResponseType getType() = 0;
    virtual const char *getRequestID() = 0;
};

// One broker timeframe: its id ("m1", "H1", "D1", ...) and the most rows one snapshot answer
// holds for it (the history service pages by it; the facade's timeframeSize reads it).
class IO2GTimeframe : public IAddRef
{
public:
    virtual const char *getID() = 0;
    virtual int getQueryDepth() = 0;
};

class IO2GTimeframeCollection : public IAddRef
{
public:
    virtual int size() = 0;
    virtual IO2GTimeframe *get(int index) = 0;
    virtual IO2GTimeframe *get(const char *id) = 0;
};

class IO2GRequestFactory : public IAddRef
{
public:
    virtual IO2GValueMap *createValueMap() = 0;
    // The request of a command map, or null; then getLastError() says why (the order request
    // builder reports it as its requestError).
    virtual IO2GRequest *createOrderRequest(IO2GValueMap *valueMap) = 0;
    virtual const char *getLastError() = 0;
    // The history service and the facade's timeframeSize walk the timeframes.
    virtual IO2GTimeframeCollection *getTimeFrameCollection() = 0;
    // A snapshot of the newest maxRows bars (or ticks) of the instrument, or null with a last
    // error; fillMarketDataSnapshotRequestTime narrows it to [from, to] (OLE dates in UTC, 0 open).
    virtual IO2GRequest *createMarketDataSnapshotRequestInstrument(const char *instrument,
                                                                   IO2GTimeframe *timeframe,
                                                                   int maxRows) = 0;
    virtual void fillMarketDataSnapshotRequestTime(IO2GRequest *request, double from, double to,
                                                   bool includeWeekends,
                                                   O2GCandleOpenPriceMode openPriceMode) = 0;
    // A refresh of one table (the live-price distributor's offers refresh).
    virtual IO2GRequest *createRefreshTableRequest(O2GTableType table) = 0;
};

class IO2GOffersTableResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual IO2GOfferRow *getRow(int index) = 0;
};

class IO2GAccountsTableResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual IO2GAccountRow *getRow(int index) = 0;
};

// The pushed table updates of one answer (the live-price distributor reads the offer rows).
class IO2GTablesUpdatesReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual O2GTableType getUpdateTable(int index) = 0;
    virtual O2GTableUpdateType getUpdateType(int index) = 0;
    virtual IO2GRow *getRow(int index) = 0;
    // Null unless update index is one of the offers table.
    virtual IO2GOfferRow *getOfferRow(int index) = 0;
};

// Bars (or ticks) of one history answer, oldest first; read by the candle preparation.
class IO2GMarketDataSnapshotResponseReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual bool isBar() = 0;
    virtual double getDate(int index) = 0;
    virtual double getBid(int index) = 0;
    virtual double getAsk(int index) = 0;
    virtual double getBidOpen(int index) = 0;
    virtual double getBidHigh(int index) = 0;
    virtual double getBidLow(int index) = 0;
    virtual double getBidClose(int index) = 0;
    virtual double getAskOpen(int index) = 0;
    virtual double getAskHigh(int index) = 0;
    virtual double getAskLow(int index) = 0;
    virtual double getAskClose(int index) = 0;
    virtual int getVolume(int index) = 0;
    virtual double getLastBarTime() = 0;
    virtual int getLastBarVolume() = 0;
};

// The session's system properties ("BASE_CRNCY", ...), read by the facade for the tickets.
class IO2GSystemPropertiesReader : public IAddRef
{
public:
    virtual int size() = 0;
    virtual const char *getPropertyValue(const char *name) = 0;
};

// The order id of an accepted order command (the order request builder's requestCompleted).
class IO2GOrderResponseReader : public IAddRef
{
public:
    virtual const char *getOrderID() = 0;
};

class IO2GResponseReaderFactory : public IAddRef
{
public:
    // Each gives null for an answer of another kind.
    virtual IO2GOffersTableResponseReader *createOffersTableReader(IO2GResponse *response) = 0;
    virtual IO2GAccountsTableResponseReader *createAccountsTableReader(IO2GResponse *response) = 0;
    virtual IO2GTablesUpdatesReader *createTablesUpdatesReader(IO2GResponse *response) = 0;
    virtual IO2GMarketDataSnapshotResponseReader *createMarketDataSnapshotReader(IO2GResponse *response) = 0;
    virtual IO2GSystemPropertiesReader *createSystemPropertiesReader(IO2GResponse *response) = 0;
    virtual IO2GOrderResponseReader *createOrderResponseReader(IO2GResponse *response) = 0;
    // The margin refresh hands its answer back so the session's trading settings take it.
    virtual bool processMarginRequirementsResponse(IO2GResponse *response) = 0;
};
