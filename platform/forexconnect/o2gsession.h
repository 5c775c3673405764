#pragma once

// The broker session: login, status, listeners, tables, requests and the session's own data.
//
// Calls return at once; outcomes arrive on the listeners, always on a thread of the library,
// never on the caller's. The session client, the response manager, the live-price distributor
// and the price history manager subscribe listeners; everything they receive they re-post to
// the GUI thread.

#include "platform/forexconnect/o2gbase.h"
#include "platform/forexconnect/o2grequests.h"
#include "platform/forexconnect/o2grows.h"

// The program's listener of the session status (session client, live-price distributor).
class IO2GSessionStatus : public IAddRef
{
public:
    enum O2GSessionStatus {
        Disconnected = 0,
        Connecting = 1,
        TradingSessionRequested = 2, // a trading sub-session must be chosen (setTradingSession)
        Connected = 3,
        Reconnecting = 4,
        Disconnecting = 5,
        SessionLost = 6,
        PriceSessionReconnecting = 7,
        ConnectedWithNeedToChangePassword = 8,
        ChartSessionReconnecting = 9
    };

    virtual void onSessionStatusChanged(O2GSessionStatus status) = 0;
    virtual void onLoginFailed(const char *error) = 0;
};

// The program's listener of answers (response manager, live-price distributor): every
// completed or failed request of the session and every pushed table update reach every
// subscribed listener.
class IO2GResponseListener : public IAddRef
{
public:
    virtual void onRequestCompleted(const char *requestID, IO2GResponse *response) = 0;
    virtual void onRequestFailed(const char *requestID, const char *error) = 0;
    virtual void onTablesUpdates(IO2GResponse *data) = 0;
};

// One trading sub-session the server offers at status 2 (session client's status listener).
class IO2GSessionDescriptor : public IAddRef
{
public:
    virtual const char *getID() = 0;
    virtual const char *getName() = 0;
    virtual const char *getDescription() = 0;
    virtual bool requiresPin() = 0;
};

class IO2GSessionDescriptorCollection : public IAddRef
{
public:
    virtual int size() = 0;
    virtual IO2GSessionDescriptor *get(int index) = 0;
};

// Per-instrument settings of the logged-in session.
class IO2GTradingSettingsProvider : public IAddRef
{
public:
    // 0 when the instrument is tested (the history service's daily open and the facade's
    // isInstrumentStatusZero ask).
    virtual int getMarketStatus(const char *instrument) = 0;
    // The order tickets' lot size for an account.
    virtual int getBaseUnitSize(const char *instrument, IO2GAccountRow *account) = 0;
    // The smallest and largest amount of one order, and the margin one base unit uses (in the
    // account's currency), for an instrument and account (the edit-order dialogs' amount field).
    virtual int getMinQuantity(const char *instrument, IO2GAccountRow *account) = 0;
    virtual int getMaxQuantity(const char *instrument, IO2GAccountRow *account) = 0;
    virtual double getMarginRequirement(const char *instrument, IO2GAccountRow *account) = 0;
    // The smallest and largest fixed trailing step of a stop, in pips.
    virtual int getMinTrailingStep() = 0;
    virtual int getMaxTrailingStep() = 0;
};

// What the session brought from its login (facade: report URL and system properties;
// live-price distributor: the offers as they were at login).
class IO2GLoginRules : public IAddRef
{
public:
    virtual bool isTableLoadedByDefault(O2GTableType table) = 0;
    virtual IO2GResponse *getTableRefreshResponse(O2GTableType table) = 0;
    virtual IO2GResponse *getSystemPropertiesResponse() = 0;
    virtual IO2GTradingSettingsProvider *getTradingSettingsProvider() = 0;
};

class IO2GSession : public IAddRef
{
public:
    // Session client (and facade): user, password, host URL, connection name ("Demo", ...).
    virtual void login(const char *user, const char *password, const char *url, const char *connection) = 0;
    virtual void logout() = 0;
    virtual IO2GSessionStatus::O2GSessionStatus getSessionStatus() = 0;

    virtual void subscribeSessionStatus(IO2GSessionStatus *listener) = 0;
    virtual void unsubscribeSessionStatus(IO2GSessionStatus *listener) = 0;
    virtual void subscribeResponse(IO2GResponseListener *listener) = 0;
    virtual void unsubscribeResponse(IO2GResponseListener *listener) = 0;

    // Session client's status listener at status 2.
    virtual IO2GSessionDescriptorCollection *getTradingSessionDescriptors() = 0;
    virtual void setTradingSession(const char *sessionID, const char *pin) = 0;

    // Session client: switch the table manager on before login (mode 1, its listener); the
    // manager is there once the listener hears "loaded".
    virtual void useTableManager(O2GTableManagerMode mode, IO2GTableManagerListener *listener) = 0;
    virtual IO2GTableManager *getTableManager() = 0;

    virtual IO2GLoginRules *getLoginRules() = 0;
    // Null while logged out.
    virtual IO2GRequestFactory *getRequestFactory() = 0;
    virtual IO2GResponseReaderFactory *getResponseReaderFactory() = 0;
    // Response manager (queued from the GUI thread), live-price distributor.
    virtual void sendRequest(IO2GRequest *request) = 0;
    // The server's clock as an OLE date in UTC; 0 while logged out (heartbeat, facade).
    virtual double getServerTime() = 0;
    // The facade's account statement address: with a null buffer the needed size including the
    // terminating zero, otherwise the text written into buffer (at most size bytes).
    virtual int getReportURL(char *buffer, int size, IO2GAccountRow *account, double from, double to,
                             const char *format, const char *reportType, const char *language,
                             long reserved) = 0;
};

// Session creation and process-wide settings; the facade passes the application id and the
// login dialog the proxy.
class CO2GTransport
{
public:
    static IO2GSession *createSession();
    static void setApplicationID(const char *applicationID);
    // Empty user or password as null pointers.
    static void setProxy(const char *host, int port, const char *user, const char *password);
};
