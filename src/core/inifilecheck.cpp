#include "inifilecheck.h"

#include <QFile>
#include <QMetaType>
#include <QStringList>
#include <QTextCodec>

namespace cxdata {

namespace {

// QDataStream versions the INI reader uses and the ones where a format changed.
constexpr int kQt_4_0 = 7;  // "@Variant(": what the program's own files hold
constexpr int kQt_4_2 = 8;  // a null flag follows the type
constexpr int kQt_4_6 = 12; // a float is written as a double
constexpr int kQt_5_0 = 13; // Qt 5 type numbers; dates as 64-bit day numbers
constexpr int kQt_5_2 = 15; // a date-time carries its offset or zone
constexpr int kQt_5_6 = 17; // "@DateTime("

// Deeper than any value the program writes (a map of points is two levels), far less than
// what exhausts the stack in Qt's recursive reader.
constexpr int kMaxDepth = 32;

// Qt 5 type numbers of the types walked below.
enum Type : quint32 {
    Invalid = 0, Bool = 1, Int = 2, UInt = 3, LongLong = 4, ULongLong = 5, Double = 6, Char = 7,
    Map = 8, List = 9, String = 10, StringList = 11, ByteArray = 12, BitArray = 13, Date = 14,
    Time = 15, DateTime = 16, Url = 17, Locale = 18, Rect = 19, RectF = 20, Size = 21, SizeF = 22, Line = 23, LineF = 24,
    Point = 25, PointF = 26, Hash = 28, Uuid = 30, Long = 32, Short = 33, SChar8 = 34, ULong = 35,
    UShort = 36, UChar = 37, Float = 38, SChar = 40, Font = 64, Brush = 66, Color = 67, Pen = 76,
    User = 1024
};

constexpr int kColorBytes = 11; // spec, alpha, red, green, blue, padding

// Walks one serialized value the way QDataStream reads it. Once the bytes run out Qt reads
// zeros, which allocate nothing, so the rest passes; what Qt would read past a corrupt field
// is walked all the same, which only makes the walk stricter.
class StreamWalk
{
public:
    StreamWalk(const QByteArray &bytes, int version) : m_bytes(bytes), m_version(version) {}

    bool variant(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        quint32 type = u32();
        if (m_ended)
            return true;
        if (m_version < kQt_5_0)
            type = qt5Type(type);
        if (m_version >= kQt_4_2)
            skip(1);
        return value(type, depth);
    }

private:
    static quint32 qt5Type(quint32 type)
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

    bool value(quint32 type, int depth)
    {
        switch (type) {
        case Invalid:
            // Qt 4 streams wrote a string for an invalid value.
            if (m_version < kQt_5_0)
                string();
            return true;
        case Bool: case SChar8: case UChar: case SChar:
            return skip(1);
        case Short: case UShort: case Char:
            return skip(2);
        case Int: case UInt:
            return skip(4);
        case LongLong: case ULongLong: case Double: case Long: case ULong:
            return skip(8);
        case Float:
            return skip(m_version < kQt_4_6 ? 4 : 8);
        case Size: case Point:
            return skip(8);
        case Rect: case Line: case SizeF: case PointF: case Uuid:
            return skip(16);
        case RectF: case LineF:
            return skip(32);
        case String:
            return string();
        case ByteArray:
        case Url: // its encoded form
            return byteArray();
        case Locale: // its name
            return string();
        case BitArray: {
            // Qt counts the bytes in 32 bits, so a count near 2^32 wraps round to a few.
            const quint32 bits = u32();
            return skip(quint32(bits + 7u) / 8u);
        }
        case StringList: {
            const quint32 count = u32();
            if (!countFits(count, 4))
                return false;
            for (quint32 i = 0; i < count && !m_ended; ++i)
                string();
            return true;
        }
        case List: {
            const quint32 count = u32();
            if (!countFits(count, 4) || depth >= kMaxDepth)
                return m_ended || count == 0;
            for (quint32 i = 0; i < count && !m_ended; ++i) {
                if (!variant(depth + 1))
                    return false;
            }
            return true;
        }
        case Map: case Hash: {
            const quint32 count = u32();
            if (!countFits(count, 8) || depth >= kMaxDepth)
                return m_ended || count == 0;
            for (quint32 i = 0; i < count && !m_ended; ++i) {
                string();
                if (!variant(depth + 1))
                    return false;
            }
            return true;
        }
        case Date:
            return skip(m_version < kQt_5_0 ? 4 : 8);
        case Time:
            return skip(4);
        case DateTime:
            return dateTime();
        case User:
            return userType(depth);
        default:
            break;
        }
        // The types of the GUI the program writes, only in the Qt 4 form it writes them in.
        if (m_version >= kQt_4_2)
            return false;
        switch (type) {
        case Color:
            return skip(kColorBytes);
        case Font:
            // family, point size, pixel size, style hint, strategy, character set, weight, bits
            string();
            return skip(8 + 4 + 5);
        case Brush:
            return brush();
        case Pen: {
            skip(1 + 8); // style, width
            if (!brush())
                return false;
            skip(8); // miter limit
            const quint32 dashes = u32();
            return countFits(dashes, 8) && skip(qint64(dashes) * 8);
        }
        default:
            // The size policy, pictures, polygons and the rest: never in our files.
            return false;
        }
    }

