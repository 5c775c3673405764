#pragma once

// Makes the drawings, markers and text labels of one pane. Everything it makes is attached
// to the pane on the bottom time axis and the right value axis and takes its times from the
// pane's bar series; adding an item to the pane's drawing list is the caller's step.
//
// Points given to the argument creators are (bar index, value); records carry times.

#include <QSharedPointer>
#include <QVariantMap>
#include <QVector>

#include "plot/panedrawingfactory.h"

class QBrush;
class QFont;
class QPointF;
class QRectF;
class QwtPlotItem;
class QwtSymbol;
class PlotTextLabel;
class TACandles;
class QTAChartPlot;

namespace drawingobjects {
class AbstractDrawing;
}

class DrawingFactory : public PaneDrawingFactory
{
    Q_OBJECT

public:
    explicit DrawingFactory(QTAChartPlot *pane);
    // The chart pane it was made for; the base keeps it as a plain plot.
    QTAChartPlot *pane() const { return m_chartPane; }

    // The pane's bar series (an empty one before the chart sets it).
    QSharedPointer<TACandles> candles() const;

    // A drawing rebuilt from its record, chosen by "drawingType" (missing: a trend line).
    // Null for a type no class is registered for, and for a record the drawing refuses.
    drawingobjects::AbstractDrawing *createDrawing(const QVariantMap &record);
    // An item built from a tool request ("drawingTool", "points" keyed "p1", "p2", ... in
    // picking order, "pen", "brush", "drawingOptions", "chartSymbol", and the text and
    // symbol keys of the marker tools). Null for a tool nobody builds.
    QwtPlotItem *createLegacyItem(const QVariantMap &request);

    drawingobjects::AbstractDrawing *createTrend(const QPointF &p1, const QPointF &p2, const QPen &pen);
    drawingobjects::AbstractDrawing *createHLine(const QPointF &p1, const QPen &pen);
    drawingobjects::AbstractDrawing *createVLine(const QPointF &p1, const QPen &pen);
    drawingobjects::AbstractDrawing *createPolyline(const QVector<QPointF> &points, const QPen &pen);
    // The level and line tools; the level tools start with their default levels.
    drawingobjects::AbstractDrawing *createFib(const QPointF &p1, const QPointF &p2, const QPen &pen);
    drawingobjects::AbstractDrawing *createFibCircle(const QPointF &p1, const QPointF &p2, const QPen &pen);
    drawingobjects::AbstractDrawing *createSpeedResistanceLines(const QPointF &p1, const QPointF &p2, const QPen &pen);
    drawingobjects::AbstractDrawing *createArrow(const QPointF &p1, const QPointF &p2, const QPen &pen);

    // Shapes, markers, zones, measuring tools, patterns and waves (drawingfactory_shapes.cpp).
    // Rectangles and ellipses span the rectangle from its top-left to its bottom-right; an
    // arc's third point is the curve's middle, not its control point.
    drawingobjects::AbstractDrawing *createRectangle(const QRectF &rect, const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createEllipse(const QRectF &rect, const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createTriangle(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                    const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createArc(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                               const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createPolygon(const QVector<QPointF> &points, const QPen &pen,
                                                   const QBrush &brush);
    drawingobjects::AbstractDrawing *createRightPriceTag(const QPointF &p1, const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createLeftPriceTag(const QPointF &p1, const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createArrowMarkerUp(const QPointF &p1, const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createArrowMarkerDown(const QPointF &p1, const QPen &pen, const QBrush &brush);
    drawingobjects::AbstractDrawing *createHZone(const QPointF &p1, const QPointF &p2, const QPen &pen,
                                                 const QBrush &brush);
    drawingobjects::AbstractDrawing *createVZone(const QPointF &p1, const QPointF &p2, const QPen &pen,
                                                 const QBrush &brush);
    drawingobjects::AbstractDrawing *createRegression(const QPointF &p1, const QPointF &p2, const QPen &pen);
    drawingobjects::AbstractDrawing *createQuadrantLines(const QPointF &p1, const QPointF &p2, const QPen &pen);
    drawingobjects::AbstractDrawing *createRiskRewardCaliper(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                             const QPen &pen);
    // A null p3 places the measuring line at (p2's bar, p1's value).
    drawingobjects::AbstractDrawing *createPriceDimension(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                          const QPen &pen);
    drawingobjects::AbstractDrawing *createDateDimension(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                                                         const QPen &pen);
    // Patterns (20, 21, 22, 24) and Elliott waves (25, 26) through their points.
    drawingobjects::AbstractDrawing *createPointListDrawing(int type, const QVector<QPointF> &points, const QPen &pen,
                                                            const QBrush &brush);

    // A vertical line labelled at its bottom left, placed at the bar of the time (ms) or,
    // with time 0, at the bar index x. An empty text shows the time axis's text there.
    PlotMarker *createVLineMarker(double x, const QPen &pen, const QString &text, double time);
    // The same at a bar time only.
    PlotMarker *createVLineMarker(double time, const QPen &pen, const QString &text);
    // A label at a (bar index, value) point, moved to the bar of the time unless it is 0.
    PlotMarker *createTextMarker(const QPointF &pos, const QString &text, const QFont &font, const QPen &pen,
                                 const QBrush &brush, double time);
    PlotMarker *createTextMarker(const QPointF &pos, double time, const QString &text, const QFont &font,
                                 const QPen &pen, const QBrush &brush);
    // A symbol at such a point; the marker owns the symbol.
    PlotMarker *createSymbolMarker(const QPointF &pos, QwtSymbol *symbol, double time);
    PlotMarker *createSymbolMarker(const QPointF &pos, double time, QwtSymbol *symbol);
    // A text at a canvas pixel position, or with canvasCoordinates false at a (bar index,
    // value) point turned into pixels.
    PlotTextLabel *createTextLabel(const QPointF &pos, const QString &text, const QFont &font, const QPen &pen,
                                   const QBrush &brush, bool canvasCoordinates);

private:
    QTAChartPlot *m_chartPane;
    // The shapes' tool requests; null for a tool they do not build.
    QwtPlotItem *createShapeToolItem(int tool, const QVariantMap &points, const QVector<QPointF> &pointList,
                                     const QPen &pen, const QBrush &brush);
    // The drawing attached with pen and brush, handle n of the list dragged to its point, in
    // order.
    drawingobjects::AbstractDrawing *placeHandles(drawingobjects::AbstractDrawing *drawing, const QPen &pen,
                                                  const QBrush *brush,
                                                  const QVector<QPair<int, QPointF>> &handlePoints);
    void attach(QwtPlotItem *item);
    drawingobjects::AbstractDrawing *attachDrawing(drawingobjects::AbstractDrawing *drawing, const QPen &pen);
    // Attaches the drawing and places its anchors at the points in order (moveHandle 0, 1, 2).
    drawingobjects::AbstractDrawing *createAnchored(drawingobjects::AbstractDrawing *drawing,
                                                    const QVector<QPointF> &points, const QPen &pen);
};

// Re-derives an item's position from the bar series: a marker from its time, a shape and a
// drawing from their anchors' times (each item's own syncToSamples); other items are left
// alone.
void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles);
