/*
 * Builds drawings, markers and text labels and puts them on the chart pane's bottom and right
 * axes. There are two map entries: createDrawing finds the class by "drawingType" and lets the
 * drawing load itself, while createLegacyItem switches on "drawingTool" and calls the create
 * functions with points, pen and brush taken from the request. Drawings are attached before their
 * anchors are set, markers and labels after they are filled in. The anchors are set against the
 * pane's candles, with an empty set in their place when the pane has none.
 */
#include "drawings/drawingfactory.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QRegularExpression>

#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>

#include "drawings/abcdpattern.h"
#include "drawings/arc.h"
#include "drawings/arrow.h"
#include "drawings/arrowmarker.h"
#include "drawings/channel.h"
#include "drawings/cyclelines.h"
#include "drawings/dimension.h"
#include "drawings/elliottwave.h"
#include "drawings/ellipse.h"
#include "drawings/fib.h"
#include "drawings/fibcircle.h"
#include "drawings/fibextension.h"
#include "drawings/fibtime.h"
#include "drawings/gannretracement.h"
#include "drawings/headandshoulderspattern.h"
#include "drawings/hline.h"
#include "drawings/hray.h"
#include "drawings/pitchfork.h"
#include "drawings/plottextlabel.h"
#include "drawings/polygon.h"
#include "drawings/polyline.h"
#include "drawings/pricetag.h"
#include "drawings/rectangle.h"
#include "drawings/regression.h"
#include "drawings/riskrewardcaliper.h"
#include "drawings/speedresistancelines.h"
#include "drawings/threedrivespattern.h"
#include "drawings/trend.h"
#include "drawings/triangle.h"
#include "drawings/vline.h"
#include "drawings/xabcdpattern.h"
#include "drawings/zone.h"
#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/contrasttextcolor.h"
#include "plot/paneitem.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/drawingtypes.h"

