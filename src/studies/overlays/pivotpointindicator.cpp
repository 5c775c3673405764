/*
 * Turns a few completed daily bars into pivot levels and draws each day's set as horizontal
 * segments over the trading day that follows. A dirty updateAll() asks the mediator for new bars
 * and meanwhile redraws from those already held; the reply replaces them and draws once more. The
 * pending request id ties a reply to the latest request, and the schedule of the chart's stream
 * decides where trading days begin and end.
 */
#include "studies/overlays/pivotpointindicator.h"

#include <QDateTime>

#include "chart/qtachartchart.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/tradingschedule.h"

using cxdata::marketdata::BarPeriod;

PivotPointIndicator::PivotPointIndicator(QTAChartChart *chart, cxdata::IPriceHistoryMediator *mediator)
    : IndicatorPlot2(chart)
    , m_pivotPen(linePen(QColor(QStringLiteral("#f2d335")), 2, Qt::SolidLine))
    , m_supportPen(linePen(QColor(QStringLiteral("#1f92bf")), 2, Qt::SolidLine))
    , m_resistancePen(linePen(QColor(QStringLiteral("#f24b6a")), 2, Qt::SolidLine))
    , m_midPointPen(linePen(QColor(QStringLiteral("#d98236")), 1, Qt::DashLine))
    , m_mediator(mediator)
{
    initOverlay(tr("Daily Pivots"));
    // Becoming dirty redraws at once with the daily bars already held.
    connect(this, &IndicatorPlot::dirtyChanged, this, &PivotPointIndicator::calculate, Qt::UniqueConnection);
    setAutoReplot(false);
}

PivotPointIndicator::~PivotPointIndicator() = default;

QString PivotPointIndicator::indicatorName() const
{
    return QStringLiteral("PIVOTS");
}

// A day with high 110, low 100 and close 105 gives P 105 and a range of 10, hence S1 100, S2 95,
// S3 80 and R1 110, R2 115, R3 130. The mid-points then rise from 87.5, between S3 and S2, to
// 122.5, between R2 and R3.
QVector<double> PivotPointIndicator::levels(double high, double low, double close)
{
    const double p = (high + low + close) / 3;
    const double range = high - low;
    const double r1 = 2 * p - low;
    const double s1 = 2 * p - high;
    const double r2 = p + range;
    const double s2 = p - range;
    const double r3 = high + 2 * range;
    const double s3 = low - 2 * range;
    return {p,
            s1,
            s2,
            s3,
            r1,
            r2,
            r3,
            (s3 + s2) * 0.5,
            (s2 + s1) * 0.5,
            (s1 + p) * 0.5,
            (p + r1) * 0.5,
            (r1 + r2) * 0.5,
            (r2 + r3) * 0.5};
}

bool PivotPointIndicator::updateAll()
{
    // A disabled overlay leaves the dirty flag as it is, so the skipped work is still due at an
    // update after it is enabled.
    if (!isEnabled())
        return true;
    if (isDirty()) {
        // getHistory() clears the segments and starts a request; calculate() then draws the bars
        // held so far, so the chart is not left empty while the reply is awaited.
        getHistory();
        calculate();
        setDirty(false);
    }
    emit dataChanged();
    return true;
}

BarPeriod PivotPointIndicator::tradingDay(qint64 time) const
{
    const CandleStream *stream = chart() ? chart()->stream() : nullptr;
    const cxdata::marketdata::TradingSchedule schedule =
        stream ? stream->schedule() : cxdata::marketdata::TradingSchedule();
    return cxdata::marketdata::getBarPeriod(time, cxdata::marketdata::DataIntervalType::Day, 1, schedule);
}

void PivotPointIndicator::getHistory()
{
    removeAllIndicatorPlotItems();
    CandleStream *stream = chart() ? chart()->stream() : nullptr;
    if (!m_mediator || !stream)
        return;
    // The old request has to be cancelled before its id is overwritten below, since afterwards
    // nothing here could name it.
    if (!m_pendingRequestId.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestId);
    // This runs on each request, and UniqueConnection keeps the repeats from stacking up and
    // handling one reply several times.
    connect(m_mediator, &cxdata::IPriceHistoryMediator::requestFinished, this,
            &PivotPointIndicator::onRequestFinished, Qt::UniqueConnection);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::requestFailed, this, &PivotPointIndicator::onRequestFailed,
            Qt::UniqueConnection);

    cxdata::PriceHistoryRequest request;
    request.symbol = stream->symbol();
    request.interval = QStringLiteral("D1");
    const TACandles bars = stream->samples();
    if (!bars.isEmpty()) {
        // Up to the start of the last bar's trading day: the day still running is left out.
        const qint64 last = qint64(bars.timestamp.constLast());
        const BarPeriod day = tradingDay(last);
        // With a trading day from 00:00 to 24:00 and a last bar at 14:00, the request ends at
        // 00:00 of that day. A last bar stamped exactly at the day's end means the day is
        // complete, so its end is used instead.
        request.lastDate = QDateTime::fromMSecsSinceEpoch(last == day.end ? day.end : day.start, Qt::UTC);
    }
    request.count = m_dayCount;
    request.includeWeekends = false;
    request.openPriceCandlesMode = stream->openPriceCandlesMode();
    request.side = stream->bidAskSide();
    m_pendingRequestId = m_mediator->requestPriceHistory(stream->dataFeed(), request);
}

