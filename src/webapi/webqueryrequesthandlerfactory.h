#pragma once

// Stand-in: the web API's routing factory. It keeps the data source the handlers will read;
// the handlers themselves come with the HTTP server.

#include <QPointer>

#include "webapi/requesthandlerfactory.h"

namespace cxdata {
class IPriceHistoryMediator;
}

namespace cxapi {
namespace web {

class WebQueryRequestHandlerFactory : public RequestHandlerFactory
{
    Q_OBJECT

public:
    explicit WebQueryRequestHandlerFactory(QObject *parent = nullptr);
    ~WebQueryRequestHandlerFactory() override;

    void setDataSource(cxdata::IPriceHistoryMediator *dataSource);
    // Null when never set or when the mediator is gone.
    cxdata::IPriceHistoryMediator *dataSource() const;

private:
    QPointer<cxdata::IPriceHistoryMediator> m_dataSource;
};

} // namespace web
} // namespace cxapi
