/*
 * Draws a trade as three horizontal price lines joined by a vertical connector, with labels and
 * draggable handles. dataChanged() turns the three anchors into the lines, the risk and reward
 * amounts, the derived handles and the ratio text; hitTest() and drawCurve() only read that stored
 * result. moveHandle() therefore ends with dataChanged(), while itemChanged() separately keeps the
 * label boxes in step with the pen.
 */
#include "drawings/riskrewardcaliper.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "drawings/drawinggeometry.h"
#include "drawings/shapeoutline.h"
#include "drawings/drawinglabels.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
// Indexes into m_labels, so the order has to match the list in the constructor; ratioText() also
// reads the ratio at position 3.
enum Label { EntryLabel, StopLabel, LimitLabel, RatioLabel };
} // namespace

RiskRewardCaliper::RiskRewardCaliper()
    : m_labels(roundedLabels({QStringLiteral("Entry"), QStringLiteral("Stop"), QStringLiteral("Limit"), QString()}))
{
    initSamples();
    // Inside the constructor this runs the class's own override, which needs m_labels to be filled
    // already.
    itemChanged();
}

bool RiskRewardCaliper::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    // The lines are mapped to canvas pixels first, so the tolerance stays the same at every zoom.
    for (const QLineF &line : segments()) {
        if (hitTestSegment(canvasPos, mapLine(xMap, yMap, line), kHitSize))
            return true;
    }
    return false;
}

void RiskRewardCaliper::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    // Copied before any setter runs, so the coordinates that should stay put are those from before
    // the move.
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    const QPointF p3 = point3();
    switch (handle) {
    case 0:
        setPoint1(QPointF(x, y), candles);
        break;
    case 1:
        // Stop and limit anchors share a bar: dragging one takes the other along in x and leaves
        // its price alone.
        setPoint3(QPointF(x, p3.y()), candles);
        setPoint2(QPointF(x, y), candles);
        break;
    case 2:
        setPoint2(QPointF(x, p2.y()), candles);
        setPoint3(QPointF(x, y), candles);
        break;
    case 3:
        // The entry line's right end has anchor 3's bar but anchor 1's price, so x goes to anchors
        // 2 and 3 and y to anchor 1.
        setPoint2(QPointF(x, p2.y()), candles);
        setPoint3(QPointF(x, p3.y()), candles);
        setPoint1(QPointF(p1.x(), y), candles);
        break;
    case 4:
        // A left end has anchor 1's bar, so here and in case 5 x moves anchor 1 while y moves the
        // stop or the limit.
        setPoint1(QPointF(x, p1.y()), candles);
        setPoint2(QPointF(p2.x(), y), candles);
        break;
    case 5:
        setPoint1(QPointF(x, p1.y()), candles);
        setPoint3(QPointF(p3.x(), y), candles);
        break;
    default:
        return;
    }
    dataChanged();
}

void RiskRewardCaliper::itemChanged()
{
    AbstractDrawing::itemChanged();
    m_labelColour = styleLabelBoxes(m_labels, pen().color());
}

void RiskRewardCaliper::dataChanged()
{
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    const QPointF p3 = point3();
    const double entry = p1.y();
    const double stop = p2.y();
    const double limit = p3.y();
    // Strict on both sides: an entry equal to the stop or the limit is invalid.
    m_valid = (stop < entry && entry < limit) || (limit < entry && entry < stop);
    m_long = limit >= stop;
    m_entry = QLineF(p1.x(), entry, p3.x(), entry);
    m_stop = QLineF(p1.x(), stop, p3.x(), stop);
    m_limit = QLineF(p1.x(), limit, p3.x(), limit);
    double top, bottom;
    if (m_long) {
        top = qMax(limit, entry);
        bottom = qMin(entry, stop);
        m_risk = entry - stop;
        m_reward = limit - entry;
    } else {
        // In a short trade the limit is the lower price. With entry 100, limit 80 and stop 110,
        // the connector runs from 80 to 110, risk is 10 and reward 20.
        top = qMin(entry, limit);
        bottom = qMax(stop, entry);
        m_risk = stop - entry;
        m_reward = entry - limit;
    }
    m_connector = QLineF(p3.x(), top, p3.x(), bottom);
    setHandle(3, p3.x(), entry);
    setHandle(4, p1.x(), stop);
    setHandle(5, p1.x(), limit);
    // The two unused sample slots stay within the drawing's bounds.
    setHandle(6, p1.x(), entry);
    setHandle(7, p1.x(), entry);
    // A valid entry makes m_risk greater than zero, so the division is reached only with a usable
    // divisor. Entry 100, stop 90 and limit 130 give 30 / 10, a ratio of 3.
    m_labels[RatioLabel].setText(m_valid ? QStringLiteral("R/R %1").arg(localeNumber(m_reward / m_risk, 2))
                                         : QStringLiteral("Invalid Entry."));
    QwtPlotCurve::dataChanged();
}

void RiskRewardCaliper::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                  const QRectF &canvasRect, int, int) const
{
    if (offCanvas(*this, xMap, yMap, canvasRect, kLabelMargin))
        return;
    for (const QLineF &line : segments())
        drawLine(painter, xMap, yMap, canvasRect, line);
    // The labelled line ends lie at anchor 3's bar, so the text goes on the side facing away from
    // anchor 1, clear of the lines.
    const int side = point1().x() > point3().x() ? TextLeft : TextRight;
    const QPointF entryEnd = QwtScaleMap::transform(xMap, yMap, m_entry.p2());
    const QPointF stopEnd = QwtScaleMap::transform(xMap, yMap, m_stop.p2());
    const QPointF limitEnd = QwtScaleMap::transform(xMap, yMap, m_limit.p2());
    // The ratio sits beside the longer leg.
    const QPointF ratioAt = (entryEnd + (m_reward <= m_risk ? stopEnd : limitEnd)) / 2.0;
    painter->save();
    painter->setFont(m_labelFont);
    painter->setPen(m_labelColour);
    drawTextAt(painter, entryEnd, m_labels.at(EntryLabel), side);
    drawTextAt(painter, stopEnd, m_labels.at(StopLabel), side);
    drawTextAt(painter, limitEnd, m_labels.at(LimitLabel), side);
    drawTextAt(painter, ratioAt, m_labels.at(RatioLabel), side);
    painter->restore();
}

} // namespace drawingobjects
