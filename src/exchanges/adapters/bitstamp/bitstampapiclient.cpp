#include "exchanges/adapters/bitstamp/bitstampapiclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "exchanges/clients/common/jsonnumber.h"

namespace bstamp {

BitstampTickWorker::BitstampTickWorker(cxdata::Clock *clock) : PusherTickWorker(clock)
{
    qRegisterMetaType<bstamp::TradeEvent>("bstamp::TradeEvent");
    qRegisterMetaType<QVector<bstamp::TradeEvent>>("QVector<bstamp::TradeEvent>");
}

BitstampTickWorker::~BitstampTickWorker() = default;

void BitstampTickWorker::enqueueTextMessage(QString event, QString currencyPair, QString message)
{
    if (event != QLatin1String("trade"))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject trade = document.object();
    // A trade without its time would stand at 1970 and one far from now would open a bar
    // nowhere near the chart's last; one without a price above 0 would draw a spike to the
    // floor, and a negative amount would take volume away. The numbers come as numbers or as
    // text. "type" is 0 for a buy and 1 for a sell.
    TradeEvent record;
    if (!tradeTimeMs(trade.value(QLatin1String("timestamp")), &record.time)
        || !cxfeed::isLiveTimeMs(record.time, clock()->currentMSecsSinceEpoch())
        || !cxfeed::readTradeValues(trade.value(QLatin1String("price")), trade.value(QLatin1String("amount")),
                                    &record.price, &record.amount))
        return;
    record.symbol = currencyPair;
    const QJsonValue type = trade.value(QLatin1String("type"));
    record.side = type == QJsonValue(0) ? cxfeed::TradeSide::Buy
               : type == QJsonValue(1) ? cxfeed::TradeSide::Sell
                                       : cxfeed::TradeSide::Unknown;
    record.minuteVolume = addToMinute(currencyPair, record.time, record.amount);
    m_queue.append(record);
}

void BitstampTickWorker::flushQueue()
{
    if (m_queue.isEmpty())
        return;
    emit tradeEvents(m_queue);
    m_queue.clear();
}

BitstampApiClient::BitstampApiClient(QSharedPointer<kestal::Log> log, QObject *parent)
    : PusherTradeClient(std::move(log), QString::fromLatin1(kDefaultApplicationKey), QString(), parent)
{
    auto *worker = new BitstampTickWorker();
    connect(worker, &BitstampTickWorker::tradeEvents, this, &BitstampApiClient::onTradeEventsReceived);
    startWorker(worker);
}

BitstampApiClient::~BitstampApiClient() = default;

QString BitstampApiClient::channelName(const QString &pair) const
{
    if (pair.compare(QLatin1String("btcusd"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("live_trades");
    return QStringLiteral("live_trades_") + pair;
}

void BitstampApiClient::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

} // namespace bstamp
