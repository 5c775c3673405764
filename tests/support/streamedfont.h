#pragma once

// A font as a file from outside holds it: Qt 4.0's stream form, which QSettings writes into
// chart files, with any point size, pixel size, weight and family, values Qt's setters never
// make (a few bytes shifted in a family name give sizes like these).

#include <QByteArray>
#include <QDataStream>
#include <QFont>
#include <QString>

namespace testsupport {

inline QFont streamedFont(const QString &family, double pointSize, qint32 pixelSize, quint8 weight = QFont::Normal)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        // Then the style hint, the style strategy, a character set nobody reads, the weight
        // and the bits (italic, underline and the rest).
        out << family << pointSize << pixelSize << quint8(QFont::AnyStyle) << quint8(QFont::PreferDefault)
            << quint8(0) << weight << quint8(0);
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_0);
    QFont font;
    in >> font;
    return font;
}

} // namespace testsupport
