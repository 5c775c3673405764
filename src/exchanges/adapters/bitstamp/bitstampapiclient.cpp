#include "exchanges/adapters/bitstamp/bitstampapiclient.h"

#include <QJsonDocument>
#include <QJsonValue>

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
    const qint64 seconds = wholeSecondsFromText(trade.value(QLatin1String("timestamp")).toString());
    const double amount = trade.value(QLatin1String("amount")).toDouble(0.0);
    m_queue.append(TradeEvent{currencyPair, trade, addToMinute(currencyPair, seconds * 1000, amount)});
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
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

} // namespace bstamp
