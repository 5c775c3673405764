#pragma once

// The Binance client object the exchange's price-history handler holds: one market-data
// feed per subscribed symbol, their trades re-emitted, their states kept and aggregated.

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include "exchanges/clients/binance/connectionstate.h"
#include "exchanges/clients/binance/tradeevent.h"

namespace bncq {

class BinanceMarketDataFeed;

class BinanceQt : public QObject
{
    Q_OBJECT

public:
    explicit BinanceQt(QObject *parent = nullptr);
    ~BinanceQt() override;

    // The stream endpoint setting; symbols subscribed afterwards use it.
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    // Starts the symbol's trade stream; a second call keeps the one stream and the one
    // connection to lastTradeEvent. The caller counts its own subscribers.
    void subscribeTrades(const QString &symbol);
    // Stops the stream and drops the symbol; nothing more is reported for it.
    void unsubscribeTrades(const QString &symbol);

    ConnectionState connectionState() const;

signals:
    void lastTradeEvent(QString symbol, bncq::TradeEvent trade);
    // A symbol stream's trades as one batch, just before its lastTradeEvent signals.
    void tradeEvents(QString symbol, QVector<bncq::TradeEvent> trades);
    void connectionStateChanged(QString symbol, bncq::ConnectionState state);

private slots:
    void onFeedConnectionStateChanged(QString symbol);

private:
    QHash<QString, BinanceMarketDataFeed *> m_feeds;
    QHash<QString, ConnectionState> m_states;
    QUrl m_url;
};

} // namespace bncq
