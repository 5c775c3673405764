#include "webapi/pricestreamserver.h"

#include <QDateTime>

#include "webapi/requesthandlerfactory.h"

namespace cxapi {
namespace web {

PriceStreamServer::PriceStreamServer(QObject *parent) : QObject(parent) {}

PriceStreamServer::~PriceStreamServer() = default;

void PriceStreamServer::setRequestHandlerFactory(RequestHandlerFactory *factory)
{
    m_factory = factory;
}

void PriceStreamServer::setPort(quint16 port)
{
    m_port = port;
}

bool PriceStreamServer::start()
{
    m_startRequested = true;
    return false;
}

void PriceStreamServer::shutdown()
{
    emit shutdownSignal(QDateTime::currentMSecsSinceEpoch());
}

} // namespace web
} // namespace cxapi
