#pragma once

// The base of the object that turns each web API request into the handler of its path. The
// request and handler types arrive with the HTTP server; until then it is an empty base.

#include <QObject>

namespace cxapi {
namespace web {

class RequestHandlerFactory : public QObject
{
    Q_OBJECT

public:
    explicit RequestHandlerFactory(QObject *parent = nullptr);
    ~RequestHandlerFactory() override;
};

} // namespace web
} // namespace cxapi
