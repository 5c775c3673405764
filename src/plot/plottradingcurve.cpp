/*
 * Draws open-high-low-close samples as bars, candles and other price symbols. drawSymbols narrows
 * the index range, turns each remaining sample into pixel coordinates and picks a painting routine
 * by symbol style. The library's two styles use the pen and brushes handed to the base class,
 * while drawOwnSymbol takes most of its pens from the stored colour scheme, so setColorScheme has
 * to feed both. Directions are judged on the series' prices, not on pixels, and the helpers swap x
 * and y so that the same code serves both orientations.
 */
#include "plot/plottradingcurve.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "plot/abstractbardata.h"
#include "plot/clampedround.h"
#include "plot/seriesindex.h"

namespace {

// Pen roles of the scheme used by the bars.
constexpr int kPenUp = 3;
constexpr int kPenDown = 4;
constexpr int kPenFlat = 5;
constexpr int kPenBarUp = 6;
// Used for falling bars and for bars that close where they opened.
constexpr int kPenBarOther = 7;
constexpr int kBrushUp = 0;
constexpr int kBrushDown = 1;

// Touching an edge counts as inside: a bar ranging from 10 to 12 is still drawn when vMin is 12.
bool isInside(const QwtOHLCSample &s, double tMin, double tMax, double vMin, double vMax)
{
    const QwtInterval range = s.boundingInterval();
    return !(s.time < tMin || s.time > tMax || range.maxValue() < vMin || range.minValue() > vMax);
}

// A line along the value axis at time t, from value v1 to v2, in either orientation.
void valueLine(QPainter *p, Qt::Orientation o, double t, double v1, double v2)
{
    if (o == Qt::Vertical)
        QwtPainter::drawLine(p, t, v1, t, v2);
    else
        QwtPainter::drawLine(p, v1, t, v2, t);
}

// A line from (t1, v1) to (t2, v2) in time/value coordinates, in either orientation.
void line(QPainter *p, Qt::Orientation o, double t1, double v1, double t2, double v2)
{
    if (o == Qt::Vertical)
        QwtPainter::drawLine(p, t1, v1, t2, v2);
    else
        QwtPainter::drawLine(p, v1, t1, v2, t2);
}

} // namespace

PlotTradingCurve::PlotTradingCurve(const QString &title)
    : QwtPlotTradingCurve(title)
{
}

PlotTradingCurve::~PlotTradingCurve() = default;

int PlotTradingCurve::rtti() const
{
    return Rtti;
}

void PlotTradingCurve::setColorScheme(const ChartColorScheme &scheme)
{
    if (scheme == m_colorScheme)
        return;
    // Stored before the setters run, because they can notify the plot and a repaint reads the own
    // styles' pens from here.
    m_colorScheme = scheme;
    setSymbolPen(scheme.pen(kPenUp));
    setSymbolBrush(Increasing, scheme.brush(kBrushUp));
    setSymbolBrush(Decreasing, scheme.brush(kBrushDown));
}

const QwtSeriesData<QwtOHLCSample> *PlotTradingCurve::series() const
{
    // The store is a private base of the library's class. An explicit cast to an
    // inaccessible base is well-defined; it is the only way to reach the series from here.
    const auto *store = (const ::QwtSeriesStore<QwtOHLCSample> *)(this);
    return store->data();
}

size_t PlotTradingCurve::sampleCount() const
{
    const QwtSeriesData<QwtOHLCSample> *s = series();
    return s ? s->size() : 0;
}

QwtOHLCSample PlotTradingCurve::barSample(int index) const
{
    const QwtSeriesData<QwtOHLCSample> *s = series();
    if (!s || index < 0 || size_t(index) >= s->size())
        return QwtOHLCSample();
    return s->sample(size_t(index));
}

// A vertical orientation puts time on x and values on y; a horizontal one swaps them. The
// library's from and to are inclusive bounds.
void PlotTradingCurve::drawSymbols(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    const Qt::Orientation orient = orientation();
    const QwtScaleMap &timeMap = orient == Qt::Vertical ? xMap : yMap;
    const QwtScaleMap &valueMap = orient == Qt::Vertical ? yMap : xMap;

    // Our bar series put bar i at time i: only the bars the time axis shows are visited, so a
    // paint costs the visible bars, not the series.
    const QwtSeriesData<QwtOHLCSample> *bars = series();
    if (!bars)
        return;
    // Other series keep the range they were called with, since their sample times need not equal
    // their indexes.
    if (dynamic_cast<const AbstractBarData *>(bars)) {
        const double p1 = orient == Qt::Vertical ? canvasRect.left() : canvasRect.top();
        const double p2 = orient == Qt::Vertical ? canvasRect.right() : canvasRect.bottom();
        if (!seriesindex::clampToVisible(timeMap, p1, p2, 0.0, 1, &from, &to))
            return;
    }

    // The rectangle comes back normalized, so top is the lowest value although low prices lie at
    // the bottom of the screen. With 110 at the upper edge and 100 at the lower one, vMin is about
    // 100 and vMax about 110.
    const QRectF tr = QwtScaleMap::invTransform(xMap, yMap, canvasRect);
    double tMin, tMax, vMin, vMax;
    if (orient == Qt::Vertical) {
        tMin = tr.left();
        tMax = tr.right();
        vMin = tr.top();
        vMax = tr.bottom();
    } else {
        vMin = tr.left();
        vMax = tr.right();
        tMin = tr.top();
        tMax = tr.bottom();
    }

    const bool inverted = timeMap.isInverting();
    const bool doClip = testPaintAttribute(ClipSymbols);
    const bool doAlign = QwtPainter::roundingAlignment(painter);

    double symbolWidth = scaledSymbolWidth(xMap, yMap, canvasRect);
    // An even width keeps both edges on whole pixels around a rounded centre: 7.6 becomes 6, three
    // pixels to each side. A width below 2 becomes 0.
    if (doAlign)
        symbolWidth = std::floor(0.5 * symbolWidth) * 2.0;

    QPen pen = symbolPen();
    // The square cap a QPen has by default would carry each line past its price by half the pen
    // width.
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);

    const int style = symbolStyle();
    for (int i = from; i <= to; ++i) {
        const QwtOHLCSample s = bars->sample(size_t(i));
        if (doClip && !isInside(s, tMin, tMax, vMin, vMax))
            continue;

        QwtOHLCSample t;
        t.time = boundedPixel(timeMap.transform(s.time));
        t.open = boundedPixel(valueMap.transform(s.open));
        t.high = boundedPixel(valueMap.transform(s.high));
        t.low = boundedPixel(valueMap.transform(s.low));
        t.close = boundedPixel(valueMap.transform(s.close));
        if (doAlign) {
            t.time = roundedPixel(t.time);
            t.open = roundedPixel(t.open);
            t.high = roundedPixel(t.high);
            t.low = roundedPixel(t.low);
            t.close = roundedPixel(t.close);
        }

        // Compared on prices, since two different prices can round to the same pixel and screen y
        // usually falls as the price rises. An unchanged bar counts as decreasing.
        const Direction direction = s.open < s.close ? Increasing : Decreasing;
        if (style == Bar) {
            drawBar(painter, t, orient, inverted, symbolWidth);
        } else if (style == CandleStick) {
            painter->setBrush(symbolBrush(direction));
            drawCandleStick(painter, t, orient, symbolWidth);
        } else if (style >= UserSymbol) {
            // This brush is the default that an own style may replace. The index and the
            // unconverted sample go along for comparisons with the previous close and between open
            // and close.
            painter->setBrush(symbolBrush(direction));
            drawOwnSymbol(painter, style, t, orient, inverted, symbolWidth, i, s);
        }
    }
}

