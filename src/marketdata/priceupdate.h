#pragma once

// One live price of one symbol. Feeds emit many thousands a second and every chart, quote
// panel and alert receives them, so the record stays small: one shared string and plain
// numbers, no allocation when it is copied.

#include <QMetaType>
#include <QString>
#include <QVector>

#include "marketdata/marketdatatypes.h"

namespace cxdata {
namespace marketdata {

struct PriceUpdate
{
    // Selects the combined form, whose arguments are those of the quote form.
    struct CombinedForm
    {
        explicit constexpr CombinedForm() = default;
    };
    static constexpr CombinedForm Combined{};

    QString symbol;
    double bid = 0.0;   // in the trade form: the last traded price
    double ask = 0.0;   // 0 in the trade form
    double volume = 0.0; // volume of the current minute so far
    qint64 timestamp = 0; // ms since the epoch (UTC)
    bool hasBidAsk = false;
    bool hasLast = false;
    QuoteDelayStatus delayStatus = QuoteDelayStatus::None;

    PriceUpdate() = default;

    // Quote form: a bid and an ask.
    PriceUpdate(QString symbolCode, double bidPrice, double askPrice, double minuteVolume,
                qint64 time, QuoteDelayStatus status) noexcept
        : symbol(std::move(symbolCode)), bid(bidPrice), ask(askPrice), volume(minuteVolume),
          timestamp(time), hasBidAsk(true), hasLast(false), delayStatus(status)
    {
    }

    // Trade form: the traded price goes to bid.
    PriceUpdate(QString symbolCode, double price, double minuteVolume, qint64 time,
                QuoteDelayStatus status) noexcept
        : symbol(std::move(symbolCode)), bid(price), ask(0.0), volume(minuteVolume),
          timestamp(time), hasBidAsk(false), hasLast(true), delayStatus(status)
    {
    }

    // Combined form: a quote whose bid also serves as the last price.
    PriceUpdate(CombinedForm, QString symbolCode, double bidPrice, double askPrice,
                double minuteVolume, qint64 time, QuoteDelayStatus status) noexcept
        : symbol(std::move(symbolCode)), bid(bidPrice), ask(askPrice), volume(minuteVolume),
          timestamp(time), hasBidAsk(true), hasLast(true), delayStatus(status)
    {
    }

    friend bool operator==(const PriceUpdate &a, const PriceUpdate &b)
    {
        return a.symbol == b.symbol && a.bid == b.bid && a.ask == b.ask && a.volume == b.volume
            && a.timestamp == b.timestamp && a.hasBidAsk == b.hasBidAsk && a.hasLast == b.hasLast
            && a.delayStatus == b.delayStatus;
    }
    friend bool operator!=(const PriceUpdate &a, const PriceUpdate &b) { return !(a == b); }
};

} // namespace marketdata
} // namespace cxdata

Q_DECLARE_TYPEINFO(cxdata::marketdata::PriceUpdate, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(cxdata::marketdata::PriceUpdate)
Q_DECLARE_METATYPE(QVector<cxdata::marketdata::PriceUpdate>)
