/*
 * Computes lines from the bars between two anchors: a least squares line through the closes with
 * optional bands, or five levels between the lowest low and the highest high. An anchor change
 * reaches the shared dataChanged, which looks up the pane's bars and hands them to the subclass's
 * recompute. That fills the list of lines and writes the computed values back into the anchors, so
 * the hit test along the anchors follows the result. Painting uses the stored lines and computes
 * nothing itself.
 */
#include "drawings/regression.h"

#include <qwt_scale_map.h>

#include <cmath>

#include "drawings/drawinggeometry.h"
#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
constexpr double kLeftmostBar = 1.0;

// The window's bounds: a = the right anchor's whole bar, b = the left one's.
struct Window
{
    int right;
    int left;
};
// The anchors may lie in either order: bars 20 and 5 give right 20 and left 5 both ways round.
Window windowOf(const QPointF &p1, const QPointF &p2)
{
    return {wholeBar(qMax(p1.x(), p2.x())), wholeBar(qMin(p1.x(), p2.x()))};
}

// The upper limit is count, not count - 1, because the result may serve as an exclusive end. A
// window wholly past the last bar collapses to from == to.
int clampBar(int bar, int count)
{
    return qBound(0, bar, count);
}
} // namespace

// An anchor still at (0, 0) counts as unset, so nothing is computed until both are placed. The
// pointer is borrowed from the pane's candles and is meant for immediate use, not for keeping.
const TACandles *priceBarsOf(const AbstractDrawing *drawing)
{
    if (drawing->point1().isNull() || drawing->point2().isNull())
        return nullptr;
    const auto *pane = qobject_cast<const QTAChartPlot *>(drawing->plot());
    if (!pane || !pane->isPricePane() || !pane->candles() || pane->candles()->isEmpty())
        return nullptr;
    return pane->candles().data();
}

// An empty range returns the start values with both bars at -1, so callers must check the range
// before using the result.
BarExtremes barExtremes(const TACandles &bars, int from, int to)
{
    BarExtremes out;
    for (int i = from; i < to; ++i) {
        if (bars.high.at(i) > out.high) {
            out.high = bars.high.at(i);
            out.highBar = i;
        }
        if (bars.low.at(i) < out.low) {
            out.low = bars.low.at(i);
            out.lowBar = i;
        }
    }
    return out;
}

// ---- BarWindowDrawing

bool BarWindowDrawing::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    // Just the stretch between the anchors hits; the bands and the part extended to the right do
    // not.
    return hitTestSegment(canvasPos, mapLine(xMap, yMap, QLineF(point1(), point2())), kHitSize);
}

void BarWindowDrawing::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    if (handle != 0 && handle != 1) {
        AbstractDrawing::moveHandle(handle, x, y, candles);
        return;
    }
    // The order matters: the dragged anchor is set first, the hook may then adjust the other one,
    // and dataChanged recomputes from both. A drag to bar -3 ends at bar 1.
    setAnchor(handle, QPointF(qMax(x, kLeftmostBar), y), candles);
    anchorDragged(handle, y, candles);
    dataChanged();
}

void BarWindowDrawing::anchorDragged(int, double, const TACandles &)
{
}

void BarWindowDrawing::dataChanged()
{
    // Off the price pane (a study pane, no pane, no bars) the lines stay as they were.
    if (const TACandles *bars = priceBarsOf(this))
        recompute(*bars);
    AbstractDrawing::dataChanged();
}

// ---- Regression

Regression::Regression()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

QVariantMap Regression::toMap(int format) const
{
    QVariantMap map = AbstractDrawing::toMap(format);
    map.insert(QStringLiteral("object"), QVariantMap{{QStringLiteral("formula"), m_formula}});
    return map;
}

bool Regression::fromMap(const QVariantMap &map, const TACandles &candles)
{
    if (!AbstractDrawing::fromMap(map, candles))
        return false;
    const QVariantMap object = map.value(QStringLiteral("object")).toMap();
    // A record without a formula, or with a negative one, keeps the current setting. A number
    // above 3 is accepted and gives no bands.
    if (object.contains(QStringLiteral("formula"))) {
        const int formula = object.value(QStringLiteral("formula")).toInt();
        if (formula >= 0)
            setFormula(formula);
    }
    return true;
}

void Regression::setFormula(int formula)
{
    if (formula == m_formula)
        return;
    m_formula = formula;
    dataChanged();
}

