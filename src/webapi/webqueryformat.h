#pragma once

// What every handler of the local web API shares: reading the query and the date-time
// header, writing times, numbers and strings into compact JSON, the error reply and the
// chunk framing of streamed answers.

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class QHttpRequest;
class QHttpResponse;

namespace cxapi {
namespace web {

enum class DateTimeFormat { Iso, Unix, Invalid };

// The arguments of a request target's query, in order. Values are percent-decoded except
// for an escaped comma and an escaped slash, which stay "%2C" and "%2F" so that a list can
// carry names with commas and slashes.
class QueryArguments
{
public:
    QueryArguments() = default;
    explicit QueryArguments(const QByteArray &encodedQuery);
    // The query of the request's target.
    static QueryArguments fromRequest(const QHttpRequest *request);

    bool contains(const QString &key) const;
    // The first value of the key; empty when absent.
    QString value(const QString &key) const;
    // The value with every "%2C" turned into "," and split at ","; empty pieces stay.
    QStringList list(const QString &key) const;
    const QVector<QPair<QString, QString>> &items() const { return m_items; }

private:
    QVector<QPair<QString, QString>> m_items;
};

DateTimeFormat acceptDateTimeFormat(const QHttpRequest *request);
// A null time when the key is absent or its value is no time of the format.
QDateTime queryDateTime(const QueryArguments &query, const QString &key, DateTimeFormat format);
QByteArray formatDateTime(qint64 msecs, DateTimeFormat format);
// A feed's time in milliseconds held as a double, truncated to whole milliseconds; 0 (no
// time) for one that no 64-bit count holds: not a number, infinite or beyond its range.
qint64 wholeMilliseconds(double msecs);
QStringList decodeSlashes(const QStringList &names);
QString decodeSlashes(QString name);
// "true" or "false" in any letter case; nothing for every other value.
std::optional<bool> parseBoolean(const QString &value);

void writeErrorReply(QHttpResponse *response, int code, int status, const QString &message);
QByteArray chunk(const QByteArray &json);
const QByteArray &jsonContentType();
// The end of a chunked body.
const QByteArray &lastChunk();

// Compact JSON writing.
void appendJsonString(QByteArray &out, const QString &text);
// The shortest decimal text that reads back as the same double; integral values without a
// fraction or exponent; not-a-number and infinities, which JSON cannot hold, as null.
void appendJsonNumber(QByteArray &out, double value);
QByteArray jsonNumber(double value);

// Error codes and texts of the error replies.
namespace errors {
constexpr int kMalformedArgument = 1;
constexpr int kMissingArgument = 2;
constexpr int kNoDataSource = 5;
constexpr int kServiceUnavailable = 6;
// A history request the feed failed before any part was sent.
constexpr int kFeedFailure = 7;
// What was asked is something the feed does not keep (ticks of an exchange).
constexpr int kNotServed = 8;
constexpr int kNoHandler = 38;
constexpr int kStartAfterEnd = 47;
constexpr int kInvalidDateTimeFormat = 62;

QString malformedArgument(const QString &name);
QString missingArgument(const QString &name);
} // namespace errors

// The checks that several handlers make, each writing its error reply when it fails.
bool checkDataSource(QHttpResponse *response, bool present);
bool checkDateTimeFormat(QHttpResponse *response, DateTimeFormat format);

} // namespace web
} // namespace cxapi
