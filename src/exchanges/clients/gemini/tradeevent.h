#pragma once

// One trade of a Gemini "update" message, with the symbol's traded amount within the minute
// of that message (this trade included). The worker reads the numbers once, on its own
// thread, so the GUI thread converts no text.

#include <QMetaType>
#include <QVector>

namespace gemq {

struct TradeEvent
{
    qint64 time = 0;           // "timestampms" of the update that carried it
    double price = 0.0;        // "price", a finite number
    double amount = 0.0;       // "amount", finite and not negative
    double minuteVolume = 0.0;
};

} // namespace gemq

Q_DECLARE_METATYPE(gemq::TradeEvent)
Q_DECLARE_METATYPE(QVector<gemq::TradeEvent>)
