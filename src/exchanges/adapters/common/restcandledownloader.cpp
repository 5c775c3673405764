#include "exchanges/adapters/common/restcandledownloader.h"

#include <QNetworkReply>
#include <QTimer>

#include <limits>

#include "exchanges/clients/common/iexjsondocumentparser.h"
#include "marketdata/timeframes.h"

namespace cxdata {
namespace {

// Above eight hours the newest bar is completed from hourly candles as well.
constexpr qint64 kHourlyThresholdSeconds = 8 * 3600;

void endParser(IexJsonDocumentParser *parser)
{
    parser->setFinished();
    parser->deleteLater();
}

} // namespace

RestCandleDownloader::RestCandleDownloader(const QString &sourceName, const PriceHistoryRequest &request,
                                           QObject *parent, Clock *clock)
    : StagedCandleDownloader(request, parent, clock), m_sourceName(sourceName)
{
}

RestCandleDownloader::~RestCandleDownloader()
{
    cancelPending();
}

void RestCandleDownloader::run()
{
    QTimer::singleShot(0, this, &RestCandleDownloader::runImp);
}

void RestCandleDownloader::runImp()
{
    if (!markStarted())
        return;
    if (!prepare(m_sourceName, codes(), {QStringLiteral("unknown interval error"), unmappedIntervalText()})) {
        emitFinishedOnce();
        return;
    }
    // The length of the bar asked for, not of the candles fetched for it, decides.
    decideTopUp(marketdata::intervalToSeconds(unit(), count()), kHourlyThresholdSeconds);

    StageRequest main;
    main.code = mapping().code;
    // A count no source could serve must not wrap around into a small or negative one.
    const qint64 candles = qint64(request().count) * mapping().multiplier;
    main.limit = int(qBound<qint64>(std::numeric_limits<int>::min(), candles, std::numeric_limits<int>::max()));
    main.start = request().firstDate;
    main.end = request().lastDate;
    sendStage(Stage::Main, main);
}

void RestCandleDownloader::sendStage(Stage stage, const StageRequest &stageRequest)
{
    QNetworkReply *reply = send(stageRequest);
    if (!reply) {
        fail(RequestError, m_sourceName + QStringLiteral(": createNetCandleRequest error"));
        assembleResponse();
        return;
    }
    auto *parser = new IexJsonDocumentParser();
    m_reply = reply;
    m_parser = parser;
    connect(reply, &QNetworkReply::finished, this, [reply, parser] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            parser->hasError = true;
            parser->errorText = reply->errorString();
        } else {
            parser->body = reply->readAll();
        }
        parser->startParsing();
    });
    connect(parser, &IexJsonDocumentParser::finishedParsing, this,
            [this, stage, stageRequest, parser] { onParsed(stage, stageRequest, parser); });
}

void RestCandleDownloader::cancelPending()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply.clear();
    if (m_parser) {
        m_parser->disconnect(this);
        endParser(m_parser);
    }
    m_parser.clear();
}

void RestCandleDownloader::onParsed(Stage stage, const StageRequest &sent, IexJsonDocumentParser *parser)
{
    m_reply.clear();
    m_parser.clear();
    if (isAborted() || isFinishedEmitted()) {
        emitFinishedOnce();
        endParser(parser);
        return;
    }
    if (parser->hasError) {
        fail(RequestError, m_sourceName + QStringLiteral(": network error: ") + parser->errorText);
        assembleResponse();
        endParser(parser);
        return;
    }

    // An answer that is no array of rows (an error object, a garbled body) holds no candles.
    const QVector<ExchangeCandle> candles = parseCandles(parser->document().array());
    endParser(parser);
    switch (stage) {
    case Stage::Main:
        m_mainCandles = candles;
        break;
    case Stage::Hourly:
        m_hourlyCandles = candles;
        break;
    case Stage::Minute:
        m_minuteCandles = candles;
        break;
    }

    const std::optional<Stage> next = nextStage(stage);
    if (!next) {
        assembleResponse();
        return;
    }
    // The finer candles start one second before the newest candle just received, so they
    // complete it.
    StageRequest followUp;
    followUp.code = *next == Stage::Hourly ? QStringLiteral("1h") : QStringLiteral("1m");
    followUp.limit = -1;
    followUp.start = candles.isEmpty() ? sent.start
                                       : QDateTime::fromMSecsSinceEpoch(candles.constLast().time - 1000, Qt::UTC);
    followUp.end = sent.end;
    sendStage(*next, followUp);
}

void RestCandleDownloader::assembleResponse()
{
    assemble(m_mainCandles, m_hourlyCandles, m_minuteCandles, marketdata::QuoteDelayStatus::Delayed);
}

} // namespace cxdata
