#include "drawings/drawingclipboard.h"

#include <QDataStream>
#include <QMetaType>
#include <QPointF>

#include <cmath>

namespace drawingclipboard {

namespace {

constexpr int kClipboardFormat = 1100;
constexpr int kChartFileFormat = 5;
// Maps in lists in maps: a record nests two levels ("points", "object"); more than this is
// not a drawing and would only cost stack.
constexpr int kMaxDepth = 8;

// The smallest stream form of one element, for checking a count against what remains.
constexpr quint64 kMinVariant = 5;       // type and null flag
constexpr quint64 kMinString = 4;        // length
constexpr quint64 kMinMapEntry = kMinString + kMinVariant;
constexpr quint64 kGradientStop = 8 + 11; // position and colour
constexpr quint64 kColor = 11;
constexpr quint64 kTransform = 9 * 8;

// Walks the stream form of the value types a drawing record is made of, as Qt writes them
// (QDataStream's default version, doubles for floating point), without decoding anything.
class Walker
{
public:
    explicit Walker(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
    {
    }

    bool recordList()
    {
        quint32 count = 0;
        if (!readCount(&count, kMinString))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!map(0))
                return false;
        }
        return true;
    }

private:
    quint64 remaining() const { return m_size - m_pos; }

    bool skip(quint64 n)
    {
        if (n > remaining())
            return false;
        m_pos += n;
        return true;
    }

    bool readU32(quint32 *value)
    {
        if (remaining() < 4)
            return false;
        const uchar *p = m_data + m_pos;
        *value = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        m_pos += 4;
        return true;
    }

    bool readU8(quint8 *value)
    {
        if (remaining() < 1)
            return false;
        *value = m_data[m_pos++];
        return true;
    }

    // A count of elements of at least `elementSize` bytes each that the rest can hold.
    bool readCount(quint32 *count, quint64 elementSize)
    {
        return readU32(count) && quint64(*count) * elementSize <= remaining();
    }

    // QString and QByteArray: a byte length, 0xffffffff for null; a string has whole
    // UTF-16 units.
    bool bytes(bool utf16)
    {
        quint32 length = 0;
        if (!readU32(&length))
            return false;
        if (length == 0xffffffffu)
            return true;
        if (utf16 && (length & 1u))
            return false;
        return skip(length);
    }

    bool map(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        quint32 count = 0;
        if (!readCount(&count, kMinMapEntry))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!bytes(true) || !variant(depth + 1))
                return false;
        }
        return true;
    }

    bool list(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        quint32 count = 0;
        if (!readCount(&count, kMinVariant))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!variant(depth + 1))
                return false;
        }
        return true;
    }

    bool stringList()
    {
        quint32 count = 0;
        if (!readCount(&count, kMinString))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!bytes(true))
                return false;
        }
        return true;
    }

    bool brush()
    {
        quint8 style = 0;
        if (!readU8(&style) || !skip(kColor))
            return false;
        // A texture is an image for Qt to decode from outside bytes; drawings have none.
        if (style == Qt::TexturePattern)
            return false;
        if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
            || style == Qt::ConicalGradientPattern) {
            quint32 type = 0;
            quint32 stops = 0;
            // type, spread, coordinate mode, interpolation mode, the stops
            if (!readU32(&type) || !skip(3 * 4) || !readCount(&stops, kGradientStop) || !skip(stops * kGradientStop))
                return false;
            const quint64 geometry = type == 0 ? 2 * 16 : type == 1 ? 2 * 16 + 8 : 16 + 8;
            if (!skip(geometry))
                return false;
        }
        return skip(kTransform);
    }

    bool pen()
    {
        quint32 dashes = 0;
        // style bits, cosmetic, width, brush, miter limit, dashes, dash offset, default width
        return skip(2 + 1 + 8) && brush() && skip(8) && readCount(&dashes, 8) && skip(quint64(dashes) * 8)
               && skip(8 + 1);
    }

    bool variant(int depth)
    {
        quint32 type = 0;
        quint8 isNull = 0;
        if (!readU32(&type) || !readU8(&isNull))
            return false;
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::Bool:
            return skip(1);
        case QMetaType::QChar:
            return skip(2);
        case QMetaType::Int:
        case QMetaType::UInt:
            return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float: // written as a double
        case QMetaType::QSize:
        case QMetaType::QPoint:
            return skip(8);
        case QMetaType::QSizeF:
        case QMetaType::QPointF:
        case QMetaType::QRect:
        case QMetaType::QLine:
            return skip(16);
        case QMetaType::QRectF:
        case QMetaType::QLineF:
            return skip(32);
        case QMetaType::QString:
            return bytes(true);
        case QMetaType::QByteArray:
            return bytes(false);
        case QMetaType::QStringList:
            return stringList();
        case QMetaType::QVariantMap:
            return map(depth);
        case QMetaType::QVariantList:
            return list(depth);
        case QMetaType::QColor:
            return skip(kColor);
        case QMetaType::QBrush:
            return brush();
        case QMetaType::QPen:
            return pen();
        default:
            // Fonts, images, user types and the rest: no drawing record holds them.
            return false;
        }
    }

    const uchar *m_data;
    quint64 m_size;
    quint64 m_pos = 0;
};

bool isFinitePoint(const QVariant &value)
{
    if (value.userType() != QMetaType::QPointF && value.userType() != QMetaType::QPoint)
        return false;
    const QPointF point = value.toPointF();
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// "points" as a map {"p1", "p2", "p3"} or a list, every point finite.
bool hasFinitePoints(const QVariantMap &record)
{
    const QVariant points = record.value(QStringLiteral("points"));
    QVariantList values;
    if (points.userType() == QMetaType::QVariantMap)
        values = points.toMap().values();
    else if (points.userType() == QMetaType::QVariantList)
        values = points.toList();
    else
        return false;
    for (const QVariant &value : qAsConst(values)) {
        if (!isFinitePoint(value))
            return false;
    }
    return true;
}

bool isDrawingRecord(const QVariantMap &record)
{
    const int format = record.value(QStringLiteral("rtti")).toInt();
    return (format == kClipboardFormat || format == kChartFileFormat) && hasFinitePoints(record);
}

} // namespace

QString mimeType()
{
    return QStringLiteral("application/x-corvexa-orvane-plotdrawingv2-list");
}

QByteArray write(const QVector<QVariantMap> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << records;
    return bytes;
}

bool isWellFormed(const QByteArray &bytes)
{
    return Walker(bytes).recordList();
}

QVector<QVariantMap> read(const QByteArray &bytes)
{
    if (!isWellFormed(bytes))
        return {};
    QDataStream in(bytes);
    QVector<QVariantMap> maps;
    in >> maps;
    if (in.status() != QDataStream::Ok)
        return {};
    QVector<QVariantMap> records;
    for (const QVariantMap &map : qAsConst(maps)) {
        if (isDrawingRecord(map))
            records << map;
    }
    return records;
}

} // namespace drawingclipboard
