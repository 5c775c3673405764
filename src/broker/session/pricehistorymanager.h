#pragma once

// The price history communicator of one broker session: the companion library's object that
// fetches history bars, pages through long ranges by itself and keeps a quote store on disk.
// The manager creates it for the session with its cache folder, sends history requests to it,
// turns its answers into snapshot readers and re-posts every callback of the library's threads
// to its own thread (the GUI thread) as signals. The session client owns one; the history
// service (HistoricalOffer) is its only user.

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

#include "broker/session/sessionlisteners.h"
#include "platform/forexconnect/forexconnect.h"
#include "platform/forexconnect/pricehistorymgr.h"

Q_DECLARE_METATYPE(O2G2Ptr<pricehistorymgr::IError>)
Q_DECLARE_METATYPE(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>)
Q_DECLARE_METATYPE(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GMarketDataSnapshotResponseReader>)

class PriceHistoryManager;

// Library-side listeners: they touch only reference counts and post queued calls.
class PriceHistoryCommunicatorListener
    : public pricehistorymgr::TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicatorListener>
{
public:
    explicit PriceHistoryCommunicatorListener(std::shared_ptr<ListenerTarget<PriceHistoryManager>> relay)
        : m_relay(std::move(relay))
    {
    }

    void onRequestCompleted(pricehistorymgr::IPriceHistoryCommunicatorRequest *request,
                            pricehistorymgr::IPriceHistoryCommunicatorResponse *response) override;
    void onRequestFailed(pricehistorymgr::IPriceHistoryCommunicatorRequest *request,
                         pricehistorymgr::IError *error) override;
    void onRequestCancelled(pricehistorymgr::IPriceHistoryCommunicatorRequest *request) override;

private:
    std::shared_ptr<ListenerTarget<PriceHistoryManager>> m_relay;
};

class PriceHistoryCommunicatorStatusListener
    : public pricehistorymgr::TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicatorStatusListener>
{
public:
    explicit PriceHistoryCommunicatorStatusListener(std::shared_ptr<ListenerTarget<PriceHistoryManager>> relay)
        : m_relay(std::move(relay))
    {
    }

    void onCommunicatorStatusChanged(bool ready) override;
    void onCommunicatorInitFailed(pricehistorymgr::IError *error) override;

private:
    std::shared_ptr<ListenerTarget<PriceHistoryManager>> m_relay;
};

class PriceHistoryManager : public QObject
{
    Q_OBJECT

public:
    explicit PriceHistoryManager(QObject *parent = nullptr);
    ~PriceHistoryManager() override;

    // Binds the manager to a session; an empty folder is "<cache location>/QuoteStorage".
    void setSession(IO2GSession *session, const QString &cacheFolder = QString());
    QByteArray cacheFolder() const { return m_cacheFolder; }

    // The sent request (the caller holds it), or null; the library's error, when it gave one,
    // goes to *error with a reference for the caller.
    pricehistorymgr::IPriceHistoryCommunicatorRequest *sendRequest(const QString &instrument, const QString &timeFrame,
                                                                  const QDateTime &from, const QDateTime &to,
                                                                  int count, pricehistorymgr::IError **error);
    void cancelRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *request);
    // The later of the store's "H1" and "m1" dates (OLE, New York wall time); 0 when the store
    // knows no such instrument.
    double storedHistoryDate(const QString &instrument) const;

signals:
    void communicatorStatusChanged(bool ready);
    void requestFinished(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                         O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader);
    void requestFailed(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                       O2G2Ptr<pricehistorymgr::IError> error);
    void requestCanceled(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request);

private:
    Q_INVOKABLE void onRequestCompleted(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                                        O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse> response);
    Q_INVOKABLE void onRequestFailed(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                                     O2G2Ptr<pricehistorymgr::IError> error);
    Q_INVOKABLE void onRequestCancelled(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request);
    Q_INVOKABLE void onCommunicatorStatusChanged(bool ready);
    Q_INVOKABLE void onCommunicatorInitFailed(O2G2Ptr<pricehistorymgr::IError> error);

    void detachListeners();

    // The listeners queue typed calls of the private members above.
    friend class PriceHistoryCommunicatorListener;
    friend class PriceHistoryCommunicatorStatusListener;

    std::shared_ptr<ListenerTarget<PriceHistoryManager>> m_relay;
    O2G2Ptr<IO2GSession> m_session;
    O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicator> m_communicator;
    PriceHistoryCommunicatorListener *m_requestListener;
    PriceHistoryCommunicatorStatusListener *m_statusListener;
    QByteArray m_cacheFolder;
};

