#include "webapi/webqueryrequesthandlerfactory.h"

#include "marketdata/ipricehistorymediator.h"

namespace cxapi {
namespace web {

WebQueryRequestHandlerFactory::WebQueryRequestHandlerFactory(QObject *parent) : RequestHandlerFactory(parent) {}

WebQueryRequestHandlerFactory::~WebQueryRequestHandlerFactory() = default;

void WebQueryRequestHandlerFactory::setDataSource(cxdata::IPriceHistoryMediator *dataSource)
{
    m_dataSource = dataSource;
}

cxdata::IPriceHistoryMediator *WebQueryRequestHandlerFactory::dataSource() const
{
    return m_dataSource.data();
}

} // namespace web
} // namespace cxapi
