/*
 * Turns each incoming request into a newly created handler, picked by comparing the whole path
 * with a fixed set of strings. The match is exact and case-sensitive, so /v1/prices/ with a
 * trailing slash counts as unknown. The factory keeps no pointer to what it returns.
 */
#include "webapi/webqueryrequesthandlerfactory.h"

#include "marketdata/ipricehistorymediator.h"
#include "platform/httpserver/qhttprequest.h"
#include "webapi/candlesrequesthandler.h"
#include "webapi/instrumentsrequesthandler.h"
#include "webapi/pricestreamrequesthandler.h"

namespace cxapi {
namespace web {

WebQueryRequestHandlerFactory::WebQueryRequestHandlerFactory(QObject *parent) : RequestHandlerFactory(parent) {}

WebQueryRequestHandlerFactory::~WebQueryRequestHandlerFactory() = default;

RequestHandler *WebQueryRequestHandlerFactory::createRequestHandler(QHttpRequest *request)
{
    const QString path = request->path();
    WebQueryRequestHandler *handler = nullptr;
    if (path == QLatin1String("/v1/instruments"))
        handler = new InstrumentsRequestHandler;
    else if (path == QLatin1String("/v1/prices"))
        handler = new PricesRequestHandler;
    else if (path == QLatin1String("/v1/candles"))
        handler = new CandlesRequestHandler;
    else if (path == QLatin1String("/v1/ticks"))
        handler = new TicksRequestHandler;
    else if (path == QLatin1String("/v1/stream/prices"))
        handler = new PricesStreamRequestHandler;
    else
        return new NoHandlerRequestHandler;
    // Only the data handlers get here; the fallback has already returned without being given a
    // data source.
    handler->setDataSource(dataSource());
    return handler;
}

} // namespace web
} // namespace cxapi
