/*
 * Streams price history from a mediator to one HTTP client as chunked JSON. The id of the
 * outstanding request ties the steps together: start() stores it, each matching answer replaces it
 * with the continuation id, and an empty id means nothing is awaited. Answers and failures that
 * don't match it are dropped, as is everything after the finished flag is set. The candle and tick
 * classes differ only in how they turn samples into entries.
 */
#include "webapi/baseresponder.h"

#include <algorithm>

#include "marketdata/ipricehistorymediator.h"
#include "platform/httpserver/qhttpresponse.h"

namespace cxapi {
namespace web {

namespace {

// Bars whose every column the answer really holds; a feed's ragged series is cut short.
int completeBars(const TACandles &samples)
{
    // The shortest column sets the count, which keeps every at(i) in range: 100 timestamps with 99
    // volumes give 99 bars, and the entry at the end is dropped.
    return std::min({samples.open.size(), samples.high.size(), samples.low.size(), samples.close.size(),
                     samples.volume.size(), samples.timestamp.size()});
}

// Leaves the JSON object open, so the caller can add the last bar's fields and must write the
// closing brace.
void appendCandle(QByteArray &json, const TACandles &samples, int i, DateTimeFormat format)
{
    json += "{\"time\":\"" + formatDateTime(wholeMilliseconds(samples.timestamp.at(i)), format) + "\",\"open\":";
    appendJsonNumber(json, samples.open.at(i));
    json += ",\"high\":";
    appendJsonNumber(json, samples.high.at(i));
    json += ",\"low\":";
    appendJsonNumber(json, samples.low.at(i));
    json += ",\"close\":";
    appendJsonNumber(json, samples.close.at(i));
    json += ",\"volume\":";
    appendJsonNumber(json, samples.volume.at(i));
}

} // namespace

BaseResponder::BaseResponder(QHttpResponse *response) : QObject(response), m_response(response) {}

BaseResponder::~BaseResponder() = default;

PriceHistoryResponder::PriceHistoryResponder(QHttpResponse *response) : BaseResponder(response)
{
    connect(response, &QHttpResponse::done, this, &PriceHistoryResponder::onResponseDone);
}

void PriceHistoryResponder::setDataSource(cxdata::IPriceHistoryMediator *dataSource)
{
    m_dataSource = dataSource;
}

PriceHistoryResponder::~PriceHistoryResponder()
{
    withdraw();
}

bool PriceHistoryResponder::start(const cxdata::PriceHistoryRequest &request)
{
    if (isFinished())
        return false;
    if (!m_dataSource) {
        setFinished();
        writeErrorReply(response(), errors::kNoDataSource, 500, QStringLiteral("Internal Server Error"));
        return false;
    }
    // The source has to answer after this call returns: until the id is stored here, the slots
    // find it empty and ignore what arrives.
    m_requestId = m_dataSource->requestPriceHistory(request);
    if (m_requestId.isEmpty()) {
        setFinished();
        writeErrorReply(response(), errors::kServiceUnavailable, 503, QStringLiteral("Service Unavailable"));
        return false;
    }
    return true;
}

void PriceHistoryResponder::withdraw()
{
    // The id is cleared before the cancel call, so a failure reported from inside that call
    // matches nothing, and a second withdraw() does nothing.
    const QString id = m_requestId;
    m_requestId.clear();
    if (m_dataSource && !id.isEmpty())
        m_dataSource->cancelRequest(id);
}

void PriceHistoryResponder::refuse(const QString &message)
{
    if (isFinished())
        return;
    withdraw();
    setFinished();
    // The place this connection would keep is what the limit is there to free.
    response()->setHeader("Connection", "close");
    writeErrorReply(response(), errors::kServiceUnavailable, 503, message);
}

void PriceHistoryResponder::onResponseDone()
{
    // Ended by the answer (nothing is left at the feed then) or by the client leaving.
    withdraw();
    emit released();
}

void PriceHistoryResponder::onRequestFinished(const cxdata::PriceHistoryResponse &inResponse)
{
    // The empty check matters after a withdraw: without it, an answer carrying an empty id would
    // match.
    if (isFinished() || m_requestId.isEmpty() || inResponse.requestId != m_requestId)
        return;
    // From here on only the next part is accepted; an empty continuation id marks this part as the
    // last.
    m_requestId = inResponse.continuationId;
    if (!m_headersWritten) {
        response()->setHeader("Content-Type", jsonContentType());
        response()->setHeader("Transfer-Encoding", "chunked");
        response()->writeHead(200);
        m_headersWritten = true;
    }
    QByteArray out;
    appendChunks(out, inResponse);
    if (!out.isEmpty())
        response()->write(out);
    if (m_requestId.isEmpty()) {
        setFinished();
        response()->end(lastChunk());
    }
}

void PriceHistoryResponder::onRequestFailed(const QString &requestId, const QString &error)
{
    if (isFinished() || m_requestId.isEmpty() || requestId != m_requestId)
        return;
    // The request is over at the feed: nothing is left to cancel.
    m_requestId.clear();
    setFinished();
    // Once the 200 is out the status can't change, so the body is just ended and the error text
    // isn't sent.
    if (m_headersWritten)
        response()->end(lastChunk());
    else
        writeErrorReply(response(), errors::kFeedFailure, 502, error);
}

void CandleResponder::appendChunks(QByteArray &out, const cxdata::PriceHistoryResponse &answer) const
{
    const TACandles &samples = answer.samples;
    const int bars = completeBars(samples);
    QByteArray json;
    for (int i = bars - 1; i >= 0; --i) {
        json.clear();
        appendCandle(json, samples, i, dateTimeFormat());
        const qint64 lastBarTime = wholeMilliseconds(answer.lastBarTime);
        // Only the first entry written for a part, its newest bar, gets these fields: of three
        // bars, i = 2 does, 1 and 0 don't. A zero time omits both, a zero volume just the volume.
        if (i == bars - 1 && lastBarTime != 0) {
            json += ",\"lastBarTime\":\"" + formatDateTime(lastBarTime, dateTimeFormat()) + '"';
            if (answer.lastBarVolume != 0.0) {
                json += ",\"lastBarVolume\":";
                appendJsonNumber(json, answer.lastBarVolume);
            }
        }
        json += '}';
        out += chunk(json);
    }
}

// Ticks carry the bid in the high column and the ask in the low one; the other price columns and
// the volume aren't read, so their lengths don't limit the count.
void TickResponder::appendChunks(QByteArray &out, const cxdata::PriceHistoryResponse &answer) const
{
    const TACandles &samples = answer.samples;
    const int ticks = std::min({samples.high.size(), samples.low.size(), samples.timestamp.size()});
    QByteArray json;
    for (int i = ticks - 1; i >= 0; --i) {
        json = "{\"time\":\"" + formatDateTime(wholeMilliseconds(samples.timestamp.at(i)), dateTimeFormat()) + "\",\"bid\":";
        appendJsonNumber(json, samples.high.at(i));
        json += ",\"ask\":";
        appendJsonNumber(json, samples.low.at(i));
        json += '}';
        out += chunk(json);
    }
}

} // namespace web
} // namespace cxapi
