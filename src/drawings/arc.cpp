/*
 * Turns three anchors into a filled quadratic curve and the handles that edit it. moveHandle
 * writes an anchor and then calls dataChanged, which derives the handle records, the spare sample
 * slots and the outline from the anchors. hitTest and drawCurve work from that stored outline, so
 * it must be rebuilt whenever an anchor changes.
 */
#include "drawings/arc.h"

#include "drawings/shapeoutline.h"

namespace drawingobjects {

namespace {
constexpr int kArcHandles = 4;
constexpr int kControlPoint = 2;
constexpr int kMiddle = 3;
} // namespace

Arc::Arc()
    : m_handles(kArcHandles)
{
    // Set once: dataChanged overwrites time, value and bar index in place and leaves this flag
    // alone.
    m_handles[kControlPoint].visible = false;
    setDrawingAttribute(Filled, true);
    initSamples();
}

bool Arc::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    return outlineContains(m_outline, xMap, yMap, canvasPos);
}

void Arc::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    switch (handle) {
    case 0:
        setPoint1(QPointF(x, y), candles);
        break;
    case 1:
        setPoint2(QPointF(x, y), candles);
        break;
    case 2:
        setPoint3(QPointF(x, y), candles);
        break;
    // With the ends at (0, 0) and (10, 0) and the pointer at (5, 4), the control point becomes
    // (10, 8) - (5, 0) = (5, 8), and dataChanged finds the middle at (5, 4) again.
    case kMiddle:
        // The curve's middle is (chord middle + control point) / 2.
        setPoint3(2.0 * QPointF(x, y) - (point1() + point2()) / 2.0, candles);
        break;
    default:
        return;
    }
    dataChanged();
}

void Arc::dataChanged()
{
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    const QPointF p3 = point3();
    const QPointF middle = ((p1 + p2) / 2.0 + p3) / 2.0;
    // Time takes the same weights as the position: a quarter from each end, half from the control
    // point.
    const double middleTime = ((anchorTime(0) + anchorTime(1)) / 2.0 + anchorTime(2)) / 2.0;
    const QPointF positions[kArcHandles] = {p1, p2, p3, middle};
    const double times[kArcHandles] = {anchorTime(0), anchorTime(1), anchorTime(2), middleTime};
    for (int i = 0; i < kArcHandles; ++i) {
        m_handles[i].time = times[i];
        m_handles[i].value = positions[i].y();
        m_handles[i].barIndex = positions[i].x();
    }
    // The remaining sample slots sit on the middle so that the bounding box holds the
    // curve and its control point.
    for (int i = kMiddle; i < kHandleCount; ++i)
        setHandle(i, middle.x(), middle.y());

    // The path is left open; filling closes it along the chord.
    QPainterPath outline;
    outline.moveTo(p1);
    outline.quadTo(p3, p2);
    m_outline = outline;
    QwtPlotCurve::dataChanged();
}

void Arc::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int, int) const
{
    if (offCanvas(*this, xMap, yMap, canvasRect, kEdgeMargin))
        return;
    drawPlotPath(painter, xMap, yMap, canvasRect, m_outline);
}

} // namespace drawingobjects
