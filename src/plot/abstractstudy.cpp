/*
 * Connects price data to the plot: the candle and point studies each pair a data adapter, which
 * answers range, time and value queries, with a plot item that draws it. setSamples fills the
 * adapter and hands it to the item; ownership passes with it, as m_itemOwnsData records. The
 * Heikin-Ashi study is a candle study with another adapter installed through setBarData.
 */
#include "plot/abstractstudy.h"

#include <QCoreApplication>

#include <qwt_plot.h>

#include "marketdata/tacandles.h"
#include "plot/abstractbardata.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"
#include "plot/plottradingcurve.h"

// AbstractStudy ---------------------------------------------------------------------------

AbstractStudy::AbstractStudy() = default;

AbstractStudy::~AbstractStudy() = default;

void AbstractStudy::setColorScheme(const ChartColorScheme &scheme)
{
    m_colorScheme = scheme;
}

void AbstractStudy::setStyle(int style)
{
    Q_UNUSED(style)
}

// Gives -1 for an empty study.
int AbstractStudy::lastIndex() const
{
    return size() - 1;
}

// CandleStudy -----------------------------------------------------------------------------

CandleStudy::CandleStudy()
    : m_item(new PlotTradingCurve(QString())),
      m_data(new CandlestickData)
{
    m_item->setItemAttribute(QwtPlotItem::Legend, false);
    m_item->setYAxis(QwtPlot::yRight);
}

// The item frees the adapter once it has received it; until then the study does.
CandleStudy::~CandleStudy()
{
    delete m_item;
    if (!m_itemOwnsData)
        delete m_data;
}

// Takes ownership of data. Bars are not carried over from the old adapter, so setSamples has to
// run again to fill the new one.
void CandleStudy::setBarData(AbstractBarData *data)
{
    // Handing in the current adapter must change nothing: the delete below would free it while
    // m_data still pointed to it.
    if (data == m_data)
        return;
    if (m_itemOwnsData) {
        // The item frees the adapter it holds when it is given the new one.
        m_item->setSamples(data);
    } else {
        delete m_data;
    }
    m_data = data;
}

// The range is half-open: valueRange(2, 5) covers bars 2, 3 and 4, giving the lowest low first.
QPair<double, double> CandleStudy::valueRange(int first, int end) const
{
    return m_data->valueRange(first, end);
}

double CandleStudy::timeAt(int index) const
{
    return m_data->timeAt(index);
}

int CandleStudy::size() const
{
    return int(m_data->size());
}

bool CandleStudy::isBar() const
{
    return true;
}

QVariantMap CandleStudy::valueMap(int index) const
{
    return m_data->valueMap(index);
}

void CandleStudy::setSamples(const TACandles &candles)
{
    m_data->setSamples(candles);
    m_item->setSamples(m_data);
    m_itemOwnsData = true;
}

QwtPlotItem *CandleStudy::plotItem() const
{
    return m_item;
}

void CandleStudy::setColorScheme(const ChartColorScheme &scheme)
{
    m_item->setColorScheme(scheme);
    AbstractStudy::setColorScheme(scheme);
}

// The number is a SymbolStyle here but a CurveStyle in PointStudy: 1 means candlesticks here and
// sticks there.
void CandleStudy::setStyle(int style)
{
    m_item->setSymbolStyle(QwtPlotTradingCurve::SymbolStyle(style));
}

// Any of the output pointers may be null; when the result is false, none is written.
bool CandleStudy::ohlcAt(int index, double *open, double *high, double *low, double *close) const
{
    if (index < 0 || size_t(index) >= m_item->sampleCount())
        return false;
    const QwtOHLCSample s = m_item->barSample(index);
    if (open)
        *open = s.open;
    if (high)
        *high = s.high;
    if (low)
        *low = s.low;
    if (close)
        *close = s.close;
    return true;
}

// HeikinAshiStudy -------------------------------------------------------------------------

HeikinAshiStudy::HeikinAshiStudy()
{
    // The item has not received the base constructor's CandlestickData yet, so setBarData deletes
    // that adapter itself.
    setBarData(new HeikinAshiData);
}

HeikinAshiStudy::~HeikinAshiStudy() = default;

// PointStudy ------------------------------------------------------------------------------

PointStudy::PointStudy()
    : m_item(new PlotCurve(QCoreApplication::translate("PointStudy", "Close"))),
      m_data(new LineData)
{
    m_item->setItemAttribute(QwtPlotItem::Legend, false);
    m_item->setZ(5);
    m_item->setRenderHint(QwtPlotItem::RenderAntialiased, true);
}

PointStudy::~PointStudy()
{
    // As in CandleStudy, the flag prevents a second delete of an adapter that went with the item.
    delete m_item;
    if (!m_itemOwnsData)
        delete m_data;
}

QPair<double, double> PointStudy::valueRange(int first, int end) const
{
    return m_data->valueRange(first, end);
}

double PointStudy::timeAt(int index) const
{
    return m_data->timeAt(index);
}

int PointStudy::size() const
{
    return int(m_data->size());
}

bool PointStudy::isBar() const
{
    return false;
}

QVariantMap PointStudy::valueMap(int index) const
{
    return m_data->valueMap(index);
}

void PointStudy::setSamples(const TACandles &candles)
{
    m_data->setSamples(candles);
    m_item->setSamples(m_data);
    m_itemOwnsData = true;
}

QwtPlotItem *PointStudy::plotItem() const
{
    return m_item;
}

void PointStudy::setColorScheme(const ChartColorScheme &scheme)
{
    m_item->setColorScheme(scheme);
    AbstractStudy::setColorScheme(scheme);
}

void PointStudy::setStyle(int style)
{
    m_item->setStyle(QwtPlotCurve::CurveStyle(style));
}

double PointStudy::valueAt(int index) const
{
    // An index outside the series gives 0.0, which callers cannot tell from a real value of zero.
    if (index < 0 || size_t(index) >= m_item->dataSize())
        return 0.0;
    return m_item->sample(index).y();
}