namespace {
// Gives every drawing class a plain function of the same signature, which is what lets the table
// below hold them as pointers.
template <typename T>
drawingobjects::AbstractDrawing *make()
{
    return new T;
}

// The drawing classes by type number (drawingtypes.h). Later drawing classes add their line here.
struct DrawingClass
{
    int type;
    drawingobjects::AbstractDrawing *(*create)();
};
// TextMarker, TextLabel and SymbolMarker have no row, because createLegacyItem builds them as
// PlotMarker or PlotTextLabel. The tools that createLegacyItem sends to createAnchored do need
// one, as the result is used there without a null check.
const DrawingClass kDrawingClasses[] = {
    {drawingtype::Trend, make<drawingobjects::Trend>},
    {drawingtype::VLine, make<drawingobjects::VLine>},
    {drawingtype::HLine, make<drawingobjects::HLine>},
    {drawingtype::Polyline, make<drawingobjects::Polyline>},
    {drawingtype::Fib, make<drawingobjects::Fib>},
    {drawingtype::GannRetracement, make<drawingobjects::GannRetracement>},
    {drawingtype::FibExtension, make<drawingobjects::FibExtension>},
    {drawingtype::FibCircle, make<drawingobjects::FibCircle>},
    {drawingtype::FibTime, make<drawingobjects::FibTime>},
    {drawingtype::Pitchfork, make<drawingobjects::Pitchfork>},
    {drawingtype::SpeedResistanceLines, make<drawingobjects::SpeedResistanceLines>},
    {drawingtype::Channel, make<drawingobjects::Channel>},
    {drawingtype::HRay, make<drawingobjects::HRay>},
    {drawingtype::Arrow, make<drawingobjects::Arrow>},
    {drawingtype::CycleLines, make<drawingobjects::CycleLines>},
    {drawingtype::Rectangle, make<drawingobjects::Rectangle>},
    {drawingtype::Ellipse, make<drawingobjects::Ellipse>},
    {drawingtype::Triangle, make<drawingobjects::Triangle>},
    {drawingtype::Regression, make<drawingobjects::Regression>},
    {drawingtype::Polygon, make<drawingobjects::Polygon>},
    {drawingtype::Arc, make<drawingobjects::Arc>},
    {drawingtype::XabcdPattern, make<drawingobjects::XabcdPattern>},
    {drawingtype::AbcdPattern, make<drawingobjects::AbcdPattern>},
    {drawingtype::ThreeDrivesPattern, make<drawingobjects::ThreeDrivesPattern>},
    {drawingtype::HeadAndShouldersPattern, make<drawingobjects::HeadAndShouldersPattern>},
    {drawingtype::ElliottImpulseWave, make<drawingobjects::ElliottImpulseWave>},
    {drawingtype::ElliottCorrectiveWave, make<drawingobjects::ElliottCorrectiveWave>},
    {drawingtype::QuadrantLines, make<drawingobjects::QuadrantLines>},
    {drawingtype::RiskRewardCaliper, make<drawingobjects::RiskRewardCaliper>},
    {drawingtype::RightPriceTag, make<drawingobjects::RightPriceTag>},
    {drawingtype::LeftPriceTag, make<drawingobjects::LeftPriceTag>},
    {drawingtype::ArrowUp, make<drawingobjects::ArrowMarkerUp>},
    {drawingtype::ArrowDown, make<drawingobjects::ArrowMarkerDown>},
    {drawingtype::PriceDimension, make<drawingobjects::PriceDimension>},
    {drawingtype::DateDimension, make<drawingobjects::DateDimension>},
    {drawingtype::HZone, make<drawingobjects::HZone>},
    {drawingtype::VZone, make<drawingobjects::VZone>},
};

// Returns a new drawing that is on no pane yet and belongs to the caller, or null when no row has
// this type.
drawingobjects::AbstractDrawing *newDrawing(int type)
{
    for (const DrawingClass &entry : kDrawingClasses) {
        if (entry.type == type)
            return entry.create();
    }
    return nullptr;
}

// The picked points of a request in the order of the number after "p" (p2 before p10).
QVector<QPointF> orderedPoints(const QVariantMap &points)
{
    // The whole key must match: "p10" is taken, while "p", "p1a" and "xp1" are ignored.
    static const QRegularExpression key(QStringLiteral("^p(\\d+)$"));
    // A QVariantMap iterates in string order, giving p1, p10, p2, so the number is kept beside
    // each point and sorted on.
    QVector<QPair<qlonglong, QPointF>> numbered;
    for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
        const QRegularExpressionMatch match = key.match(it.key());
        // A number too large for the conversion comes out as 0 and sorts to the front; a value
        // that is no point becomes (0, 0).
        if (match.hasMatch())
            numbered.append({match.captured(1).toLongLong(), it.value().toPointF()});
    }
    // Stable, so keys with the same number, such as "p01" and "p1", stay in map order.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QVector<QPointF> out;
    out.reserve(numbered.size());
    for (const auto &entry : qAsConst(numbered))
        out << entry.second;
    return out;
}

