#pragma once

// The resident memory of this process, as the memory goals of the plain benchmark programs
// are stated: VmRSS from /proc, in MB; -1 where /proc cannot be read.

#include <QByteArray>
#include <QFile>
#include <QList>

namespace benchmemory {

inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1.0;
}

} // namespace benchmemory
