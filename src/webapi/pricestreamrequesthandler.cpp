/*
 * Keeps an HTTP response open and writes prices to it as JSON chunks. The request handler checks
 * the arguments, sends the headers and an optional snapshot, then connects a PriceStreamResponder
 * to the source's price updates and to the shutdown signal. From then on the responder filters and
 * writes updates, adds heartbeats from its timer, and ends the response on shutdown. All
 * responders share one static cache of the last formatted update, which has no lock and so relies
 * on them running in one thread.
 */
#include "webapi/pricestreamrequesthandler.h"

#include <cstring>

#include "core/clock.h"
#include "marketdata/ipricehistorymediator.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"
#include "webapi/instrumentsrequesthandler.h"

namespace cxapi {
namespace web {

namespace {

// The key goes into the JSON unescaped, so it must be a plain literal. With "heartbeat" the result
// is {"heartbeat":{"time":"..."}}.
QByteArray timeObject(const char *key, qint64 msecs, DateTimeFormat format)
{
    return QByteArray("{\"") + key + "\":{\"time\":\"" + formatDateTime(msecs, format) + "\"}}";
}

// The chunk of the last live price written. Every open stream is handed the same update in
// turn, so with many clients it is formatted once and each stream writes the shared bytes.
struct TickChunkCache
{
    QString symbol;
    qint64 timestamp = 0;
    double bid = 0;
    double ask = 0;
    bool hasBidAsk = false;
    bool hasLast = false;
    DateTimeFormat format = DateTimeFormat::Iso;
    bool valid = false;
    QByteArray chunk;

    // The comparison has to cover each field of the update that streamTickJson reads, plus the
    // format; a field added there but not here would let a stream send stale bytes. Clients with
    // different formats displace each other's entry, which costs a new formatting but not a wrong
    // answer.
    bool holds(const cxdata::marketdata::PriceUpdate &update, DateTimeFormat wanted) const
    {
        // Compared bit for bit, so a NaN price never matches and is formatted afresh.
        return valid && format == wanted && hasBidAsk == update.hasBidAsk && hasLast == update.hasLast
               && timestamp == update.timestamp && sameBits(bid, update.bid) && sameBits(ask, update.ask)
               && symbol == update.symbol;
    }

