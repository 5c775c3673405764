#pragma once

// Building REST addresses from exchange names. Product ids, pairs and symbols come from
// catalogues and user input; each goes into the path as exactly one percent-encoded segment,
// so a '/', '?' or '#' inside one can never change which resource is asked for. Query values
// go through QUrlQuery with full encoding (see encodedQueryValue) for the same reason.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace cxrest {

// Length to which an error text that carries a remote body is cut, so that an HTML error
// page cannot flood the log.
constexpr int kMaxRemoteTextLength = 512;

// The base address (its path's trailing slashes dropped) followed by `pathTemplate`, in which
// "%1" to "%9" stand for the entries of `segments`, each percent-encoded as one segment:
// restUrl(base, "/products/%1/candles", {productId}).
// An empty, "." or ".." segment cannot be carried safely (the URL parser folds encoded dots
// back into a relative step), so it gives an empty, invalid URL; sending that fails at once
// with a network error, as any unusable address does.
QUrl restUrl(const QString &baseUrl, const QString &pathTemplate, const QStringList &segments);

// One segment, percent-encoded; empty for a segment that cannot be carried (see above).
QByteArray encodePathSegment(const QString &segment);

// A query value percent-encoded for QUrlQuery::addQueryItem, which on its own leaves '+' (a
// space to most servers) and stray '%' signs for the server to misread. Everything but the
// unreserved characters is encoded, except ':' and ',': both are legal inside a query value
// and carry ISO times and lists, which so keep the bytes the exchanges document.
QString encodedQueryValue(const QString &value);

// `text` cut to kMaxRemoteTextLength characters, never splitting a surrogate pair.
QString cutRemoteText(const QString &text);

} // namespace cxrest