// The label box of the line markers: the pen's colour, opaque, behind a text of the
// contrasting colour.
void styleLineMarkerLabel(PlotMarker *marker, const QPen &pen, const QString &text)
{
    QColor colour = pen.color();
    // A translucent pen still gives a solid box, and the text colour below is chosen against this
    // opaque colour rather than a blend with the chart.
    colour.setAlpha(255);
    QwtText label(text);
    QFont font = label.font();
    font.setPointSize(8);
    label.setFont(font);
    label.setBackgroundBrush(colour);
    // The border has the box's own colour, so its width of 4 serves as padding around the text.
    label.setBorderPen(QPen(colour, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    label.setColor(contrastTextColor(colour));
    marker->setLabel(label);
}
} // namespace

DrawingFactory::DrawingFactory(QTAChartPlot *pane)
    : PaneDrawingFactory(pane)
    , m_chartPane(pane)
{
}

// Never returns null, so callers can dereference the result directly. Without candles on the pane
// each call makes a new empty set.
QSharedPointer<TACandles> DrawingFactory::candles() const
{
    QSharedPointer<TACandles> bars = pane()->candles();
    return bars ? bars : QSharedPointer<TACandles>::create();
}

// The axes are set before attaching, so the pane never sees the item on others. The scale label in
// createVLineMarker and the pixel conversion in createTextLabel use these same two axes and must
// change along with them.
void DrawingFactory::attach(QwtPlotItem *item)
{
    item->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    item->attach(pane());
}

drawingobjects::AbstractDrawing *DrawingFactory::attachDrawing(drawingobjects::AbstractDrawing *drawing,
                                                                const QPen &pen)
{
    drawing->setPen(pen);
    attach(drawing);
    return drawing;
}

// The returned drawing is already on the pane. Null means an unknown type or a record the drawing
// could not load, and then nothing stays behind on the pane.
drawingobjects::AbstractDrawing *DrawingFactory::createDrawing(const QVariantMap &record)
{
    // A missing or non-numeric type reads as 0 and is looked up like any other number.
    drawingobjects::AbstractDrawing *drawing = newDrawing(record.value(QStringLiteral("drawingType"), 0).toInt());
    if (!drawing)
        return nullptr;
    AutoReplotGuard guard(pane());
    // Attached first, so that the record's z goes through the pane's item editor.
    attach(drawing);
    if (!drawing->fromMap(record, *candles())) {
        // Deleting a QwtPlotItem also detaches it, so no separate detach is needed here.
        delete drawing;
        return nullptr;
    }
    return drawing;
}

// Makes the item for a tool request, attached by the create functions, then gives it the chart
// symbol. Absent entries do not stop it: a missing pen or brush is a default one, and a missing
// point is (0, 0).
QwtPlotItem *DrawingFactory::createLegacyItem(const QVariantMap &request)
{
    const QPen pen = request.value(QStringLiteral("pen")).value<QPen>();
    const QBrush brush = request.value(QStringLiteral("brush")).value<QBrush>();
    const QVariantMap points = request.value(QStringLiteral("points")).toMap();
    const QPointF p1 = points.value(QStringLiteral("p1")).toPointF();
    const QPointF p2 = points.value(QStringLiteral("p2")).toPointF();

    QwtPlotItem *item = nullptr;
    switch (request.value(QStringLiteral("drawingTool"), -1).toInt()) {
    case drawingtype::Trend:
        item = createTrend(p1, p2, pen);
        break;
    case drawingtype::VLine:
        item = createVLine(p1, pen);
        break;
    case drawingtype::HLine:
        item = createHLine(p1, pen);
        break;
    case drawingtype::TextMarker:
        // The 0.0 at the end means no time is given, so the marker stays at p1.
        item = createTextMarker(p1, request.value(QStringLiteral("text")).toString(),
                                request.value(QStringLiteral("font")).value<QFont>(), pen, brush, 0.0);
        break;
    case drawingtype::TextLabel:
        // False says that p1 is in axis values and has to be converted to pixels.
        item = createTextLabel(p1, request.value(QStringLiteral("text")).toString(),
                               request.value(QStringLiteral("font")).value<QFont>(), pen, brush, false);
        break;
    case drawingtype::SymbolMarker:
        // The symbol is allocated here and handed to the marker, which owns it from then on, as
        // usual with QwtPlotMarker.
        item = createSymbolMarker(p1,
                                  new QwtSymbol(QwtSymbol::Style(request.value(QStringLiteral("style")).toInt()),
                                                brush, pen, request.value(QStringLiteral("size")).toSize()),
                                  0.0);
        break;
    case drawingtype::Polyline:
        // A polyline takes as many points as the request holds, so it uses the sorted list instead
        // of p1 and p2.
        item = createPolyline(orderedPoints(points), pen);
        break;
    // The level and line tools: fixed anchors taken from "p1", "p2", "p3" in order.
    case drawingtype::Fib:
    case drawingtype::Channel:
    case drawingtype::Pitchfork:
    case drawingtype::SpeedResistanceLines:
    case drawingtype::FibCircle:
    case drawingtype::FibExtension:
    case drawingtype::FibTime:
    case drawingtype::Arrow:
    case drawingtype::GannRetracement:
    case drawingtype::HRay:
    case drawingtype::CycleLines:
        // Three points are always passed, and createAnchored uses no more than the drawing has
        // anchors. A drawing with two anchors ignores p3; one with three gets (0, 0) for a p3 that
        // is not in the request.
        item = createAnchored(newDrawing(request.value(QStringLiteral("drawingTool")).toInt()),
                              {p1, p2, points.value(QStringLiteral("p3")).toPointF()}, pen);
        break;
    default:
        // Any other number, including the -1 of a request without a tool, goes here with both the
        // raw map and the sorted points. A null result returns at once, since there is nothing to
        // give a symbol to.
        item = createShapeToolItem(request.value(QStringLiteral("drawingTool"), -1).toInt(), points,
                                   orderedPoints(points), pen, brush);
        if (!item)
            return nullptr;
        break;
    }

    const QString symbol = request.value(QStringLiteral("chartSymbol")).toString();
    // The three kinds of item each have their own setChartSymbol, so the kind is found by cast.
    // The symbol is set even when the request has none, and is then an empty string.
    if (auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item)) {
        // Tested for presence, because a plain read would turn a missing entry into 0 and
        // overwrite the options the drawing started with.
        if (request.contains(QStringLiteral("drawingOptions")))
            drawing->setDrawingOptions(request.value(QStringLiteral("drawingOptions")).toInt());
        drawing->setChartSymbol(symbol);
    } else if (auto *marker = dynamic_cast<PlotMarker *>(item)) {
        marker->setChartSymbol(symbol);
    } else if (auto *label = dynamic_cast<PlotTextLabel *>(item)) {
        label->setChartSymbol(symbol);
    }
    return item;
}