    // A type named in the stream. Qt looks the name up; an unknown one makes it refuse the
    // value and, the stream now corrupt, read nothing more of the file's value.
    bool userType(int depth)
    {
        const quint32 length = u32();
        if (length == 0xffffffffu || length > left()) {
            skip(length);
            return true;
        }
        const QByteArray name = m_bytes.mid(m_pos, int(length));
        skip(length);
        const int type = QMetaType::type(name.constData());
        if (type == QMetaType::UnknownType) {
            m_ended = true;
            return true;
        }
        return type != User && value(quint32(type), depth);
    }

    bool brush()
    {
        const quint8 style = u8();
        skip(kColorBytes);
        if (style == 24) // a texture: a picture the program never stores
            return m_ended;
        if (style < 15 || style > 17)
            return true;
        const qint32 gradientType = qint32(u32());
        const quint32 stops = u32(); // each a position and a colour
        if (!countFits(stops, 8 + kColorBytes))
            return false;
        skip(qint64(stops) * (8 + kColorBytes));
        skip(4); // spread
        // Linear: two points; radial: centre, focus and radius; otherwise conical: centre, angle.
        return skip(gradientType == 0 ? 32 : gradientType == 1 ? 40 : 24);
    }

    bool dateTime()
    {
        skip(m_version < kQt_5_0 ? 4 : 8); // date
        skip(4);                           // time
        const quint8 spec = u8();
        if (m_version < kQt_5_2)
            return true;
        if (spec == 2)
            return skip(4); // offset from UTC
        // A named zone: the program stores none.
        return spec != 3 || m_ended;
    }

    bool string()
    {
        const quint32 bytes = u32();
        // Null, or an odd length Qt refuses without reading on; Qt reads the characters in
        // steps of a megabyte, so a length beyond the end only ends the stream.
        if (bytes == 0xffffffffu || (bytes & 1))
            return true;
        return skip(bytes);
    }

    bool byteArray()
    {
        const quint32 bytes = u32();
        return bytes == 0xffffffffu || skip(bytes);
    }

    // Qt reserves room for count items before it reads one: refused unless the bytes left
    // could hold them.
    bool countFits(quint32 count, int minimumItemBytes) const
    {
        return m_ended || qint64(count) * minimumItemBytes <= left();
    }

    qint64 left() const { return m_bytes.size() - m_pos; }

    // Always true: running out of bytes is harmless and recorded.
    bool skip(qint64 n)
    {
        if (n > left()) {
            m_ended = true;
            m_pos = m_bytes.size();
        } else {
            m_pos += int(n);
        }
        return true;
    }

    quint32 u32()
    {
        if (left() < 4) {
            skip(4);
            return 0;
        }
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }

    quint8 u8()
    {
        if (left() < 1) {
            skip(1);
            return 0;
        }
        return quint8(m_bytes.at(m_pos++));
    }

