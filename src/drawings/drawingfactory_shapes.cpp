// The factory's creators of the shapes, markers, zones, measuring tools, patterns and
// waves, and their tool requests.

#include <QBrush>
#include <QPen>
#include <QRectF>

#include "drawings/abcdpattern.h"
#include "drawings/arc.h"
#include "drawings/arrowmarker.h"
#include "drawings/dimension.h"
#include "drawings/drawingfactory.h"
#include "drawings/elliottwave.h"
#include "drawings/ellipse.h"
#include "drawings/headandshoulderspattern.h"
#include "drawings/polygon.h"
#include "drawings/pricetag.h"
#include "drawings/rectangle.h"
#include "drawings/regression.h"
#include "drawings/riskrewardcaliper.h"
#include "drawings/threedrivespattern.h"
#include "drawings/triangle.h"
#include "drawings/xabcdpattern.h"
#include "drawings/zone.h"
#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/qtachartplot.h"
#include "plot/drawingtypes.h"

using namespace drawingobjects;

namespace {
// Maps a type to a bare object that has no pen, brush or points yet and is not attached to the
// pane. The seven types listed are the ones filled from a whole point list instead of by numbered
// handles. Null for another type is how createPointListDrawing, and through it
// createShapeToolItem, reports a tool that is not built here. A new point-list type needs a case
// here.
AbstractDrawing *newPointListDrawing(int type)
{
    switch (type) {
    case drawingtype::Polygon:
        return new Polygon;
    case drawingtype::XabcdPattern:
        return new XabcdPattern;
    case drawingtype::AbcdPattern:
        return new AbcdPattern;
    case drawingtype::ThreeDrivesPattern:
        return new ThreeDrivesPattern;
    case drawingtype::HeadAndShouldersPattern:
        return new HeadAndShouldersPattern;
    case drawingtype::ElliottImpulseWave:
        return new ElliottImpulseWave;
    case drawingtype::ElliottCorrectiveWave:
        return new ElliottCorrectiveWave;
    default:
        return nullptr;
    }
}
} // namespace

// Common last step of the creators whose points go to fixed handles. It returns the pointer it was
// given, so a creator can build, attach and place its drawing in one statement. The drawing is
// dereferenced without a check and must not be null.
AbstractDrawing *DrawingFactory::placeHandles(AbstractDrawing *drawing, const QPen &pen, const QBrush *brush,
                                              const QVector<QPair<int, QPointF>> &handlePoints)
{
    // The guard lives until the function returns, so it spans the attaching and all the handle
    // moves.
    AutoReplotGuard guard(pane());
    // A null brush means the drawing keeps the one it was constructed with. The regression,
    // quadrant lines, caliper and dimension creators pass null because they take no brush
    // argument.
    if (brush)
        drawing->setBrush(*brush);
    attachDrawing(drawing, pen);
    // The series is fetched once, so all handles are placed against the same bars. The pointer
    // must not be null, since it is dereferenced below; an empty series is allowed.
    const QSharedPointer<TACandles> bars = candles();
    // Handles move one at a time in list order, so a later move works on the shape the earlier
    // ones left. Keep the order of the lists when changing a creator.
    for (const auto &entry : handlePoints)
        drawing->moveHandle(entry.first, entry.second, *bars);
    return drawing;
}

AbstractDrawing *DrawingFactory::createRectangle(const QRectF &rect, const QPen &pen, const QBrush &brush)
{
    // The corners are taken as the rectangle has them, without normalizing, so a rectangle of
    // negative width or height still gives its starting corner to handle 0 and the opposite one to
    // handle 1.
    return placeHandles(new Rectangle, pen, &brush, {{0, rect.topLeft()}, {1, rect.bottomRight()}});
}

AbstractDrawing *DrawingFactory::createEllipse(const QRectF &rect, const QPen &pen, const QBrush &brush)
{
    return placeHandles(new Ellipse, pen, &brush, {{0, rect.topLeft()}, {1, rect.bottomRight()}});
}

AbstractDrawing *DrawingFactory::createTriangle(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                const QPen &pen, const QBrush &brush)
{
    return placeHandles(new Triangle, pen, &brush, {{0, p1}, {1, p2}, {2, p3}});
}

AbstractDrawing *DrawingFactory::createArc(const QPointF &p1, const QPointF &p2, const QPointF &p3, const QPen &pen,
                                           const QBrush &brush)
{
    // The third point goes to handle 3, not 2, because it is the middle of the curve and not the
    // control point. It comes last, when both ends are already in place.
    return placeHandles(new Arc, pen, &brush, {{0, p1}, {1, p2}, {3, p3}});
}

AbstractDrawing *DrawingFactory::createPolygon(const QVector<QPointF> &points, const QPen &pen, const QBrush &brush)
{
    // Cannot return null, as Polygon is among the types newPointListDrawing knows. The number of
    // points is passed on unchecked.
    return createPointListDrawing(drawingtype::Polygon, points, pen, brush);
}

AbstractDrawing *DrawingFactory::createRightPriceTag(const QPointF &p1, const QPen &pen, const QBrush &brush)
{
    return placeHandles(new RightPriceTag, pen, &brush, {{0, p1}});
}

AbstractDrawing *DrawingFactory::createLeftPriceTag(const QPointF &p1, const QPen &pen, const QBrush &brush)
{
    return placeHandles(new LeftPriceTag, pen, &brush, {{0, p1}});
}

AbstractDrawing *DrawingFactory::createArrowMarkerUp(const QPointF &p1, const QPen &pen, const QBrush &brush)
{
    return placeHandles(new ArrowMarkerUp, pen, &brush, {{0, p1}});
}

