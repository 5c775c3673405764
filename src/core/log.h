#pragma once

// The logging front end services hold by shared pointer. It only forwards to a handler, so a
// service can log long before (or without) anything that shows the records.

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

namespace kestal {

// Any integer is a valid level; only these two are written by the convenience calls.
enum class LogLevel : int {
    Info = 0,
    Error = 2,
};

// Outcome attached to a record about a request; 0 when the writer has none to tell.
enum class RequestStatus : int {
    None = 0,
    Failed = 1,
};

// Registers both enumerations under their qualified names, so records can travel through
// queued calls. Safe to call any number of times from any thread.
void registerLogMetaTypes();

class ILogHandler
{
public:
    virtual ~ILogHandler();
    virtual void log(LogLevel level, const QString &message) = 0;
    virtual void log(LogLevel level, const QString &requestId, const QString &message) = 0;
    virtual void log(LogLevel level, RequestStatus status, const QString &requestId,
                     const QString &message) = 0;
};

class Log
{
public:
    Log() = default;

    void setHandler(const QSharedPointer<ILogHandler> &handler);
    QSharedPointer<ILogHandler> handler() const { return m_handler; }

    void info(const QString &message);
    void error(const QString &message);

    void log(LogLevel level, const QString &message);
    void log(LogLevel level, const QString &requestId, const QString &message);
    void log(LogLevel level, RequestStatus status, const QString &requestId, const QString &message);

private:
    QSharedPointer<ILogHandler> m_handler;
};

} // namespace kestal

Q_DECLARE_METATYPE(kestal::LogLevel)
Q_DECLARE_METATYPE(kestal::RequestStatus)
