#include "webapi/candlesrequesthandler.h"

#include <algorithm>
#include <optional>

#include "marketdata/ipricehistorymediator.h"
#include "marketdata/symbolattributes.h"
#include "platform/httpserver/qhttprequest.h"
#include "platform/httpserver/qhttpresponse.h"
#include "webapi/baseresponder.h"
#include "webapi/historygate.h"
#include "webapi/webqueryformat.h"

namespace cxapi {
namespace web {

namespace {

enum class HistoryKind { Candles, Ticks };

// The count of the query: absent gives the default, a positive whole number (digits only)
// is capped at the most an answer holds; anything else (zero, a sign, text) is no count.
std::optional<int> countArgument(const QueryArguments &query, int defaultCount)
{
    if (!query.contains(QStringLiteral("count")))
        return defaultCount;
    const QString text = query.value(QStringLiteral("count"));
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), isDigit))
        return std::nullopt;
    int first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char('0'))
        ++first;
    const QString significant = text.mid(first);
    if (significant.isEmpty())
        return std::nullopt;
    // Any number of more digits than the cap has is beyond it.
    if (significant.size() > 9)
        return CandlesRequestHandler::kMaxCount;
    return std::min(significant.toInt(), CandlesRequestHandler::kMaxCount);
}

QString sideName(QuotationSide side)
{
    switch (side) {
    case QuotationSide::Bid: return QStringLiteral("bid");
    case QuotationSide::Ask: return QStringLiteral("ask");
    case QuotationSide::Mid: return QStringLiteral("mid");
    case QuotationSide::Last: return QStringLiteral("last");
    }
    return QString();
}

// The side to ask the default feed for. A feed that names the sides it serves for the
// instrument and lacks the one asked for: without a field it gets one it serves (last, when
// it has it), and a field it cannot serve is refused here, with the reason, instead of
// failing later in the feed. False after the error reply was written.
bool chooseSide(cxdata::IPriceHistoryMediator *source, const QString &instrument, bool fieldGiven,
                QuotationSide *side, QHttpResponse *response)
{
    const fx::DataFeed feed = source->defaultDataFeed();
    cxdata::marketdata::SymbolAttributes attributes;
    if (!source->getSymbolAttributes(feed, instrument, attributes) || attributes.supportedSides.isEmpty()
        || attributes.supportedSides.contains(*side))
        return true;
    if (!fieldGiven) {
        *side = attributes.supportedSides.contains(QuotationSide::Last) ? QuotationSide::Last
                                                                        : attributes.supportedSides.constFirst();
        return true;
    }
    QStringList served;
    for (QuotationSide s : qAsConst(attributes.supportedSides))
        served.append(sideName(s));
    writeErrorReply(response, errors::kMalformedArgument, 400,
                    errors::malformedArgument(QStringLiteral("field")) + QStringLiteral(" (%1 serves %2 only for %3)")
                        .arg(feed.name(), served.join(QStringLiteral(", ")), instrument));
    return false;
}

// Ticks are asked of the feed only when it keeps them; the exchanges keep candles alone, and
// their candle downloaders would fail a tick request with a text about intervals that a
// client never gave. False after the refusal was written.
bool ticksServed(cxdata::IPriceHistoryMediator *source, QHttpResponse *response)
{
    const fx::DataFeed feed = source->defaultDataFeed();
    if (source->isIntervalSupported(feed, 0))
        return true;
    writeErrorReply(response, errors::kNotServed, 404,
                    QStringLiteral("Ticks are not available: %1 keeps no tick history; ask /v1/candles")
                        .arg(feed.name()));
    return false;
}

void writeMalformed(QHttpResponse *response, const QString &name)
{
    writeErrorReply(response, errors::kMalformedArgument, 400, errors::malformedArgument(name));
}

