#pragma once

// History from Cryptowatch's OHLC interface, for every feed whose catalogue record names
// "CRYPTOWATCH" as a history source (the only source of GEMINI, BITSTAMP and WEX).
//
// The main request asks for one period; hourly and minute requests follow while the
// request reaches up to now. Each answer is decoded on the thread pool. At most one request
// or decode is outstanding at a time.

#include <QPointer>

#include "exchanges/adapters/common/stagedcandledownloader.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/cryptowatch/ohlcparsertask.h"

namespace cwch {
class FutureNetworkReply;
} // namespace cwch

namespace gemq {

class GemCandleDownloader : public cxdata::StagedCandleDownloader
{
    Q_OBJECT

public:
    GemCandleDownloader(cwch::CryptowatchQt *client, const QString &exchange, const QString &pair,
                        const cxdata::PriceHistoryRequest &request, QObject *parent = nullptr);
    ~GemCandleDownloader() override;

    // Sends the main request before it returns; a request that cannot be served finishes
    // from the event loop without sending anything.
    void run() override;

    QString exchange() const { return m_exchange; }
    QString pair() const { return m_pair; }

protected:
    void cancelPending() override;

private:
    void send(Stage stage, const cwch::OhlcRequest &query);
    void onReply(Stage stage, const cwch::OhlcRequest &query, cwch::FutureNetworkReply *reply);
    void onParsed(Stage stage, const cwch::OhlcRequest &query, cwch::OhlcParserTask *task);
    void sendFollowUp(Stage stage, const cwch::OhlcRequest &previous, const QVector<GdaxCandle> &justStored);
    QVector<GdaxCandle> mainConversion(const QVector<cwch::OhlcCandle> &rows) const;
    void assembleResponse();

    cwch::CryptowatchQt *m_client;
    QString m_exchange;
    QString m_pair;
    int m_period = 0; // seconds of the main candles
    QVector<GdaxCandle> m_mainCandles;
    QVector<GdaxCandle> m_hourlyCandles;
    QVector<GdaxCandle> m_minuteCandles;
    QPointer<cwch::FutureNetworkReply> m_reply;
    QPointer<cwch::OhlcParserTask> m_task;
};

} // namespace gemq