drawingobjects::AbstractDrawing *DrawingFactory::createTrend(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    drawingobjects::AbstractDrawing *drawing = attachDrawing(new drawingobjects::Trend, pen);
    // Handle 0 takes the first point and handle 1 the second; both are moved after attaching,
    // against the pane's candles.
    drawing->moveHandle(0, p1, *candles());
    drawing->moveHandle(1, p2, *candles());
    return drawing;
}

drawingobjects::AbstractDrawing *DrawingFactory::createHLine(const QPointF &p1, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    drawingobjects::AbstractDrawing *drawing = attachDrawing(new drawingobjects::HLine, pen);
    drawing->moveHandle(0, p1, *candles());
    return drawing;
}

drawingobjects::AbstractDrawing *DrawingFactory::createVLine(const QPointF &p1, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    drawingobjects::AbstractDrawing *drawing = attachDrawing(new drawingobjects::VLine, pen);
    drawing->moveHandle(0, p1, *candles());
    return drawing;
}

drawingobjects::AbstractDrawing *DrawingFactory::createPolyline(const QVector<QPointF> &points, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    drawingobjects::AbstractDrawing *drawing = attachDrawing(new drawingobjects::Polyline, pen);
    // The points go in as one list, because a polyline has no fixed number of anchors to move one
    // by one.
    drawing->setPoints(points, *candles());
    return drawing;
}

// The drawing must be non-null. It is attached here, and the same pointer is returned for the
// caller's convenience.
drawingobjects::AbstractDrawing *DrawingFactory::createAnchored(drawingobjects::AbstractDrawing *drawing,
                                                                const QVector<QPointF> &points, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    attachDrawing(drawing, pen);
    // The smaller count limits the loop: two anchors and three points move handles 0 and 1, while
    // three anchors and two points leave the last anchor as the drawing made it.
    for (int i = 0; i < qMin(drawing->anchorCount(), points.size()); ++i)
        drawing->moveHandle(i, points.at(i), *candles());
    return drawing;
}

drawingobjects::AbstractDrawing *DrawingFactory::createFib(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createAnchored(new drawingobjects::Fib, {p1, p2}, pen);
}

drawingobjects::AbstractDrawing *DrawingFactory::createFibCircle(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createAnchored(new drawingobjects::FibCircle, {p1, p2}, pen);
}

drawingobjects::AbstractDrawing *DrawingFactory::createSpeedResistanceLines(const QPointF &p1, const QPointF &p2,
                                                                            const QPen &pen)
{
    return createAnchored(new drawingobjects::SpeedResistanceLines, {p1, p2}, pen);
}

drawingobjects::AbstractDrawing *DrawingFactory::createArrow(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createAnchored(new drawingobjects::Arrow, {p1, p2}, pen);
}