// The shared road of both paths: read, check in the documented order, then through the gate
// (when the server has one) to the feed.
void processHistoryRequest(HistoryKind kind, cxdata::IPriceHistoryMediator *source, HistoryGate *gate,
                           QHttpRequest *request, QHttpResponse *response)
{
    const QueryArguments query = QueryArguments::fromRequest(request);
    const bool candles = kind == HistoryKind::Candles;
    const QString instrument = decodeSlashes(query.value(QStringLiteral("instrument")));
    const bool hasInterval = candles && query.contains(QStringLiteral("interval"));
    const QString interval =
        hasInterval ? intervalCodeForSeconds(query.value(QStringLiteral("interval"))) : QStringLiteral("m1");
    const DateTimeFormat format = acceptDateTimeFormat(request);
    const QDateTime start = queryDateTime(query, QStringLiteral("start"), format);
    const QDateTime end = queryDateTime(query, QStringLiteral("end"), format);
    const std::optional<int> count = countArgument(query, candles ? CandlesRequestHandler::kDefaultCount
                                                                  : TicksRequestHandler::kDefaultCount);

    QuotationSide side = QuotationSide::Bid;
    bool fieldValid = true;
    const bool fieldGiven = candles && query.contains(QStringLiteral("field"));
    if (fieldGiven) {
        const QString field = query.value(QStringLiteral("field"));
        if (field == QLatin1String("ask"))
            side = QuotationSide::Ask;
        else if (field == QLatin1String("mid"))
            side = QuotationSide::Mid;
        // The exchange feeds keep traded prices only; without this side their candles could
        // not be asked for at all.
        else if (field == QLatin1String("last"))
            side = QuotationSide::Last;
        else
            fieldValid = field == QLatin1String("bid");
    }
    std::optional<bool> includeWeekends = false;
    if (query.contains(QStringLiteral("includeWeekends")))
        includeWeekends = parseBoolean(query.value(QStringLiteral("includeWeekends")));

    if (!checkDataSource(response, source) || !checkDateTimeFormat(response, format))
        return;
    if (interval.isEmpty())
        return writeMalformed(response, QStringLiteral("interval"));
    if (!fieldValid)
        return writeMalformed(response, QStringLiteral("field"));
    if (!includeWeekends)
        return writeMalformed(response, QStringLiteral("includeWeekends"));
    if (!count)
        return writeMalformed(response, QStringLiteral("count"));
    if (instrument.isEmpty()) {
        writeErrorReply(response, errors::kMissingArgument, 400, errors::missingArgument(QStringLiteral("instrument")));
        return;
    }
    if (start.isValid() && end.isValid() && end < start) {
        writeErrorReply(response, errors::kStartAfterEnd, 400, QStringLiteral("Start date is greater than end date."));
        return;
    }
    if (!candles && !ticksServed(source, response))
        return;
    if (!chooseSide(source, instrument, fieldGiven, &side, response))
        return;

    cxdata::PriceHistoryRequest historyRequest;
    historyRequest.symbol = instrument;
    historyRequest.interval = candles ? interval : QStringLiteral("t1");
    historyRequest.firstDate = start;
    historyRequest.lastDate = end;
    historyRequest.count = *count;
    historyRequest.includeWeekends = *includeWeekends;
    historyRequest.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::PreviousClose;
    historyRequest.side = side;

    PriceHistoryResponder *responder = candles ? static_cast<PriceHistoryResponder *>(new CandleResponder(response))
                                               : new TickResponder(response);
    responder->setDataSource(source);
    responder->setDateTimeFormat(format);
    QObject::connect(source, &cxdata::IPriceHistoryMediator::requestFinished, responder,
                     &PriceHistoryResponder::onRequestFinished);
    QObject::connect(source, &cxdata::IPriceHistoryMediator::requestFailed, responder,
                     &PriceHistoryResponder::onRequestFailed);
    if (gate)
        gate->admit(responder, historyRequest);
    else
        responder->start(historyRequest);
}

} // namespace

QString intervalCodeForSeconds(const QString &seconds)
{
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok, 10);
    if (!ok)
        return QString();
    switch (value) {
    case 60: return QStringLiteral("m1");
    case 300: return QStringLiteral("m5");
    case 900: return QStringLiteral("m15");
    case 1800: return QStringLiteral("m30");
    case 3600: return QStringLiteral("H1");
    case 7200: return QStringLiteral("H2");
    case 10800: return QStringLiteral("H3");
    case 14400: return QStringLiteral("H4");
    case 21600: return QStringLiteral("H6");
    case 28800: return QStringLiteral("H8");
    case 86400: return QStringLiteral("D1");
    case 604800: return QStringLiteral("W1");
    case 2592000: return QStringLiteral("M1");
    default: return QString();
    }
}

CandlesRequestHandler::CandlesRequestHandler(QObject *parent) : WebQueryRequestHandler(parent) {}

void CandlesRequestHandler::processRequest(QHttpRequest *request, QHttpResponse *response)
{
    processHistoryRequest(HistoryKind::Candles, dataSource(), historyGate(), request, response);
}

TicksRequestHandler::TicksRequestHandler(QObject *parent) : WebQueryRequestHandler(parent) {}

void TicksRequestHandler::processRequest(QHttpRequest *request, QHttpResponse *response)
{
    processHistoryRequest(HistoryKind::Ticks, dataSource(), historyGate(), request, response);
}

} // namespace web
} // namespace cxapi
