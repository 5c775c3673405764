#pragma once

// Parses the frames of the OKEx stream on the feed's worker thread. Channel messages come as
// a JSON array of {"channel", "data"} elements; each channel is routed through the shared
// subscription map to the symbol as subscribed. Deals carry only a time of day in UTC+08:00,
// so their date is rebuilt from the current day there.

#include <QJsonObject>
#include <QVector>

#include "exchanges/clients/common/tradetickerworker.h"
#include "exchanges/clients/okex/subscriptionmap.h"
#include "exchanges/clients/okex/tradeevent.h"

namespace okex {

class OkexWebSocketFeedWorker : public cxfeed::TradeTickerWorker<OkexWebSocketFeedWorker, TradeEvent, TickerEvent>
{
    Q_OBJECT

public:
    OkexWebSocketFeedWorker(SubscriptionMapPtr subscriptions, cxdata::Clock *clock = cxdata::Clock::instance());
    ~OkexWebSocketFeedWorker() override;

signals:
    void tradeEvents(QVector<okex::TradeEvent> trades);
    void tickerEvents(QVector<okex::TickerEvent> tickers);

protected:
    void parseFrame(const QByteArray &utf8) override;

private:
    void appendDeals(const QString &symbol, const QJsonArray &deals);

    SubscriptionMapPtr m_subscriptions;
};

// The time of a deal stamped `timeOfDay` ("hh:mm:ss", UTC+08:00) that arrives at `nowMSecs`:
// today there, or yesterday when a deal stamped after noon arrives before noon. -1 when the
// stamp is no time of day.
qint64 dealTime(const QString &timeOfDay, qint64 nowMSecs);

// The record of a ticker message's "data" for `symbol`; false when it holds no usable last,
// bid or ask (the worker drops it).
bool readTicker(const QString &symbol, const QJsonObject &data, TickerEvent *ticker);

} // namespace okex
