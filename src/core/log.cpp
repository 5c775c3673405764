/*
 * Passes records to whichever handler is set and drops them while there is none; info and error go
 * through the overload without a request id.
 */
#include "core/log.h"

namespace kestal {

void registerLogMetaTypes()
{
    qRegisterMetaType<kestal::LogLevel>("kestal::LogLevel");
    qRegisterMetaType<kestal::RequestStatus>("kestal::RequestStatus");
}

ILogHandler::~ILogHandler() = default;

void Log::setHandler(const QSharedPointer<ILogHandler> &handler)
{
    // A null pointer stops the forwarding again; the previous handler is destroyed here if this
    // was its last reference.
    m_handler = handler;
}

void Log::info(const QString &message)
{
    log(LogLevel::Info, message);
}

void Log::error(const QString &message)
{
    log(LogLevel::Error, message);
}

void Log::log(LogLevel level, const QString &message)
{
    if (m_handler)
        m_handler->log(level, message);
}

void Log::log(LogLevel level, const QString &requestId, const QString &message)
{
    if (m_handler)
        m_handler->log(level, requestId, message);
}

void Log::log(LogLevel level, RequestStatus status, const QString &requestId, const QString &message)
{
    if (m_handler)
        m_handler->log(level, status, requestId, message);
}

} // namespace kestal
