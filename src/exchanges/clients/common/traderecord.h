#pragma once

// One trade as every feed's parser worker hands it to the GUI thread: every value already
// read from the exchange's message, so nothing past the worker parses the frame again. A
// record is only made from a trade with a usable time, a price above 0 and an amount that
// is not negative; anything else is dropped on the worker.
//
// Each feed names it as its own `TradeEvent` (`okex::TradeEvent`, `gemq::TradeEvent` and so
// on) and registers that name for its queued connections; the record itself is the same for
// all of them.

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "exchanges/clients/common/jsonnumber.h"

namespace cxfeed {

enum class TradeSide : quint8 { Unknown, Buy, Sell };

struct TradeRecord
{
    QString symbol;            // as subscribed
    double price = 0.0;        // finite, above 0
    double amount = 0.0;       // finite, not negative
    qint64 time = 0;           // milliseconds since the epoch, UTC, within isUsableTimeMs
    double minuteVolume = 0.0; // the symbol's amount traded in the trade's minute, this one included
    TradeSide side = TradeSide::Unknown; // the taker's side where the exchange says it
};

// The price and amount of a trade, each a JSON number or text holding one: the price above
// 0 (a zero price would draw a spike to the floor), the amount not negative (it would take
// volume away).
inline bool readTradeValues(const QJsonValue &priceValue, const QJsonValue &amountValue, double *price,
                            double *amount)
{
    return readDecimal(priceValue, price) && *price > 0.0 && readNonNegative(amountValue, amount);
}

// "buy"/"sell" in any case; Unknown otherwise.
inline TradeSide tradeSide(const QString &text)
{
    if (text.compare(QLatin1String("buy"), Qt::CaseInsensitive) == 0)
        return TradeSide::Buy;
    if (text.compare(QLatin1String("sell"), Qt::CaseInsensitive) == 0)
        return TradeSide::Sell;
    return TradeSide::Unknown;
}

} // namespace cxfeed

Q_DECLARE_METATYPE(cxfeed::TradeRecord)
Q_DECLARE_METATYPE(QVector<cxfeed::TradeRecord>)
