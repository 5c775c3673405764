#pragma once

// A broker command as the scripted backend recorded it, written as one line of
// "id=value" pairs in writing order (integers "i", doubles "d"), child maps in brackets.

#include <QStringList>
#include <QTest>

#include "platform/forexconnect/scriptedbackend.h"

inline QString describe(const o2gstandin::RecordedValueMap &map)
{
    QStringList parts;
    for (const o2gstandin::ValueMap::Entry &entry : map.entries) {
        QString value;
        switch (entry.kind) {
        case ValueInt:
            value = QStringLiteral("i%1").arg(entry.integer);
            break;
        case ValueDouble:
            value = QStringLiteral("d%1").arg(entry.number);
            break;
        default:
            value = QString::fromLatin1(entry.text);
            break;
        }
        parts << QStringLiteral("%1=%2").arg(entry.id).arg(value);
    }
    for (const o2gstandin::RecordedValueMap &child : map.children)
        parts << QLatin1Char('[') + describe(child) + QLatin1Char(']');
    return parts.join(QLatin1Char(' '));
}

// The commands the backend recorded so far, one line each, once as many as expected arrived
// (or, for none, after queued sends had the time to run). A shortfall shows in the caller's
// comparison of the lines.
inline QStringList recordedCommands(const o2gstandin::ScriptedBackend *backend, int expected)
{
    const bool arrived = QTest::qWaitFor([&] { return backend->commands().size() >= expected; }, 5000);
    Q_UNUSED(arrived)
    if (expected == 0)
        QTest::qWait(50);
    QStringList lines;
    for (const o2gstandin::RecordedValueMap &command : backend->commands())
        lines << describe(command);
    return lines;
}
