/*
 * Draws a fixed-size arrow polygon whose tip sits on the single anchor. drawCurve maps the anchor
 * to pixels and lets figure build the corners around it, while hitTest checks a plain box on the
 * same side of the tip. dataChanged gathers the sample slots on the anchor, so the bounding box
 * knows nothing of the figure's size.
 */
#include "drawings/arrowmarker.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "drawings/shapeoutline.h"

namespace drawingobjects {

namespace {
// Distance of the head's base from the tip: the sides leave the tip at 30 degrees from the
// vertical.
const double kHeadDepth = ArrowMarker::kHeadLength * std::cos(M_PI / 6.0);
constexpr double kStemInset = 0.3 * ArrowMarker::kHeadWidth;
} // namespace

ArrowMarker::ArrowMarker(bool up)
    : m_up(up)
{
    setDrawingAttribute(Filled, true);
    initSamples();
}

QPolygonF ArrowMarker::figure(const QPointF &tip) const
{
    // Built for the down arrow (figure above the tip) and mirrored for the up arrow.
    const double sign = m_up ? -1.0 : 1.0;
    // For a down arrow with its tip at (100, 200), the base lies at about 188.3 and the stem ends
    // at about 178.3; the head spans x 91 to 109 and the stem 96.4 to 103.6. An up arrow flips
    // `sign` and `side` together, which turns the figure half around the tip.
    const double half = kHeadWidth / 2.0;
    const double stemHalf = half - kStemInset;
    const double base = tip.y() - sign * kHeadDepth;
    const double stemEnd = base - sign * kStemLength;
    const double side = -sign;
    return QPolygonF({tip,
                      {tip.x() - side * half, base},
                      {tip.x() - side * stemHalf, base},
                      {tip.x() - side * stemHalf, stemEnd},
                      {tip.x() + side * stemHalf, stemEnd},
                      {tip.x() + side * stemHalf, base},
                      {tip.x() + side * half, base}});
}

bool ArrowMarker::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QPointF tip = QwtScaleMap::transform(xMap, yMap, point1());
    const double top = m_up ? tip.y() : tip.y() - kTotalHeight;
    return QRectF(tip.x() - kHitWidth / 2.0, top, kHitWidth, kTotalHeight).contains(canvasPos);
}

void ArrowMarker::dataChanged()
{
    collapseSlotsOnAnchor(this);
    QwtPlotCurve::dataChanged();
}

void ArrowMarker::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int, int) const
{
    // The figure reaches about 21.7 px from the anchor, so the margin has to cover that for an
    // anchor just outside the canvas.
    if (offCanvas(*this, xMap, yMap, canvasRect, kTotalHeight))
        return;
    painter->save();
    painter->setBrush(brush());
    painter->setRenderHint(QPainter::Antialiasing, true);
    QwtPainter::drawPolygon(painter, figure(QwtScaleMap::transform(xMap, yMap, point1())));
    painter->restore();
}

void collapseSlotsOnAnchor(AbstractDrawing *drawing)
{
    // The using-declaration makes setHandle accessible to this free function. The member pointer
    // still belongs to the base class, so it applies to any drawing without a cast, and no Access
    // object is created.
    struct Access : AbstractDrawing
    {
        using AbstractDrawing::setHandle;
    };
    const QPointF anchor = drawing->point1();
    for (int i = 1; i < AbstractDrawing::kHandleCount; ++i)
        (drawing->*(&Access::setHandle))(i, anchor.x(), anchor.y());
}

} // namespace drawingobjects