    // Comparing bytes differs from == in two cases: a NaN equals another NaN with the same bits,
    // and 0.0 does not equal -0.0, whose text may differ.
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// The reference points into the cache, so its content changes with the next update that misses;
// use it before calling again.
const QByteArray &streamTickChunk(const cxdata::marketdata::PriceUpdate &update, DateTimeFormat format)
{
    static TickChunkCache cache;
    if (!cache.holds(update, format)) {
        const QByteArray json = streamTickJson(update, format);
        // An empty text is kept empty and not wrapped, because in chunked encoding a chunk of
        // length zero marks the end of the body.
        cache.chunk = json.isEmpty() ? QByteArray() : chunk(json);
        cache.symbol = update.symbol;
        cache.timestamp = update.timestamp;
        cache.bid = update.bid;
        cache.ask = update.ask;
        cache.hasBidAsk = update.hasBidAsk;
        cache.hasLast = update.hasLast;
        cache.format = format;
        cache.valid = true;
    }
    return cache.chunk;
}

} // namespace

QByteArray snapshotTickJson(const cxdata::InstrumentPrice &price, DateTimeFormat format)
{
    QByteArray json = "{\"tick\":{\"instrument\":";
    appendJsonString(json, price.symbol);
    json += ",\"time\":\"" + formatDateTime(price.time, format) + "\",\"bid\":";
    appendJsonNumber(json, price.bid);
    json += ",\"ask\":";
    appendJsonNumber(json, price.ask);
    json += "}}";
    return json;
}

// An update with neither kind of price gives an empty result, which callers take as nothing to
// send. When both flags are set, bid and ask are written and no last field appears.
QByteArray streamTickJson(const cxdata::marketdata::PriceUpdate &update, DateTimeFormat format)
{
    if (!update.hasBidAsk && !update.hasLast)
        return QByteArray();
    QByteArray json = "{\"tick\":{\"instrument\":";
    appendJsonString(json, update.symbol);
    json += ",\"time\":\"" + formatDateTime(update.timestamp, format) + '"';
    if (update.hasBidAsk) {
        json += ",\"bid\":";
        appendJsonNumber(json, update.bid);
        json += ",\"ask\":";
        appendJsonNumber(json, update.ask);
    } else {
        json += ",\"last\":";
        // For an update without bid and ask, the last traded price travels in the bid member.
        appendJsonNumber(json, update.bid);
    }
    json += "}}";
    return json;
}

QByteArray heartbeatJson(qint64 msecs, DateTimeFormat format)
{
    return timeObject("heartbeat", msecs, format);
}

QByteArray disconnectJson(qint64 msecs, DateTimeFormat format)
{
    return timeObject("disconnect", msecs, format);
}

// The timer does not write by itself: it emits heartbeat with its clock's time, and the connected
// slot writes the chunk. It stays idle until setInstruments starts it.
PriceStreamResponder::PriceStreamResponder(QHttpResponse *response)
    : BaseResponder(response), m_heartbeatTimer(new cxdata::ClockTimer(this))
{
    connect(this, &PriceStreamResponder::heartbeat, this, &PriceStreamResponder::writeHeartbeat);
    connect(m_heartbeatTimer, &cxdata::ClockTimer::timeout, this,
            [this] { emit heartbeat(m_heartbeatTimer->clock()->currentMSecsSinceEpoch()); });
}

PriceStreamResponder::~PriceStreamResponder() = default;

// Besides storing the filter this starts the heartbeats, so it is needed even for an empty list,
// which lets every instrument through.
void PriceStreamResponder::setInstruments(const QStringList &instruments)
{
    m_instruments = QSet<QString>(instruments.begin(), instruments.end());
    m_heartbeatTimer->start(kHeartbeatMs);
}

void PriceStreamResponder::onPriceUpdated(const fx::DataFeed &, const cxdata::marketdata::PriceUpdate &priceUpdate)
{
    if (isFinished())
        return;
    // The source's signal is not specific to one client, so each stream drops the symbols it was
    // not asked for.
    if (!m_instruments.isEmpty() && !m_instruments.contains(priceUpdate.symbol))
        return;
    const QByteArray &tick = streamTickChunk(priceUpdate, dateTimeFormat());
    if (!tick.isEmpty())
        response()->write(tick);
}

void PriceStreamResponder::writeHeartbeat(qlonglong msecs)
{
    if (!isFinished())
        response()->write(chunk(heartbeatJson(msecs, dateTimeFormat())));
}

void PriceStreamResponder::disconnectClient(qlonglong msecs)
{
    if (isFinished())
        return;
    // The stream is marked finished before the last writes, so a price, heartbeat or second
    // shutdown signal arriving from here on writes nothing after the closing chunk.
    m_heartbeatTimer->stop();
    setFinished();
    response()->write(chunk(disconnectJson(msecs, dateTimeFormat())));
    response()->end(lastChunk());
}

PricesStreamRequestHandler::PricesStreamRequestHandler(QObject *parent) : WebQueryRequestHandler(parent) {}

void PricesStreamRequestHandler::processRequest(QHttpRequest *request, QHttpResponse *response)
{
    const QueryArguments query = QueryArguments::fromRequest(request);
    const QStringList names = instrumentNames(query);
    const DateTimeFormat format = acceptDateTimeFormat(request);
    std::optional<bool> includeSnapshot = true;
    if (query.contains(QStringLiteral("includeSnapshot")))
        includeSnapshot = parseBoolean(query.value(QStringLiteral("includeSnapshot")));

    cxdata::IPriceHistoryMediator *source = dataSource();
    if (!checkDataSource(response, source) || !checkDateTimeFormat(response, format))
        return;
    // This must be refused before the headers go out, since a status of 200 already sent cannot be
    // turned into a 400.
    if (!includeSnapshot) {
        writeErrorReply(response, errors::kMalformedArgument, 400,
                        errors::malformedArgument(QStringLiteral("includeSnapshot")));
        return;
    }

    response->setHeader("Content-Type", jsonContentType());
    response->setHeader("Transfer-Encoding", "chunked");
    response->setHeader("Connection", "close");
    response->writeHead(200);

    const QStringList instruments = decodeSlashes(names);
    // The snapshot is written before the responder is connected, so a client sees it ahead of the
    // live ticks. Each price is a chunk of its own, but they are joined into a single write.
    if (*includeSnapshot) {
        QByteArray snapshot;
        for (const cxdata::InstrumentPrice &price : source->getPrices(instruments, 0))
            snapshot += chunk(snapshotTickJson(price, format));
        response->write(snapshot);
    }

    auto *responder = new PriceStreamResponder(response);
    source->createPriceUpdateSubscriber(responder, instruments);
    responder->setDateTimeFormat(format);
    responder->setInstruments(instruments);
    // Connected after the format and the filter are set, so the first update delivered is already
    // written in the client's format and for its instruments.
    connect(source, &cxdata::IPriceHistoryMediator::priceUpdated, responder, &PriceStreamResponder::onPriceUpdated);
    connect(this, &RequestHandler::shutdownSignal, responder, &PriceStreamResponder::disconnectClient);
}

} // namespace web
} // namespace cxapi
