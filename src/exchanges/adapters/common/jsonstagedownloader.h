#pragma once

// The exchange candle downloaders whose answers are JSON bodies of plain GET requests
// (OKEx, HitBTC, Poloniex). Each stage's body is decoded on the thread pool; one request or
// decode is outstanding at a time; the failure texts name the source the same way for all
// of them. A source says what its main request is and, for each decoded answer, what it
// keeps and which stage follows.

#include <QJsonDocument>
#include <QPointer>
#include <QString>
#include <QVector>

#include "exchanges/adapters/common/stagedcandledownloader.h"

class IexJsonDocumentParser;
class QNetworkReply;

namespace cxdata {

class JsonStageDownloader : public StagedCandleDownloader
{
    Q_OBJECT

public:
    JsonStageDownloader(const QString &sourceName, const PriceHistoryRequest &request, QObject *parent = nullptr,
                        Clock *clock = Clock::instance());
    ~JsonStageDownloader() override;

    // The work starts from the event loop, after the handler has handed out the request id.
    void run() override;

    QString sourceName() const { return m_sourceName; }

protected:
    // Runs once, from the event loop: checks the request and fetches the main stage.
    virtual void start() = 0;
    // The decoded answer of a stage that did not fail; the source stores its candles and
    // fetches the next stage or assembles.
    virtual void onDocument(Stage stage, const QJsonDocument &document) = 0;

    // Waits for the reply of one stage; nullptr (no request could be built) fails the
    // download.
    void fetch(Stage stage, QNetworkReply *reply);
    // Checks the side and the interval against the table; false after finishing with the
    // failure.
    bool prepareOrFinish(const QVector<IntervalCode> &codes);

    QVector<ExchangeCandle> &candles(Stage stage);
    const QVector<ExchangeCandle> &candles(Stage stage) const
    {
        return const_cast<JsonStageDownloader *>(this)->candles(stage);
    }
    // Bars from the three lists, or none after a failure; finished() once.
    void assembleResponse();

    void cancelPending() override;

private slots:
    void runImp();

private:
    void onParsed(Stage stage, IexJsonDocumentParser *parser);

    QString m_sourceName;
    QVector<ExchangeCandle> m_mainCandles;
    QVector<ExchangeCandle> m_hourlyCandles;
    QVector<ExchangeCandle> m_minuteCandles;
    QPointer<QNetworkReply> m_reply;
    QPointer<IexJsonDocumentParser> m_parser;
};

} // namespace cxdata
