/*
 * Holds the state handlers share, the history gate and the data source, both kept as weak pointers
 * so that a handler outliving either reads null instead of a dangling pointer; also answers paths
 * that have no route.
 */
#include "webapi/requesthandler.h"

#include "marketdata/ipricehistorymediator.h"
#include "webapi/historygate.h"
#include "webapi/webqueryformat.h"

namespace cxapi {
namespace web {

RequestHandler::RequestHandler(QObject *parent) : QObject(parent) {}

RequestHandler::~RequestHandler() = default;

void RequestHandler::setHistoryGate(HistoryGate *gate)
{
    m_historyGate = gate;
}

HistoryGate *RequestHandler::historyGate() const
{
    return m_historyGate.data();
}

WebQueryRequestHandler::WebQueryRequestHandler(QObject *parent) : RequestHandler(parent) {}

WebQueryRequestHandler::~WebQueryRequestHandler() = default;

void DataSourceHolder::setDataSource(cxdata::IPriceHistoryMediator *dataSource)
{
    m_dataSource = dataSource;
}

cxdata::IPriceHistoryMediator *DataSourceHolder::dataSource() const
{
    // m_dataSource tracks the object as a QObject; the downcast holds because setDataSource, its
    // only writer, accepts nothing but mediators.
    return static_cast<cxdata::IPriceHistoryMediator *>(m_dataSource.data());
}

NoHandlerRequestHandler::NoHandlerRequestHandler(QObject *parent) : WebQueryRequestHandler(parent) {}

void NoHandlerRequestHandler::processRequest(QHttpRequest *, QHttpResponse *response)
{
    writeErrorReply(response, errors::kNoHandler, 404,
                    QStringLiteral("No matching handler for the request is found"));
}

} // namespace web
} // namespace cxapi
