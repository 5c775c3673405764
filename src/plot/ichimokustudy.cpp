#include "plot/ichimokustudy.h"

#include <QLocale>

#include <qwt_plot_intervalcurve.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include <algorithm>

#include "plot/autoreplotguard.h"
#include "plot/builtinstudysupport.h"
#include "plot/linedata.h"
#include "plot/movingaverages.h"
#include "plot/plotcurve.h"
#include "plot/seriesindex.h"

namespace {

// The cloud's samples stand one per bar (x = first + i), so only those inside the visible
// x range are drawn, however long the history is. It takes no part in the value axis's
// automatic scaling: the price pane fits that axis to what it shows, and the whole
// history's extent would stretch it.
class IchimokuCloud : public QwtPlotIntervalCurve
{
public:
    IchimokuCloud()
    {
        setItemAttribute(QwtPlotItem::AutoScale, false);
    }

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override
    {
        const int n = int(dataSize());
        if (n <= 0)
            return;
        if (to < 0)
            to = n - 1;
        from = std::max(from, 0);
        to = std::min(to, n - 1);
        const double x0 = sample(0).value;
        // Evenly spaced by one bar, as the study builds it; otherwise all is drawn.
        if (sample(size_t(n - 1)).value - x0 == double(n - 1)) {
            if (!seriesindex::clampToVisible(xMap, canvasRect.left(), canvasRect.right(), x0, 1, &from, &to))
                return;
        }
        QwtPlotIntervalCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
    }
};

} // namespace

IchimokuStudy::IchimokuStudy(QWidget *parent)
    : IndicatorPlot(parent)
{
    setFlag(Overlay);

    m_tenkanPen = builtinstudy::pen(QColor(0xff, 0x00, 0x00));
    m_kijunPen = builtinstudy::pen(QColor(0x80, 0x00, 0x00));
    m_spanAPen = builtinstudy::pen(QColor(0x00, 0x80, 0x00));
    m_spanBPen = builtinstudy::pen(QColor(0x00, 0x00, 0xff));
    m_chikouPen = builtinstudy::pen(QColor(0xff, 0x14, 0x93));

    m_tenkanCurve = builtinstudy::createCurve(tr("Tenkan-sen"), m_tenkanPen, QwtPlotCurve::Lines);
    m_kijunCurve = builtinstudy::createCurve(tr("Kijun-sen"), m_kijunPen, QwtPlotCurve::Lines);
    m_spanACurve = builtinstudy::createCurve(tr("Senkou Span A"), m_spanAPen, QwtPlotCurve::Lines);
    m_spanBCurve = builtinstudy::createCurve(tr("Senkou Span B"), m_spanBPen, QwtPlotCurve::Lines);
    m_chikouCurve = builtinstudy::createCurve(tr("Chikou Span"), m_chikouPen, QwtPlotCurve::Lines);
    for (PlotCurve *curve : {m_tenkanCurve, m_kijunCurve, m_spanACurve, m_spanBCurve, m_chikouCurve})
        appendCurve(curve);

    auto *cloud = new IchimokuCloud;
    cloud->setStyle(QwtPlotIntervalCurve::Tube);
    cloud->setYAxis(yRight);
    cloud->setBrush(QBrush(QColor(QStringLiteral("lime")), Qt::Dense6Pattern));
    cloud->setPen(QPen(Qt::NoPen));
    cloud->setItemAttribute(QwtPlotItem::Legend, true);
    cloud->setZ(10);
    m_cloud = QSharedPointer<QwtPlotItem>(cloud);

    setDisplayName(tr("Ichimoku (%1)")
                       .arg(builtinstudy::numbers(locale(), {TenkanPeriod, KijunPeriod, SenkouPeriod})),
                   false);
}

IchimokuStudy::~IchimokuStudy() = default;

QString IchimokuStudy::indicatorName() const
{
    return QStringLiteral("ICHIMOKU");
}

QString IchimokuStudy::indicatorType() const
{
    return QStringLiteral("b");
}

cxta::IndicatorParameters IchimokuStudy::parameters() const
{
    return cxta::IndicatorParameters();
}

QwtPlotIntervalCurve *IchimokuStudy::cloud() const
{
    return static_cast<QwtPlotIntervalCurve *>(m_cloud.data());
}

QVector<double> IchimokuStudy::midpoints(const TACandles &bars, int period)
{
    // Bars edited to different lengths count only as far as both series go.
    const int n = std::min(bars.high.size(), bars.low.size());
    if (period < 1 || n <= period)
        return QVector<double>();
    QVector<double> result(n);
    // A chunk of bars at a time keeps the extremes in the cache.
    constexpr int kChunk = 4096;
    double highest[kChunk];
    double lowest[kChunk];
    double *r = result.data();
    for (int chunk = period; chunk < n; chunk += kChunk) {
        const int end = std::min(chunk + kChunk, n);
        windowHighest(bars.high.constData(), end, period, chunk, highest);
        windowLowest(bars.low.constData(), end, period, chunk, lowest);
        for (int i = chunk; i < end; ++i)
            r[i] = (highest[i - chunk] + lowest[i - chunk]) / 2.0;
    }
    return result;
}

void IchimokuStudy::calculate()
{
    const TACandles bars = inputSamples();
    const QVector<double> tenkan = midpoints(bars, TenkanPeriod);
    const QVector<double> kijun = midpoints(bars, KijunPeriod);
    const QVector<double> spanB = midpoints(bars, SenkouPeriod);

    const int spanALength = std::min(tenkan.size(), kijun.size());
    QVector<double> spanA(spanALength);
    for (int i = 0; i < spanALength; ++i)
        spanA[i] = (tenkan[i] + kijun[i]) * 0.5;

    QVector<QwtIntervalSample> cloudSamples;
    const int cloudEnd = std::min(spanA.size(), spanB.size());
    if (cloudEnd > SenkouPeriod)
        cloudSamples.reserve(cloudEnd - SenkouPeriod);
    // Span A first and span B second, whichever is greater: the tube fills between them.
    for (int i = SenkouPeriod; i < cloudEnd; ++i)
        cloudSamples.append(QwtIntervalSample(i + Shift, spanA[i], spanB[i]));

    QwtPlot *pane = m_tenkanCurve->plot();
    AutoReplotGuard guard(pane, pane != this);
    m_tenkanCurve->setData(builtinstudy::lineData(tenkan, TenkanPeriod));
    m_kijunCurve->setData(builtinstudy::lineData(kijun, KijunPeriod));
    auto *spanAData = new LineData(spanA, KijunPeriod + Shift);
    spanAData->setStartIndex(KijunPeriod);
    m_spanACurve->setData(spanAData);
    auto *spanBData = new LineData(spanB, SenkouPeriod + Shift);
    spanBData->setStartIndex(SenkouPeriod);
    m_spanBCurve->setData(spanBData);
    m_chikouCurve->setData(new LineData(bars.close, -Shift));
    cloud()->setSamples(cloudSamples);
    addIndicatorPlotItem(m_cloud);
}

bool IchimokuStudy::updateAll()
{
    return recalculate();
}
