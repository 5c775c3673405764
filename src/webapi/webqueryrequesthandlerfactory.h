#pragma once

// The web API's routing: each path to the handler that serves it, every other path to the
// handler that answers 404. Handlers read the mediator the factory was given.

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

    RequestHandler *createRequestHandler(QHttpRequest *request) override;

private:
    QPointer<cxdata::IPriceHistoryMediator> m_dataSource;
};

} // namespace web
} // namespace cxapi
