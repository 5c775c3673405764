#pragma once

// The JSON stage downloaders that ask an exchange for candles by interval code, count and
// time window (Bitfinex, Binance): after the main candles come hourly and minute candles
// from one second before the newest candle just received, while the request reaches up to
// now. A source supplies its table, how one stage's request is sent and how its rows are
// read.

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVector>

#include "exchanges/adapters/common/jsonstagedownloader.h"

namespace cxdata {

class RestCandleDownloader : public JsonStageDownloader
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

    using JsonStageDownloader::JsonStageDownloader;
    ~RestCandleDownloader() override;

    // Where a [time ms, ...] row keeps its prices and volume.
    struct RowColumns
    {
        int open;
        int high;
        int low;
        int close;
        int volume;
    };
    // Array rows of [time ms, ...] into candles, in the order given. A row that is no array,
    // or has a cell that is not usable, is no candle.
    static QVector<ExchangeCandle> readTimedRows(const QJsonArray &rows, RowColumns columns);

protected:
    virtual QVector<IntervalCode> codes() const = 0;
    // The interval error when the table cannot build the requested interval.
    virtual QString unmappedIntervalText() const = 0;
    // The GET of one stage, or nullptr when no request can be built from it.
    virtual QNetworkReply *send(const StageRequest &request) = 0;
    // The candles of one answer's rows.
    virtual QVector<ExchangeCandle> parseCandles(const QJsonArray &rows) const = 0;

    void start() override;
    void onDocument(Stage stage, const QJsonDocument &document) override;

private:
    void sendStage(Stage stage, const StageRequest &request);

    StageRequest m_sent; // the request of the stage outstanding
};

} // namespace cxdata
