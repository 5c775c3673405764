#pragma once

// Wave files for the tests of the sound player: silent samples in a chosen encoding, with a
// format chunk of a chosen size (a short one makes a file the player must refuse).

#include <QByteArray>
#include <QDataStream>
#include <QtGlobal>

inline QByteArray testWave(quint16 encoding, quint16 channels, quint16 bits, quint32 frames = 8,
                           quint32 formatSize = 16)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint16 blockAlign = quint16(channels * (bits / 8));
    const quint32 bytes = frames * blockAlign;
    out.writeRawData("RIFF", 4);
    out << quint32(20 + formatSize + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << formatSize;
    QByteArray format;
    QDataStream fields(&format, QIODevice::WriteOnly);
    fields.setByteOrder(QDataStream::LittleEndian);
    fields << encoding << channels << quint32(8000) << quint32(8000 * blockAlign) << blockAlign << bits;
    out.writeRawData(format.constData(), int(qMin<quint32>(formatSize, quint32(format.size()))));
    out.writeRawData("data", 4);
    out << bytes;
    out.writeRawData(QByteArray(int(bytes), '\0').constData(), int(bytes));
    return data;
}
