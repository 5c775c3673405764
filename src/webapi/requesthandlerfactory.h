#pragma once

// The base of the object that turns each web API request into the handler of its path.

#include <QObject>

class QHttpRequest;

namespace cxapi {
namespace web {

class RequestHandler;

class RequestHandlerFactory : public QObject
{
    Q_OBJECT

public:
    explicit RequestHandlerFactory(QObject *parent = nullptr);
    ~RequestHandlerFactory() override;

    // A new handler without parent, or null when the factory serves no such request.
    virtual RequestHandler *createRequestHandler(QHttpRequest *request) = 0;
};

} // namespace web
} // namespace cxapi