void PivotPointIndicator::onRequestFinished(cxdata::PriceHistoryResponse response)
{
    // The empty check is needed as well as the comparison: with nothing pending, a response
    // without an id would otherwise match.
    if (m_pendingRequestId.isEmpty() || response.requestId != m_pendingRequestId)
        return; // an older or cancelled request, or somebody else's
    // Another reply is accepted only if it carries this continuation id; an empty one ends the
    // wait.
    m_pendingRequestId = response.continuationId;
    m_dailyBars = response.samples;
    // Surplus bars go from the front: with a day count of 3, a reply of five bars loses its first
    // two.
    if (m_dailyBars.size() > m_dayCount)
        m_dailyBars.removeRange(0, m_dailyBars.size() - m_dayCount);
    calculate();
}

void PivotPointIndicator::onRequestFailed(QString, QString)
{
    // The previous daily bars stay in use; the next update cancels the request and asks again.
}

void PivotPointIndicator::calculate()
{
    // Each pass redraws from nothing, because the dirty signal, a reply and updateAll() can all
    // lead here and would otherwise stack segments on each other.
    removeAllIndicatorPlotItems();
    const CandleStream *stream = chart() ? chart()->stream() : nullptr;
    if (!stream)
        return;
    const TACandles chartBars = stream->samples();
    if (chartBars.isEmpty())
        return;
    const QSharedPointer<TACandles> bars = chartCandles();
    for (int i = 0; i < m_dailyBars.size(); ++i) {
        const TACandle day = m_dailyBars.value(i);
        // Only days that ended by the chart's last bar.
        if (tradingDay(qint64(day.timestamp)).end > qint64(chartBars.timestamp.constLast()))
            continue;
        drawDay(day, bars);
    }
}

void PivotPointIndicator::drawDay(const TACandle &day, const QSharedPointer<TACandles> &bars)
{
    // The test is written as a negated whole because comparisons with NaN are false: one NaN price
    // fails the inner condition and the day is skipped. Reversed comparisons joined by "or" would
    // let it through.
    if (!(day.high >= day.low && day.low <= day.open && day.open <= day.high && day.low <= day.close
          && day.close <= day.high))
        return; // inconsistent prices (NaN among them)
    // The end of a trading day lies outside it, so looking up the day that holds that end gives
    // the following trading day.
    const BarPeriod next = tradingDay(tradingDay(qint64(day.timestamp)).end);
    const qint64 x1 = next.start;
    qint64 x2 = next.end;
    if (bars) {
        // On a chart of long bars both ends of a day fall on one bar: the end moves on a day at
        // a time until it reaches a later bar, within a bound so that a schedule that stops
        // advancing cannot hold the loop.
        const int first = bars->indexOf(double(x1), true);
        int last = bars->indexOf(double(x2), true);
        // A first index of -1 leaves no bar to compare with, so the end stays at the next day's
        // end. Otherwise x2 keeps the furthest day reached when the loop stops.
        for (int step = 0; first != -1 && last == first && step < MaximumExtensionSteps; ++step) {
            const qint64 further = tradingDay(x2).end;
            if (further <= x2)
                break;
            x2 = further;
            last = bars->indexOf(double(x2), true);
        }
    }
    const QVector<double> values = levels(day.high, day.low, day.close);
    for (int k = 0; k < values.size(); ++k) {
        // The pens rely on the order in which levels() returns its values: index 0 is the pivot, 1
        // to 3 the supports, 4 to 6 the resistances and the rest the mid-points. A change of order
        // there must be matched here.
        const QPen &pen = k == 0 ? m_pivotPen : k <= 3 ? m_supportPen : k <= 6 ? m_resistancePen : m_midPointPen;
        addTrendLine(QPointF(double(x1), values.at(k)), QPointF(double(x2), values.at(k)), pen);
    }
}
