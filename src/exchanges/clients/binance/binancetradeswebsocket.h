#pragma once

// The aggregated-trade stream of one Binance symbol: a member of the websocket feed family
// whose address names the stream, so nothing is ever sent over it. It reconnects whenever
// it was not stopped by its owner; an answered ping counts as life, so a quiet symbol whose
// server answers stays Active.

#include <QString>
#include <QUrl>
#include <QVector>

#include "exchanges/clients/binance/connectionstate.h"
#include "exchanges/clients/binance/tradeevent.h"
#include "exchanges/clients/common/websocketfeedbase.h"

namespace bncq {

class BinanceTradesWebSocket : public cxfeed::WebSocketFeedBase
{
    Q_OBJECT

public:
    using ConnectionState = bncq::ConnectionState;

    // The base address is the setting of the exchange's stream endpoint
    // (cxfeed::policies::Binance's address when empty).
    BinanceTradesWebSocket(const QString &symbol, QObject *parent = nullptr, const QUrl &baseUrl = QUrl(),
                           cxdata::Clock *clock = cxdata::Clock::instance());
    ~BinanceTradesWebSocket() override;

    QString symbol() const { return m_symbol; }
    ConnectionState connectionState() const { return ConnectionState(int(state())); }

    // Reports Disconnecting and closes (code 1000); no reconnect follows.
    void stop();

    // "<base>/ws/<symbol in lower case>@aggTrade", the symbol one percent-encoded segment.
    static QUrl streamUrl(const QUrl &baseUrl, const QString &symbol);

signals:
    void connectionStateChanged(bncq::ConnectionState newState, bncq::ConnectionState oldState);
    void lastTradeEvent(QString symbol, bncq::TradeEvent trade);
    void connectionStateChanged2(QString symbol);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QString symbol, QVector<bncq::TradeEvent> trades);

private slots:
    void onTradeEventsReceived(QVector<bncq::TradeEvent> trades);

protected:
    bool isSubscribed() const override { return true; }
    QUrl socketUrl() const override;
    void announceConnectionState(cxfeed::ConnectionState newState, cxfeed::ConnectionState oldState) override;

private:
    QString m_symbol;
};

} // namespace bncq
