/*
 * Turns raw names into REST addresses and shortens remote text. restUrl() encodes all segments
 * before it touches the template, gives up with an empty URL if one cannot be carried, and then
 * appends the filled path to the base address's own path.
 */
#include "exchanges/clients/common/resturl.h"

namespace cxrest {

QByteArray encodePathSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return QByteArray();
    return QUrl::toPercentEncoding(segment);
}

QUrl restUrl(const QString &baseUrl, const QString &pathTemplate, const QStringList &segments)
{
    QList<QByteArray> encoded;
    encoded.reserve(segments.size());
    for (const QString &segment : segments) {
        const QByteArray bytes = encodePathSegment(segment);
        if (bytes.isEmpty())
            return QUrl();
        encoded.append(bytes);
    }

    // One pass over the template: an encoded segment holds '%' signs of its own, which a
    // chain of QString::arg calls would take for further placeholders.
    QString path;
    path.reserve(pathTemplate.size() + 32);
    for (int i = 0; i < pathTemplate.size(); ++i) {
        const QChar c = pathTemplate.at(i);
        if (c == QLatin1Char('%') && i + 1 < pathTemplate.size()) {
            // A character that is no digit has the value -1, so its index is negative and the '%'
            // is copied as it stands, as it is for "%0" or a number past the list. With the
            // segment "BTC/USD", "/products/%1/candles" becomes "/products/BTC%2FUSD/candles".
            const int index = pathTemplate.at(i + 1).digitValue() - 1;
            if (index >= 0 && index < encoded.size()) {
                path += QString::fromLatin1(encoded.at(index));
                ++i;
                continue;
            }
        }
        path += c;
    }

    QUrl url(baseUrl);
    if (!url.isValid())
        return QUrl();
    QString basePath = url.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    // The path is already encoded; the default decoded mode would turn each '%' into "%25".
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url;
}

QString encodedQueryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(":,")));
}

QString cutRemoteText(const QString &text)
{
    if (text.size() <= kMaxRemoteTextLength)
        return text;
    int length = kMaxRemoteTextLength;
    // If the character at index 511 opens a surrogate pair, the cut moves to 511 characters.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace cxrest
