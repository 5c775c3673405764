/*
 * Carries one JSON answer at a time from the network to the derived class. run() defers to
 * runImp(), which calls start(); the derived class then calls fetch(), and the body passes through
 * a parser to onParsed() and on to onDocument(). Network errors take the same path inside the
 * parser, so onParsed() is the one place that sorts out abort, failure and success.
 */
#include "exchanges/adapters/common/jsonstagedownloader.h"

#include <QNetworkReply>
#include <QTimer>

#include "exchanges/clients/common/iexjsondocumentparser.h"

namespace cxdata {
namespace {

void endParser(IexJsonDocumentParser *parser)
{
    parser->setFinished();
    parser->deleteLater();
}

} // namespace

JsonStageDownloader::JsonStageDownloader(const QString &sourceName, const PriceHistoryRequest &request,
                                         QObject *parent, Clock *clock)
    : StagedCandleDownloader(request, parent, clock), m_sourceName(sourceName)
{
}

JsonStageDownloader::~JsonStageDownloader()
{
    cancelPending();
}

void JsonStageDownloader::run()
{
    // With this object as context, the call is dropped if the downloader is deleted first.
    QTimer::singleShot(0, this, &JsonStageDownloader::runImp);
}

void JsonStageDownloader::runImp()
{
    if (markStarted())
        start();
}

bool JsonStageDownloader::prepareOrFinish(const QVector<IntervalCode> &codes)
{
    if (prepare(m_sourceName, codes,
                {QStringLiteral("unknown interval error"),
                 QStringLiteral("interval error, not available from ") + m_sourceName}))
        return true;
    // Finishing at once is fine here because start() already runs from the event loop.
    emitFinishedOnce();
    return false;
}

QVector<ExchangeCandle> &JsonStageDownloader::candles(Stage stage)
{
    switch (stage) {
    case Stage::Hourly:
        return m_hourlyCandles;
    case Stage::Minute:
        return m_minuteCandles;
    case Stage::Main:
        break;
    }
    return m_mainCandles;
}

void JsonStageDownloader::fetch(Stage stage, QNetworkReply *reply)
{
    if (!reply) {
        fail(RequestError, m_sourceName + QStringLiteral(": createNetCandleRequest error"));
        assembleResponse();
        return;
    }
    auto *parser = new IexJsonDocumentParser();
    m_reply = reply;
    m_parser = parser;
    // An error is handed to the parser instead of being reported here, so it reaches onParsed()
    // like a body does.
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
    connect(parser, &IexJsonDocumentParser::finishedParsing, this, [this, stage, parser] { onParsed(stage, parser); });
}

void JsonStageDownloader::cancelPending()
{
    if (m_reply) {
        // Disconnect before abort(): aborting emits finished(), which would start the parser that
        // is given up just below.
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

void JsonStageDownloader::onParsed(Stage stage, IexJsonDocumentParser *parser)
{
    m_reply.clear();
    m_parser.clear();
    // An abort during decoding ends here without bars, and the derived class never sees the
    // document.
    if (isAborted() || isFinishedEmitted()) {
        emitFinishedOnce();
        endParser(parser);
        return;
    }
    if (parser->hasError) {
        fail(RequestError, m_sourceName + QStringLiteral(": network error: ") + parser->errorText);
        endParser(parser);
        assembleResponse();
        return;
    }
    // Taken before the parser is released, because onDocument() may already fetch the next stage
    // with a new one.
    const QJsonDocument document = parser->document();
    endParser(parser);
    onDocument(stage, document);
}

void JsonStageDownloader::assembleResponse()
{
    assemble(m_mainCandles, m_hourlyCandles, m_minuteCandles, marketdata::QuoteDelayStatus::Delayed);
}

} // namespace cxdata
