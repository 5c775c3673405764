#pragma once

// A log whose records a test can read back: level and message of every entry, in order.

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>

#include "core/log.h"

class RecordingLogHandler : public kestal::ILogHandler
{
public:
    void log(kestal::LogLevel level, const QString &message) override { records.append({level, message}); }
    void log(kestal::LogLevel level, const QString &, const QString &message) override
    {
        records.append({level, message});
    }
    void log(kestal::LogLevel level, kestal::RequestStatus, const QString &, const QString &message) override
    {
        records.append({level, message});
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const auto &record : records)
            texts.append(record.second);
        return texts;
    }

    QList<QPair<kestal::LogLevel, QString>> records;
};

// A log front end writing into a new recording handler.
inline QSharedPointer<kestal::Log> recordingLog(QSharedPointer<RecordingLogHandler> *handler)
{
    auto log = QSharedPointer<kestal::Log>::create();
    *handler = QSharedPointer<RecordingLogHandler>::create();
    log->setHandler(*handler);
    return log;
}
