#include "core/variantstreamwalk.h"

#include <QMetaType>

namespace cxdata {

namespace {

// QDataStream versions where a form walked below changed.
constexpr int kQt_4_2 = 8;  // a null flag follows a variant's type
constexpr int kQt_4_3 = 9;  // pens: cap and join, the cosmetic flag, a dash offset; brushes:
                            // a transform, a gradient's spread and coordinate mode
constexpr int kQt_4_5 = 11; // a gradient's interpolation mode
constexpr int kQt_4_6 = 12; // a float is written as a double
constexpr int kQt_5_0 = 13; // Qt 5 type numbers; dates as 64-bit day numbers; a pen says
                            // whether its width is the default
constexpr int kQt_5_2 = 15; // a date-time carries its offset or zone

// Qt 5 type numbers of the types walked below.
enum Type : quint32 {
    Invalid = 0, Bool = 1, Int = 2, UInt = 3, LongLong = 4, ULongLong = 5, Double = 6, Char = 7,
    Map = 8, List = 9, String = 10, StringList = 11, ByteArray = 12, BitArray = 13, Date = 14,
    Time = 15, DateTime = 16, Url = 17, Locale = 18, Rect = 19, RectF = 20, Size = 21, SizeF = 22,
    Line = 23, LineF = 24, Point = 25, PointF = 26, Hash = 28, Uuid = 30, Long = 32, Short = 33,
    SChar8 = 34, ULong = 35, UShort = 36, UChar = 37, Float = 38, SChar = 40, Font = 64, Brush = 66,
    Color = 67, Pen = 76, User = 1024
};

constexpr qint64 kColorBytes = 11;                  // spec, alpha, red, green, blue, padding
constexpr qint64 kGradientStopBytes = 8 + kColorBytes; // position and colour
constexpr qint64 kTransformBytes = 9 * 8;
constexpr quint8 kFirstGradientStyle = 15;          // linear, radial, conical
constexpr quint8 kLastGradientStyle = 17;
constexpr quint8 kTextureStyle = 24;

quint32 qt5Type(quint32 type)
{
    if (type == 127)
        return User;
    if (type >= 128 && type != User)
        return type - 97;
    if (type == 75)
        return 121; // the size policy: not walked
    if (type > 75 && type <= 86)
        return type - 1;
    return type;
}

} // namespace

VariantStreamWalk::VariantStreamWalk(const QByteArray &bytes, const VariantStreamRules &rules)
    : m_bytes(bytes)
    , m_rules(rules)
{
}

bool VariantStreamWalk::variant(int depth)
{
    if (depth > m_rules.maxDepth)
        return false;
    quint32 type = 0;
    if (!u32(&type))
        return false;
    if (m_ended)
        return true;
    if (m_rules.version < kQt_5_0)
        type = qt5Type(type);
    if (m_rules.version >= kQt_4_2 && !skip(1))
        return false;
    return value(type, depth);
}

bool VariantStreamWalk::variantMap(int depth)
{
    return depth <= m_rules.maxDepth && entries(depth);
}

bool VariantStreamWalk::count(quint32 *value, qint64 minimumItemBytes)
{
    if (!u32(value))
        return false;
    return m_ended || qint64(*value) * minimumItemBytes <= left();
}

bool VariantStreamWalk::value(quint32 type, int depth)
{
    switch (type) {
    case Invalid:
        // Qt 4 streams wrote a string for an invalid value.
        return m_rules.version >= kQt_5_0 || string();
    case Bool:
        return skip(1);
    case Char:
        return skip(2);
    case Int: case UInt:
        return skip(4);
    case LongLong: case ULongLong: case Double: case Size: case Point:
        return skip(8);
    case Float:
        return skip(m_rules.version < kQt_4_6 ? 4 : 8);
    case SizeF: case PointF: case Rect: case Line:
        return skip(16);
    case RectF: case LineF:
        return skip(32);
    case String:
        return string();
    case ByteArray:
        return byteArray();
    case StringList: {
        quint32 strings = 0;
        if (!count(&strings, 4))
            return false;
        for (quint32 i = 0; i < strings && !m_ended; ++i) {
            if (!string())
                return false;
        }
        return true;
    }
    case List:
        return variants(depth);
    case Map:
        return entries(depth);
    default:
        break;
    }
    if (m_rules.settingsTypes) {
        bool known = true;
        const bool sound = settingsValue(type, depth, &known);
        if (known)
            return sound;
    }
    return paintValue(type);
}

bool VariantStreamWalk::settingsValue(quint32 type, int depth, bool *known)
{
    switch (type) {
    case SChar8: case UChar: case SChar:
        return skip(1);
    case Short: case UShort:
        return skip(2);
    case Long: case ULong:
        return skip(8);
    case Uuid:
        return skip(16);
    case Url: // its encoded form
        return byteArray();
    case Locale: // its name
        return string();
    case BitArray: {
        // Qt counts the bytes in 32 bits, so a count near 2^32 wraps round to a few.
        quint32 bits = 0;
        return u32(&bits) && skip(quint32(bits + 7u) / 8u);
    }
    case Hash:
        return entries(depth);
    case Date:
        return skip(m_rules.version < kQt_5_0 ? 4 : 8);
    case Time:
        return skip(4);
    case DateTime:
        return dateTime();
    case User:
        return userType(depth);
    default:
        *known = false;
        return false;
    }
}

bool VariantStreamWalk::paintValue(quint32 type)
{
    // The forms of Qt 4.0 and of Qt 5; the program writes no other.
    const bool qt4Form = m_rules.version < kQt_4_2;
    if (!qt4Form && m_rules.version < kQt_5_0)
        return false;
    switch (type) {
    case Color:
        return skip(kColorBytes);
    case Brush:
        return brush();
    case Pen:
        return pen();
    case Font:
        // Qt 4.0's form: family, point size, pixel size, style hint, strategy, character set,
        // weight, bits.
        return qt4Form && string() && skip(8 + 4 + 5);
    default:
        // The size policy, pictures, polygons, fonts in Qt 5's form and the rest.
        return false;
    }
}

bool VariantStreamWalk::variants(int depth)
{
    quint32 items = 0;
    if (!count(&items, minimumVariantBytes()))
        return false;
    for (quint32 i = 0; i < items && !m_ended; ++i) {
        if (!variant(depth + 1))
            return false;
    }
    return true;
}

bool VariantStreamWalk::entries(int depth)
{
    quint32 items = 0;
    if (!count(&items, 4 + minimumVariantBytes()))
        return false;
    for (quint32 i = 0; i < items && !m_ended; ++i) {
        if (!string() || !variant(depth + 1))
            return false;
    }
    return true;
}

// A type named in the stream. Qt looks the name up; an unknown one makes it refuse the value
// and, the stream now corrupt, read nothing more of it.
bool VariantStreamWalk::userType(int depth)
{
    quint32 length = 0;
    if (!u32(&length))
        return false;
    if (length == 0xffffffffu || length > left())
        return ranOut();
    const QByteArray name = m_bytes.mid(m_pos, int(length));
    m_pos += int(length);
    const int type = QMetaType::type(name.constData());
    if (type == QMetaType::UnknownType)
        return ranOut();
    return quint32(type) != User && value(quint32(type), depth);
}

bool VariantStreamWalk::brush()
{
    quint8 style = 0;
    if (!u8(&style) || !skip(kColorBytes))
        return false;
    if (style == kTextureStyle) // a picture for Qt to decode; the program stores none
        return m_ended;
    if (style >= kFirstGradientStyle && style <= kLastGradientStyle) {
        quint32 gradientType = 0;
        quint32 stops = 0;
        if (!u32(&gradientType))
            return false;
        if (m_rules.version >= kQt_4_3 && !skip(4 + 4)) // spread, coordinate mode
            return false;
        if (m_rules.version >= kQt_4_5 && !skip(4)) // interpolation mode
            return false;
        if (!count(&stops, kGradientStopBytes) || !skip(qint64(stops) * kGradientStopBytes))
            return false;
        // Linear: two points; radial: centre, focus and radius; otherwise conical: centre, angle.
        if (!skip(gradientType == 0 ? 32 : gradientType == 1 ? 40 : 24))
            return false;
    }
    return m_rules.version < kQt_4_3 || skip(kTransformBytes);
}

bool VariantStreamWalk::pen()
{
    // The style (from Qt 4.3 with cap and join, then the cosmetic flag), the width, the brush,
    // the miter limit.
    if (!skip(m_rules.version < kQt_4_3 ? 1 : 2 + 1) || !skip(8) || !brush() || !skip(8))
        return false;
    quint32 dashes = 0;
    if (!count(&dashes, 8) || !skip(qint64(dashes) * 8))
        return false;
    // From Qt 4.3 the dash offset, from Qt 5 whether the width is the default.
    return skip((m_rules.version >= kQt_4_3 ? 8 : 0) + (m_rules.version >= kQt_5_0 ? 1 : 0));
}

bool VariantStreamWalk::dateTime()
{
    quint8 spec = 0;
    if (!skip(m_rules.version < kQt_5_0 ? 4 : 8) || !skip(4) || !u8(&spec)) // date, time, spec
        return false;
    if (m_rules.version < kQt_5_2)
        return true;
    if (spec == 2)
        return skip(4); // offset from UTC
    // A named zone: the program stores none.
    return spec != 3 || m_ended;
}

bool VariantStreamWalk::string()
{
    quint32 bytes = 0;
    if (!u32(&bytes))
        return false;
    if (bytes == 0xffffffffu) // null
        return true;
    // An odd length Qt refuses without reading on. Qt reads the characters in steps of a
    // megabyte, so a length beyond the end only ends the stream.
    if (bytes & 1u)
        return m_rules.partialValuesPass;
    return skip(bytes);
}

bool VariantStreamWalk::byteArray()
{
    quint32 bytes = 0;
    if (!u32(&bytes))
        return false;
    return bytes == 0xffffffffu || skip(bytes);
}

qint64 VariantStreamWalk::minimumVariantBytes() const
{
    return m_rules.version >= kQt_4_2 ? 4 + 1 : 4;
}

bool VariantStreamWalk::skip(qint64 n)
{
    if (n > left())
        return ranOut();
    m_pos += int(n);
    return true;
}

bool VariantStreamWalk::ranOut()
{
    m_ended = true;
    m_pos = m_bytes.size();
    return m_rules.partialValuesPass;
}

bool VariantStreamWalk::u32(quint32 *value)
{
    *value = 0;
    if (left() < 4)
        return ranOut();
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
    m_pos += 4;
    *value = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    return true;
}

bool VariantStreamWalk::u8(quint8 *value)
{
    *value = 0;
    if (left() < 1)
        return ranOut();
    *value = quint8(m_bytes.at(m_pos++));
    return true;
}

} // namespace cxdata
