#pragma once

// Parses the JSON-RPC frames of the HitBTC stream on the feed's worker thread: trade
// notifications (updates and snapshots alike) become TradeEvent records with the symbol's
// minute volume, ticker notifications TickerEvent records. Replies to our own requests and
// to the keep-alive give nothing, but count as traffic like every frame.

#include <QJsonObject>
#include <QVector>

#include "exchanges/clients/common/tradetickerworker.h"
#include "exchanges/clients/hitbtc/tradeevent.h"

namespace hitb {

class HitBtcWebSocketFeedWorker : public cxfeed::TradeTickerWorker<HitBtcWebSocketFeedWorker, TradeEvent, TickerEvent>
{
    Q_OBJECT

public:
    explicit HitBtcWebSocketFeedWorker(cxdata::Clock *clock = cxdata::Clock::instance());
    ~HitBtcWebSocketFeedWorker() override;

signals:
    void tradeEvents(QVector<hitb::TradeEvent> trades);
    void tickerEvents(QVector<hitb::TickerEvent> tickers);

protected:
    void parseFrame(const QByteArray &utf8) override;

private:
    void appendTrades(const QJsonObject &params);
    void appendTicker(const QJsonObject &params);
};

// The record of a "ticker" notification's params; false when it has no symbol, no usable time
// or no usable last, bid or ask (the worker drops it).
bool readTicker(const QJsonObject &params, TickerEvent *ticker);

} // namespace hitb