    const QByteArray &m_bytes;
    const int m_version;
    int m_pos = 0;
    bool m_ended = false;
};

bool serializedValueIsSound(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')) || !text.endsWith(QLatin1Char(')')))
        return true;
    int offset = 0;
    int version = 0;
    if (text.startsWith(QLatin1String("@Variant("))) {
        offset = 9;
        version = kQt_4_0;
    } else if (text.startsWith(QLatin1String("@DateTime("))) {
        offset = 10;
        version = kQt_5_6;
    } else {
        return true;
    }
    // As the INI reader does: the characters as Latin-1, the closing bracket included.
    const QByteArray bytes = text.midRef(offset).toLatin1();
    return StreamWalk(bytes, version).variant(0);
}

enum CharClass { Space = 0x1, Special = 0x2 };

int charClass(char c)
{
    switch (c) {
    case '\t': case ' ':
        return Space;
    case '\n': case '\r':
        return Space | Special;
    case '"': case ';': case '=': case '\\':
        return Special;
    default:
        return 0;
    }
}

// One logical line of the file, as the INI reader splits it: quotes may span line breaks,
// a backslash takes the next character with it, and a ';' outside quotes ends the line (at
// its start, the whole line is a comment).
bool nextLine(const QByteArray &data, int &pos, int &lineStart, int &lineLength, int &equalsPos)
{
    const int size = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = pos;
    while (lineStart < size && (charClass(data.at(lineStart)) & Space))
        ++lineStart;
    int i = lineStart;
    while (i < size) {
        const char c = data.at(i++);
        if (!(charClass(c) & Special))
            continue;
        if (c == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == lineStart + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    lineLength = i - lineStart;
    return lineLength > 0;
}

void chopTrailingBlanks(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The texts of one value as the INI reader unescapes them: quoted parts, C escapes (a hex
// or octal escape takes every digit that follows and keeps the low 16 bits), commas outside
// quotes separating the items of a list, and blanks at an unquoted item's end dropped.
QStringList unescapedTexts(const QByteArray &data, int from, int to, QTextCodec *codec)
{
    QStringList items;
    QString text;
    bool inQuotes = false;
    bool quoted = false;
    // Qt's reader leaves the blanks in place when the value ends inside an escape.
    bool chopAtEnd = true;
    int i = from;
    const auto skipBlanks = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    int chopLimit = 0;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to) {
                chopAtEnd = false;
                break;
            }
            const char e = data.at(i++);
            static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                               {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                               {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
            const char *known = nullptr;
            for (const auto &escape : kEscapes) {
                if (escape[0] == e) {
                    known = escape;
                    break;
                }
            }
            if (known) {
                text += QLatin1Char(known[1]);
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                const bool hex = e == 'x';
                if (hex && (i >= to || !isHexDigit(data.at(i)))) {
                    if (i >= to) {
                        chopAtEnd = false;
                        break;
                    }
                    chopLimit = text.size();
                    continue;
                }
                quint32 code = hex ? 0 : quint32(e - '0');
                while (i < to && (hex ? isHexDigit(data.at(i)) : (data.at(i) >= '0' && data.at(i) <= '7'))) {
                    code = hex ? code << 4 | quint32(hexValue(data.at(i))) : code << 3 | quint32(data.at(i) - '0');
                    ++i;
                }
                text += QChar(ushort(code & 0xffff));
                if (i >= to)
                    chopAtEnd = false;
            } else if (e == '\n' || e == '\r') {
                if (i < to && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != e)
                    ++i;
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            items << text;
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            int j = i + 1;
            while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                ++j;
            text += codec ? codec->toUnicode(data.constData() + i, j - i) : QString::fromLatin1(data.constData() + i, j - i);
            i = j;
        }
    }
    if (chopAtEnd && !quoted)
        chopTrailingBlanks(text, chopLimit);
    items << text;
    return items;
}

} // namespace

bool iniDataIsSound(const QByteArray &contents, QString *problem)
{
    int pos = 0;
    QTextCodec *codec = nullptr;
    // A byte order mark makes the reader take the file as UTF-8.
    if (contents.startsWith("\xef\xbb\xbf")) {
        codec = QTextCodec::codecForName("UTF-8");
        pos = 3;
    }
    int lineStart = 0;
    int lineLength = 0;
    int equalsPos = -1;
    while (nextLine(contents, pos, lineStart, lineLength, equalsPos)) {
        if (contents.at(lineStart) == '[' || equalsPos == -1)
            continue;
        const QStringList texts = unescapedTexts(contents, equalsPos + 1, lineStart + lineLength, codec);
        for (const QString &text : texts) {
            if (!serializedValueIsSound(text)) {
                if (problem)
                    *problem = QString::fromLatin1(contents.mid(lineStart, equalsPos - lineStart)).trimmed();
                return false;
            }
        }
    }
    return true;
}

bool iniFileIsSound(const QString &path, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return iniDataIsSound(file.readAll(), problem);
}

} // namespace cxdata