// A time other than 0.0 places the marker and x is then ignored; with 0.0 the marker goes to x. An
// empty text is replaced by the bottom axis's own label for that position.
PlotMarker *DrawingFactory::createVLineMarker(double x, const QPen &pen, const QString &text, double time)
{
    AutoReplotGuard guard(pane());
    auto *marker = new PlotMarker(candles());
    marker->setDrawingTool(drawingtype::VLine);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLinePen(pen);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    if (time != 0.0)
        marker->setTime(time);
    else
        marker->setXValue(x);
    QString label = text;
    if (label.isEmpty()) {
        // This reads the marker's x, so the position has to be set first. If the axis has no scale
        // draw the label stays empty.
        if (const QwtScaleDraw *draw = pane()->axisScaleDraw(QwtPlot::xBottom))
            label = draw->label(marker->xValue()).text();
    }
    styleLineMarkerLabel(marker, pen, label);
    attach(marker);
    return marker;
}

PlotMarker *DrawingFactory::createVLineMarker(double time, const QPen &pen, const QString &text)
{
    // The x of 0.0 is only a filler, but it becomes the position if time is 0.0 as well.
    return createVLineMarker(0.0, pen, text, time);
}

PlotMarker *DrawingFactory::createTextMarker(const QPointF &pos, const QString &text, const QFont &font,
                                             const QPen &pen, const QBrush &brush, double time)
{
    AutoReplotGuard guard(pane());
    auto *marker = new PlotMarker(candles());
    marker->setDrawingTool(drawingtype::TextMarker);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    // The position is set first and a given time is applied over it, so swapping the two would let
    // pos have the last word.
    marker->setValue(pos);
    if (time != 0.0)
        marker->setTime(time);
    QwtText label(text);
    label.setFont(font);
    // Of the pen only the colour is used, for the text; the brush fills the box behind it.
    label.setColor(pen.color());
    label.setBackgroundBrush(brush);
    marker->setLabel(label);
    attach(marker);
    return marker;
}

PlotMarker *DrawingFactory::createTextMarker(const QPointF &pos, double time, const QString &text,
                                             const QFont &font, const QPen &pen, const QBrush &brush)
{
    return createTextMarker(pos, text, font, pen, brush, time);
}

// The marker takes over the symbol, so the caller must pass one allocated with new and not delete
// it or share it between markers.
PlotMarker *DrawingFactory::createSymbolMarker(const QPointF &pos, QwtSymbol *symbol, double time)
{
    AutoReplotGuard guard(pane());
    auto *marker = new PlotMarker(candles());
    marker->setDrawingTool(drawingtype::SymbolMarker);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setValue(pos);
    if (time != 0.0)
        marker->setTime(time);
    marker->setSymbol(symbol);
    attach(marker);
    return marker;
}

PlotMarker *DrawingFactory::createSymbolMarker(const QPointF &pos, double time, QwtSymbol *symbol)
{
    return createSymbolMarker(pos, symbol, time);
}

// The label is positioned in canvas pixels. With canvasCoordinates set, pos is already in pixels
// and used as it is; otherwise it holds axis values and is converted first.
PlotTextLabel *DrawingFactory::createTextLabel(const QPointF &pos, const QString &text, const QFont &font,
                                               const QPen &pen, const QBrush &brush, bool canvasCoordinates)
{
    AutoReplotGuard guard(pane());
    auto *label = new PlotTextLabel;
    label->setText(text);
    label->setFont(font);
    label->setPen(pen);
    label->setBrush(brush);
    QPointF position = pos;
    if (!canvasCoordinates) {
        // The conversion uses the scales as they are at this call. If the right axis runs from 0
        // at pixel 400 to 100 at pixel 0 on a linear scale, a price of 25 lands at pixel 300.
        position = QPointF(pane()->canvasMap(QwtPlot::xBottom).transform(pos.x()),
                           pane()->canvasMap(QwtPlot::yRight).transform(pos.y()));
    }
    label->setPosition(position);
    attach(label);
    return label;
}

void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles)
{
    // The null test comes before the lookup, so a null item is ignored, as is one for which
    // PaneItem::of finds nothing.
    if (PaneItem *paneItem = item ? PaneItem::of(item) : nullptr)
        paneItem->syncToSamples(candles);
}