void Regression::recompute(const TACandles &bars)
{
    const int count = bars.size();
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    const Window window = windowOf(p1, p2);
    // The bar under the right anchor is not part of the window.
    const int from = clampBar(window.left, count);
    // The end is exclusive: anchors on bars 10 and 20 fit bars 10 to 19, so n is 10.
    const int to = clampBar(window.right, count);
    const int n = to - from;
    // Cleared before the size check, so a window that has become too small does not go on showing
    // its former lines.
    m_lines.clear();
    m_line = m_upper = m_lower = QLineF();
    // With one bar the slope would be 0 / 0, and the deviation below would divide by n - 1 = 0.
    if (n < 2)
        return;

    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = from; i < to; ++i) {
        const double close = bars.close.at(i);
        sx += i;
        sy += close;
        sxy += i * close;
        // Widened before multiplying, since the int product would overflow from bar 46341 on.
        sxx += double(i) * i;
    }
    // Closes 10, 12 and 14 on bars 0 to 2 give sums 3, 36, 40 and 5, so the slope is (120 - 108) /
    // (15 - 9) = 2 and the intercept 12 - 2 = 10. x is the bar index itself, so the intercept is
    // the line's value at bar 0, not at the window's start.
    m_slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double mean = sy / n;
    m_intercept = mean - m_slope * sx / n;
    const auto at = [this](double x) { return m_slope * x + m_intercept; };
    m_line = QLineF(p1.x(), at(p1.x()), p2.x(), at(p2.x()));
    // The anchors keep their bars and take the line's values, whatever price they were dragged to.
    setHandle(0, p1.x(), at(p1.x()));
    setHandle(1, p2.x(), at(p2.x()));

    // Bands as offsets from the regression line.
    double upper = 0.0;
    double lower = 0.0;
    bool bands = true;
    if (m_formula == 1 || m_formula == 2) {
        const BarExtremes extremes = barExtremes(bars, from, to);
        upper = extremes.high - at(extremes.highBar);
        lower = extremes.low - at(extremes.lowBar);
        if (m_formula == 2) {
            const double distance = qMax(std::fabs(upper), std::fabs(lower));
            if (std::fabs(upper) > std::fabs(lower))
                lower = -distance;
            else
                upper = distance;
        }
    } else if (m_formula == 3) {
        // The spread is measured around the mean close, not around the line. Closes 10, 12 and 14
        // give 8 / 2 = 4, a deviation of 2 and bands at plus and minus 4.
        double squares = 0.0;
        for (int i = from; i < to; ++i)
            squares += (bars.close.at(i) - mean) * (bars.close.at(i) - mean);
        const double deviation = std::sqrt(squares / (n - 1));
        upper = 2.0 * deviation;
        lower = -2.0 * deviation;
    } else {
        bands = false;
    }
    if (bands) {
        m_upper = m_line.translated(0, upper);
        m_lower = m_line.translated(0, lower);
        m_lines << m_upper << m_lower;
    }
    m_lines << m_line;
}

void Regression::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int, int) const
{
    if (m_lines.isEmpty())
        return;
    if (drawingOptions() & ExtendRight) {
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, m_lines);
        drawAnchorDot(painter, xMap, yMap, canvasRect, point2());
    } else {
        drawLines(painter, xMap, yMap, canvasRect, m_lines);
    }
}

// ---- QuadrantLines

QuadrantLines::QuadrantLines()
{
    initSamples();
}

void QuadrantLines::anchorDragged(int handle, double y, const TACandles &candles)
{
    // Relies on handle being 0 or 1, which moveHandle has checked. The other anchor keeps its bar
    // and takes only the value.
    const int other = 1 - handle;
    setAnchor(other, QPointF(anchorPosition(other).x(), y), candles);
}

void QuadrantLines::recompute(const TACandles &bars)
{
    const int count = bars.size();
    const Window window = windowOf(point1(), point2());
    // Both anchors' bars belong to the window.
    const int from = clampBar(window.left, count);
    // The extra bar makes the exclusive end take in the right anchor: bars 10 and 20 give 11 bars,
    // and two anchors on one bar still give one.
    const int to = clampBar(window.right + 1, count);
    m_lines.clear();
    m_middle = QLineF();
    if (to <= from)
        return;
    const BarExtremes extremes = barExtremes(bars, from, to);
    const double quarter = (extremes.high - extremes.low) * 0.25;
    for (int level = 0; level < 5; ++level) {
        // The top level uses the high itself, so rounding in the quarters cannot shift it. A low
        // of 100 and a high of 110 give 100, 102.5, 105, 107.5 and 110.
        const double value = level == 4 ? extremes.high : extremes.low + level * quarter;
        m_lines << QLineF(window.right, value, window.left, value);
    }
    // Level 2 is the halfway line, 105 in that example. Both anchors take its value, which puts
    // the hit segment on it.
    m_middle = m_lines.at(2);
    const double middle = m_middle.y1();
    setHandle(0, point1().x(), middle);
    setHandle(1, point2().x(), middle);
}

void QuadrantLines::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int, int) const
{
    if (m_lines.isEmpty())
        return;
    drawLines(painter, xMap, yMap, canvasRect, m_lines);
    drawAnchorDot(painter, xMap, yMap, canvasRect, point2());
}

} // namespace drawingobjects
