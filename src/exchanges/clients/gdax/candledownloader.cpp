/*
 * Each request is one entry in m_pending, keyed by its id, that holds the reply and its parser
 * until complete() removes it. When the reply finishes, the parser gets either the body or an
 * error text and is started; its finishedParsing signal then leads to complete(), which emits the
 * result. Network failures and cancellations take the same way through the parser, so entries are
 * removed and results emitted in one place.
 */
#include "exchanges/clients/gdax/candledownloader.h"

#include <QNetworkReply>
#include <QUrlQuery>

#include "core/log.h"
#include "exchanges/clients/common/iexjsondocumentparser.h"
#include "exchanges/clients/common/resturl.h"
#include "exchanges/clients/gdax/avreply.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/requestqueue.h"

namespace gdax {
namespace {

QString isoUtc(const QDateTime &time)
{
    // The pattern writes no zone and no milliseconds, so the added Z is true only because of
    // toUTC(): 14:00:00.750 at UTC+2 becomes 12:00:00Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

} // namespace

CandleDownloader::CandleDownloader(Client *client, QObject *parent) : QObject(parent), m_client(client)
{
}

CandleDownloader::~CandleDownloader()
{
    // Parsers have no parent; those of requests that never completed would be left behind.
    for (const Pending &pending : qAsConst(m_pending)) {
        if (pending.parser)
            pending.parser->deleteLater();
    }
}

QNetworkRequest CandleDownloader::createCandlesRequest(const QString &restBaseUrl, const CandleRequest &request)
{
    QUrl url = cxrest::restUrl(restBaseUrl, QStringLiteral("/products/%1/candles"), {request.productId});
    if (url.isEmpty())
        return QNetworkRequest();

    QUrlQuery query;
    if (request.start.isValid())
        query.addQueryItem(QStringLiteral("start"), cxrest::encodedQueryValue(isoUtc(request.start)));
    if (request.end.isValid())
        query.addQueryItem(QStringLiteral("end"), cxrest::encodedQueryValue(isoUtc(request.end)));
    query.addQueryItem(QStringLiteral("granularity"), QString::number(request.granularity));
    url.setQuery(query);
    return QNetworkRequest(url);
}

void CandleDownloader::requestCandles(const QString &requestId, const CandleRequest &request)
{
    // The queue sends only from the event loop, so the reply cannot finish before the connections
    // below are made.
    AVReply *reply = m_client->get(createCandlesRequest(m_restBaseUrl, request));

    auto *parser = new IexJsonDocumentParser();
    Pending pending;
    pending.request = request;
    // The reply has no parent, so the entry owns it; deleteLater puts off its destruction until
    // control is back in the event loop.
    pending.reply = QSharedPointer<AVReply>(reply, &QObject::deleteLater);
    pending.parser = parser;
    m_pending.insert(requestId, pending);

    connect(reply, &AVReply::finished, this, [this, reply, parser] { onReplyFinished(reply, parser); });
    connect(parser, &IexJsonDocumentParser::finishedParsing, this,
            [this, requestId, parser] { complete(requestId, parser); });
}

void CandleDownloader::cancelRequest(const QString &requestId)
{
    const auto it = m_pending.constFind(requestId);
    if (it == m_pending.constEnd() || !it->reply)
        return;
    AVReply *reply = it->reply.data();
    // remove() succeeds only while the reply is still waiting. It will then never be sent, so the
    // parser is given the error and started here in place of onReplyFinished().
    if (reply->queue() && reply->queue()->remove(reply)) {
        reply->disconnect(this);
        if (IexJsonDocumentParser *parser = it->parser.data()) {
            parser->hasError = true;
            parser->errorText = QStringLiteral("cancelled before it was sent");
            parser->startParsing();
        }
        return;
    }
    // Aborting makes the network reply finish with an error, so nothing is removed from m_pending
    // here.
    if (QNetworkReply *networkReply = reply->networkReply())
        networkReply->abort();
}

void CandleDownloader::onReplyFinished(AVReply *reply, IexJsonDocumentParser *parser)
{
    QNetworkReply *networkReply = reply->networkReply();
    if (!networkReply) {
        parser->hasError = true;
        parser->errorText = QStringLiteral("no answer");
    } else if (networkReply->error() != QNetworkReply::NoError) {
        QString text = networkReply->errorString();
        // An HTTP error can come with a body that explains it, so the body is added to the text if
        // the reply is still open for reading.
        if (networkReply->isReadable())
            text += QStringLiteral("; ERROR: ") + QString::fromUtf8(reply->readAll());
        parser->hasError = true;
        parser->errorText = text;
    } else {
        parser->body = reply->readAll();
    }
    // Started after failures too, because complete() runs only on finishedParsing.
    parser->startParsing();
}

void CandleDownloader::complete(const QString &requestId, IexJsonDocumentParser *parser)
{
    const auto it = m_pending.find(requestId);
    // Inserting an id again replaces its entry, so the parser is compared as well as the id; a
    // result that does not match is dropped without a signal.
    if (it == m_pending.end() || it->parser != parser) {
        parser->setFinished();
        parser->deleteLater();
        return;
    }
    // Copied because erasing invalidates the iterator, and erased before any signal, so that a
    // slot already sees isPending() return false for this id.
    const Pending pending = it.value();
    m_pending.erase(it);

    if (parser->hasError) {
        emit reqFailed(requestId, cxrest::cutRemoteText(QStringLiteral("Network: ") + parser->errorText));
    } else if (parser->hasParseError()) {
        // A truncated or garbled answer is a failure, not an empty history.
        emit reqFailed(requestId, QStringLiteral("Invalid answer: ") + parser->parseErrorString());
    } else {
        const CandleDecodeResult decoded = decodeCandles(parser->document(), pending.request);
        if (!decoded.error.isEmpty()) {
            emit reqFailed(requestId, cxrest::cutRemoteText(QStringLiteral("Invalid answer: ") + decoded.error
                                                            + QStringLiteral("; ERROR: ")
                                                            + QString::fromUtf8(parser->body.left(2048))));
        } else {
            // Bad rows do not fail the request: with 2 malformed rows among 300, the other rows
            // inside the window are still delivered and the log reports 2.
            if (decoded.droppedRows > 0 && m_client->log()) {
                m_client->log()->log(kestal::LogLevel::Error, requestId,
                                     QStringLiteral("GDAX: %1 malformed candle rows skipped").arg(decoded.droppedRows));
            }
            PriceHistoryResponse response;
            response.requestId = requestId;
            response.candles = decoded.candles;
            emit reqFinished(response);
        }
    }

    parser->setFinished();
    parser->deleteLater();
}

} // namespace gdax
