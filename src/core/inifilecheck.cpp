#include "inifilecheck.h"

#include "core/variantstreamwalk.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

namespace cxdata {

namespace {

// QDataStream versions of the two forms the INI reader decodes.
constexpr int kQt_4_0 = 7;  // "@Variant(": what the program's own files hold
constexpr int kQt_5_6 = 17; // "@DateTime("

// Deeper than any value the program writes (a map of points is two levels), far less than
// what exhausts the stack in Qt's recursive reader.
constexpr int kMaxDepth = 32;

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
    // Qt's INI reader takes what it can: a value that ends early is harmless.
    VariantStreamRules rules;
    rules.version = version;
    rules.maxDepth = kMaxDepth;
    rules.partialValuesPass = true;
    rules.settingsTypes = true;
    return VariantStreamWalk(bytes, rules).variant();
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
