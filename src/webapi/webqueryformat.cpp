/*
 * Turns request text into values and values into the bytes of an answer. On the way in,
 * QueryArguments splits and decodes the query, and the date-time header picks the format that
 * queryDateTime reads with and formatDateTime writes with. On the way out, the append functions
 * add JSON to a caller's buffer, which chunk can frame for a stream. The check functions finish
 * the response through writeErrorReply when they fail, so a caller must stop once a check returns
 * false.
 */
#include "webapi/webqueryformat.h"

#include <charconv>
#include <cmath>

#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"

namespace cxapi {
namespace web {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gathers raw bytes first and reads them as UTF-8 at the end, because one character may span
// several escapes: "%C3%A9" is a single letter. A plus sign is left as it is.
QString decodeComponent(const QByteArray &encoded)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (int i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        // A cut or broken escape is copied as plain text, so "100%" and "%zz" come through
        // unchanged.
        if (c == '%' && i + 2 < encoded.size()) {
            const int high = hexValue(encoded.at(i + 1));
            const int low = hexValue(encoded.at(i + 2));
            if (high >= 0 && low >= 0) {
                const char decoded = char(high * 16 + low);
                if (decoded == ',')
                    out += "%2C";
                else if (decoded == '/')
                    out += "%2F";
                else
                    out += decoded;
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return QString::fromUtf8(out);
}

QByteArray plainNumber(double value)
{
    // The shortest text that reads back as the same double; plain notation for the sizes a
    // price or volume has, exponent notation only far outside them.
    char text[400];
    const double magnitude = std::fabs(value);
    // 0.00001 is written out in full, where the general format would give 1e-05; 0.00000001 lies
    // below the bound and becomes 1e-08.
    const std::chars_format format =
        magnitude >= 1e-7 && magnitude < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, format);
    return QByteArray(text, int(result.ptr - text));
}

// Fills from the right with leading zeros, 7 in width 3 giving 007, and moves out past the field.
// The value must not be negative; digits beyond the width are lost.
void appendDigits(char *&out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

// "yyyy-MM-ddThh:mm:ss.zzzZ" in UTC, as answers carry times; a count of days turned into the
// civil date of the proleptic Gregorian calendar, as QDateTime would give it, without the
// cost of a QDateTime per bar.
QByteArray isoText(qint64 msecs)
{
    constexpr qint64 kMsPerDay = 86400000;
    qint64 days = msecs / kMsPerDay;
    qint64 rest = msecs % kMsPerDay;
    // Division rounds toward zero, so times before 1970 need the day below: -1 becomes day -1 with
    // 86399999 ms left, the last millisecond of 1969.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    // Days are counted from 1 March of year 0, so a leap day falls at the end of its year, and
    // 400-year eras of 146097 days repeat exactly. Day 0 of the epoch gives z 719468, era 4,
    // yearOfEra 369, dayOfYear 306, mp 10, and so 1 January 1970, the year raised by one because
    // January belongs to the March year before.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // appendDigits has room for four year digits and no sign.
    if (year < 0 || year > 9999)
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz'Z'")).toLatin1();

    // Exactly the 24 characters of the text, with no terminator, hence the explicit length below.
    char buffer[24];
    char *out = buffer;
    appendDigits(out, year, 4);
    *out++ = '-';
    appendDigits(out, month, 2);
    *out++ = '-';
    appendDigits(out, day, 2);
    *out++ = 'T';
    appendDigits(out, rest / 3600000, 2);
    *out++ = ':';
    appendDigits(out, rest / 60000 % 60, 2);
    *out++ = ':';
    appendDigits(out, rest / 1000 % 60, 2);
    *out++ = '.';
    appendDigits(out, rest % 1000, 3);
    *out++ = 'Z';
    return QByteArray(buffer, int(out - buffer));
}

} // namespace

QueryArguments::QueryArguments(const QByteArray &encodedQuery)
{
    if (encodedQuery.isEmpty())
        return;
    // Split before decoding, so an escaped "%26" stays inside its value. Only the first equals
    // sign divides: "a=b=c" has the value "b=c", and "a" alone an empty one.
    for (const QByteArray &item : encodedQuery.split('&')) {
        if (item.isEmpty())
            continue;
        const int equals = item.indexOf('=');
        const QByteArray key = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        m_items.append({decodeComponent(key), decodeComponent(value)});
    }
}

QueryArguments QueryArguments::fromRequest(const QHttpRequest *request)
{
    const QByteArray target = request->target();
    const int query = target.indexOf('?');
    if (query < 0)
        return QueryArguments();
    // A fragment is not part of the query: "/p?a=1#b" yields "a=1".
    int end = target.indexOf('#', query);
    if (end < 0)
        end = target.size();
    return QueryArguments(target.mid(query + 1, end - query - 1));
}

bool QueryArguments::contains(const QString &key) const
{
    for (const auto &item : m_items) {
        if (item.first == key)
            return true;
    }
    return false;
}

QString QueryArguments::value(const QString &key) const
{
    for (const auto &item : m_items) {
        if (item.first == key)
            return item.second;
    }
    return QString();
}

QStringList QueryArguments::list(const QString &key) const
{
    QString text = value(key);
    text.replace(QLatin1String("%2C"), QLatin1String(","));
    // An absent key yields one empty piece, not an empty list.
    return text.split(QLatin1Char(','));
}

DateTimeFormat acceptDateTimeFormat(const QHttpRequest *request)
{
    const QByteArray value = request->header("X-Accept-Datetime-Format").toUpper();
    if (value.isEmpty() || value == "ISODATE")
        return DateTimeFormat::Iso;
    if (value == "UNIX")
        return DateTimeFormat::Unix;
    return DateTimeFormat::Invalid;
}

QDateTime queryDateTime(const QueryArguments &query, const QString &key, DateTimeFormat format)
{
    if (!query.contains(key))
        return QDateTime();
    const QString value = query.value(key);
    if (format == DateTimeFormat::Unix) {
        bool ok = false;
        const qint64 seconds = value.toLongLong(&ok);
        // Beyond the years a QDateTime holds the time would wrap; such a bound means none.
        constexpr qint64 kLimit = 100000LL * 366 * 86400;
        // 0 counts as no bound, not as 1970.
        if (!ok || seconds == 0 || seconds > kLimit || seconds < -kLimit)
            return QDateTime();
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    if (format != DateTimeFormat::Iso)
        return QDateTime();
    const QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
    return time.isValid() ? time : QDateTime();
}

// Unix times go out in milliseconds, whereas queryDateTime reads them in seconds.
QByteArray formatDateTime(qint64 msecs, DateTimeFormat format)
{
    if (format == DateTimeFormat::Unix)
        return QByteArray::number(msecs);
    return isoText(msecs);
}

qint64 wholeMilliseconds(double msecs)
{
    // 2^63 is exact as a double; everything strictly inside converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated range so that not-a-number, which fails both comparisons, is caught
    // too.
    if (!(msecs > -kLimit && msecs < kLimit))
        return 0;
    return qint64(msecs);
}

QString decodeSlashes(QString name)
{
    return name.replace(QLatin1String("%2F"), QLatin1String("/"));
}

QStringList decodeSlashes(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names)
        out.append(decodeSlashes(name));
    return out;
}

std::optional<bool> parseBoolean(const QString &value)
{
    const QString lower = value.toLower();
    if (lower == QLatin1String("true"))
        return true;
    if (lower == QLatin1String("false"))
        return false;
    // Lets the caller tell a wrong value from false.
    return std::nullopt;
}

void writeErrorReply(QHttpResponse *response, int code, int status, const QString &message)
{
    QByteArray body = "{\n    \"code\" : " + QByteArray::number(code) + ",\n    \"message\" : ";
    appendJsonString(body, message);
    body += "\n}";
    response->setHeader("Content-Type", jsonContentType());
    // Measured after the UTF-8 encoding, since the header counts bytes, not characters.
    response->setHeader("Content-Length", QByteArray::number(body.size()));
    response->writeHead(status);
    response->end(body);
}

QByteArray chunk(const QByteArray &json)
{
    // The size includes the line break after the JSON, part of the payload; the second one closes
    // the chunk. Ten bytes of JSON give size c, and even empty JSON gives 2, never the 0 that
    // would end the body.
    QByteArray out = QByteArray::number(json.size() + 2, 16);
    out.reserve(out.size() + json.size() + 6);
    out += "\r\n";
    out += json;
    out += "\r\n\r\n";
    return out;
}

const QByteArray &jsonContentType()
{
    static const QByteArray type("application/json");
    return type;
}

const QByteArray &lastChunk()
{
    static const QByteArray last("0\r\n\r\n");
    return last;
}

void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed
            // and be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Below 1e15 a whole double fits qint64 exactly, so 5.0 is written 5 and negative zero 0.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        out += QByteArray::number(qint64(value));
        return;
    }
    out += plainNumber(value);
}

QByteArray jsonNumber(double value)
{
    QByteArray out;
    appendJsonNumber(out, value);
    return out;
}

namespace errors {

QString malformedArgument(const QString &name)
{
    return QStringLiteral("Invalid or malformed argument: ") + name;
}

QString missingArgument(const QString &name)
{
    return QStringLiteral("Missing required argument: ") + name;
}

} // namespace errors

bool checkDataSource(QHttpResponse *response, bool present)
{
    if (!present)
        writeErrorReply(response, errors::kNoDataSource, 500, QStringLiteral("Internal Server Error"));
    return present;
}

bool checkDateTimeFormat(QHttpResponse *response, DateTimeFormat format)
{
    if (format == DateTimeFormat::Invalid) {
        writeErrorReply(response, errors::kInvalidDateTimeFormat, 400,
                        QStringLiteral("Invalid DateTime Format: choose ISODate or Unix"));
        return false;
    }
    return true;
}

} // namespace web
} // namespace cxapi
