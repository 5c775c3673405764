#pragma once

// The resident memory of this process, as the memory goals of the plain benchmark programs
// are stated: VmRSS (now) and VmHWM (the peak so far) from /proc, in MB; -1 where /proc
// cannot be read.

#include <QByteArray>
#include <QFile>
#include <QList>

namespace benchmemory {

inline double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1.0;
}

inline double residentMegabytes()
{
    return statusMegabytes(QByteArrayLiteral("VmRSS"));
}

inline double peakResidentMegabytes()
{
    return statusMegabytes(QByteArrayLiteral("VmHWM"));
}

} // namespace benchmemory
