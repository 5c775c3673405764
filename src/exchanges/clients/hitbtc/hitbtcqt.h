#pragma once

// The HitBTC client the feed's adapter holds: the stream of trades and tickers (forwarded
// from its feed) and the REST candles request. Both addresses are settings.

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "exchanges/clients/common/feedclient.h"
#include "exchanges/clients/hitbtc/hitbtcwebsocketfeed.h"

namespace hitb {

struct CandlesRequest
{
    QString symbol; // e.g. "ETHBTC"
    QString period; // the exchange's period code, e.g. "M1"
    int limit = 0;  // candles wanted; 0 or less leaves it to the exchange
};

class HitBtcQt : public cxfeed::RestFeedClient<HitBtcQt, HitBtcWebSocketFeed>
{
    Q_OBJECT

public:
    // The exchange never gives more candles per request than this.
    static constexpr int CandleLimitCap = 1000;

    // The REST base address the candles path is appended to.
    static QString defaultRestBaseUrl();

    explicit HitBtcQt(QObject *parent = nullptr, cxdata::Clock *clock = cxdata::Clock::instance());
    ~HitBtcQt() override;

    // <base>/api/2/public/candles/<symbol>?period=..&limit=.. (the limit capped, only when
    // above 0). Nothing when the symbol or the period is empty, or the symbol cannot be one
    // path segment.
    std::optional<QNetworkRequest> createCandlesRequest(const CandlesRequest &request) const;

signals:
    void lastTradeEvent(hitb::TradeEvent trade);
    // The stream's trades as one batch, just before its lastTradeEvent signals.
    void tradeEvents(QVector<hitb::TradeEvent> trades);
    void tickerEvent(hitb::TickerEvent ticker);
    // The stream's tickers as one batch, just before its tickerEvent signals.
    void tickerEvents(QVector<hitb::TickerEvent> tickers);
    void connectionStateChanged(hitb::ConnectionState newState, hitb::ConnectionState oldState);
};

} // namespace hitb
