#include "exchanges/clients/binance/binancetradeswebsocketworker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>


#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/common/minutevolume.h"

namespace bncq {

BinanceTradesWebSocketWorker::BinanceTradesWebSocketWorker(cxdata::Clock *clock, const QString &symbol)
    : cxfeed::ParserWorkerBase(cxfeed::policies::Binance, clock)
    , m_symbol(symbol)
{
    qRegisterMetaType<TradeEvent>("bncq::TradeEvent");
    qRegisterMetaType<QVector<TradeEvent>>("QVector<bncq::TradeEvent>");
}

BinanceTradesWebSocketWorker::~BinanceTradesWebSocketWorker() = default;

void BinanceTradesWebSocketWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    if (message.value(QLatin1String("e")).toString() != QLatin1String("aggTrade"))
        return;

    // A trade without its time, a readable quantity or a price above 0 is no trade to chart
    // (a price of 0 would draw a spike to the floor); "nan" or a negative quantity would
    // spoil the volume of the whole minute. A time far from the clock is no live trade time either.
    qint64 ms = 0;
    double quantity = 0.0;
    double price = 0.0;
    if (!message.value(QLatin1String("E")).isDouble() || !cxfeed::readTimeMs(message.value(QLatin1String("E")), 1, &ms)
        || !cxfeed::isLiveTimeMs(ms, clock()->currentMSecsSinceEpoch())
        || !cxfeed::readNonNegative(message.value(QLatin1String("q")), &quantity)
        || !cxfeed::readDecimal(message.value(QLatin1String("p")), &price) || price <= 0.0)
        return;

    const qint64 minute = cxfeed::MinuteVolumeTable::minuteStart(ms);
    if (!m_hasMinute || m_minuteStart < minute) {
        m_hasMinute = true;
        m_minuteVolume = 0.0;
        m_minuteStart = minute;
    }
    // A late trade of an earlier minute counts into the current one.
    m_minuteVolume += quantity;
    m_trades.append(TradeEvent{m_symbol, price, quantity, ms, m_minuteVolume});
}

void BinanceTradesWebSocketWorker::flushBatches()
{
    if (m_trades.isEmpty())
        return;
    QVector<TradeEvent> batch;
    batch.swap(m_trades);
    emit tradeEvents(batch);
}

} // namespace bncq
