#pragma once

// The calendar side of a chart window, kept apart from the widget so that it can be checked
// without one: the intervals a chart offers, the period boundaries its session breaks are
// drawn at (computed once per kind and reused while they cover the bars), and the text that
// counts down to the close of the current bar.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/tradingschedule.h"

namespace chartperiods {

// The intervals offered in a chart's toolbar and interval menu, in their order.
const QStringList &offeredIntervals();

// Which boundaries an interval's session breaks fall on: "D1" trading days for intraday
// intervals, "M1" months for days, "Y1" years for weeks, months and quarters, and an empty
// key (no breaks) for anything else.
QString boundaryKey(const QString &interval);

// The text under the last-price tag: "mm:ss" below an hour, "hh:mm:ss" below a day, empty
// beyond; past the close "00:00", or nothing while the exchange is in its weekend closure.
// An invalid close time gives an empty text.
QString countdownText(const QDateTime &closeUtc, qint64 nowUtcMs,
                      const cxdata::marketdata::TradingSchedule &schedule);

// Period boundaries by kind. A list is reused while it covers the asked span and was
// computed for the same schedule: the boundaries of one exchange are not those of another
// (zone and trading-day start), so a symbol change must not leave stale breaks behind.
class BoundaryCache
{
public:
    // The UTC milliseconds of the boundaries of the interval's kind around [first, last].
    QVector<qint64> boundaries(const QString &interval, qint64 first, qint64 last,
                               const cxdata::marketdata::TradingSchedule &schedule);
    // How many lists were computed rather than reused (for tests of the reuse).
    int computations() const { return m_computations; }
    void clear() { m_lists.clear(); }

private:
    struct Entry
    {
        cxdata::marketdata::TradingSchedule schedule;
        QVector<qint64> times;
    };
    QHash<QString, Entry> m_lists;
    int m_computations = 0;
};

} // namespace chartperiods
