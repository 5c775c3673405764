#pragma once

// The messages the process writes while a ProcessLog lives (the demo broker writes from its own
// thread what it received and sent), passed on to the handler installed before it. One at a
// time: the lines are the process's, cleared as it goes.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

class ProcessLog
{
public:
    ProcessLog() { s_previous = qInstallMessageHandler(&ProcessLog::handle); }
    ~ProcessLog()
    {
        qInstallMessageHandler(s_previous);
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
    }
    ProcessLog(const ProcessLog &) = delete;
    ProcessLog &operator=(const ProcessLog &) = delete;

    static QString text()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

    // How many lines hold text.
    static int count(const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        return int(std::count_if(s_lines.cbegin(), s_lines.cend(),
                                 [&text](const QString &line) { return line.contains(text); }));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
