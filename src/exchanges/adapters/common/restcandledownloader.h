#pragma once

// The REST candle downloaders that ask an exchange for candles by interval code, count and
// time window (Bitfinex, Binance): the work starts from the event loop after the handler
// has handed out the request id; each stage's answer is decoded on the thread pool; after
// the main candles come hourly and minute candles from one second before the newest candle
// just received, while the request reaches up to now. A source supplies its table, how one
// stage's request is sent and how its rows are read.

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QVector>

#include "exchanges/adapters/common/stagedcandledownloader.h"

class IexJsonDocumentParser;
class QNetworkReply;

namespace cxdata {

class RestCandleDownloader : public StagedCandleDownloader
{
    Q_OBJECT

public:
    // One stage's request: the source's interval code, the candles wanted (0 or less: the
    // source's default) and the window, each end only when valid.
    struct StageRequest
    {
        QString code;
        int limit = -1;
        QDateTime start;
        QDateTime end;
    };

    RestCandleDownloader(const QString &sourceName, const PriceHistoryRequest &request, QObject *parent = nullptr,
                         Clock *clock = Clock::instance());
    ~RestCandleDownloader() override;

    void run() override;

protected:
    virtual QVector<IntervalCode> codes() const = 0;
    // The interval error when the table cannot build the requested interval.
    virtual QString unmappedIntervalText() const = 0;
    // The GET of one stage, or nullptr when no request can be built from it.
    virtual QNetworkReply *send(const StageRequest &request) = 0;
    // The candles of one answer's rows.
    virtual QVector<ExchangeCandle> parseCandles(const QJsonArray &rows) const = 0;

    void cancelPending() override;

private slots:
    void runImp();

private:
    void sendStage(Stage stage, const StageRequest &request);
    void onParsed(Stage stage, const StageRequest &sent, IexJsonDocumentParser *parser);
    void assembleResponse();

    QString m_sourceName;
    QVector<ExchangeCandle> m_mainCandles;
    QVector<ExchangeCandle> m_hourlyCandles;
    QVector<ExchangeCandle> m_minuteCandles;
    QPointer<QNetworkReply> m_reply;
    QPointer<IexJsonDocumentParser> m_parser;
};

} // namespace cxdata