// The caller's pen and brush are in place on entry. CandlestickTrend replaces both for each bar
// and needs no restore, OpenCloseLine draws with the symbol pen as it is, and the remaining styles
// work between save and restore.
void PlotTradingCurve::drawOwnSymbol(QPainter *painter, int style, const QwtOHLCSample &s,
                                     Qt::Orientation orientation, bool inverted, double width, int index,
                                     const QwtOHLCSample &plotSample) const
{
    const double open = plotSample.open;
    const double close = plotSample.close;
    const int directionRole = close > open ? kPenUp : (close < open ? kPenDown : kPenFlat);
    const QPen directionPen = m_colorScheme.pen(directionRole);
    const QPen barPen = m_colorScheme.pen(close > open ? kPenBarUp : kPenBarOther);

    switch (style) {
    case CandlestickTrend: {
        int trendRole = kPenFlat;
        // The first bar has no predecessor and stays flat. The previous close comes from the
        // series, so it is found even when that bar lies outside the painted range.
        if (index > 0) {
            const double previous = barSample(index - 1).close;
            if (close > previous)
                trendRole = kPenUp;
            else if (close < previous)
                trendRole = kPenDown;
        }
        painter->setPen(m_colorScheme.pen(trendRole));
        // The outline shows the move from the previous close, the filling whether the bar fell
        // from its open. After a close of 100, a bar from 105 to 102 is filled with the rising
        // brush, while one from 101 to 102 is hollow with the rising pen.
        if (open > close) {
            if (trendRole == kPenUp)
                painter->setBrush(m_colorScheme.brush(kBrushUp));
            else if (trendRole == kPenDown)
                painter->setBrush(m_colorScheme.brush(kBrushDown));
            else
                painter->setBrush(QBrush(m_colorScheme.pen(kPenFlat).color()));
        } else {
            painter->setBrush(Qt::NoBrush);
        }
        drawCandleStick(painter, s, orientation, width);
        return;
    }
    case OpenCloseLine:
        // The line spans twice the symbol width: at time pixel 50 with width 8 it runs from 42 to
        // 58.
        line(painter, orientation, s.time - width, s.open, s.time + width, s.close);
        return;
    default:
        break;
    }

    painter->save();
    switch (style) {
    case Candlestick:
        painter->setPen(directionPen);
        drawCandleStick(painter, s, orientation, width);
        break;
    case HollowCandlestick:
        painter->setPen(directionPen);
        // Falling and unchanged bars keep the brush set by drawSymbols.
        if (close > open)
            painter->setBrush(Qt::NoBrush);
        drawCandleStick(painter, s, orientation, width);
        break;
    case OhlcBar:
        painter->setPen(barPen);
        drawBar(painter, s, orientation, inverted, width);
        break;
    case HlcBar: {
        painter->setPen(barPen);
        valueLine(painter, orientation, s.time, s.low, s.high);
        // The close tick points towards later times, which lie at smaller pixels on an inverted
        // axis: width 8 at pixel 50 ends it at 54, or at 46 when inverted.
        const double tick = inverted ? -0.5 * width : 0.5 * width;
        line(painter, orientation, s.time, s.close, s.time + tick, s.close);
        break;
    }
    case HlBar:
        painter->setPen(barPen);
        valueLine(painter, orientation, s.time, s.low, s.high);
        break;
    case RealBody:
        painter->setPen(directionPen);
        if (orientation == Qt::Vertical)
            QwtPainter::drawRect(painter, QRectF(s.time - 0.5 * width, s.open, width, s.close - s.open));
        else
            QwtPainter::drawRect(painter, QRectF(s.open, s.time - 0.5 * width, s.close - s.open, width));
        break;
    // A style number without a case paints nothing.
    default:
        break;
    }
    painter->restore();
}
