#pragma once

// Parses one Binance aggregated-trade stream on its socket's worker thread into trade
// records with the minute volume. Every frame is traffic; only "aggTrade" messages give
// records.

#include <QVector>

#include "exchanges/clients/binance/tradeevent.h"
#include "exchanges/clients/common/parserworkerbase.h"

namespace bncq {

class BinanceTradesWebSocketWorker : public cxfeed::ParserWorkerBase
{
    Q_OBJECT

public:
    // symbol: the stream's, which its trade records carry.
    explicit BinanceTradesWebSocketWorker(cxdata::Clock *clock = cxdata::Clock::instance(),
                                          const QString &symbol = QString());
    ~BinanceTradesWebSocketWorker() override;

signals:
    void tradeEvents(QVector<bncq::TradeEvent> trades);

protected:
    void parseFrame(const QByteArray &utf8) override;
    void flushBatches() override;

private:
    qint64 m_minuteStart = 0; // milliseconds since the epoch, UTC
    bool m_hasMinute = false;
    double m_minuteVolume = 0.0;
    QVector<TradeEvent> m_trades;
    QString m_symbol;
};

} // namespace bncq
