#pragma once

// The request handlers of the local web API: one object per request, created by the routing
// factory and deleted when its response is done. A handler does its work inside
// processRequest; whatever outlives that call is done by a responder, child of the response.

#include <QObject>
#include <QPointer>

class QHttpRequest;
class QHttpResponse;

namespace cxdata {
class IPriceHistoryMediator;
}

namespace cxapi {
namespace web {

class HistoryGate;

class RequestHandler : public QObject
{
    Q_OBJECT

public:
    explicit RequestHandler(QObject *parent = nullptr);
    ~RequestHandler() override;

    virtual void processRequest(QHttpRequest *request, QHttpResponse *response) = 0;
    // Whether the handler's answer stays open until the client or the program ends it (a
    // stream); the server keeps their number under its stream limit.
    virtual bool isStream() const { return false; }

    // The server's gate for history requests; a handler that starts them goes through it.
    // Without one (a handler used on its own) they go to the feed directly.
    void setHistoryGate(HistoryGate *gate);
    HistoryGate *historyGate() const;

signals:
    void shutdownSignal(qlonglong msecs);

private:
    QPointer<HistoryGate> m_historyGate;
};

// The mediator a router or handler reads, held weakly: it may go before them.
class DataSourceHolder
{
public:
    void setDataSource(cxdata::IPriceHistoryMediator *dataSource);
    // Null when never set or when the mediator is gone.
    cxdata::IPriceHistoryMediator *dataSource() const;

private:
    QPointer<QObject> m_dataSource;
};

class WebQueryRequestHandler : public RequestHandler, public DataSourceHolder
{
    Q_OBJECT

public:
    explicit WebQueryRequestHandler(QObject *parent = nullptr);
    ~WebQueryRequestHandler() override;
};

// Every path without a route: error 38 with status 404, whatever the request holds.
class NoHandlerRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    explicit NoHandlerRequestHandler(QObject *parent = nullptr);
    void processRequest(QHttpRequest *request, QHttpResponse *response) override;
};

} // namespace web
} // namespace cxapi
