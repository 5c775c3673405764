/*
 * Supplies the calendar rules of a chart: its interval codes, the kind of period boundary each one
 * uses, the countdown to a bar's close and a cache of boundary times. The cache turns an interval
 * into a key through boundaryKey, so intervals with the same key share one list. Exchange time and
 * the boundaries themselves come from the trading schedule functions.
 */
#include "chart/chartperiods.h"

#include <QTime>

namespace chartperiods {

const QStringList &offeredIntervals()
{
    static const QStringList intervals = {
        QStringLiteral("s1"),  QStringLiteral("s2"),  QStringLiteral("s3"),  QStringLiteral("s4"),
        QStringLiteral("s5"),  QStringLiteral("s6"),  QStringLiteral("s10"), QStringLiteral("s12"),
        QStringLiteral("s15"), QStringLiteral("s20"), QStringLiteral("s30"), QStringLiteral("m1"),
        QStringLiteral("m2"),  QStringLiteral("m3"),  QStringLiteral("m4"),  QStringLiteral("m5"),
        QStringLiteral("m6"),  QStringLiteral("m10"), QStringLiteral("m12"), QStringLiteral("m15"),
        QStringLiteral("m20"), QStringLiteral("m30"), QStringLiteral("H1"),  QStringLiteral("H2"),
        QStringLiteral("H3"),  QStringLiteral("H4"),  QStringLiteral("H6"),  QStringLiteral("H8"),
        QStringLiteral("H12"), QStringLiteral("D1"),  QStringLiteral("W1"),  QStringLiteral("M1"),
        QStringLiteral("Q1"),  QStringLiteral("Y1")};
    return intervals;
}

QString boundaryKey(const QString &interval)
{
    // Interval codes are case-sensitive: "m" is a minute, "M" a month.
    for (QChar c : interval) {
        // The whole code is searched, so "m15" and "H4" both give "D1", while "M1" holds none of
        // these letters and falls through to "Y1".
        if (c == QLatin1Char('t') || c == QLatin1Char('s') || c == QLatin1Char('m') || c == QLatin1Char('H'))
            return QStringLiteral("D1");
    }
    if (interval.startsWith(QLatin1Char('D')))
        return QStringLiteral("M1");
    if (interval.startsWith(QLatin1Char('W')) || interval.startsWith(QLatin1Char('M'))
        || interval.startsWith(QLatin1Char('Q')))
        return QStringLiteral("Y1");
    return QString();
}

QString countdownText(const QDateTime &closeUtc, qint64 nowUtcMs,
                      const cxdata::marketdata::TradingSchedule &schedule)
{
    if (!closeUtc.isValid())
        return QString();
    // Whole seconds, cut toward zero: 125000 ms left give 125 and "02:05", while the last 999 ms
    // already count as closed.
    const qint64 s = (closeUtc.toMSecsSinceEpoch() - nowUtcMs) / 1000;
    if (s > 0 && s < 3600)
        return QTime(0, 0).addSecs(int(s)).toString(QStringLiteral("mm:ss"));
    if (s >= 3600 && s < 86400)
        return QTime(0, 0).addSecs(int(s)).toString(QStringLiteral("hh:mm:ss"));
    // QTime wraps at 24 hours, so a longer wait would show a wrong time.
    if (s >= 86400)
        return QString();
    if (cxdata::marketdata::isWeekendTime(cxdata::marketdata::toExchangeTime(nowUtcMs, schedule), schedule))
        return QString();
    return QStringLiteral("00:00");
}

QVector<qint64> BoundaryCache::boundaries(const QString &interval, qint64 first, qint64 last,
                                          const cxdata::marketdata::TradingSchedule &schedule)
{
    const QString key = boundaryKey(interval);
    if (key.isEmpty())
        return {};
    auto it = m_lists.constFind(key);
    // The list must reach both ends of the span; one that stops short of either is computed again.
    // A hit may return times outside the span.
    if (it != m_lists.constEnd() && it->schedule == schedule && !it->times.isEmpty()
        && it->times.constFirst() <= first && it->times.constLast() >= last)
        return it->times;

    QVector<qint64> times;
    if (key == QLatin1String("D1"))
        times = cxdata::marketdata::dayBoundaries(first, last, schedule);
    else if (key == QLatin1String("M1"))
        times = cxdata::marketdata::monthBoundaries(first, last, schedule);
    else
        times = cxdata::marketdata::yearBoundaries(first, last, schedule);
    ++m_computations;
    // Replaces the key's previous list, so each kind keeps only the span and schedule computed
    // last.
    m_lists.insert(key, Entry{schedule, times});
    return times;
}

} // namespace chartperiods
