#include "exchanges/clients/gemini/gemwebsocketworker.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

#include "exchanges/clients/common/jsonnumber.h"
#include "exchanges/clients/common/minutevolume.h"

namespace gemq {
namespace {

// Decimal text as the exchange writes numbers; anything that is not a finite number reads
// as not ok.
double decimal(const QJsonValue &value, bool *ok)
{
    const double number = value.toString().toDouble(ok);
    if (*ok && !std::isfinite(number))
        *ok = false;
    return *ok ? number : 0.0;
}

} // namespace

GemWebSocketWorker::GemWebSocketWorker(cxdata::Clock *clock, const QString &symbol)
    : cxfeed::ParserWorkerBase(cxfeed::policies::Gemini, clock)
    , m_symbol(symbol)
{
    qRegisterMetaType<TradeEvent>("gemq::TradeEvent");
    qRegisterMetaType<QVector<TradeEvent>>("QVector<gemq::TradeEvent>");
    qRegisterMetaType<cxdata::marketdata::BidAskUpdate>("cxdata::marketdata::BidAskUpdate");
    qRegisterMetaType<UpdateBatch>("gemq::UpdateBatch");
}

GemWebSocketWorker::~GemWebSocketWorker() = default;

bool GemWebSocketWorker::samePrice(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

void GemWebSocketWorker::parseFrame(const QByteArray &utf8)
{
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("heartbeat"))
        emit heartbeatEvent();
    else if (type == QLatin1String("update"))
        parseUpdate(message);
}

void GemWebSocketWorker::parseUpdate(const QJsonObject &message)
{
    // The first update of a connection carries no time; one that is no usable number
    // counts as that. Its book changes still build the book, but its trades stand nowhere.
    qint64 ts = 0;
    const bool timed = cxfeed::readTimeMs(message.value(QLatin1String("timestampms")), 1, &ts)
        && cxfeed::isLiveTimeMs(ts, clock()->currentMSecsSinceEpoch());
    const qint64 minute = cxfeed::MinuteVolumeTable::minuteStart(ts);
    if (!m_hasMinute || m_currentMinute < minute) {
        m_hasMinute = true;
        m_minuteVolume = 0.0;
        m_currentMinute = minute;
    }

    const QJsonArray events = message.value(QLatin1String("events")).toArray();
    for (const QJsonValue &value : events) {
        const QJsonObject event = value.toObject();
        const QString type = event.value(QLatin1String("type")).toString();
        if (type == QLatin1String("trade")) {
            bool ok = false;
            const double amount = decimal(event.value(QLatin1String("amount")), &ok);
            // A trade without a readable amount (or a price above 0 the adapters could
            // show) is not a trade one can chart; "nan" or a negative amount would spoil
            // the volume of the whole minute.
            bool priceOk = false;
            const double price = decimal(event.value(QLatin1String("price")), &priceOk);
            if (!timed || !ok || !priceOk || price <= 0.0 || amount < 0.0)
                continue;
            m_minuteVolume += amount;
            m_trades.append(TradeEvent{m_symbol, price, amount, ts, m_minuteVolume});
        } else if (type == QLatin1String("change")) {
            applyChange(event);
        }
    }
    if (timed)
        m_lastUpdateTime = ts;
}

void GemWebSocketWorker::applyChange(const QJsonObject &change)
{
    // A change of no known side belongs to neither; applied to one it would break that side.
    const QString sideName = change.value(QLatin1String("side")).toString();
    const bool bid = sideName == QLatin1String("bid");
    if (!bid && sideName != QLatin1String("ask"))
        return;
    QVector<Level> &side = bid ? m_bids : m_asks;

    bool ok = false;
    const double price = decimal(change.value(QLatin1String("price")), &ok);
    // Without a price there is no level to change; reading it as 0 would put a level at 0.
    if (!ok)
        return;
    bool sizeOk = false;
    const double size = std::abs(decimal(change.value(QLatin1String("remaining")), &sizeOk));

    // First level that does not come before the price in the side's order.
    const auto comesBefore = [bid](const Level &level, double p) {
        if (samePrice(level.first, p))
            return false;
        return bid ? level.first > p : level.first < p;
    };
    const auto position = std::lower_bound(side.begin(), side.end(), price, comesBefore);
    const bool atLevel = position != side.end() && samePrice(position->first, price);

    if (size != 0.0) {
        if (atLevel)
            position->second = size;
        else
            side.insert(position, Level(price, size));
    } else if (atLevel) {
        side.erase(position);
    }
}

void GemWebSocketWorker::flushBatches()
{
    UpdateBatch batch;
    batch.trades.swap(m_trades);
    if (!batch.trades.isEmpty())
        emit tradeEvents(batch.trades);
    // Until an update brings a time the best prices would stand at 1970.
    if (!m_bids.isEmpty() && !m_asks.isEmpty() && m_lastUpdateTime > 0) {
        const double bid = m_bids.constFirst().first;
        const double ask = m_asks.constFirst().first;
        if (!samePrice(bid, m_lastReported.bid) || !samePrice(ask, m_lastReported.ask)) {
            m_lastReported = cxdata::marketdata::BidAskUpdate{bid, ask, m_lastUpdateTime};
            batch.hasBidAsk = true;
            batch.bidAsk = m_lastReported;
            emit bidAskUpdate(m_lastReported);
        }
    }
    if (!batch.trades.isEmpty() || batch.hasBidAsk)
        emit updateBatch(batch);
}

} // namespace gemq
