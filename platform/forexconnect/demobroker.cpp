/*
 * Simulates a broker inside the program: JSON settings drive a seeded random walk, and quotes,
 * history bars and fills are computed from that walk at a given moment. A login fills the
 * session's tables from the trades, orders and balances held here, which outlive the session. Time
 * moves through advanceTo(), which steps the market, fills or closes orders and sends the changed
 * rows as one batch. Commands go through a table of handlers that change the same state and
 * collect rows to send after the answer. Prices and time stamps of trades follow m_now, so it must
 * be set before one opens or closes.
 */
#include "platform/forexconnect/demobroker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "platform/forexconnect/requestparameters.h"

namespace o2gstandin {

namespace {

// Moments below are UTC milliseconds since 1970, held in 64 bits: an hour is 3,600,000 and a day
// 86,400,000. kDayMs is a fixed 24 hours, so code that needs a New York trading day goes through
// tradingDayStart() instead of adding it alone.
constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;
// A jump in time (a suspended program) is walked one second at a time up to this many steps.
constexpr int kMaxStepsPerAdvance = 3600;
// The walk sums one step per hour from its start to the moment asked, so a start centuries back
// costs minutes at the first price; none before this is taken.
constexpr qint64 kEarliestStartMs = 946684800000; // 2000-01-01T00:00:00Z
// A seed is a whole number a JSON number holds exactly.
constexpr double kLargestSeed = 9007199254740992.0; // 2^53
// How far the demo's clock may stand from the system clock: a hundred years either way keeps
// every moment of the walk a date the calendar functions handle.
constexpr double kLargestClockOffsetMs = 100 * 365.25 * 24 * 3600 * 1000.0;
// An hourly move beyond this is a slip (5.003 for 0.003), not a market.
constexpr double kMaxVolatility = 0.05;
// Prices and spreads beyond this are no instrument's.
constexpr double kMaxPrice = 1e9;
// The walk's exponent stays within this, so a price is finite however long the walk runs (a
// sane volatility never comes near it).
constexpr double kMaxLevel = 50.0;

// The SplitMix64 step: neighbouring inputs give outputs that look unrelated, so small consecutive
// seeds, streams and hours serve as input. The unsigned arithmetic wraps on overflow and that is
// part of the mixing. Another constant or shift would change the simulated prices of an existing
// seed.
quint64 splitmix(quint64 x)
{
    // The constant is added before mixing because the two rounds below would turn an input of 0
    // into 0.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A standard normal number, the same for the same inputs.
double normal(quint64 seed, quint64 stream, qint64 index)
{
    // Stream and index are mixed into one number first and the seed after that, so two streams at
    // the same index, or two seeds on the same stream, draw different numbers. The second draw is
    // derived from the first, which keeps the function free of state.
    const quint64 a = splitmix(seed ^ splitmix(stream * 0x100000001b3ULL + static_cast<quint64>(index)));
    const quint64 b = splitmix(a);
    // The shift leaves 53 bits, as many as a double holds exactly. Adding one keeps u1 above zero,
    // so the logarithm is finite; the smallest u1, about 1.1e-16, limits the result to roughly 8.6
    // either way.
    const double u1 = (static_cast<double>(a >> 11) + 1.0) / 9007199254740993.0;
    const double u2 = static_cast<double>(b >> 11) / 9007199254740992.0;
    // The Box-Muller transform: two uniform numbers give one normal number with mean 0 and
    // deviation 1. Callers scale it by the volatility.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

double toOle(qint64 utcMs)
{
    // The QDateTime is built in UTC, so the wall clock handed on is the UTC one and the dates in
    // the rows do not depend on the time zone of the machine.
    return oleFromWallClock(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC));
}

qint64 fromOle(double ole)
{
    return utcMsFromOle(ole);
}

double roundTo(double value, int digits)
{
    // With 5 digits 1.234567 becomes 123456.7, is rounded to 123457 and comes back as 1.23457.
    // Halves go away from zero.
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

double cents(double value)
{
    // Gains and losses round alike, because halves go away from zero: 0.125 becomes 0.13 and
    // -0.125 becomes -0.13.
    return std::round(value * 100.0) / 100.0;
}

const QTimeZone &newYork()
{
    // Built once, on first use. A named zone rather than a fixed offset follows daylight saving:
    // 17:00 in New York is 21:00 UTC in summer and 22:00 UTC in winter.
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

// Trading days run from 17:00 New York time; the weekend from Friday 17:00 to Sunday 17:00.
qint64 tradingDayStart(qint64 utcMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toTimeZone(newYork());
    QDate day = local.date();
    // Before 17:00 the running trading day is the one that opened the evening before: Wednesday
    // 16:59 belongs to Tuesday 17:00, while Wednesday 17:00 sharp opens a new one.
    if (local.time() < QTime(17, 0))
        day = day.addDays(-1);
    // The moment is put together in New York time and then converted, so a trading day across a
    // clock change comes out 23 or 25 hours long, as it should.
    return QDateTime(day, QTime(17, 0), newYork()).toMSecsSinceEpoch();
}

bool isWeekend(qint64 utcMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toTimeZone(newYork());
    // dayOfWeek() counts from 1 for Monday to 7 for Sunday. The first moment of the weekend
    // belongs to it and the last does not: Friday 17:00 is weekend, Sunday 17:00 is market time
    // again.
    const int weekday = local.date().dayOfWeek();
    const bool afterFive = local.time() >= QTime(17, 0);
    return weekday == 6 || (weekday == 5 && afterFive) || (weekday == 7 && !afterFive);
}

// Start of the bar of a timeframe holding utcMs, and the start of the next one.
bool barBounds(const QByteArray &timeframe, qint64 utcMs, qint64 *start, qint64 *end)
{
    // A timeframe is a unit letter and a positive count, such as m15 or H4. Anything else returns
    // false and leaves start and end untouched, which history() relies on to report an unknown
    // timeframe.
    if (timeframe.size() < 2)
        return false;
    const char unit = timeframe.at(0);
    bool ok = false;
    const int count = timeframe.mid(1).toInt(&ok);
    if (!ok || count <= 0)
        return false;
    // The units t, s, m and H have a fixed length and are aligned to UTC, so H4 bars open at 0, 4,
    // 8 o'clock UTC and so on. The double remainder below keeps the offset into the bar
    // non-negative before 1970 too: for H1 and -1 ms it is 3,599,999, which gives a bar from
    // -3,600,000 to 0.
    qint64 length = 0;
    switch (unit) {
    // A tick is treated as a bar of one second, so t1 walks back through history one second at a
    // time.
    case 't':
    case 's':
        length = count * kSecondMs;
        break;
    case 'm':
        length = count * kMinuteMs;
        break;
    case 'H':
        length = count * kHourMs;
        break;
    // A day may last 23, 24 or 25 hours. A point 26 hours after its start is one to three hours
    // into the next day in each case, and tradingDayStart() brings it back to that day's opening.
    case 'D': {
        *start = tradingDayStart(utcMs);
        *end = tradingDayStart(*start + kDayMs + 2 * kHourMs);
        return true;
    }
    case 'W': {
        // Steps back one trading day at a time, since an hour before a day's opening lies in the
        // day before. Wednesday noon gives Tuesday 17:00, then Monday's, then Sunday's opening,
        // where the loop ends. The two spare hours in the end serve the same purpose as for a day:
        // a week with a clock change still reaches the next Sunday.
        qint64 day = tradingDayStart(utcMs);
        // The week opens with Sunday's trading day (Sunday 17:00 New York time).
        while (QDateTime::fromMSecsSinceEpoch(day + kHourMs, Qt::UTC).toTimeZone(newYork()).date().dayOfWeek() != 7)
            day = tradingDayStart(day - kHourMs);
        *start = day;
        *end = tradingDayStart(day + 7 * kDayMs + 2 * kHourMs);
        return true;
    }
    case 'M': {
        // Eight hours after its 17:00 opening a trading day has reached the calendar date it
        // mostly covers, and that date decides the month. 31 January 18:00 belongs to the day
        // opened at 17:00, which gives 1 February 01:00, so the bar runs from 31 January 17:00 to
        // 17:00 on the last day of February.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(tradingDayStart(utcMs) + 8 * kHourMs, Qt::UTC)
                                    .toTimeZone(newYork());
        const QDate first(local.date().year(), local.date().month(), 1);
        *start = QDateTime(first.addDays(-1), QTime(17, 0), newYork()).toMSecsSinceEpoch();
        *end = QDateTime(first.addMonths(1).addDays(-1), QTime(17, 0), newYork()).toMSecsSinceEpoch();
        return true;
    }
    default:
        return false;
    }
    *start = utcMs - ((utcMs % length) + length) % length;
    *end = *start + length;
    return true;
}

QByteArray commandName(ValueMap *map)
{
    // A request without a value map gets an empty name. That matches no entry in commandEntry(),
    // so command() refuses it before a handler reads the map.
    return map ? map->text(requestparam::Command) : QByteArray();
}

// A command as one line of the log: its name and the order fields it carries, by name. Only
// these fields: a command may carry a password (NewPassword), which never reaches the log.
QByteArray describeCommand(ValueMap *map)
{
    using namespace requestparam;
    static const QVector<QPair<int, const char *>> fields
        = {{OrderType, "type"}, {AccountId, "account"}, {OfferId, "offer"},           {TradeId, "trade"},
           {OrderId, "order"},  {BuySell, "side"},      {Amount, "amount"},           {Rate, "rate"},
           {StopRate, "stop"},  {LimitRate, "limit"},   {StopPegOffset, "stop-pips"}, {LimitPegOffset, "limit-pips"},
           {TrailStep, "trail"}};
    QByteArray line = commandName(map);
    for (const auto &field : fields) {
        if (!map || !map->has(field.first))
            continue;
        // An empty text is taken to mean that the field holds a number. Ten significant digits
        // print a rate such as 1.08525 in full and an amount of 100000 without an exponent.
        const QByteArray value = map->text(field.first);
        line += ' ' + QByteArray(field.second) + ' '
                + (value.isEmpty() ? QByteArray::number(map->number(field.first), 'g', 10) : value);
    }
    return line;
}

// The amount an order asks for, in whole units.
int orderAmount(ValueMap *map)
{
    // The cast drops a fraction: an amount of 0.9 becomes 0, which createOrder() refuses for an
    // order that opens a trade.
    return static_cast<int>(map->number(requestparam::Amount));
}

// The stop and limit an opening order asks for: rates or pegs from the fill.
DemoStopLimit stopLimitOf(ValueMap *map)
{
    DemoStopLimit attached;
    // A field that is absent reads as 0, and 0 means no stop or limit wherever these four values
    // are used. If both a rate and a peg are given, both are kept here and attachedRate() prefers
    // the rate.
    const auto field = [map](int id) { return map->has(id) ? map->number(id) : 0.0; };
    attached.stopRate = field(requestparam::StopRate);
    attached.stopPips = field(requestparam::StopPegOffset);
    attached.limitRate = field(requestparam::LimitRate);
    attached.limitPips = field(requestparam::LimitPegOffset);
    return attached;
}

} // namespace

// The walk of every offer: hourly log returns summed from the start, straight lines between
// the hours and a small noise of its own every five seconds. Pure function of the settings;
// the sums are kept once computed.
// The walk's level at an hour is the sum of one step per hour from the start. Only every
// kWalkBlockHours-th level is kept, and the levels of the block asked for last: a start decades
// back would otherwise keep a level per hour and offer (hundreds of megabytes for many offers).
// A block is summed again from the level kept before it, step by step in the same order, so
// every level is the same number whichever order the hours are asked in.
constexpr qint64 kWalkBlockHours = 256;

// m_mutex guards the kept levels, which are filled in while prices are asked for. The settings
// stay as they were at construction; another set of settings needs another walk, as
// ensureSettings() makes one.
class DemoWalk
{
public:
    explicit DemoWalk(const DemoSettings &settings) : m_settings(settings), m_sums(settings.offers.size()) {}

    double mid(int offer, qint64 utcMs)
    {
        const DemoOffer &o = m_settings.offers[offer];
        // A moment before the start is treated as the start itself. Two hours and 15 minutes after
        // it, hour is 2 and fraction 0.25, so the level is three quarters of hour 2's and one
        // quarter of hour 3's.
        const qint64 sinceStart = qMax<qint64>(0, utcMs - m_settings.startMs);
        const qint64 hour = sinceStart / kHourMs;
        const double fraction = static_cast<double>(sinceStart % kHourMs) / kHourMs;
        double level = 0.0;
        {
            QMutexLocker lock(&m_mutex);
            level = sum(offer, hour) * (1.0 - fraction) + sum(offer, hour + 1) * fraction;
        }
        // The noise takes its own streams, from 1000 up, so it does not repeat the hourly steps,
        // whose stream is the bare offer index. The index changes every five seconds and holds in
        // between. A volatility of 0.001 gives noise of about 0.0001, or 0.00011 on a price of
        // 1.1.
        const double noise = 0.1 * o.volatility * normal(m_settings.seed, 1000 + offer, sinceStart / (5 * kSecondMs));
        // The exponential turns a sum of log returns into a factor on the starting price, so the
        // price stays above zero however far the level falls. Level 0 is the configured price
        // itself.
        return o.price * std::exp(qBound(-kMaxLevel, level + noise, kMaxLevel));
    }

private:
    struct Sums
    {
        QVector<double> kept;   // the level at every kWalkBlockHours-th hour, from hour 0
        qint64 blockFirst = -1; // the first hour of the block in levels
        QVector<double> levels; // its kWalkBlockHours + 1 levels (the next block's first too)
    };

    // The level after one more hour's step.
    double stepped(int offer, double level, qint64 hour) const
    {
        // The step into an hour is drawn from that hour's own number. Both loops in fillBlock()
        // must therefore pass the hour they are reaching, not the one they leave, or the kept
        // levels and the block's levels would drift apart.
        return level + m_settings.offers[offer].volatility * normal(m_settings.seed, offer, hour);
    }

    // Under m_mutex.
    double sum(int offer, qint64 hour)
    {
        Sums &sums = m_sums[offer];
        // The upper end is included because a block also holds the first level of the next one.
        // Hours 255 and 256, which mid() needs together, both come from block 0; hour 257 loads
        // block 1.
        if (sums.blockFirst < 0 || hour < sums.blockFirst || hour > sums.blockFirst + kWalkBlockHours)
            fillBlock(offer, hour / kWalkBlockHours, &sums);
        return sums.levels[static_cast<int>(hour - sums.blockFirst)];
    }

    void fillBlock(int offer, qint64 block, Sums *sums)
    {
        // Hour 0 has level 0, so each walk opens at the offer's configured price.
        if (sums->kept.isEmpty())
            sums->kept.append(0.0);
        // Extends the kept levels block by block up to the one asked for. With hour 0 alone kept
        // and block 2 wanted, hours 1 to 256 give kept[1] and hours 257 to 512 give kept[2]. A
        // later request for an earlier block finds its level here and skips this loop.
        while (sums->kept.size() <= block) {
            const qint64 first = (sums->kept.size() - 1) * kWalkBlockHours;
            double level = sums->kept.last();
            for (qint64 hour = first + 1; hour <= first + kWalkBlockHours; ++hour)
                level = stepped(offer, level, hour);
            sums->kept.append(level);
        }
        // Replaces the one block held for this offer. Requests that jump between distant blocks
        // sum 256 steps for each jump, while neighbouring moments are answered from the levels in
        // memory.
        sums->blockFirst = block * kWalkBlockHours;
        sums->levels.resize(static_cast<int>(kWalkBlockHours) + 1);
        sums->levels[0] = sums->kept[static_cast<int>(block)];
        for (int i = 1; i <= kWalkBlockHours; ++i)
            sums->levels[i] = stepped(offer, sums->levels[i - 1], sums->blockFirst + i);
    }

    DemoSettings m_settings;
    QMutex m_mutex;
    QVector<Sums> m_sums;
};

// Everything is read into a local value that is copied to the caller at the very end. After a
// false return the caller's settings are unchanged and error says what was wrong.
bool parseDemoSettings(const QByteArray &json, DemoSettings *settings, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    DemoSettings parsed;
    parsed.name = root.value(QStringLiteral("name")).toString(QStringLiteral("Demo broker"));
    const double seed = root.value(QStringLiteral("seed")).toDouble(1);
    // The range test is written as a negation so that a value that is not a number fails it too. A
    // seed that is missing or not a JSON number reads as 1.
    if (!(seed >= 0 && seed <= kLargestSeed) || seed != std::floor(seed)) {
        *error = QStringLiteral("\"seed\" is not a whole number from 0 to 2^53");
        return false;
    }
    parsed.seed = static_cast<quint64>(seed);
    // A missing start reads as an empty text, which is not a valid date, so the setting is
    // required. Without a Z or an offset the text is taken as local time of the machine.
    const QDateTime start = QDateTime::fromString(root.value(QStringLiteral("start")).toString(), Qt::ISODate);
    if (!start.isValid()) {
        *error = QStringLiteral("\"start\" is not an ISO date-time");
        return false;
    }
    if (start.toMSecsSinceEpoch() < kEarliestStartMs) {
        *error = QStringLiteral("\"start\" is before 2000-01-01");
        return false;
    }
    parsed.startMs = start.toMSecsSinceEpoch();
    // Out of range values are pulled in rather than refused: 10 becomes 50 and 100000 becomes
    // 60000. A missing value gives 500.
    parsed.tickMs = qBound(50, root.value(QStringLiteral("tickMs")).toInt(500), 60000);
    const double clockOffset = root.value(QStringLiteral("clockOffsetMs")).toDouble(0);
    if (!(std::fabs(clockOffset) <= kLargestClockOffsetMs) || clockOffset != std::floor(clockOffset)) {
        *error = QStringLiteral("\"clockOffsetMs\" is not a whole number of milliseconds within a hundred years");
        return false;
    }
    parsed.clockOffsetMs = static_cast<qint64>(clockOffset);
    // The walk has no price before its start: on a clock behind it every history request
    // finds no data and the market never moves.
    if (QDateTime::currentMSecsSinceEpoch() + parsed.clockOffsetMs < parsed.startMs) {
        *error = parsed.clockOffsetMs != 0 ? QStringLiteral("\"clockOffsetMs\" puts the demo's clock before \"start\"")
                                           : QStringLiteral("\"start\" is after the system clock");
        return false;
    }
    const int statementPort = root.value(QStringLiteral("statementPort")).toInt(0);
    if (statementPort < 0 || statementPort > 65535) {
        *error = QStringLiteral("\"statementPort\" is not a port number");
        return false;
    }
    parsed.statementPort = static_cast<quint16>(statementPort);
    // The default of -1 means no control at all: openControl() then returns at once. 0 is a valid
    // value and is passed on like any port.
    const int controlPort = root.value(QStringLiteral("controlPort")).toInt(-1);
    if (controlPort < -1 || controlPort > 65535) {
        *error = QStringLiteral("\"controlPort\" is not a port number");
        return false;
    }
    parsed.controlPort = controlPort;
    // A missing or mistyped list reads as an empty one. The test for empty accounts and offers
    // further down then refuses the settings.
    const QJsonArray accounts = root.value(QStringLiteral("accounts")).toArray();
    for (const QJsonValue &value : accounts) {
        const QJsonObject object = value.toObject();
        DemoAccount account;
        account.id = object.value(QStringLiteral("id")).toString().toUtf8();
        account.name = object.value(QStringLiteral("name")).toString().toUtf8();
        account.balance = object.value(QStringLiteral("balance")).toDouble();
        if (account.id.isEmpty() || !std::isfinite(account.balance)) {
            *error = QStringLiteral("an account needs an id and a balance");
            return false;
        }
        parsed.accounts.append(account);
    }
    const QJsonArray offers = root.value(QStringLiteral("offers")).toArray();
    if (offers.size() > kDemoMaxOffers) {
        *error = QStringLiteral("more than %1 offers").arg(kDemoMaxOffers);
        return false;
    }
    for (const QJsonValue &value : offers) {
        const QJsonObject object = value.toObject();
        DemoOffer offer;
        offer.id = object.value(QStringLiteral("id")).toString().toUtf8();
        offer.instrument = object.value(QStringLiteral("instrument")).toString().toUtf8();
        offer.contractCurrency = object.value(QStringLiteral("contractCurrency")).toString().toUtf8();
        offer.instrumentType = object.value(QStringLiteral("instrumentType")).toInt(1);
        offer.digits = qBound(0, object.value(QStringLiteral("digits")).toInt(5), 8);
        // The default point is ten units of the last digit: 0.0001 for 5 digits and 0.01 for 3.
        // The default spread builds on it and is two points, 0.0002 for 5 digits, so digits and
        // point size have to be read first.
        offer.pointSize = object.value(QStringLiteral("pointSize")).toDouble(std::pow(10.0, 1 - offer.digits));
        offer.price = object.value(QStringLiteral("price")).toDouble();
        offer.spread = object.value(QStringLiteral("spread")).toDouble(2 * offer.pointSize);
        offer.volatility = object.value(QStringLiteral("volatility")).toDouble(0.001);
        offer.pipCost = object.value(QStringLiteral("pipCost")).toDouble(0.1);
        offer.marginPer1000 = object.value(QStringLiteral("marginPer1000")).toDouble(20.0);
        // A missing price reads as 0 and so fails here. Point size must be above zero because
        // profits are divided by it; spread and volatility may be 0, which gives equal bid and ask
        // or a flat price.
        if (offer.id.isEmpty() || offer.instrument.isEmpty() || !(offer.price > 0) || !(offer.pointSize > 0)
            || !(offer.spread >= 0) || !(offer.volatility >= 0) || !std::isfinite(offer.pipCost)) {
            *error = QStringLiteral("offer %1 lacks an id, instrument, price or point size")
                         .arg(QString::fromUtf8(offer.instrument));
            return false;
        }
        if (offer.price > kMaxPrice || offer.spread > kMaxPrice || offer.volatility > kMaxVolatility) {
            *error = QStringLiteral("offer %1 has a price or spread above 1e9 or a volatility above 0.05 an hour")
                         .arg(QString::fromUtf8(offer.instrument));
            return false;
        }
        parsed.offers.append(offer);
    }
    if (parsed.accounts.isEmpty() || parsed.offers.isEmpty()) {
        *error = QStringLiteral("no accounts or no offers");
        return false;
    }
    const QJsonArray book = root.value(QStringLiteral("book")).toArray();
    for (const QJsonValue &value : book) {
        const QJsonObject object = value.toObject();
        DemoBookEntry entry;
        const QString kind = object.value(QStringLiteral("kind")).toString();
        // A kind that is missing or not recognised counts as an open position, and a side other
        // than S counts as a buy. An unknown entry type, by contrast, is refused below.
        entry.kind = kind == QLatin1String("closed") ? DemoBookEntry::Closed
            : kind == QLatin1String("entry")         ? DemoBookEntry::Entry
                                                     : DemoBookEntry::Open;
        entry.accountId = object.value(QStringLiteral("account")).toString().toUtf8();
        entry.offerId = object.value(QStringLiteral("offer")).toString().toUtf8();
        entry.buy = object.value(QStringLiteral("side")).toString() != QLatin1String("S");
        entry.amount = object.value(QStringLiteral("amount")).toInt();
        entry.openedHoursAgo = qBound(0.0, object.value(QStringLiteral("openedHoursAgo")).toDouble(), 1000.0);
        // The upper bound is the opening time, so a trade cannot close before it opened: opened 5
        // hours ago and closed 9 hours ago becomes closed 5 hours ago.
        entry.closedHoursAgo = qBound(0.0, object.value(QStringLiteral("closedHoursAgo")).toDouble(), entry.openedHoursAgo);
        entry.orderType = object.value(QStringLiteral("type")).toString(QStringLiteral("LE")).toUtf8();
        entry.points = object.value(QStringLiteral("points")).toDouble(50);
        const bool knownAccount = std::any_of(parsed.accounts.cbegin(), parsed.accounts.cend(),
                                              [&](const DemoAccount &account) { return account.id == entry.accountId; });
        const bool knownOffer = std::any_of(parsed.offers.cbegin(), parsed.offers.cend(),
                                            [&](const DemoOffer &offer) { return offer.id == entry.offerId; });
        // playStartingBook() looks the offer up and uses the index without testing it, so an
        // unknown offer has to be stopped here.
        if (!knownAccount || !knownOffer || entry.amount <= 0
            || (entry.kind == DemoBookEntry::Entry && entry.orderType != "LE" && entry.orderType != "SE")) {
            *error = QStringLiteral("a book entry needs a known account and offer, an amount and an entry type");
            return false;
        }
        parsed.book.append(entry);
    }
    *settings = parsed;
    return true;
}

QString defaultDemoSettingsPath()
{
    // The folder of the program is known once an application object exists; without one the
    // current folder is used.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return folder + QStringLiteral("/demo_broker.json");
}

QString demoSettingsPath()
{
    // A variable that is set but empty counts as not set.
    const QString chosen = qEnvironmentVariable("ORVANE_DEMO_BROKER");
    return chosen.isEmpty() ? defaultDemoSettingsPath() : chosen;
}

// No settings are loaded yet. ensureSettings() reads the file at the first login or history
// request, so a broken file shows up there and not here.
DemoBroker::DemoBroker() = default;

// The walk is built from m_settings and not from the parameter, which has been moved from by then.
// This needs m_settings to be declared before m_walk, because members are initialised in the order
// of their declaration.
DemoBroker::DemoBroker(DemoSettings settings, bool ownClock)
    : m_settings(std::move(settings)), m_haveSettings(true), m_ownClock(ownClock),
      m_walk(std::make_shared<DemoWalk>(m_settings))
{
    // Without its own clock the demo begins at the start of the walk and stands there until
    // advanceTo() moves it.
    m_now = m_settings.startMs;
}

DemoBroker::~DemoBroker() = default;

bool DemoBroker::ensureSettings(QByteArray *error)
{
    // Settings that were read once stay for the life of the broker. After a failure the flag
    // remains false, so the next login or history request reads the file again and a corrected
    // file is picked up.
    if (m_haveSettings)
        return true;
    QFile file(demoSettingsPath());
    QString reason;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "The demo broker's file cannot be read: " + file.fileName().toUtf8();
        return false;
    }
    if (!parseDemoSettings(file.readAll(), &m_settings, &reason)) {
        *error = "The demo broker's file is not usable: " + reason.toUtf8();
        return false;
    }
    m_haveSettings = true;
    m_walk = std::make_shared<DemoWalk>(m_settings);
    return true;
}

void DemoBroker::start()
{
    // With ownClock false there is no timer: time stands still between calls of advanceTo(), which
    // makes a run repeatable.
    if (!m_ownClock)
        return;
    // The timer is created here but started by connectSession(), once the tables are loaded. It is
    // also the context of its own connection, so deleting it ends the calls to tick().
    m_timer = new QTimer();
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { tick(); });
}

void DemoBroker::stop()
{
    // The timer goes first, so no tick arrives during the rest. The pointer is cleared because
    // connectSession() and endSession() test it. Deleting m_context cancels a pending give-up from
    // dropSession(), which would otherwise use this object later.
    delete m_timer;
    m_timer = nullptr;
    m_statements.reset();
    m_control.reset();
    m_context.reset();
}

void DemoBroker::tick()
{
    advanceTo(clockMs());
}

qint64 DemoBroker::clockMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_settings.clockOffsetMs;
}

double DemoBroker::bidAt(const QByteArray &offerId, qint64 utcMs) const
{
    const int index = offerIndex(offerId);
    if (index < 0 || !m_walk)
        return 0.0;
    const DemoOffer &offer = m_settings.offers[index];
    // The mid price lies halfway between bid and ask before rounding. For a mid of 1.10007 and a
    // spread of 0.0002 the bid is 1.09997.
    return roundTo(m_walk->mid(index, utcMs) - offer.spread / 2, offer.digits);
}

double DemoBroker::askAt(const QByteArray &offerId, qint64 utcMs) const
{
    const int index = offerIndex(offerId);
    if (index < 0)
        return 0.0;
    const DemoOffer &offer = m_settings.offers[index];
    // The ask is built on the rounded bid and not on the mid, so the two cannot round apart: with
    // a bid of 1.09997 and a spread of 0.0002 it is 1.10017. history() adds the spread in the same
    // way, and the two must agree.
    return roundTo(bidAt(offerId, utcMs) + offer.spread, offer.digits);
}

int DemoBroker::offerIndex(const QByteArray &offerId) const
{
    // The position in the settings is also the offer's stream number in the walk, so reordering
    // the offers in the file changes their prices. An unknown id gives -1, which callers have to
    // test before they use it as an index.
    for (int i = 0; i < m_settings.offers.size(); ++i) {
        if (m_settings.offers[i].id == offerId)
            return i;
    }
    return -1;
}

void DemoBroker::login(const QByteArray &user, const QByteArray &password, const QByteArray &,
                       const QByteArray &connection)
{
    // Each refusal below follows the same order: Connecting, the failed login with its reason,
    // then Disconnected, and nothing else is changed for the user.
    session()->setStatus(IO2GSessionStatus::Connecting);
    QByteArray error;
    if (!ensureSettings(&error)) {
        session()->failLogin(error);
        session()->setStatus(IO2GSessionStatus::Disconnected);
        return;
    }
    // Opened before the login is judged, so the control can be reached even when the connection
    // name, user or password is refused.
    openControl();
    // There is no real server behind this one; a login meant for another connection says so.
    if (connection.compare("Demo", Qt::CaseInsensitive) != 0) {
        session()->failLogin("This demo broker has the Demo connection only");
        session()->setStatus(IO2GSessionStatus::Disconnected);
        return;
    }
    if (user.trimmed().isEmpty()) {
        session()->failLogin("A user name is required");
        session()->setStatus(IO2GSessionStatus::Disconnected);
        return;
    }
    // Any password serves until the user changes it; then only the new one does.
    const auto changed = m_passwords.constFind(user);
    if (changed != m_passwords.constEnd() && *changed != password) {
        session()->failLogin("Wrong user name or password");
        session()->setStatus(IO2GSessionStatus::Disconnected);
        return;
    }
    // Kept because changePassword() stores the new password under the user of the last login.
    m_user = user;
    // Time spent logged out is jumped over, not stepped through. An entry, stop or limit whose
    // price was crossed meanwhile is judged by the price at the next step alone.
    if (m_ownClock)
        m_now = clockMs();
    connectSession();
}

void DemoBroker::connectSession()
{
    // The statement address exists from the first moment of the session, before its tables.
    openStatements();
    session()->setSystemProperties({{"BASE_CRNCY", "USD"}, {"SERVER_NAME", m_settings.name.toUtf8()}});
    session()->setServerTime(toOle(m_now));
    QMap<QByteArray, double> margins;
    for (const DemoOffer &offer : qAsConst(m_settings.offers)) {
        session()->setMarketStatus(offer.instrument, 1);
        // The figure the trades' used margin is charged at.
        margins.insert(offer.instrument, offer.marginPer1000);
    }
    session()->setMarginRequirements(margins);
    session()->setStatus(IO2GSessionStatus::Connected);
    m_connected = true;

    // From here to the loaded announcement the rows go straight into the tables. The offers are
    // inserted first, ahead of the trades, orders and summaries that refer to them.
    session()->announceTables(TablesLoading);
    TableManager *tables = session()->tables();
    for (int i = 0; i < m_settings.offers.size(); ++i)
        tables->table(OffersTable)->apply(UpdateInsert, offerRow(i, m_now, true));
    // True at the first login only, since nothing empties the balances again. Later logins go on
    // with the trades, orders and balances of the session before.
    if (m_balances.isEmpty()) {
        // The accounts were opened with their balance a day before the oldest trade of their book.
        double oldestHours = 0.0;
        for (const DemoBookEntry &entry : qAsConst(m_settings.book))
            oldestHours = qMax(oldestHours, entry.openedHoursAgo);
        // If the oldest trade of the book was opened 5 hours ago the deposit is dated 29 hours
        // back, but not before the start of the walk.
        const qint64 opened = qMax(m_settings.startMs, m_now - qint64((oldestHours + 24.0) * kHourMs));
        for (const DemoAccount &account : qAsConst(m_settings.accounts)) {
            m_balances.insert(account.id, account.balance);
            // The last value is the balance after the posting. It stays 0 here and in
            // closeTrade(), because writeStatement() works it out once the postings are sorted.
            m_postings.append({account.id, opened, 1, "0", "Deposit", account.balance, 0.0});
        }
    }
    // Has to come after the balances are filled, since a closed trade of the book adds its result
    // to them, and before the rows are gathered from the trades and orders.
    playStartingBook();
    QVector<TableUpdate> rows;
    for (const DemoAccount &account : qAsConst(m_settings.accounts))
        refreshAccount(account.id, &rows);
    QSet<QByteArray> heldOffers;
    for (const DemoTrade &trade : qAsConst(m_trades)) {
        rows.append({TradesTable, UpdateInsert, tradeRow(trade)});
        heldOffers.insert(trade.offerId);
    }
    for (const DemoOrder &order : qAsConst(m_orders))
        rows.append({OrdersTable, UpdateInsert, orderRow(order)});
    for (const RowData &closed : qAsConst(m_closedTrades))
        rows.append({ClosedTradesTable, UpdateInsert, closed});
    // One summary per offer however many trades it has, which is what the set is for.
    for (const QByteArray &offerId : qAsConst(heldOffers))
        refreshSummary(offerId, &rows);
    addMessage("Welcome to " + m_settings.name.toUtf8()
                   + ". This is a demo broker inside the program: prices are simulated and no order reaches a market.",
               &rows);
    // The refresh functions may mark a row as a change if the table knows it from an earlier
    // session. While loading, each row is inserted whatever it is marked as.
    for (const TableUpdate &row : qAsConst(rows))
        tables->table(row.table)->apply(UpdateInsert, row.row);
    session()->announceTables(TablesLoaded);
    // Started last, so the first tick finds loaded tables.
    if (m_timer)
        m_timer->start(m_settings.tickMs);
    ++m_logins;
    qInfo("Demo broker: session connected (login %d)", m_logins);
}

// The first login finds the accounts already trading (a position, a closed trade, an entry
// order), so every table has rows from the start. The book is played on the walk's own prices
// at the times it names, once.
void DemoBroker::playStartingBook()
{
    // The flag is set before the book is played and not cleared at logout, so a second login does
    // not open the same trades again.
    if (m_bookPlayed)
        return;
    m_bookPlayed = true;
    // openTrade() and closeTrade() take price and time from m_now. It is moved into the past for
    // each entry and put back at the end; without that the session would go on from the last
    // entry's time.
    const qint64 now = m_now;
    const auto hoursAgo = [&](double hours) { return qMax(m_settings.startMs, now - qint64(hours * kHourMs)); };
    // The rows and messages made while playing the book are dropped: connectSession() builds the
    // rows afterwards from the trades, orders and closed trades left behind.
    QVector<TableUpdate> discarded;
    for (const DemoBookEntry &entry : qAsConst(m_settings.book)) {
        const QByteArray orderId = QByteArray::number(m_nextId++);
        if (entry.kind == DemoBookEntry::Entry) {
            DemoOrder order;
            order.id = orderId;
            order.requestId = "demo-book-" + orderId;
            order.accountId = entry.accountId;
            order.offerId = entry.offerId;
            order.type = entry.orderType;
            order.buy = entry.buy;
            order.amount = entry.amount;
            // Away from the price on the side where it waits: a limit buy below, a stop buy above.
            const double price = entry.buy ? askAt(entry.offerId, now) : bidAt(entry.offerId, now);
            // The distance is given in points: 50 points of 0.0001 are 0.005 in price.
            const double distance = entry.points * m_settings.offers[offerIndex(entry.offerId)].pointSize;
            // The comparison is true for a limit buy and a stop sell, which wait below the price,
            // and false for a limit sell and a stop buy, which wait above it. A limit buy 50
            // points from an ask of 1.1002 gets the rate 1.0952.
            order.rate = (entry.orderType == "LE") == entry.buy ? price - distance : price + distance;
            order.statusMs = now;
            m_orders.insert(order.id, order);
            continue;
        }
        m_now = hoursAgo(entry.openedHoursAgo);
        const QByteArray tradeId = openTrade(entry.accountId, entry.offerId, entry.buy, entry.amount, orderId,
                                             "demo-book-" + orderId, &discarded);
        if (entry.kind == DemoBookEntry::Closed) {
            m_now = hoursAgo(entry.closedHoursAgo);
            // Refers into m_trades, and closeTrade() takes the trade out of there. It is used for
            // the call's arguments and must not be touched afterwards.
            const DemoTrade &trade = m_trades[tradeId];
            closeTrade(tradeId, trade.buy ? bidAt(trade.offerId, m_now) : askAt(trade.offerId, m_now),
                       QByteArray::number(m_nextId++), QByteArray(), &discarded);
        }
    }
    m_now = now;
}

void DemoBroker::endSession()
{
    // Stops the ticks, then marks the broker as not connected, which advanceTo() and the control
    // test. The report address is withdrawn before its server closes. Trades, orders and balances
    // stay, and the next connectSession() shows them again.
    if (m_timer)
        m_timer->stop();
    m_connected = false;
    session()->setReportUrl(QByteArray());
    if (m_statements)
        m_statements->close();
}

void DemoBroker::logout()
{
    endSession();
    session()->setStatus(IO2GSessionStatus::Disconnecting);
    session()->setStatus(IO2GSessionStatus::Disconnected);
}

RowData DemoBroker::offerRow(int index, qint64 utcMs, bool full) const
{
    const DemoOffer &offer = m_settings.offers[index];
    RowData row(OffersTable);
    row.set(IO2GOfferRow::OfferID, offer.id);
    row.set(IO2GOfferRow::Bid, bidAt(offer.id, utcMs));
    row.set(IO2GOfferRow::Ask, askAt(offer.id, utcMs));
    row.set(IO2GOfferRow::Time, toOle(utcMs));
    // A number per second: quotes within the same second share it, and the open and close quote
    // ids of trades are formed in the same way, so they can be matched.
    row.set(IO2GOfferRow::QuoteID, QByteArray::number(utcMs / kSecondMs));
    row.set(IO2GOfferRow::PipCost, offer.pipCost);
    // The columns so far are the ones a price update carries. advanceTo() stops here for each
    // offer; the rest is costly to compute or does not change, and is sent when the tables are
    // loaded.
    if (!full)
        return row;
    const qint64 dayStart = tradingDayStart(utcMs);
    // The day's range is sampled every ten minutes from its opening, about 145 points for a full
    // day, so a short peak between two samples is not seen. The current price is added below,
    // which keeps it within the range.
    double low = bidAt(offer.id, dayStart);
    double high = low;
    for (qint64 t = dayStart; t <= utcMs; t += 10 * kMinuteMs) {
        low = qMin(low, bidAt(offer.id, t));
        high = qMax(high, bidAt(offer.id, t));
    }
    row.set(IO2GOfferRow::Instrument, offer.instrument);
    row.set(IO2GOfferRow::Low, qMin(low, bidAt(offer.id, utcMs)));
    row.set(IO2GOfferRow::High, qMax(high, bidAt(offer.id, utcMs)));
    row.set(IO2GOfferRow::Volume, 0);
    row.set(IO2GOfferRow::BidTradable, QByteArray("T"));
    row.set(IO2GOfferRow::AskTradable, QByteArray("T"));
    row.set(IO2GOfferRow::SellInterest, 0.0);
    row.set(IO2GOfferRow::BuyInterest, 0.0);
    row.set(IO2GOfferRow::ContractCurrency, offer.contractCurrency);
    row.set(IO2GOfferRow::Digits, offer.digits);
    row.set(IO2GOfferRow::PointSize, offer.pointSize);
    row.set(IO2GOfferRow::SubscriptionStatus, QByteArray("T"));
    row.set(IO2GOfferRow::InstrumentType, offer.instrumentType);
    row.set(IO2GOfferRow::ContractMultiplier, 1.0);
    row.set(IO2GOfferRow::TradingStatus, QByteArray("O"));
    row.set(IO2GOfferRow::ValueDate, QByteArray());
    return row;
}

double DemoBroker::grossPl(const DemoTrade &trade, double closeRate) const
{
    const int index = offerIndex(trade.offerId);
    if (index < 0)
        return 0.0;
    const DemoOffer &offer = m_settings.offers[index];
    // Ten thousand bought at 1.1000 and closed at 1.1010 with a point of 0.0001 makes 10 points;
    // at a pip cost of 0.1 per thousand that is 10 * 0.1 * 10 = 10.00. A sell takes the opposite
    // sign.
    const double points = (closeRate - trade.openRate) / offer.pointSize * (trade.buy ? 1 : -1);
    return cents(points * offer.pipCost * trade.amount / 1000.0);
}

// Open and closed trades start with the same seven columns.
static_assert(int(IO2GTradeRow::BuySell) == int(IO2GClosedTradeRow::BuySell)
                  && int(IO2GTradeRow::OfferID) == int(IO2GClosedTradeRow::OfferID),
              "trade and closed-trade rows share their first columns");

RowData DemoBroker::tradeHead(O2GTableType table, const DemoTrade &trade)
{
    // The column numbers are those of an open trade even when the row is for the closed trades, so
    // a column added here has to sit at the same place in both tables.
    RowData row(table);
    row.set(IO2GTradeRow::TradeID, trade.id);
    row.set(IO2GTradeRow::AccountID, trade.accountId);
    row.set(IO2GTradeRow::AccountName, trade.accountId);
    row.set(IO2GTradeRow::AccountKind, QByteArray("32"));
    row.set(IO2GTradeRow::OfferID, trade.offerId);
    row.set(IO2GTradeRow::Amount, trade.amount);
    row.set(IO2GTradeRow::BuySell, QByteArray(trade.buy ? "B" : "S"));
    return row;
}

RowData DemoBroker::tradeRow(const DemoTrade &trade) const
{
    const int index = offerIndex(trade.offerId);
    // The index is not tested: a trade must belong to a configured offer. The paths that open
    // trades make sure of that beforehand.
    const DemoOffer &offer = m_settings.offers[index];
    // A trade is valued at the price it could close at now: the bid for a buy, the ask for a sell.
    // A fresh trade therefore shows a loss of about the spread.
    const double close = trade.buy ? bidAt(trade.offerId, m_now) : askAt(trade.offerId, m_now);
    const double pl = (close - trade.openRate) / offer.pointSize * (trade.buy ? 1 : -1);
    // Shows the rate of the attached order, or 0 when the trade has none or the order has left
    // m_orders already. An order must thus be in m_orders before its trade's row is built.
    const auto rateOf = [this](const QByteArray &orderId) {
        return m_orders.contains(orderId) ? m_orders.value(orderId).rate : 0.0;
    };
    RowData row = tradeHead(TradesTable, trade);
    row.set(IO2GTradeRow::OpenRate, trade.openRate);
    row.set(IO2GTradeRow::OpenTime, toOle(trade.openMs));
    row.set(IO2GTradeRow::OpenQuoteID, QByteArray::number(trade.openMs / kSecondMs));
    row.set(IO2GTradeRow::OpenOrderID, trade.openOrderId);
    row.set(IO2GTradeRow::OpenOrderReqID, trade.openRequestId);
    row.set(IO2GTradeRow::OpenOrderRequestTXT, QByteArray());
    row.set(IO2GTradeRow::Commission, 0.0);
    row.set(IO2GTradeRow::RolloverInterest, 0.0);
    row.set(IO2GTradeRow::TradeIDOrigin, QByteArray());
    // Margin is charged per thousand units: 10000 units at 20 per thousand use 200.
    row.set(IO2GTradeRow::UsedMargin, offer.marginPer1000 * trade.amount / 1000.0);
    row.set(IO2GTradeRow::ValueDate, QByteArray());
    row.set(IO2GTradeRow::Parties, QByteArray());
    row.set(IO2GTradeRow::PL, roundTo(pl, 1));
    row.set(IO2GTradeRow::GrossPL, grossPl(trade, close));
    row.set(IO2GTradeRow::Close, close);
    row.set(IO2GTradeRow::Stop, rateOf(trade.stopOrderId));
    row.set(IO2GTradeRow::Limit, rateOf(trade.limitOrderId));
    return row;
}

RowData DemoBroker::orderRow(const DemoOrder &order) const
{
    RowData row(OrdersTable);
    row.set(IO2GOrderRow::OrderID, order.id);
    row.set(IO2GOrderRow::RequestID, order.requestId);
    row.set(IO2GOrderRow::Rate, order.rate);
    row.set(IO2GOrderRow::ExecutionRate, 0.0);
    row.set(IO2GOrderRow::RateMin, 0.0);
    row.set(IO2GOrderRow::RateMax, 0.0);
    row.set(IO2GOrderRow::TradeID, order.tradeId);
    row.set(IO2GOrderRow::AccountID, order.accountId);
    row.set(IO2GOrderRow::AccountName, order.accountId);
    row.set(IO2GOrderRow::OfferID, order.offerId);
    row.set(IO2GOrderRow::NetQuantity, false);
    row.set(IO2GOrderRow::BuySell, QByteArray(order.buy ? "B" : "S"));
    // An order without a trade opens a position; one that belongs to a trade closes it. An empty
    // tradeId is what tells an entry from a stop or limit in step() too.
    row.set(IO2GOrderRow::Stage, QByteArray(order.tradeId.isEmpty() ? "O" : "C"));
    row.set(IO2GOrderRow::Type, order.type);
    row.set(IO2GOrderRow::Status, QByteArray("W"));
    row.set(IO2GOrderRow::StatusTime, toOle(order.statusMs));
    row.set(IO2GOrderRow::Amount, order.amount);
    row.set(IO2GOrderRow::Lifetime, 0.0);
    row.set(IO2GOrderRow::AtMarket, 0.0);
    row.set(IO2GOrderRow::TrailStep, 0);
    row.set(IO2GOrderRow::TrailRate, 0.0);
    row.set(IO2GOrderRow::TimeInForce, QByteArray("GTC"));
    row.set(IO2GOrderRow::AccountKind, QByteArray("32"));
    for (int column : {IO2GOrderRow::RequestTXT, IO2GOrderRow::ContingentOrderID, IO2GOrderRow::PrimaryID,
                       IO2GOrderRow::PegType, IO2GOrderRow::ValueDate, IO2GOrderRow::Parties})
        row.set(column, QByteArray());
    row.set(IO2GOrderRow::ContingencyType, 0);
    row.set(IO2GOrderRow::OriginAmount, order.amount);
    row.set(IO2GOrderRow::FilledAmount, 0);
    row.set(IO2GOrderRow::WorkingIndicator, true);
    row.set(IO2GOrderRow::PegOffset, 0.0);
    row.set(IO2GOrderRow::ExpireDate, 0.0);
    // An entry shows where its stop and limit will be if it fills at its rate.
    const DemoStopLimit &attached = order.attached;
    row.set(IO2GOrderRow::Stop, attachedRate(order.offerId, order.rate, attached.stopRate, attached.stopPips));
    row.set(IO2GOrderRow::Limit, attachedRate(order.offerId, order.rate, attached.limitRate, attached.limitPips));
    row.set(IO2GOrderRow::StopTrailStep, 0);
    row.set(IO2GOrderRow::StopTrailRate, 0.0);
    return row;
}

void DemoBroker::refreshAccount(const QByteArray &accountId, QVector<TableUpdate> *updates)
{
    const DemoAccount *account = nullptr;
    for (const DemoAccount &candidate : qAsConst(m_settings.accounts)) {
        if (candidate.id == accountId)
            account = &candidate;
    }
    // An account that is not in the settings adds no row.
    if (!account)
        return;
    double open = 0.0;
    double margin = 0.0;
    for (const DemoTrade &trade : qAsConst(m_trades)) {
        if (trade.accountId != accountId)
            continue;
        // The totals are summed from the same rounded figures the trades table shows, so the
        // account agrees with the sum of its trades.
        const RowData row = tradeRow(trade);
        open += row.number(IO2GTradeRow::GrossPL);
        margin += row.number(IO2GTradeRow::UsedMargin);
    }
    const double balance = m_balances.value(accountId);
    const double equity = cents(balance + open);
    RowData row(AccountsTable);
    row.set(IO2GAccountRow::AccountID, accountId);
    row.set(IO2GAccountRow::AccountName, account->name);
    row.set(IO2GAccountRow::AccountKind, QByteArray("32"));
    row.set(IO2GAccountRow::Balance, balance);
    row.set(IO2GAccountRow::NonTradeEquity, 0.0);
    row.set(IO2GAccountRow::M2MEquity, balance);
    row.set(IO2GAccountRow::UsedMargin, margin);
    row.set(IO2GAccountRow::UsedMargin3, margin);
    // A call the control made stands until the account trades again.
    const bool called = m_marginCalled.contains(accountId) || equity < margin;
    // The flag also shows without the control, as soon as equity falls below the used margin.
    row.set(IO2GAccountRow::MarginCallFlag, QByteArray(called ? "Y" : "N"));
    row.set(IO2GAccountRow::LastMarginCallDate,
            m_lastMarginCall.contains(accountId) ? toOle(m_lastMarginCall.value(accountId)) : 0.0);
    row.set(IO2GAccountRow::MaintenanceType, QByteArray("Y"));
    row.set(IO2GAccountRow::AmountLimit, 0);
    row.set(IO2GAccountRow::BaseUnitSize, 1000);
    row.set(IO2GAccountRow::MaintenanceFlag, false);
    row.set(IO2GAccountRow::ManagerAccountID, QByteArray());
    row.set(IO2GAccountRow::LeverageProfileID, QByteArray());
    row.set(IO2GAccountRow::Equity, equity);
    row.set(IO2GAccountRow::DayPL, cents(equity - balance));
    // With a balance of 10000, an open loss of 150 and a used margin of 200, equity is 9850 and
    // the usable margin 9650.
    row.set(IO2GAccountRow::UsableMargin, cents(equity - margin));
    row.set(IO2GAccountRow::GrossPL, cents(open));
    // Whether the row is new is read from the session's table, not from anything kept here, so the
    // first row after loading begins is an insert and later ones are changes.
    const bool known = session()->tables()->table(AccountsTable)->contains(accountId);
    updates->append({AccountsTable, known ? UpdateChange : UpdateInsert, row});
}

void DemoBroker::refreshSummary(const QByteArray &offerId, QVector<TableUpdate> *updates)
{
    const int index = offerIndex(offerId);
    if (index < 0)
        return;
    double buyAmount = 0, sellAmount = 0, buyOpen = 0, sellOpen = 0, buyPl = 0, sellPl = 0;
    for (const DemoTrade &trade : qAsConst(m_trades)) {
        if (trade.offerId != offerId)
            continue;
        const double pl = tradeRow(trade).number(IO2GTradeRow::GrossPL);
        if (trade.buy) {
            buyAmount += trade.amount;
            // Rates are weighted by amount: 1000 at 1.10 and 3000 at 1.14 sum to 4520, and divided
            // by 4000 the average opening rate is 1.13.
            buyOpen += trade.openRate * trade.amount;
            buyPl += pl;
        } else {
            sellAmount += trade.amount;
            sellOpen += trade.openRate * trade.amount;
            sellPl += pl;
        }
    }
    const bool known = session()->tables()->table(SummaryTable)->contains(offerId);
    // With its last trade gone the offer loses its summary row. The delete carries the row the
    // table still holds, and if there is none nothing is sent.
    if (buyAmount == 0 && sellAmount == 0) {
        if (known)
            updates->append({SummaryTable, UpdateDelete, session()->tables()->table(SummaryTable)->row(offerId)});
        return;
    }
    RowData row(SummaryTable);
    row.set(IO2GSummaryRow::OfferID, offerId);
    row.set(IO2GSummaryRow::DefaultSortOrder, index);
    row.set(IO2GSummaryRow::Instrument, m_settings.offers[index].instrument);
    row.set(IO2GSummaryRow::SellNetPL, cents(sellPl));
    row.set(IO2GSummaryRow::SellAmount, sellAmount);
    row.set(IO2GSummaryRow::SellAvgOpen, sellAmount > 0 ? sellOpen / sellAmount : 0.0);
    // Longs close by selling at the bid, shorts by buying at the ask.
    row.set(IO2GSummaryRow::BuyClose, askAt(offerId, m_now));
    row.set(IO2GSummaryRow::SellClose, bidAt(offerId, m_now));
    row.set(IO2GSummaryRow::BuyAvgOpen, buyAmount > 0 ? buyOpen / buyAmount : 0.0);
    row.set(IO2GSummaryRow::BuyAmount, buyAmount);
    row.set(IO2GSummaryRow::BuyNetPL, cents(buyPl));
    // The net position: positive when more is bought than sold, and 0 when both sides are equal,
    // in which case the row stays because trades are still open.
    row.set(IO2GSummaryRow::Amount, buyAmount - sellAmount);
    row.set(IO2GSummaryRow::GrossPL, cents(buyPl + sellPl));
    row.set(IO2GSummaryRow::NetPL, cents(buyPl + sellPl));
    updates->append({SummaryTable, known ? UpdateChange : UpdateInsert, row});
}

void DemoBroker::addMessage(const QByteArray &text, QVector<TableUpdate> *updates, const QByteArray &subject)
{
    RowData row(MessagesTable);
    // Messages, trades and orders draw their ids from one counter, so no two of them get the same
    // one.
    row.set(IO2GMessageRow::MsgID, QByteArray::number(m_nextId++));
    row.set(IO2GMessageRow::Time, toOle(m_now));
    row.set(IO2GMessageRow::From, m_settings.name.toUtf8());
    row.set(IO2GMessageRow::Type, QByteArray("0"));
    row.set(IO2GMessageRow::Feature, QByteArray("Demo"));
    row.set(IO2GMessageRow::Text, text);
    row.set(IO2GMessageRow::Subject, subject);
    row.set(IO2GMessageRow::HTMLFragmentFlag, false);
    updates->append({MessagesTable, UpdateInsert, row});
}

QByteArray DemoBroker::openTrade(const QByteArray &accountId, const QByteArray &offerId, bool buy, int amount,
                                 const QByteArray &orderId, const QByteArray &requestId, QVector<TableUpdate> *updates)
{
    // The offer must be known, as its index is used untested below, and m_now must be the moment
    // of the trade. Price, time, row, message, account and summary follow from these.
    DemoTrade trade;
    trade.id = QByteArray::number(m_nextId++);
    trade.accountId = accountId;
    trade.offerId = offerId;
    trade.buy = buy;
    trade.amount = amount;
    trade.openRate = buy ? askAt(offerId, m_now) : bidAt(offerId, m_now);
    trade.openMs = m_now;
    trade.openOrderId = orderId;
    trade.openRequestId = requestId;
    // Stored before any row is built: the account and summary are summed from m_trades and would
    // miss the new trade otherwise.
    m_trades.insert(trade.id, trade);
    // A new trade ends the mark left by the control's margin call. refreshAccount() below then
    // shows the flag by equity and margin alone.
    m_marginCalled.remove(accountId);
    updates->append({TradesTable, UpdateInsert, tradeRow(trade)});
    addMessage(QByteArray(buy ? "Bought " : "Sold ") + QByteArray::number(amount) + ' '
                   + m_settings.offers[offerIndex(offerId)].instrument + " at "
                   + QByteArray::number(trade.openRate, 'f', m_settings.offers[offerIndex(offerId)].digits),
               updates);
    refreshAccount(accountId, updates);
    refreshSummary(offerId, updates);
    qInfo("Demo broker: opened trade %s, %s %d of offer %s at %.10g", trade.id.constData(), buy ? "B" : "S", amount,
          offerId.constData(), trade.openRate);
    return trade.id;
}

void DemoBroker::closeTrade(const QByteArray &tradeId, double rate, const QByteArray &orderId,
                            const QByteArray &requestId, QVector<TableUpdate> *updates)
{
    if (!m_trades.contains(tradeId))
        return;
    // Taken out as a copy before anything else. The account and summary totals further down then
    // leave it out, and removeOrder() finds no trade to send a change for.
    const DemoTrade trade = m_trades.take(tradeId);
    qInfo("Demo broker: closed trade %s at %.10g", trade.id.constData(), rate);
    const double pl = grossPl(trade, rate);
    m_balances[trade.accountId] = cents(m_balances.value(trade.accountId) + pl);
    // The stop and limit go with their trade, except the one that caused the close: step() has
    // removed that order and sent its delete already.
    for (const QByteArray &attached : {trade.stopOrderId, trade.limitOrderId}) {
        if (!attached.isEmpty() && attached != orderId)
            removeOrder(attached, updates);
    }
    RowData closed = tradeHead(ClosedTradesTable, trade);
    closed.set(IO2GClosedTradeRow::GrossPL, pl);
    closed.set(IO2GClosedTradeRow::Commission, 0.0);
    closed.set(IO2GClosedTradeRow::RolloverInterest, 0.0);
    closed.set(IO2GClosedTradeRow::OpenRate, trade.openRate);
    closed.set(IO2GClosedTradeRow::OpenQuoteID, QByteArray::number(trade.openMs / kSecondMs));
    closed.set(IO2GClosedTradeRow::OpenTime, toOle(trade.openMs));
    closed.set(IO2GClosedTradeRow::OpenOrderID, trade.openOrderId);
    closed.set(IO2GClosedTradeRow::OpenOrderReqID, trade.openRequestId);
    closed.set(IO2GClosedTradeRow::OpenOrderRequestTXT, QByteArray());
    closed.set(IO2GClosedTradeRow::OpenOrderParties, QByteArray());
    closed.set(IO2GClosedTradeRow::CloseRate, rate);
    closed.set(IO2GClosedTradeRow::CloseQuoteID, QByteArray::number(m_now / kSecondMs));
    closed.set(IO2GClosedTradeRow::CloseTime, toOle(m_now));
    closed.set(IO2GClosedTradeRow::CloseOrderID, orderId);
    closed.set(IO2GClosedTradeRow::CloseOrderReqID, requestId);
    closed.set(IO2GClosedTradeRow::CloseOrderRequestTXT, QByteArray());
    closed.set(IO2GClosedTradeRow::CloseOrderParties, QByteArray());
    // Empty for a trade closed whole. For a part split off by closePartOfTrade() it is the id of
    // the trade that goes on with the rest.
    closed.set(IO2GClosedTradeRow::TradeIDOrigin, trade.originId);
    closed.set(IO2GClosedTradeRow::TradeIDRemain, trade.originId);
    closed.set(IO2GClosedTradeRow::ValueDate, QByteArray());
    closed.set(IO2GClosedTradeRow::PL, roundTo((rate - trade.openRate) / m_settings.offers[offerIndex(trade.offerId)].pointSize
                                                   * (trade.buy ? 1 : -1),
                                               1));
    updates->append({TradesTable, UpdateDelete, tradeRow(trade)});
    updates->append({ClosedTradesTable, UpdateInsert, closed});
    // Kept beyond the session: connectSession() fills the closed trades from this list at the next
    // login, and the statement reads the list after it.
    m_closedTrades.append(closed);
    m_statementTrades.append(statementTrade(trade, rate, m_now));
    m_postings.append({trade.accountId, m_now, 3, trade.id,
                       "Closed " + m_settings.offers[offerIndex(trade.offerId)].instrument, pl, 0.0});
    addMessage("Closed trade " + trade.id + " at " + QByteArray::number(rate, 'g', 10) + ", P/L "
                   + QByteArray::number(pl, 'f', 2),
               updates);
    refreshAccount(trade.accountId, updates);
    refreshSummary(trade.offerId, updates);
}

void DemoBroker::closePartOfTrade(const QByteArray &tradeId, int amount, const QByteArray &orderId,
                                  const QByteArray &requestId, QVector<TableUpdate> *updates)
{
    // Refers into m_trades, so it is not used again once the part is inserted below. Closing 3000
    // of 10000 leaves 7000 under the old id and makes a trade of 3000 with a new id, which is then
    // closed like any other.
    DemoTrade &trade = m_trades[tradeId];
    DemoTrade part = trade;
    part.id = QByteArray::number(m_nextId++);
    part.amount = amount;
    part.originId = trade.id;
    // The stop and limit stay with the rest of the trade. If the part kept their ids, closeTrade()
    // would delete them along with the part.
    part.stopOrderId.clear();
    part.limitOrderId.clear();
    trade.amount -= amount;
    for (const QByteArray &attached : {trade.stopOrderId, trade.limitOrderId}) {
        auto order = m_orders.find(attached);
        if (order == m_orders.end())
            continue;
        // The attached orders shrink with the trade, so that they still close exactly what is
        // left.
        order->amount = trade.amount;
        updates->append({OrdersTable, UpdateChange, orderRow(*order)});
    }
    updates->append({TradesTable, UpdateChange, tradeRow(trade)});
    m_trades.insert(part.id, part);
    const double rate = part.buy ? bidAt(part.offerId, m_now) : askAt(part.offerId, m_now);
    closeTrade(part.id, rate, orderId, requestId, updates);
}

double DemoBroker::attachedRate(const QByteArray &offerId, double base, double rate, double pips) const
{
    // A given rate wins over pips, and 0 stands for neither. Pips carry their own sign and are
    // added whatever the side: from 1.1000, -50 pips of 0.0001 give 1.0950, a stop for a buy.
    if (rate != 0.0)
        return rate;
    const int index = offerIndex(offerId);
    if (pips == 0.0 || index < 0)
        return 0.0;
    const DemoOffer &offer = m_settings.offers[index];
    return roundTo(base + pips * offer.pointSize, offer.digits);
}

void DemoBroker::attachStopLimit(const QByteArray &tradeId, const DemoStopLimit &attached,
                                 const QByteArray &requestId, QVector<TableUpdate> *updates)
{
    const auto trade = m_trades.constFind(tradeId);
    if (trade == m_trades.constEnd())
        return;
    // Pips count from the rate the trade was filled at. Rate and offer are copied out first
    // because attachOrder() changes the trade.
    const double openRate = trade->openRate;
    const QByteArray offerId = trade->offerId;
    const double stop = attachedRate(offerId, openRate, attached.stopRate, attached.stopPips);
    const double limit = attachedRate(offerId, openRate, attached.limitRate, attached.limitPips);
    if (stop != 0.0)
        attachOrder(tradeId, "S", stop, requestId, updates);
    if (limit != 0.0)
        attachOrder(tradeId, "L", limit, requestId, updates);
}

void DemoBroker::attachOrder(const QByteArray &tradeId, const QByteArray &type, double rate,
                             const QByteArray &requestId, QVector<TableUpdate> *updates)
{
    auto trade = m_trades.find(tradeId);
    if (trade == m_trades.end())
        return;
    // A trade has one stop and one limit. A new order of the same type replaces the old one, and
    // the old one's delete is sent before the new one's insert.
    QByteArray &slot = type == "S" ? trade->stopOrderId : trade->limitOrderId;
    if (!slot.isEmpty())
        removeOrder(slot, updates);
    DemoOrder order;
    order.id = QByteArray::number(m_nextId++);
    order.requestId = requestId;
    order.accountId = trade->accountId;
    order.offerId = trade->offerId;
    order.tradeId = tradeId;
    order.type = type;
    // Closing a buy means selling and the other way round, so the order takes the opposite side.
    order.buy = !trade->buy;
    order.amount = trade->amount;
    order.rate = rate;
    order.statusMs = m_now;
    // The order is stored and its id put on the trade before the rows are made, because tradeRow()
    // finds the stop and limit rates through that id.
    m_orders.insert(order.id, order);
    slot = order.id;
    updates->append({OrdersTable, UpdateInsert, orderRow(order)});
    updates->append({TradesTable, UpdateChange, tradeRow(*trade)});
}

void DemoBroker::removeOrder(const QByteArray &orderId, QVector<TableUpdate> *updates)
{
    if (!m_orders.contains(orderId))
        return;
    // Taken out first, so that the trade's row below no longer shows its rate. An entry order has
    // no trade, and then the delete is the only row sent. The copy is needed to build that row.
    const DemoOrder order = m_orders.take(orderId);
    auto trade = m_trades.find(order.tradeId);
    if (trade != m_trades.end()) {
        if (trade->stopOrderId == orderId)
            trade->stopOrderId.clear();
        if (trade->limitOrderId == orderId)
            trade->limitOrderId.clear();
        updates->append({TradesTable, UpdateChange, tradeRow(*trade)});
    }
    updates->append({OrdersTable, UpdateDelete, orderRow(order)});
}

RowData DemoBroker::subscriptionRow(const QByteArray &offerId, const QByteArray &status) const
{
    RowData row(OffersTable);
    row.set(IO2GOfferRow::OfferID, offerId);
    // Sends the columns that a subscription change concerns and leaves prices out. The caller must
    // have checked that the offer exists.
    row.set(IO2GOfferRow::SubscriptionStatus, status);
    row.set(IO2GOfferRow::PipCost, m_settings.offers[offerIndex(offerId)].pipCost);
    return row;
}

// One command as its handler sees it: what it asked for, and what it changes and answers.
struct DemoBroker::Command
{
    Request *request = nullptr;
    // Never null for a command the broker knows: the name is read from it.
    ValueMap *map = nullptr;
    QByteArray name;
    QByteArray id;
    // Handlers collect their rows here instead of sending them. command() and answerParts() apply
    // them after the answer, in the order they were added.
    QVector<TableUpdate> updates;
    ResponseData answer;
};

// Each command the broker takes: its handler, the handler of each part of a batch (null where
// the parts mean nothing), and whether the control's refusal of the next order or
// subscription change falls on it.
struct DemoBroker::CommandEntry
{
    const char *name;
    CommandHandler handler;
    PartHandler partHandler;
    bool refusable;
};

const DemoBroker::CommandEntry *DemoBroker::commandEntry(const QByteArray &name)
{
    static const CommandEntry entries[] = {
        {"CreateOrder", &DemoBroker::createOrder, &DemoBroker::closeNetPosition, true},
        {"SetSubscriptionStatus", &DemoBroker::setSubscriptionStatus, &DemoBroker::setPartSubscriptionStatus, true},
        {"DeleteOrder", &DemoBroker::deleteOrder, nullptr, false},
        {"EditOrder", &DemoBroker::editOrder, nullptr, false},
        {"ChangePassword", &DemoBroker::changePassword, nullptr, false},
        {"UpdateMarginRequirements", &DemoBroker::updateMarginRequirements, nullptr, false},
    };
    // The name must match exactly, including case. A null result makes command() refuse the
    // request.
    for (const CommandEntry &entry : entries) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

void DemoBroker::command(const O2G2Ptr<Request> &request)
{
    Command command;
    command.request = request.get();
    command.map = request->valueMap();
    command.name = commandName(command.map);
    command.id = request->id();
    command.answer.type = ResponseCommand;

    // What each command asked for, one line on the error output, so that a test of the whole
    // program can tell what reached the broker.
    qInfo("Demo broker: received %s", describeCommand(command.map).constData());
    // Counts refused and unknown commands as well, and a batch as one. controlState() reports it.
    ++m_commands;

    const CommandEntry *entry = commandEntry(command.name);
    if (!entry) {
        refuse(command, "The demo broker does not know the command " + command.name);
        return;
    }
    // The control asked for the next order to be refused: any order or subscription change, a
    // batch with all its parts.
    if (entry->refusable && m_refuseNext) {
        m_refuseNext = false;
        // The parts are failed one by one under their own ids before the batch, because a caller
        // may be waiting for any of them.
        for (int i = 0; i < request->getChildrenCount(); ++i)
            session()->fail(request->child(i)->id(), m_refusal);
        refuse(command, m_refusal);
        return;
    }
    // A request with parts goes to the part handler alone; the handler for a single command is not
    // called. Commands without a part handler are treated as single ones even if they have parts.
    if (entry->partHandler && request->getChildrenCount() > 0) {
        answerParts(command, entry->partHandler);
        return;
    }
    // A handler that returns false has already refused the command, so nothing more is answered.
    if (!(this->*entry->handler)(command))
        return;
    // The answer goes out before the rows, so the caller knows its order id by the time the order
    // or trade shows up.
    session()->complete(command.id, std::move(command.answer));
    session()->applyUpdates(command.updates);
}

void DemoBroker::answerParts(Command &command, PartHandler handler)
{
    // A batch answers each of its parts on its own, never the batch itself.
    for (int i = 0; i < command.request->getChildrenCount(); ++i) {
        Request *part = command.request->child(i);
        qInfo("Demo broker: received %s", describeCommand(part->valueMap()).constData());
        // A handler that returns false has failed its part itself. The remaining parts are still
        // carried out.
        if (!(this->*handler)(command, part))
            continue;
        // Each part gets its own copy, because complete() is handed the answer to keep and the
        // next part needs it again.
        ResponseData partAnswer = command.answer;
        session()->complete(part->id(), std::move(partAnswer));
    }
    session()->applyUpdates(command.updates);
}

void DemoBroker::refuse(const Command &command, const QByteArray &error)
{
    qInfo("Demo broker: refused %s: %s", command.name.constData(), error.constData());
    session()->fail(command.id, error);
}

bool DemoBroker::refusesStopLimit(const Command &command, const QByteArray &orderType)
{
    // The control asked for the next stop (limit) to be rejected: a stop (limit) order of a
    // trade, or one moved.
    bool *pending = orderType == "S" ? &m_rejectNextStop : orderType == "L" ? &m_rejectNextLimit : nullptr;
    // The flag is used up by one stop or limit order; other order types leave it waiting. A stop
    // or limit that comes along with an opening order goes through rejectAttached() instead.
    if (!pending || !*pending)
        return false;
    *pending = false;
    refuse(command, orderType == "S" ? m_stopRejection : m_limitRejection);
    return true;
}

bool DemoBroker::closeNetPosition(Command &command, Request *part)
{
    // Closing of net positions: each part closes the trades of one side of one offer.
    ValueMap *map = part->valueMap();
    const QByteArray offerId = map->text(requestparam::OfferId);
    const QByteArray accountId = map->text(requestparam::AccountId);
    // The side is that of the closing order: S sells and so closes the buys, anything else closes
    // the sells.
    const bool closesBuys = map->text(requestparam::BuySell) == "S";
    // values() returns a copy, so closeTrade() can take trades out of m_trades while the loop
    // runs. If nothing matches, the part is still answered as done.
    for (const DemoTrade &trade : m_trades.values()) {
        if (trade.offerId == offerId && trade.accountId == accountId && trade.buy == closesBuys)
            closeTrade(trade.id, trade.buy ? bidAt(offerId, m_now) : askAt(offerId, m_now), {}, part->id(),
                       &command.updates);
    }
    return true;
}

bool DemoBroker::setPartSubscriptionStatus(Command &command, Request *part)
{
    // Several offers at once: each part names its offer.
    ValueMap *map = part->valueMap();
    const QByteArray offerId = map ? map->text(requestparam::OfferId) : QByteArray();
    // A part without a map has an empty offer id, and parsed settings contain no offer with one.
    // It ends here, before the map is read again below.
    if (offerIndex(offerId) < 0) {
        qInfo("Demo broker: refused %s: Unknown offer", command.name.constData());
        session()->fail(part->id(), "Unknown offer");
        return false;
    }
    command.updates.append(
        {OffersTable, UpdateChange, subscriptionRow(offerId, map->text(requestparam::SubscriptionStatus))});
    return true;
}

bool DemoBroker::setSubscriptionStatus(Command &command)
{
    const QByteArray offerId = command.map->text(requestparam::OfferId);
    if (offerIndex(offerId) < 0) {
        refuse(command, "Unknown offer");
        return false;
    }
    command.updates.append(
        {OffersTable, UpdateChange, subscriptionRow(offerId, command.map->text(requestparam::SubscriptionStatus))});
    return true;
}

bool DemoBroker::changePassword(Command &command)
{
    // From now on the user logs in with the new password only (for this run).
    const QByteArray password = command.map->text(requestparam::NewPassword);
    // The password is stored for m_user, the user of the last login, so there has to be a session.
    // An empty one is refused.
    if (!m_connected || password.isEmpty()) {
        refuse(command, "The password cannot be changed now");
        return false;
    }
    m_passwords.insert(m_user, password);
    return true;
}

bool DemoBroker::updateMarginRequirements(Command &)
{
    // The demo's margins never change: the answer alone.
    return true;
}

bool DemoBroker::deleteOrder(Command &command)
{
    const QByteArray orderId = command.map->text(requestparam::OrderId);
    if (!m_orders.contains(orderId)) {
        refuse(command, "Unknown order");
        return false;
    }
    removeOrder(orderId, &command.updates);
    return true;
}

bool DemoBroker::editOrder(Command &command)
{
    ValueMap *map = command.map;
    auto order = m_orders.find(map->text(requestparam::OrderId));
    // Looked up first because the type of the order decides whether the waiting rejection concerns
    // it. An unknown order does not use the rejection up.
    if (order != m_orders.end() && refusesStopLimit(command, order->type))
        return false;
    if (order == m_orders.end()) {
        refuse(command, "Unknown order");
        return false;
    }
    // Fields that the request leaves out keep their value. The new rate is not compared with the
    // market here; the next step() judges it.
    if (map->has(requestparam::Rate))
        order->rate = map->number(requestparam::Rate);
    // An amount of 0 or less is passed over and the order keeps its old one.
    if (map->has(requestparam::Amount) && map->number(requestparam::Amount) > 0)
        order->amount = static_cast<int>(map->number(requestparam::Amount));
    // An entry order's own stop and limit, as rates; 0 removes them.
    if (map->has(requestparam::StopRate))
        order->attached.stopRate = map->number(requestparam::StopRate), order->attached.stopPips = 0;
    // The pips are cleared along with setting the rate, for the stop above as well as the limit
    // here. attachedRate() falls back to pips when the rate is 0, so a removed limit would come
    // back from them.
    if (map->has(requestparam::LimitRate))
        order->attached.limitRate = map->number(requestparam::LimitRate), order->attached.limitPips = 0;
    command.updates.append({OrdersTable, UpdateChange, orderRow(*order)});
    // The trade's row shows the rates of its stop and limit, so moving one changes that row too.
    if (m_trades.contains(order->tradeId))
        command.updates.append({TradesTable, UpdateChange, tradeRow(m_trades[order->tradeId])});
    return true;
}

bool DemoBroker::createOrder(Command &command)
{
    ValueMap *map = command.map;
    const QByteArray type = map->text(requestparam::OrderType);
    // Tested before an id is drawn or anything is changed, so a rejected stop or limit leaves no
    // trace but the answer.
    if (refusesStopLimit(command, type))
        return false;
    // These four types open a position and need an offer, an amount and an account. The closing
    // types and the stop and limit name a trade, which their own functions check.
    const bool opens = type == "OM" || type == "OR" || type == "LE" || type == "SE";
    if (opens && (offerIndex(map->text(requestparam::OfferId)) < 0 || orderAmount(map) <= 0)) {
        refuse(command, "Unknown offer or no amount");
        return false;
    }
    // The balances are filled at the first login, so before it no account is known and an opening
    // order is refused.
    if (opens && !m_balances.contains(map->text(requestparam::AccountId))) {
        refuse(command, "Unknown account");
        return false;
    }
    const QByteArray orderId = QByteArray::number(m_nextId++);
    bool taken = false;
    if (type == "OM" || type == "OR")
        taken = openMarketTrade(command, orderId);
    else if (type == "LE" || type == "SE")
        taken = placeEntryOrder(command, orderId);
    else if (type == "S" || type == "L")
        taken = attachTradeOrder(command);
    else if (type == "CM" || type == "C" || type == "CR")
        taken = closeTradeOrder(command, orderId);
    else
        refuse(command, "The demo broker does not take order type " + type);
    if (taken)
        command.answer.orderId = orderId;
    return taken;
}

bool DemoBroker::openMarketTrade(Command &command, const QByteArray &orderId)
{
    ValueMap *map = command.map;
    const QByteArray offerId = map->text(requestparam::OfferId);
    const bool buy = map->text(requestparam::BuySell) == "B";
    const double price = buy ? askAt(offerId, m_now) : bidAt(offerId, m_now);
    // A range order is tested before the trade is opened, so there is nothing to undo. A price
    // equal to either bound is accepted.
    if (map->text(requestparam::OrderType) == "OR"
        && (price < map->number(requestparam::RateMin) || price > map->number(requestparam::RateMax))) {
        refuse(command, "The price is outside the requested range");
        return false;
    }
    const QByteArray tradeId = openTrade(map->text(requestparam::AccountId), offerId, buy, orderAmount(map), orderId,
                                         command.id, &command.updates);
    // A rejected stop or limit is cleared in this local copy, and attachStopLimit() then skips it.
    // The trade itself stands, and the message follows the trade's row.
    DemoStopLimit attached = stopLimitOf(map);
    addMessages(rejectAttached(&attached, "trade " + tradeId), &command.updates, "trade " + tradeId);
    attachStopLimit(tradeId, attached, command.id, &command.updates);
    return true;
}

bool DemoBroker::placeEntryOrder(Command &command, const QByteArray &orderId)
{
    ValueMap *map = command.map;
    DemoOrder order;
    order.id = orderId;
    order.requestId = command.id;
    order.accountId = map->text(requestparam::AccountId);
    order.offerId = map->text(requestparam::OfferId);
    order.type = map->text(requestparam::OrderType);
    order.buy = map->text(requestparam::BuySell) == "B";
    order.amount = orderAmount(map);
    // Taken as given. If the market has already reached the rate, the order fills at the next step
    // rather than here.
    order.rate = map->number(requestparam::Rate);
    order.statusMs = m_now;
    // Kept on the order until it fills; the trade gets them then. A rejection is told after the
    // order's row, as after a trade's: the message follows what it concerns.
    order.attached = stopLimitOf(map);
    const QByteArrayList rejected = rejectAttached(&order.attached, "order " + order.id);
    m_orders.insert(order.id, order);
    command.updates.append({OrdersTable, UpdateInsert, orderRow(order)});
    addMessages(rejected, &command.updates, "order " + order.id);
    return true;
}

bool DemoBroker::attachTradeOrder(Command &command)
{
    ValueMap *map = command.map;
    const QByteArray tradeId = map->text(requestparam::TradeId);
    if (!m_trades.contains(tradeId)) {
        refuse(command, "Unknown trade");
        return false;
    }
    // Side and amount are taken from the trade and not from the request, so the order covers the
    // trade as it stands.
    attachOrder(tradeId, map->text(requestparam::OrderType), map->number(requestparam::Rate), command.id,
                &command.updates);
    return true;
}

bool DemoBroker::closeTradeOrder(Command &command, const QByteArray &orderId)
{
    ValueMap *map = command.map;
    const QByteArray tradeId = map->text(requestparam::TradeId);
    if (!m_trades.contains(tradeId)) {
        refuse(command, "Unknown trade");
        return false;
    }
    const DemoTrade &trade = m_trades[tradeId];
    const int amount = orderAmount(map);
    // Without an amount the whole trade is meant. An amount that is present must lie between 1 and
    // what the trade has left.
    if (map->has(requestparam::Amount) && (amount <= 0 || amount > trade.amount)) {
        refuse(command, "The amount is not part of the trade");
        return false;
    }
    // For a trade of 10000, an amount of 3000 splits the trade, while 10000 or no amount closes it
    // whole under its own id. The current bid or ask is used in either case.
    if (map->has(requestparam::Amount) && amount < trade.amount)
        closePartOfTrade(tradeId, amount, orderId, command.id, &command.updates);
    else
        closeTrade(tradeId, trade.buy ? bidAt(trade.offerId, m_now) : askAt(trade.offerId, m_now), orderId, command.id,
                   &command.updates);
    return true;
}

void DemoBroker::advanceTo(qint64 utcMs)
{
    // Time only runs forward here. If the system clock is set back, the demo stands still until
    // the clock has passed m_now again.
    if (!m_connected || utcMs <= m_now)
        return;
    // Silent prices: the market stands still (nothing fills), the server's clock goes on.
    if (utcMs < m_silentUntil) {
        // m_now is left where it was. The first call after the silence therefore steps through the
        // silent time too, and orders whose price was crossed in it fill then.
        session()->setServerTime(toOle(utcMs));
        return;
    }
    QVector<TableUpdate> updates;
    qint64 next = m_now + kSecondMs;
    // After a gap of two hours, 7200 steps would be due. The first step then falls one hour before
    // the new time, and a crossing in the hour skipped counts only if the price is still beyond
    // the rate.
    if ((utcMs - m_now) / kSecondMs > kMaxStepsPerAdvance)
        next = utcMs - kMaxStepsPerAdvance * kSecondMs;
    // Whole seconds first, then one step at the exact end: a gap of 2.5 seconds is stepped at 1, 2
    // and 2.5. The strict comparison keeps the last moment from being stepped twice.
    for (; next < utcMs; next += kSecondMs)
        step(next, &updates);
    step(utcMs, &updates);
    // The prices of the last step, and what they make of the open positions.
    for (int i = 0; i < m_settings.offers.size(); ++i)
        updates.append({OffersTable, UpdateChange, offerRow(i, m_now, false)});
    QSet<QByteArray> offers;
    for (const DemoTrade &trade : qAsConst(m_trades)) {
        updates.append({TradesTable, UpdateChange, tradeRow(trade)});
        offers.insert(trade.offerId);
    }
    for (const QByteArray &offerId : qAsConst(offers))
        refreshSummary(offerId, &updates);
    for (const DemoAccount &account : qAsConst(m_settings.accounts))
        refreshAccount(account.id, &updates);
    // The fills of the steps come first in the batch and the final prices and totals after them,
    // so a reader who takes the rows in order ends with the current state.
    session()->setServerTime(toOle(m_now));
    session()->applyUpdates(updates);
}

void DemoBroker::step(qint64 utcMs, QVector<TableUpdate> *updates)
{
    // Set before any order is looked at, since a fill or close takes its price and time from it.
    m_now = utcMs;
    // Entry orders fill once when the price crosses them; stops and limits close their trade.
    for (const DemoOrder &order : m_orders.values()) {
        // The loop runs over a copy of the orders. When a stop closes a trade, its limit leaves
        // m_orders but is still in the copy, and this test skips it. A stop or limit attached by a
        // fill is not in the copy and is first tested in the next step.
        if (!m_orders.contains(order.id))
            continue;
        const double bid = bidAt(order.offerId, utcMs);
        const double ask = askAt(order.offerId, utcMs);
        if (order.tradeId.isEmpty()) {
            const double price = order.buy ? ask : bid;
            // A limit buy fills when the ask falls to its rate and a stop sell when the bid falls
            // to it; a limit sell and a stop buy fill when the price rises to it. Reaching the
            // rate exactly is enough.
            const bool fills = (order.type == "LE") == order.buy ? price <= order.rate : price >= order.rate;
            if (fills)
                fillEntryOrder(order, updates);
            continue;
        }
        const auto trade = m_trades.constFind(order.tradeId);
        if (trade == m_trades.constEnd())
            continue;
        // Stops and limits are tested against the price the trade would close at. For a buy that
        // is the bid: the stop is hit at or below its rate, the limit at or above.
        const double closePrice = trade->buy ? bid : ask;
        const bool stopHit = order.type == "S" && (trade->buy ? closePrice <= order.rate : closePrice >= order.rate);
        const bool limitHit = order.type == "L" && (trade->buy ? closePrice >= order.rate : closePrice <= order.rate);
        if (stopHit || limitHit) {
            // Removed here and not through removeOrder(), so the trade still carries the id.
            // closeTrade() gets the same id and leaves that order out. The trade closes at the
            // step's price, not the order's rate: a stop at 1.0950 met at 1.0949 closes at 1.0949.
            m_orders.remove(order.id);
            updates->append({OrdersTable, UpdateDelete, orderRow(order)});
            closeTrade(order.tradeId, closePrice, order.id, order.requestId, updates);
        }
    }
}

void DemoBroker::fillEntryOrder(const DemoOrder &order, QVector<TableUpdate> *updates)
{
    // The broker checks the stop and limit again when they go on the trade. As a rule it says
    // so of the trade, after the order's row left; asked by the control, it reports the trade
    // first and names the order, as a broker may, and deletes the order's row last.
    const bool tradeFirst = m_tradeFirstNext;
    m_tradeFirstNext = false;
    if (!tradeFirst)
        removeOrder(order.id, updates);
    const QByteArray tradeId =
        openTrade(order.accountId, order.offerId, order.buy, order.amount, order.id, order.requestId, updates);
    const QByteArray subject = tradeFirst ? "order " + order.id : "trade " + tradeId;
    DemoStopLimit attached = order.attached;
    addMessages(rejectAttached(&attached, subject), updates, subject);
    if (tradeFirst) {
        qInfo("Demo broker: reported trade %s before deleting order %s", tradeId.constData(), order.id.constData());
        removeOrder(order.id, updates);
    }
    // Pips now count from the real fill, so the rates may differ from those the waiting order
    // showed, which were worked out from its own rate.
    attachStopLimit(tradeId, attached, order.requestId, updates);
}

bool DemoBroker::history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error)
{
    // Reads the settings if no login has done so, so history can be asked for without a session.
    if (!ensureSettings(error))
        return false;
    // Finds the offer by instrument name, as requests name it, and turns it into an index. An
    // unknown name gives an empty id and so -1.
    const int index = offerIndex([&] {
        for (const DemoOffer &offer : qAsConst(m_settings.offers)) {
            if (offer.instrument == parameters.instrument)
                return offer.id;
        }
        return QByteArray();
    }());
    if (index < 0) {
        *error = "Unknown instrument " + parameters.instrument;
        return false;
    }
    const QByteArray offerId = m_settings.offers[index].id;
    const bool ticks = parameters.timeframe == "t1";
    // Before anything has set m_now, the clock stands in for it.
    const qint64 latest = m_now > 0 ? m_now.load() : clockMs();
    // An end in the future is cut to the present, and an open end means the present, so no price
    // is given ahead of time. The beginning is likewise kept from going before the walk.
    qint64 to = parameters.to > 0 ? qMin(fromOle(parameters.to), latest) : latest;
    const qint64 from = qMax(parameters.from > 0 ? fromOle(parameters.from) : 0, m_settings.startMs);
    const int wanted = parameters.maxRows > 0 ? parameters.maxRows : 300;
    QVector<SnapshotBar> found;
    qint64 start = 0;
    qint64 end = 0;
    if (!barBounds(ticks ? QByteArray("t1") : parameters.timeframe, to, &start, &end)) {
        *error = "Unknown timeframe " + parameters.timeframe;
        return false;
    }
    // Collects from the newest bar backwards until enough are found. A bar that opened before the
    // beginning asked for is left out, and weekend bars that are skipped do not count towards the
    // number wanted.
    while (found.size() < wanted && start >= from) {
        if (parameters.includeWeekends || !isWeekend(start)) {
            SnapshotBar bar;
            bar.date = toOle(start);
            // A tick carries a closing bid and ask, taken at the start of its second; the other
            // fields keep their defaults.
            if (ticks) {
                bar.bidClose = bidAt(offerId, start);
                bar.askClose = askAt(offerId, start);
            } else {
                // The last millisecond that belongs to the bar, or the present for a bar still
                // running, so the running bar closes at the current price.
                const qint64 last = qMin(end, latest + 1) - 1;
                // High and low come from about 60 samples per bar, but not closer than five
                // seconds, as the noise does not change faster. A minute bar is sampled every 5
                // seconds, an hour bar about once a minute and a day bar about every 24 minutes.
                const qint64 stride = qMax<qint64>(5 * kSecondMs, (last - start) / 60);
                bar.bidOpen = bar.bidHigh = bar.bidLow = bidAt(offerId, start);
                for (qint64 t = start; t <= last; t += stride) {
                    bar.bidHigh = qMax(bar.bidHigh, bidAt(offerId, t));
                    bar.bidLow = qMin(bar.bidLow, bidAt(offerId, t));
                }
                // The samples may not fall on the last moment, so the close is asked for
                // separately and then counted into high and low. Otherwise a close could lie
                // outside its own bar.
                bar.bidClose = bidAt(offerId, last);
                bar.bidHigh = qMax(bar.bidHigh, bar.bidClose);
                bar.bidLow = qMin(bar.bidLow, bar.bidClose);
                const double spread = m_settings.offers[index].spread;
                const int digits = m_settings.offers[index].digits;
                bar.askOpen = roundTo(bar.bidOpen + spread, digits);
                bar.askHigh = roundTo(bar.bidHigh + spread, digits);
                bar.askLow = roundTo(bar.bidLow + spread, digits);
                bar.askClose = roundTo(bar.bidClose + spread, digits);
                // An invented figure, yet the same on each request: minutes of the bar plus one,
                // plus ten times a normal number's size, cut to a whole. An hour bar has at least
                // 61. The streams from 7000 up keep it apart from the prices.
                bar.volume = 1 + static_cast<int>((end - start) / kMinuteMs)
                    + static_cast<int>(std::fabs(normal(m_settings.seed, 7000 + index, start / kMinuteMs)) * 10);
            }
            found.append(bar);
        }
        // One millisecond before a bar's start lies in the bar before it, so bars of uneven length
        // follow each other without a gap. The call also moves end to the earlier bar.
        qint64 previousStart = 0;
        if (!barBounds(ticks ? QByteArray("t1") : parameters.timeframe, start - 1, &previousStart, &end))
            break;
        start = previousStart;
    }
    if (found.isEmpty()) {
        *error = "No data found for the period";
        return false;
    }
    // The caller's list is touched only once there is something to return. Bars were gathered
    // newest first and are handed over oldest first.
    bars->clear();
    for (int i = found.size() - 1; i >= 0; --i)
        bars->append(found[i]);
    return true;
}

void DemoBroker::openControl()
{
    // Called at each login but opened once: the control stays up when a session ends, so that it
    // can still be asked for the state, and closes in stop().
    if (m_control || m_settings.controlPort < 0)
        return;
    m_control = std::make_unique<DemoControlServer>(
        [this](const DemoControlRequest &request, QByteArray *body) { return control(request, body); });
    const QByteArray address = m_control->open(static_cast<quint16>(m_settings.controlPort));
    // A port that cannot be used is not fatal: the login goes on without the control, and because
    // m_control is reset the next login tries again.
    if (address.isEmpty()) {
        qWarning("Demo broker: no control, port %d of 127.0.0.1 cannot be used", m_settings.controlPort);
        m_control.reset();
        return;
    }
    // The one way a test or a person learns a free port's number.
    qInfo("Demo broker: control at %s", address.constData());
}

int DemoBroker::control(const DemoControlRequest &request, QByteArray *body)
{
    // The returned number is the status of the reply and body its text. Requests that do something
    // at once return from their case; those that arm a flag for later fall out of the switch to
    // the common ok.
    switch (request.kind) {
    case DemoControlRequest::Invalid:
        *body = request.error + '\n';
        return request.status;
    case DemoControlRequest::Drop:
        return dropSession(request.ms, body);
    case DemoControlRequest::MarginCall:
        return callMargin(request.account, body);
    case DemoControlRequest::State:
        *body = controlState();
        return 200;
    case DemoControlRequest::Refuse:
        // Stays armed until a fitting command uses it, through a logout as well. Asking again
        // before that replaces the text and does not add a second refusal.
        m_refuseNext = true;
        m_refusal = request.text.isEmpty() ? QByteArray("The demo broker refused the order") : request.text;
        qInfo("Demo broker: the next order will be refused: %s", m_refusal.constData());
        break;
    case DemoControlRequest::RejectStop:
        m_rejectNextStop = true;
        m_stopRejection = request.text.isEmpty() ? QByteArray("The demo broker rejected the stop") : request.text;
        qInfo("Demo broker: the next stop will be rejected: %s", m_stopRejection.constData());
        break;
    case DemoControlRequest::RejectLimit:
        m_rejectNextLimit = true;
        m_limitRejection = request.text.isEmpty() ? QByteArray("The demo broker rejected the limit") : request.text;
        qInfo("Demo broker: the next limit will be rejected: %s", m_limitRejection.constData());
        break;
    case DemoControlRequest::TradeFirst:
        m_tradeFirstNext = true;
        qInfo("Demo broker: the next fill will report its trade before the order leaves");
        break;
    case DemoControlRequest::Silent:
        // Measured from the demo's own time: 5000 ms end when advanceTo() is called with a moment
        // at least that far past m_now. A value of 0 or less ends a silence at once.
        m_silentUntil = request.ms > 0 ? m_now + request.ms : 0;
        qInfo("Demo broker: prices silent for %lld ms", static_cast<long long>(request.ms));
        break;
    }
    *body = "ok\n";
    return 200;
}

// The session is lost as a network failure loses it: no logout, the statement address gone,
// status 6, and status 0 once the library gives the session up (lostMs later). The program's
// own guards log in again; a login while the session is lost connects as any other.
int DemoBroker::dropSession(qint64 lostMs, QByteArray *body)
{
    if (!m_connected) {
        *body = "The demo broker is not connected\n";
        return 409;
    }
    qInfo("Demo broker: dropped the session");
    endSession();
    session()->setStatus(IO2GSessionStatus::SessionLost);
    // Each drop has its number, and a delayed give-up acts only if no later drop came and the
    // session is still lost. A login in the meantime, or a second drop with its own delay, makes
    // the old one do nothing.
    const int drop = ++m_drops;
    const auto giveUp = [this, drop] {
        if (drop == m_drops && !m_connected && session()->getSessionStatus() == IO2GSessionStatus::SessionLost)
            session()->setStatus(IO2GSessionStatus::Disconnected);
    };
    if (lostMs > 0) {
        if (!m_context)
            m_context = std::make_unique<QObject>();
        // m_context is there so that the delayed call can be cancelled: when stop() deletes it,
        // the call is dropped along with it.
        QTimer::singleShot(static_cast<int>(lostMs), m_context.get(), giveUp);
    } else {
        giveUp();
    }
    *body = "ok\n";
    return 200;
}

// A margin call as the broker makes it: every position of the account closes at market, the
// account is flagged and a message says why.
int DemoBroker::callMargin(const QByteArray &accountId, QByteArray *body)
{
    // The balances are empty before the first login, so until then each account is answered as
    // unknown.
    if (!m_balances.contains(accountId)) {
        *body = "No such account\n";
        return 404;
    }
    if (!m_connected) {
        *body = "The demo broker is not connected\n";
        return 409;
    }
    // Marked before the positions close, so the account rows sent by closeTrade() already show the
    // flag. Closing does not clear it; the next trade opened on the account does.
    m_marginCalled.insert(accountId);
    m_lastMarginCall.insert(accountId, m_now);
    QVector<TableUpdate> updates;
    int closed = 0;
    // Runs over a copy, since closeTrade() removes from m_trades. Entry orders of the account are
    // left waiting.
    for (const DemoTrade &trade : m_trades.values()) {
        if (trade.accountId != accountId)
            continue;
        closeTrade(trade.id, trade.buy ? bidAt(trade.offerId, m_now) : askAt(trade.offerId, m_now),
                   QByteArray::number(m_nextId++), QByteArray(), &updates);
        ++closed;
    }
    addMessage("Margin call on account " + accountId + ": " + QByteArray::number(closed)
                   + " open positions were closed at market",
               &updates);
    // closeTrade() refreshes the account as well, but an account without positions would otherwise
    // get no row with the new flag.
    refreshAccount(accountId, &updates);
    session()->applyUpdates(updates);
    qInfo("Demo broker: margin call on %s, %d positions closed", accountId.constData(), closed);
    *body = "ok\n";
    return 200;
}

QByteArray DemoBroker::controlState() const
{
    const qint64 silent = qMax<qint64>(0, m_silentUntil - m_now);
    // Put together by hand, which works without escaping because each value is a number or true or
    // false. A text value added here would need it.
    return "{\"connected\":" + QByteArray(m_connected ? "true" : "false") + ",\"logins\":" + QByteArray::number(m_logins)
        + ",\"commands\":" + QByteArray::number(m_commands) + ",\"openTrades\":" + QByteArray::number(m_trades.size())
        + ",\"refuseNext\":" + (m_refuseNext ? "true" : "false") + ",\"rejectNextStop\":"
        + (m_rejectNextStop ? "true" : "false") + ",\"rejectNextLimit\":" + (m_rejectNextLimit ? "true" : "false")
        + ",\"tradeFirstNext\":" + (m_tradeFirstNext ? "true" : "false")
        + ",\"silentMs\":" + QByteArray::number(silent) + "}\n";
}

QByteArrayList DemoBroker::rejectAttached(DemoStopLimit *attached, const QByteArray &of)
{
    // The texts are returned and not sent from here, so that the caller can place the message
    // after the row of the order or trade it concerns.
    QByteArrayList messages;
    // The flag is used up only by an order that asks for a stop, and waits otherwise. Rate and
    // pips are both cleared, since attachedRate() would use whichever is left.
    if (m_rejectNextStop && (attached->stopRate != 0.0 || attached->stopPips != 0.0)) {
        m_rejectNextStop = false;
        attached->stopRate = 0.0;
        attached->stopPips = 0.0;
        qInfo("Demo broker: rejected the stop of %s: %s", of.constData(), m_stopRejection.constData());
        messages << "Stop rejected: " + m_stopRejection;
    }
    if (m_rejectNextLimit && (attached->limitRate != 0.0 || attached->limitPips != 0.0)) {
        m_rejectNextLimit = false;
        attached->limitRate = 0.0;
        attached->limitPips = 0.0;
        qInfo("Demo broker: rejected the limit of %s: %s", of.constData(), m_limitRejection.constData());
        messages << "Limit rejected: " + m_limitRejection;
    }
    return messages;
}

void DemoBroker::addMessages(const QByteArrayList &texts, QVector<TableUpdate> *updates, const QByteArray &subject)
{
    // A rejection names the order or trade it concerns, so that a reader need not guess it
    // from the rows that came before.
    for (const QByteArray &text : texts)
        addMessage(text, updates, subject);
}

void DemoBroker::openStatements()
{
    // The server object is made once and kept. endSession() closes it and the next session opens
    // it again.
    if (!m_statements) {
        m_statements = std::make_unique<DemoStatementServer>(
            [this](const StatementQuery &query, QByteArray *xml) { return writeStatement(query, xml); });
    }
    // Without a usable port the address is empty, and the session goes on with an empty report
    // address.
    const QByteArray address = m_statements->open(m_settings.statementPort);
    if (address.isEmpty())
        qWarning("Demo broker: no statements, port %u of 127.0.0.1 cannot be used", unsigned(m_settings.statementPort));
    session()->setReportUrl(address);
}

StatementTrade DemoBroker::statementTrade(const DemoTrade &trade, double closeRate, qint64 closeMs) const
{
    const DemoOffer &offer = m_settings.offers[offerIndex(trade.offerId)];
    StatementTrade entry;
    entry.accountId = trade.accountId;
    entry.ticket = trade.id;
    entry.symbol = offer.instrument;
    // The sign carries the side: 10000 bought is 10000, 10000 sold is -10000.
    entry.quantity = trade.buy ? trade.amount : -trade.amount;
    entry.digits = offer.digits;
    entry.openMs = trade.openMs;
    entry.closeMs = closeMs;
    entry.openRate = trade.openRate;
    entry.closeRate = closeRate;
    entry.grossPl = grossPl(trade, closeRate);
    entry.pips = roundTo((closeRate - trade.openRate) / offer.pointSize * (trade.buy ? 1 : -1), 1);
    return entry;
}

bool DemoBroker::writeStatement(const StatementQuery &query, QByteArray *xml) const
{
    const auto account = std::find_if(m_settings.accounts.cbegin(), m_settings.accounts.cend(),
                                      [&](const DemoAccount &candidate) { return candidate.id == query.accountId; });
    // An unknown account returns false and leaves xml untouched. That includes a configured
    // account before the first login, as it has no balance yet.
    if (query.accountId.isEmpty() || account == m_settings.accounts.cend() || !m_balances.contains(account->id))
        return false;
    // Read once, so that the period and the values of the open trades refer to the same moment
    // even if time moves on meanwhile.
    const qint64 now = m_now.load();
    const qint64 from = query.fromMs;
    // An end of 0 or less means up to now. Both ends of the period are included.
    const qint64 till = query.tillMs > 0 ? query.tillMs : now;
    const auto inPeriod = [&](qint64 ms) { return ms >= from && ms <= till; };

    DemoStatement statement;
    statement.accountId = account->id;
    statement.accountName = account->name;
    statement.currency = "USD";

    // Balances run over the whole history; the period only chooses the rows shown.
    QVector<StatementPosting> postings;
    for (const StatementPosting &posting : m_postings) {
        if (posting.accountId == account->id)
            postings.append(posting);
    }
    // The book is played in the order of the settings, each entry at its own past time, so the
    // postings are not in time order. The stable sort keeps postings of the same moment as they
    // were added, which leaves the deposit ahead of a trade closed at that moment.
    std::stable_sort(postings.begin(), postings.end(),
                     [](const StatementPosting &a, const StatementPosting &b) { return a.ms < b.ms; });
    double balance = 0.0;
    for (StatementPosting &posting : postings) {
        // Rounded after each posting, as closeTrade() does with the balance of the account.
        balance = cents(balance + posting.amount);
        posting.balance = balance;
        if (inPeriod(posting.ms))
            statement.activity.append(posting);
    }
    // Without a given beginning the statement starts at the account's first posting, or at its end
    // if there is none.
    statement.fromMs = from > 0 ? from : (postings.isEmpty() ? till : postings.constFirst().ms);
    statement.tillMs = till;

    for (const StatementTrade &trade : m_statementTrades) {
        if (trade.accountId == account->id && inPeriod(trade.closeMs))
            statement.closedTrades.append(trade);
    }
    double open = 0.0;
    for (const DemoTrade &trade : m_trades) {
        if (trade.accountId != account->id)
            continue;
        const double close = trade.buy ? bidAt(trade.offerId, now) : askAt(trade.offerId, now);
        // The trade is valued at the price it could close at now, and a close time of 0 marks it
        // as still open.
        statement.openTrades.append(statementTrade(trade, close, 0));
        open += statement.openTrades.constLast().grossPl;
        statement.usedMargin += m_settings.offers[offerIndex(trade.offerId)].marginPer1000 * trade.amount / 1000.0;
    }
    // Waiting orders, like open trades, are listed as they are now, whatever period was asked for.
    for (const DemoOrder &order : m_orders) {
        if (order.accountId != account->id)
            continue;
        const DemoOffer &offer = m_settings.offers[offerIndex(order.offerId)];
        statement.orders.append({order.id, order.tradeId, offer.instrument, order.type,
                                 order.buy ? order.amount : -order.amount, offer.digits, order.rate, order.statusMs});
    }
    // Balance and equity are those of the present too, so for a period that ended earlier they can
    // differ from the last running balance shown.
    statement.balance = m_balances.value(account->id);
    statement.equity = cents(statement.balance + open);
    *xml = writeDemoStatement(statement);
    qInfo("Demo broker: sent the statement of %s with %d closed trades", account->id.constData(),
          int(statement.closedTrades.size()));
    return true;
}

} // namespace o2gstandin
