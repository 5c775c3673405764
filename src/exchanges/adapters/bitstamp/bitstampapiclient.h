#pragma once

// The Bitstamp trade client: "live_trades" for bitcoin in dollars, "live_trades_<pair>" for
// every other pair, each message one JSON object per trade, stamped by the exchange.

#include <QVector>

#include "exchanges/adapters/bitstamp/pushertradeclient.h"
#include "exchanges/adapters/bitstamp/tradeevent.h"

namespace bstamp {

class BitstampTickWorker : public PusherTickWorker
{
    Q_OBJECT

public:
    explicit BitstampTickWorker(cxdata::Clock *clock = cxdata::Clock::instance());
    ~BitstampTickWorker() override;

public slots:
    void enqueueTextMessage(QString event, QString currencyPair, QString message) override;

signals:
    void tradeEvents(QVector<bstamp::TradeEvent> trades);

protected:
    void flushQueue() override;

private:
    QVector<TradeEvent> m_queue;
};

class BitstampApiClient : public PusherTradeClient
{
    Q_OBJECT

public:
    // Bitstamp's public Pusher application; the service's default cluster.
    static constexpr const char *kDefaultApplicationKey = "de504dc5763aeef9ff52";

    explicit BitstampApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~BitstampApiClient() override;

    QString channelName(const QString &pair) const override;

signals:
    void lastTradeEvent(bstamp::TradeEvent trade);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QVector<bstamp::TradeEvent> trades);

private slots:
    void onTradeEventsReceived(QVector<bstamp::TradeEvent> trades);
};

} // namespace bstamp
