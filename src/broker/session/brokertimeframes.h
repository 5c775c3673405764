#pragma once

// The broker serves history in a fixed set of its own timeframes, while charts ask for any
// interval code. These tables say how an interval the broker does not serve in the wanted form
// is asked as a base timeframe and a multiplier, which codes the broker path offers, and how
// the bar that holds a moment is placed on the broker's trading schedule: New York time, a
// trading day from 17:00 of the previous calendar day, weeks from Sunday.
//
// The history service (HistoricalOffer) keeps the tables; the time functions serve the history
// requests, the broker resampling and the login dialog's weekend check.

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QtGlobal>

namespace corvexa {
namespace forexconnect {

// Interval code -> (multiplier, base code): multiplier bars of the base make one bar of the code.
using TimeframeTable = QMap<QString, QPair<int, QString>>;

// The trading day of the broker starts 7 hours before midnight (17:00 New York time of the
// previous calendar day); every caller of adjustForWeekend passes it with the flag -1.
constexpr qint64 kBrokerDayStartOffset = -25200;
constexpr int kBrokerDayStartFlag = -1;

// The 21 rows of the market-data snapshot path; a code that is not here is asked as itself.
const TimeframeTable &snapshotTimeframeTable();
// The 34 rows of the price history communicator path; a code that is not here ("t1") stays as
// it is. The month is asked as 731 hours.
const TimeframeTable &communicatorTimeframeTable();
// The 35 interval codes the broker path offers, shortest first.
QStringList offeredTimeframes();

// The shared "America/New_York" zone, made once per process on first use.
const QTimeZone &newYorkTimeZone();

// The bar of the interval code that holds the date-time, as UTC milliseconds (start included,
// end excluded), on the New York schedule. False for an invalid date-time, a code that does not
// parse, and ticks (which have no bar).
bool fxcmBarPeriod(const QDateTime &dateTime, const QString &code, qint64 *start, qint64 *end);
// The same for a time in UTC milliseconds.
bool fxcmBarPeriod(qint64 utcMSecs, qint64 *start, qint64 *end, const QString &code);

// The start (or end, i.e. the next bar's start) of that bar in the date-time's own time spec;
// a null date-time for an invalid one; the input unchanged when the code does not parse.
QDateTime fxcmBarStart(const QDateTime &dateTime, const QString &code);
QDateTime fxcmBarEnd(const QDateTime &dateTime, const QString &code);

// Whether the UTC moment lies in the New York weekend closure (the two trading days from the
// end of Friday's, i.e. from Friday 17:00 New York time). Then the closure's start goes to
// *closureStart in UTC milliseconds. dayStartFlag -1 says the offset reaches into the previous
// calendar day; the schedule reads that from the offset's sign, so the flag is only carried.
bool adjustForWeekend(qint64 utcMSecs, qint64 dayStartOffset, int dayStartFlag,
                      qint64 *closureStart = nullptr);

} // namespace forexconnect
} // namespace corvexa
