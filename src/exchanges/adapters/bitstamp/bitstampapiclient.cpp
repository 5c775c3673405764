#include "exchanges/adapters/bitstamp/bitstampapiclient.h"

#include <QJsonDocument>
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
    // A trade without its time would stand at 1970, and a negative amount would take volume
    // away; the amount comes as a number or as text.
    qint64 timeMs = 0;
    double amount = 0.0;
    if (!tradeTimeMs(trade.value(QLatin1String("timestamp")), &timeMs)
        || !cxfeed::readNonNegative(trade.value(QLatin1String("amount")), &amount))
        return;
    m_queue.append(TradeEvent{currencyPair, trade, addToMinute(currencyPair, timeMs, amount)});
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
