// Raw bytes from a client of the local web API: through the HTTP server's request parser and
// the router into the handlers, and through the query reader on their own.
//
// Promises: whatever arrives, the server writes nothing or answers that start with an HTTP/1.1
// status line; bytes fed whole or in two pieces give the same answers; a query list joined
// again is the query value with its escaped commas turned into commas.

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>

#include "fuzzcheck.h"
#include "marketdata/pricehistorymediator.h"
#include "platform/httpserver/qhttpconnection.h"
#include "platform/httpserver/qhttpserver.h"
#include "webapi/pricestreamserver.h"
#include "webapi/webqueryformat.h"
#include "webapi/webqueryrequesthandlerfactory.h"

namespace {

struct Api
{
    cxdata::marketdata::PriceHistoryMediator mediator;
    cxapi::web::WebQueryRequestHandlerFactory factory;
    cxapi::web::PriceStreamServer server;

    Api()
    {
        factory.setDataSource(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setPort(0);
        qputenv("ORVANE_WEBQUERY_PORT", "0");
        // Listens on loopback only; the inputs come in through devices of their own.
        server.start();
    }
};

Api &api()
{
    static Api *instance = new Api;
    return *instance;
}

QByteArray serve(const QByteArray &input, int split)
{
    auto *device = new QBuffer;
    device->open(QIODevice::WriteOnly);
    QHttpConnection *connection = api().server.httpServer()->addConnection(device);
    if (split > 0 && split < input.size()) {
        connection->feed(input.left(split));
        connection->feed(input.mid(split));
    } else {
        connection->feed(input);
    }
    const QByteArray written = device->data();
    connection->abort();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return written;
}

void checkQuery(const QByteArray &query)
{
    const cxapi::web::QueryArguments arguments(query);
    for (const auto &item : arguments.items()) {
        QString joined = arguments.value(item.first);
        joined.replace(QLatin1String("%2C"), QLatin1String(","));
        ORVANE_FUZZ_CHECK(arguments.list(item.first).join(QLatin1Char(',')) == joined);
        ORVANE_FUZZ_CHECK(!cxapi::web::decodeSlashes(item.second).contains(QLatin1String("%2F")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    checkQuery(input);

    const QByteArray whole = serve(input, 0);
    ORVANE_FUZZ_CHECK(whole.isEmpty() || whole.startsWith("HTTP/1.1 "));
    const QByteArray pieces = serve(input, int(size / 2));
    ORVANE_FUZZ_CHECK(pieces == whole);
    return 0;
}
