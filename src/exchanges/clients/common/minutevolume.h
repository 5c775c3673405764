#pragma once

// The traded amount of a symbol within the minute of its latest trade, which the adapters
// pass on as the volume of a price update. One table per parser worker, used on the
// worker's thread only.
//
// A trade of a newer minute starts the minute afresh; a trade of the same minute adds to
// it, and so does a late trade of an earlier minute (it is counted into the newer minute
// rather than lost).

#include <QHash>
#include <QString>

#include <cmath>

namespace cxfeed {

class MinuteVolumeTable
{
public:
    // Start of the whole minute holding `msecsSinceEpoch`, also before 1970.
    static qint64 minuteStart(qint64 msecsSinceEpoch)
    {
        constexpr qint64 minute = 60000;
        qint64 start = msecsSinceEpoch - msecsSinceEpoch % minute;
        if (msecsSinceEpoch % minute < 0)
            start -= minute;
        return start;
    }

    // An amount the exchange wrote as "nan", "inf" or below zero would poison the whole
    // minute; it counts as nothing.
    static double saneAmount(double amount) { return std::isfinite(amount) && amount > 0.0 ? amount : 0.0; }

    // Counts `amount` for `symbol` at the minute starting at `minute`; the volume after it.
    double add(const QString &symbol, qint64 minute, double amount)
    {
        amount = saneAmount(amount);
        auto entry = m_entries.find(symbol);
        if (entry == m_entries.end()) {
            m_entries.insert(symbol, Entry{minute, amount});
            return amount;
        }
        if (entry->minute < minute)
            *entry = Entry{minute, amount};
        else
            entry->volume += amount;
        return entry->volume;
    }

private:
    struct Entry
    {
        qint64 minute = 0;
        double volume = 0.0;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace cxfeed
