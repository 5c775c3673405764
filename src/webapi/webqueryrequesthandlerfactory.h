#pragma once

// The web API's routing: each path to the handler that serves it, every other path to the
// handler that answers 404. Handlers read the mediator the factory was given.

#include "webapi/requesthandler.h"
#include "webapi/requesthandlerfactory.h"

namespace cxapi {
namespace web {

class WebQueryRequestHandlerFactory : public RequestHandlerFactory, public DataSourceHolder
{
    Q_OBJECT

public:
    explicit WebQueryRequestHandlerFactory(QObject *parent = nullptr);
    ~WebQueryRequestHandlerFactory() override;

    RequestHandler *createRequestHandler(QHttpRequest *request) override;
};

} // namespace web
} // namespace cxapi
