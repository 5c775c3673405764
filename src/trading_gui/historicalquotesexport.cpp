/*
 * Builds the export text bar by bar: writeRows walks an index range downwards, formatRow joins one
 * bar into a line, and formatTime and formatNumber supply its fields. hasFiniteRow runs before any
 * field is built, and an empty row is the signal by which writeRows counts a bar as left out. The
 * tick interval code changes the columns of a row and, for our own CSV, the proposed file name.
 * Nothing is kept between calls: each result follows from the arguments.
 */
#include "trading_gui/historicalquotesexport.h"

#include <QLocale>
#include <QTextStream>
#include <QVector>

#include <cmath>

#include "marketdata/timeframes.h"

namespace historicalquotes {

namespace {

// Compared as exact text, so a code in other case or spelling is written with open, high, low and
// close.
const QString kTickInterval = QStringLiteral("t1");

// A code that does not parse counts as not daily and so keeps its time of day. The count is
// ignored: several days per bar are daily too.
bool isDailyInterval(const QString &interval)
{
    cxdata::marketdata::DataIntervalType unit = cxdata::marketdata::DataIntervalType::NotSet;
    int count = 0;
    return cxdata::marketdata::parseInterval(interval, &unit, &count) && unit == cxdata::marketdata::DataIntervalType::Day;
}

// The caller must have checked msecs for NaN and infinity, since the cast to an integer is
// undefined for them; formatRow does so through hasFiniteRow.
QString formatTime(double msecs, const QString &format, Qt::TimeSpec timeSpec)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), timeSpec).toString(format);
}

} // namespace

QString formatNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Below 9.0e15 a double holds whole numbers exactly and they fit a qint64, so 1500000.0
    // becomes "1500000"; 1.25 goes on to the shortest form.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    // 'f' with the shortest precision gives the fewest digits that read back exactly,
    // without switching to an exponent for large or small magnitudes.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

namespace {

// The numbers a row of the format shows: a bar whose row would show a NaN or infinite one
// ("0" or "nan" to the importing program) gets no row at all.
bool hasFiniteRow(const TACandles &bars, int index, const RowOptions &options)
{
    const bool tick = options.interval == kTickInterval;
    QVector<double> shown{bars.timestamp.at(index), bars.volume.at(index), bars.close.at(index)};
    if (!tick)
        shown << bars.open.at(index) << bars.high.at(index) << bars.low.at(index);
    else if (options.format == OwnCsv)
        shown << bars.high.at(index) << bars.low.at(index);
    for (const double value : qAsConst(shown)) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

QString formatRow(const TACandles &bars, int index, const RowOptions &options)
{
    if (!hasFiniteRow(bars, index, options))
        return QString();
    const bool tick = options.interval == kTickInterval;
    const double time = bars.timestamp.at(index);
    QStringList fields;
    if (options.format == NinjaTrader7Text) {
        const QString timeFormat = isDailyInterval(options.interval) ? QStringLiteral("yyyyMMdd")
                                                                     : QStringLiteral("yyyyMMdd hhmmss");
        fields << formatTime(time, timeFormat, options.timeSpec);
        if (tick)
            fields << formatNumber(bars.close.at(index));
        else
            fields << formatNumber(bars.open.at(index)) << formatNumber(bars.high.at(index))
                   << formatNumber(bars.low.at(index)) << formatNumber(bars.close.at(index));
        fields << formatNumber(bars.volume.at(index));
        return fields.join(QLatin1Char(';'));
    }

    fields << formatTime(time, options.dateTimeFormat, options.timeSpec);
    if (!tick) {
        fields << formatNumber(bars.open.at(index)) << formatNumber(bars.high.at(index))
               << formatNumber(bars.low.at(index)) << formatNumber(bars.close.at(index));
    } else if (options.format == MetaTrader4Csv) {
        // The zeros keep the column count of a bar row: time, three zeros, close, volume.
        fields << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0")
               << formatNumber(bars.close.at(index));
    } else {
        // A tick of the broker history holds the bid in its high and the ask in its low.
        fields << formatNumber(bars.high.at(index)) << formatNumber(bars.low.at(index));
    }
    fields << formatNumber(bars.volume.at(index));
    return fields.join(QLatin1Char(','));
}

int writeRows(const TACandles &bars, int highest, int lowest, const RowOptions &options, QTextStream &stream)
{
    int leftOut = 0;
    // The range is cut to the bars there are: with 10 bars, 20 down to -3 writes rows 9 to 0.
    // Without bars highest becomes -1, the loop does not run and the result is 0.
    highest = qMin(highest, bars.size() - 1);
    for (int index = highest; index >= qMax(0, lowest); --index) {
        const QString row = formatRow(bars, index, options);
        if (row.isEmpty())
            ++leftOut;
        else
            stream << row << '\n';
    }
    return leftOut;
}

QString withoutUnsafeFileNameCharacters(const QString &text)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // "EUR/USD" becomes "EURUSD". The format category also drops invisible marks, which would
        // make two names look alike.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || unsafe.contains(c))
            continue;
        result.append(c);
    }
    return result;
}

QString proposedFileName(int format, const QString &symbol, const QString &interval, int offerSide,
                         const QDateTime &first, const QDateTime &last)
{
    const QString name = withoutUnsafeFileNameCharacters(symbol);
    const QString side = offerSide == 1 ? QStringLiteral("Ask") : QStringLiteral("Bid");
    // Neither interval nor range goes into this name: "EUR/USD" on side 0 gives "$EURUSD.Bid.txt".
    // A side other than 1 counts as bid.
    if (format == NinjaTrader7Text)
        return QStringLiteral("$%1.%2.txt").arg(name, side);

    // Tick rows of our own CSV carry both sides, so the name does not pick one.
    const QString sidePart = format == OwnCsv && interval == kTickInterval ? QStringLiteral("_")
                                                                           : QStringLiteral("_%1_").arg(side);
    // The time part has no colons, because the stamps are not passed through the character filter.
    const QString stamp = QStringLiteral("yyyy-MM-dd_hhmmss");
    return name + QLatin1Char('_') + withoutUnsafeFileNameCharacters(interval) + sidePart + first.toString(stamp)
           + QLatin1Char('_') + last.toString(stamp) + QStringLiteral(".csv");
}

QString fileFilter(int format)
{
    return format == NinjaTrader7Text ? QStringLiteral("Plain Text Document (*.txt)")
                                      : QStringLiteral("CSV Document (*.csv)");
}

} // namespace historicalquotes
