/*
 * Passes the parent on to QObject and defines the destructor out of line.
 */
#include "webapi/requesthandlerfactory.h"

namespace cxapi {
namespace web {

RequestHandlerFactory::RequestHandlerFactory(QObject *parent) : QObject(parent) {}

RequestHandlerFactory::~RequestHandlerFactory() = default;

} // namespace web
} // namespace cxapi
