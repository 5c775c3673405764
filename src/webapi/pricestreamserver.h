#pragma once

// Stand-in: the local web API server. It takes its configuration and remembers being
// started, but opens no socket until the HTTP server is written; shutdown already tells the
// (so far nonexistent) price streams to end.

#include <QObject>
#include <QPointer>

namespace cxapi {
namespace web {

class RequestHandlerFactory;

class PriceStreamServer : public QObject
{
    Q_OBJECT

public:
    explicit PriceStreamServer(QObject *parent = nullptr);
    ~PriceStreamServer() override;

    void setRequestHandlerFactory(RequestHandlerFactory *factory);
    RequestHandlerFactory *requestHandlerFactory() const { return m_factory.data(); }
    void setPort(quint16 port);
    quint16 port() const { return m_port; }

    // Records the start; answers false because nothing listens yet, so a caller never takes
    // the web API for available.
    bool start();
    bool startRequested() const { return m_startRequested; }
    // Emits shutdownSignal with the current time in milliseconds since the epoch.
    void shutdown();

signals:
    void shutdownSignal(qlonglong msecs);

private:
    QPointer<RequestHandlerFactory> m_factory;
    quint16 m_port = 8080;
    bool m_startRequested = false;
};

} // namespace web
} // namespace cxapi
