#pragma once

// One Binance symbol: owns the symbol's trades stream and reports its status, which is the
// stream's state, or Disconnected while there is no stream.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "exchanges/clients/binance/connectionstate.h"
#include "exchanges/clients/binance/tradeevent.h"

namespace bncq {

class BinanceTradesWebSocket;

class BinanceMarketDataFeed : public QObject
{
    Q_OBJECT

public:
    BinanceMarketDataFeed(const QString &symbol, QObject *parent = nullptr, const QUrl &baseUrl = QUrl());
    ~BinanceMarketDataFeed() override;

    QString symbol() const { return m_symbol; }
    ConnectionState status() const { return m_status; }

    // Opens the trades stream unless it is already there.
    void startTrades();
    // Stops the stream for good and lets it go.
    void stopTrades();

signals:
    void lastTradeEvent(QString symbol, bncq::TradeEvent trade);
    // The stream's trades as one batch, just before its lastTradeEvent signals.
    void tradeEvents(QString symbol, QVector<bncq::TradeEvent> trades);
    void feedStateChanged(QString symbol);

private slots:
    void updateFeedStatus();
    void setFeedStatus(bncq::ConnectionState state);

private:
    QString m_symbol;
    QUrl m_baseUrl;
    QPointer<BinanceTradesWebSocket> m_trades;
    ConnectionState m_status = Disconnected;
};

} // namespace bncq
