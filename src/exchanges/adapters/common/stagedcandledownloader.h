#pragma once

// The skeleton every exchange candle downloader follows: check the side, map the interval
// onto the source's table, fetch the main candles, then - when the request reaches up to the
// present - hourly and minute candles that complete the newest bar, and assemble one
// response. A source supplies its table, how it sends and reads one stage, and how it
// cancels what is outstanding; the decisions and the end are made here once.
//
// Abort is the same for every source: what is outstanding is cancelled, the response is
// emptied and finished() goes out at once (error kind 0), also before the work started.

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

#include "exchanges/adapters/common/candles.h"
#include "exchanges/adapters/common/intervalmapping.h"
#include "marketdata/abstractcandledownloader.h"
#include "core/clock.h"

namespace cxdata {

class StagedCandleDownloader : public AbstractCandleDownloader
{
    Q_OBJECT

public:
    enum class Stage {
        Main,
        Hourly,
        Minute,
    };

    StagedCandleDownloader(const PriceHistoryRequest &request, QObject *parent = nullptr,
                           Clock *clock = Clock::instance());
    ~StagedCandleDownloader() override;

    PriceHistoryResponse response() const override { return m_response; }
    void abort() override;

    // The request as the source fetches it: with the open-price mode that drops the oldest
    // bar, one bar more than asked, so that the answer still holds the count asked for.
    const PriceHistoryRequest &request() const { return m_request; }
    // The request as it was asked.
    const PriceHistoryRequest &askedRequest() const { return m_asked; }
    marketdata::DataIntervalType unit() const { return m_unit; }
    int count() const { return m_count; }
    const IntervalMapping &mapping() const { return m_mapping; }
    bool resample() const { return m_mapping.multiplier != 1 || m_alwaysMerge; }
    bool needHourly() const { return m_needHourly; }
    bool needMinute() const { return m_needMinute; }
    bool isAborted() const { return m_aborted; }

protected:
    // The source's texts for an interval that does not parse and for one its table cannot
    // build; both are interval errors (kind 2).
    struct IntervalTexts
    {
        QString unparsed;
        QString unmapped;
    };

    // Side and interval checks of the first step. False after recording the failure; the
    // caller then finishes as its source does (at once or from the event loop).
    bool prepare(const QString &sourceName, const QVector<IntervalCode> &codes, const IntervalTexts &texts);
    // Whether to complete the newest bar: only for a request that reaches up to now, hourly
    // candles for main candles longer than the threshold, minute candles for those longer
    // than 15 minutes (and whenever hourly ones are fetched).
    void decideTopUp(qint64 mainSeconds, qint64 hourlyThresholdSeconds);
    // The stage after `done`, or nothing when the download is complete.
    std::optional<Stage> nextStage(Stage done) const;

    QDateTime now() const { return m_clock->currentDateTimeUtc(); }
    Clock *clock() const { return m_clock; }

    // The start of a window of n candles of (unit, count) that ends at `end`: seconds,
    // minutes and hours by their length, days as calendar days; null for the units whose
    // length varies or that have none (week and longer, ticks), where a source then asks
    // without a start. n already holds the multiplier of a resampled interval.
    static QDateTime windowStart(marketdata::DataIntervalType unit, int count, qint64 n, const QDateTime &end);

    // Bars are cut in a zone this far ahead of UTC (0: UTC).
    void setBarZoneOffset(qint64 ms) { m_zoneOffsetMs = ms; }
    // The main candles go through the merge even when their interval is the one asked for.
    void setAlwaysMerge(bool merge) { m_alwaysMerge = merge; }
    bool markStarted();

    // Records a failure; the source then assembles, which delivers no bars.
    void fail(int kind, const QString &text) { setError(kind, text); }

    // The end of every path after the first request: bars only when nothing failed, the
    // delay status and the newest minute candle always; then finished() once.
    template<typename Candle>
    void assemble(const QVector<Candle> &main, const QVector<Candle> &hourly, const QVector<Candle> &minute,
                  marketdata::QuoteDelayStatus delayStatus)
    {
        if (errorKind() == NoError)
            m_response.samples =
                candles::assembleBars(main, hourly, minute, resample(), m_unit, m_count, m_asked, m_zoneOffsetMs);
        m_response.delayStatus = delayStatus;
        if (!minute.isEmpty()) {
            m_response.lastBarTime = double(minute.constLast().time * CandleTraits<Candle>::msPerUnit);
            m_response.lastBarVolume = minute.constLast().volume;
        } else {
            m_response.lastBarTime = 0.0;
            m_response.lastBarVolume = 0.0;
        }
        emitFinishedOnce();
    }

    // Drops whatever request or decode is outstanding, so nothing arrives after an abort.
    virtual void cancelPending() = 0;

private:
    PriceHistoryRequest m_request;
    PriceHistoryRequest m_asked;
    PriceHistoryResponse m_response;
    Clock *m_clock;
    IntervalMapping m_mapping;
    marketdata::DataIntervalType m_unit = marketdata::DataIntervalType::NotSet;
    int m_count = 0;
    qint64 m_zoneOffsetMs = 0;
    bool m_alwaysMerge = false;
    bool m_started = false;
    bool m_aborted = false;
    bool m_needHourly = false;
    bool m_needMinute = false;
};

} // namespace cxdata
