#pragma once

// The WEX trade client: channel "<pair>.trades" on the "eu" cluster; each message an array
// of [type, price, amount] entries with the numbers written as text.

#include <QVector>

#include "exchanges/adapters/bitstamp/pushertradeclient.h"
#include "exchanges/adapters/wex/tradeevent.h"

namespace wex {

class WexTickWorker : public bstamp::PusherTickWorker
{
    Q_OBJECT

public:
    explicit WexTickWorker(cxdata::Clock *clock = cxdata::Clock::instance());
    ~WexTickWorker() override;

public slots:
    void enqueueTextMessage(QString event, QString currencyPair, QString message) override;

signals:
    void tradeEvents(QVector<wex::TradeEvent> trades);

protected:
    void flushQueue() override;

private:
    QVector<TradeEvent> m_queue;
};

class WexPusherClient : public bstamp::PusherTradeClient
{
    Q_OBJECT

public:
    // WEX's documented public Pusher application and its cluster.
    static constexpr const char *kDefaultApplicationKey = "ee987526a24ba107824c";
    static constexpr const char *kDefaultCluster = "eu";

    explicit WexPusherClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~WexPusherClient() override;

    QString channelName(const QString &pair) const override;

signals:
    void lastTradeEvent(wex::TradeEvent trade);
    // The same trades as one batch, as the worker handed them over, before lastTradeEvent
    // goes out for each: the feed's handler takes them so.
    void tradeEvents(QVector<wex::TradeEvent> trades);

private slots:
    void onTradeEventsReceived(QVector<wex::TradeEvent> trades);
};

} // namespace wex