AbstractDrawing *DrawingFactory::createArrowMarkerDown(const QPointF &p1, const QPen &pen, const QBrush &brush)
{
    return placeHandles(new ArrowMarkerDown, pen, &brush, {{0, p1}});
}

AbstractDrawing *DrawingFactory::createHZone(const QPointF &p1, const QPointF &p2, const QPen &pen,
                                             const QBrush &brush)
{
    return placeHandles(new HZone, pen, &brush, {{0, p1}, {1, p2}});
}

AbstractDrawing *DrawingFactory::createVZone(const QPointF &p1, const QPointF &p2, const QPen &pen,
                                             const QBrush &brush)
{
    return placeHandles(new VZone, pen, &brush, {{0, p1}, {1, p2}});
}

AbstractDrawing *DrawingFactory::createRegression(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return placeHandles(new Regression, pen, nullptr, {{0, p1}, {1, p2}});
}

AbstractDrawing *DrawingFactory::createQuadrantLines(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return placeHandles(new QuadrantLines, pen, nullptr, {{0, p1}, {1, p2}});
}

AbstractDrawing *DrawingFactory::createRiskRewardCaliper(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                         const QPen &pen)
{
    return placeHandles(new RiskRewardCaliper, pen, nullptr, {{0, p1}, {1, p2}, {2, p3}});
}

AbstractDrawing *DrawingFactory::createPriceDimension(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                      const QPen &pen)
{
    // isNull is true when both coordinates are 0, which is also what a request without "p3"
    // yields. With p1 (10, 100) and p2 (25, 120) the measuring line then goes to (25, 100).
    const QPointF line = p3.isNull() ? QPointF(p2.x(), p1.y()) : p3;
    return placeHandles(new PriceDimension, pen, nullptr, {{0, p1}, {1, p2}, {2, line}});
}

AbstractDrawing *DrawingFactory::createDateDimension(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                     const QPen &pen)
{
    // Same fallback as in createPriceDimension: p1 (40, 5.5) and p2 (60, 7) without a third point
    // give (60, 5.5).
    const QPointF line = p3.isNull() ? QPointF(p2.x(), p1.y()) : p3;
    return placeHandles(new DateDimension, pen, nullptr, {{0, p1}, {1, p2}, {2, line}});
}

AbstractDrawing *DrawingFactory::createPointListDrawing(int type, const QVector<QPointF> &points, const QPen &pen,
                                                        const QBrush &brush)
{
    // The object is made before the guard and the attaching, so an unknown type returns null with
    // the pane untouched.
    AbstractDrawing *drawing = newPointListDrawing(type);
    if (!drawing)
        return nullptr;
    AutoReplotGuard guard(pane());
    drawing->setBrush(brush);
    attachDrawing(drawing, pen);
    // The points are handed over as one list after attaching, unlike in placeHandles, because
    // their number depends on the caller and not on fixed handle indexes.
    drawing->setPoints(points, *candles());
    return drawing;
}

QwtPlotItem *DrawingFactory::createShapeToolItem(int tool, const QVariantMap &points,
                                                 const QVector<QPointF> &pointList, const QPen &pen,
                                                 const QBrush &brush)
{
    // A missing key yields the point (0, 0) and no error, so tools that use fewer points can
    // ignore the rest. The dimension tools rely on this to recognise an absent "p3".
    const QPointF p1 = points.value(QStringLiteral("p1")).toPointF();
    const QPointF p2 = points.value(QStringLiteral("p2")).toPointF();
    const QPointF p3 = points.value(QStringLiteral("p3")).toPointF();
    switch (tool) {
    case drawingtype::Rectangle:
        // QRectF built from two points keeps p1 as top left and p2 as bottom right even when p2
        // lies to the left or above. For p1 (10, 50) and p2 (5, 40) the width is -5 and the height
        // -10, and handle 0 still lands on (10, 50), the first point picked.
        return createRectangle(QRectF(p1, p2), pen, brush);
    case drawingtype::Ellipse:
        return createEllipse(QRectF(p1, p2), pen, brush);
    case drawingtype::Triangle:
        return createTriangle(p1, p2, p3, pen, brush);
    case drawingtype::Arc:
        return createArc(p1, p2, p3, pen, brush);
    case drawingtype::Regression:
        return createRegression(p1, p2, pen);
    case drawingtype::QuadrantLines:
        return createQuadrantLines(p1, p2, pen);
    case drawingtype::RiskRewardCaliper:
        return createRiskRewardCaliper(p1, p2, p3, pen);
    case drawingtype::RightPriceTag:
        return createRightPriceTag(p1, pen, brush);
    case drawingtype::LeftPriceTag:
        return createLeftPriceTag(p1, pen, brush);
    case drawingtype::ArrowUp:
        return createArrowMarkerUp(p1, pen, brush);
    case drawingtype::ArrowDown:
        return createArrowMarkerDown(p1, pen, brush);
    case drawingtype::PriceDimension:
        return createPriceDimension(p1, p2, p3, pen);
    case drawingtype::DateDimension:
        return createDateDimension(p1, p2, p3, pen);
    case drawingtype::HZone:
        return createHZone(p1, p2, pen, brush);
    case drawingtype::VZone:
        return createVZone(p1, p2, pen, brush);
    default:
        // Tools without a case above are tried as point-list types. They take their points from
        // pointList, not from p1 to p3, and an unknown tool ends here as null.
        return createPointListDrawing(tool, pointList, pen, brush);
    }
}
