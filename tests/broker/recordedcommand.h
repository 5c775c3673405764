#pragma once

// A broker command as the scripted backend recorded it, written as one line of
// "id=value" pairs in writing order (integers "i", doubles "d"), child maps in brackets.

#include <QStringList>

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
