// Chart symbols and interval codes as charts, links and settings carry them, with the time
// functions that cut time into bars fed from the same input.
//
// Input: 8 bytes of a time (ms, little-endian), 8 of a second time, 4 of a trading-day
// offset (s), 1 of a week start day, then text (UTF-8) read as a symbol and as an interval
// code; the bytes after the first 21 also go through the symbol's stream form.
// Promises: dropped text splits into clean symbols; a symbol's text and stream forms read back to the same symbol; a valid interval
// gives bars that hold their time; the minute of a time never lies after it.

#include <QBuffer>
#include <QDataStream>
#include <QString>

#include <cstring>

#include "fuzzcheck.h"
#include "marketdata/barvolumeaccumulator.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/symbollist.h"
#include "marketdata/timeframes.h"

namespace cm = cxdata::marketdata;

namespace {

template <typename T>
T take(const uint8_t *&data, size_t &size)
{
    T value{};
    const size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void checkSymbol(const QString &text, const QByteArray &streamed)
{
    const fx::ChartSymbol symbol = fx::ChartSymbol::fromString(text);
    ORVANE_FUZZ_CHECK(fx::ChartSymbol::fromString(symbol.toString()) == symbol);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << symbol;
    }
    QDataStream in(bytes);
    fx::ChartSymbol back;
    in >> back;
    ORVANE_FUZZ_CHECK(in.status() == QDataStream::Ok && back == symbol);

    // A symbol read from stored bytes of any shape writes back to what it read.
    QDataStream stored(streamed);
    fx::ChartSymbol read;
    stored >> read;
    if (stored.status() == QDataStream::Ok) {
        QByteArray rewritten;
        {
            QDataStream out(&rewritten, QIODevice::WriteOnly);
            out << read;
        }
        ORVANE_FUZZ_CHECK(streamed.startsWith(rewritten));
    }
}

void checkTimes(const QString &code, qint64 time, qint64 other, qint64 dayOffset, int weekStart)
{
    cm::DataIntervalType unit = cm::DataIntervalType::NotSet;
    int count = -7;
    if (!cm::parseInterval(code, &unit, &count)) {
        ORVANE_FUZZ_CHECK(unit == cm::DataIntervalType::NotSet && count == -7);
    } else if (cm::isValidIntervalCount(unit, count)) {
        ORVANE_FUZZ_CHECK(cm::isValidInterval(code));
        const cm::BarPeriod bar = cm::barPeriod(time, unit, count, dayOffset, weekStart);
        if (!bar.isNull())
            ORVANE_FUZZ_CHECK(bar.contains(time));
        ORVANE_FUZZ_CHECK(cm::intervalsBetween(unit, count, time, other) >= 0);
        ORVANE_FUZZ_CHECK(cm::intervalToSeconds(unit, count) >= 0);
    }

    qint64 windowStart = 0;
    if (cm::isWeekendTime(time, dayOffset, &windowStart))
        ORVANE_FUZZ_CHECK(windowStart <= time);

    cm::BarVolumeAccumulator volume;
    volume.setInterval(code);
    volume.reset(time, 1.0, 1.0);
    ORVANE_FUZZ_CHECK(volume.lastMinute() <= time);
    volume.add(other, 2.0);
    ORVANE_FUZZ_CHECK(volume.lastMinute() <= std::max(time, other));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const qint64 time = take<qint64>(data, size);
    const qint64 other = take<qint64>(data, size);
    const qint64 dayOffset = take<qint32>(data, size);
    const int weekStart = take<quint8>(data, size);
    const QByteArray rest(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(rest);

    checkSymbol(text, rest);
    // Dropped text: every symbol it splits into is a non-empty piece of it, free of separators.
    for (const QString &piece : fx::splitSymbolList(text)) {
        ORVANE_FUZZ_CHECK(!piece.isEmpty() && text.contains(piece));
        ORVANE_FUZZ_CHECK(!piece.contains(QLatin1Char('|')) && !piece.contains(QLatin1Char(',')));
    }
    // Dropped lines: non-empty pieces of the text without a line break.
    for (const QString &line : fx::splitLines(text)) {
        ORVANE_FUZZ_CHECK(!line.isEmpty() && text.contains(line));
        ORVANE_FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    }
    checkTimes(text, time, other, dayOffset, weekStart);
    checkTimes(text.trimmed().left(4), time, other, dayOffset, weekStart);
    return 0;
}
