#include "exchanges/adapters/common/stagedcandledownloader.h"

#include "marketdata/timeframes.h"

#include <limits>

namespace cxdata {

StagedCandleDownloader::StagedCandleDownloader(const PriceHistoryRequest &request, QObject *parent, Clock *clock)
    : AbstractCandleDownloader(parent), m_request(request), m_asked(request), m_clock(clock ? clock : Clock::instance())
{
    // The assembly drops the oldest bar when each bar opens at the close of the one before
    // (that bar has no close before it); fetching one bar more keeps the count asked for.
    if (m_request.openPriceCandlesMode == marketdata::OpenPriceCandlesMode::PreviousClose && m_request.count > 0
        && m_request.count < std::numeric_limits<int>::max())
        ++m_request.count;
}

StagedCandleDownloader::~StagedCandleDownloader() = default;

void StagedCandleDownloader::abort()
{
    m_aborted = true;
    if (isFinishedEmitted())
        return;
    cancelPending();
    // The asker has let go of the request: whatever was found so far, and a failure that
    // had not been reported yet, no longer matter to anyone.
    setError(NoError, QString());
    m_response = PriceHistoryResponse();
    emitFinishedOnce();
}

QDateTime StagedCandleDownloader::windowStart(marketdata::DataIntervalType unit, int count, qint64 n,
                                             const QDateTime &end)
{
    const qint64 units = n * count;
    switch (unit) {
    case marketdata::DataIntervalType::Second:
        return end.addSecs(-units);
    case marketdata::DataIntervalType::Minute:
        return end.addSecs(-units * 60);
    case marketdata::DataIntervalType::Hour:
        return end.addSecs(-units * 3600);
    case marketdata::DataIntervalType::Day:
        return end.addDays(-units);
    default:
        return QDateTime();
    }
}

bool StagedCandleDownloader::markStarted()
{
    if (m_started || m_aborted)
        return false;
    m_started = true;
    return true;
}

bool StagedCandleDownloader::prepare(const QString &sourceName, const QVector<IntervalCode> &codes,
                                     const IntervalTexts &texts)
{
    if (m_request.side != QuotationSide::Last) {
        setError(SideError, sideErrorText(sourceName));
        return false;
    }
    if (!marketdata::parseInterval(m_request.interval, &m_unit, &m_count)) {
        setError(IntervalError, texts.unparsed);
        return false;
    }
    const std::optional<IntervalMapping> mapping = mapInterval(codes, m_unit, m_count);
    if (!mapping) {
        setError(IntervalError, texts.unmapped);
        return false;
    }
    m_mapping = *mapping;
    return true;
}

void StagedCandleDownloader::decideTopUp(qint64 mainSeconds, qint64 hourlyThresholdSeconds)
{
    m_needHourly = false;
    m_needMinute = false;
    if (!reachesPresent(m_request.lastDate, now()))
        return;
    m_needHourly = mainSeconds > hourlyThresholdSeconds;
    m_needMinute = m_needHourly || isLongerThanMinutes(mainSeconds, 15);
}

std::optional<StagedCandleDownloader::Stage> StagedCandleDownloader::nextStage(Stage done) const
{
    switch (done) {
    case Stage::Main:
        if (m_needHourly)
            return Stage::Hourly;
        if (m_needMinute)
            return Stage::Minute;
        return std::nullopt;
    case Stage::Hourly:
        if (m_needMinute)
            return Stage::Minute;
        return std::nullopt;
    case Stage::Minute:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace cxdata
