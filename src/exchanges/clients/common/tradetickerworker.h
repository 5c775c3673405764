#pragma once

// The parser worker of a member whose stream gives trades and tickers. The batches, the
// minute volumes and the hand-over are the same for every such member; the member keeps
// its own parse step and declares its own `tradeEvents` and `tickerEvents` signals, whose
// argument types carry its namespace for queued connections.
//
// Derived is the member's worker itself (it must declare those two signals).

#include <QByteArray>
#include <QMetaType>
#include <QVector>

#include "exchanges/clients/common/minutevolume.h"
#include "exchanges/clients/common/parserworkerbase.h"
#include "exchanges/clients/common/traderecord.h"

namespace cxfeed {

template<typename Derived, typename Trade, typename Ticker>
class TradeTickerWorker : public ParserWorkerBase
{
protected:
    // The names are the ones the member's signals spell ("ns::TradeEvent"); queued
    // connections look the types up by exactly these.
    TradeTickerWorker(const FeedPolicy &policy, cxdata::Clock *clock, const char *tradeName, const char *tickerName)
        : ParserWorkerBase(policy, clock)
    {
        registerWithVector<Trade>(tradeName);
        registerWithVector<Ticker>(tickerName);
    }

    // Trades before tickers, each in one signal; an empty batch emits nothing.
    void flushBatches() override
    {
        auto *self = static_cast<Derived *>(this);
        if (!m_trades.isEmpty()) {
            QVector<Trade> batch;
            batch.swap(m_trades);
            emit self->tradeEvents(batch);
        }
        if (!m_tickers.isEmpty()) {
            QVector<Ticker> batch;
            batch.swap(m_tickers);
            emit self->tickerEvents(batch);
        }
    }

    // For members whose trades are the shared TradeRecord: the trade joins the batch with its
    // minute volume when its time (near the clock), price and amount are usable (both JSON
    // forms read), and is dropped otherwise. True when it joined.
    bool appendTrade(const QString &symbol, const QJsonValue &price, const QJsonValue &amount, qint64 time,
                     TradeSide side = TradeSide::Unknown)
    {
        TradeRecord trade;
        if (!isLiveTimeMs(time, clock()->currentMSecsSinceEpoch())
            || !readTradeValues(price, amount, &trade.price, &trade.amount))
            return false;
        trade.symbol = symbol;
        trade.time = time;
        trade.side = side;
        trade.minuteVolume = m_minuteVolumes.add(symbol, MinuteVolumeTable::minuteStart(time), trade.amount);
        m_trades.append(trade);
        return true;
    }

    QVector<Trade> m_trades;
    QVector<Ticker> m_tickers;
    MinuteVolumeTable m_minuteVolumes;

private:
    template<typename Event>
    static void registerWithVector(const char *name)
    {
        qRegisterMetaType<Event>(name);
        qRegisterMetaType<QVector<Event>>(QByteArray("QVector<" + QByteArray(name) + '>').constData());
    }
};

} // namespace cxfeed
