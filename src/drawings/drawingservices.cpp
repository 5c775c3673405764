/*
 * Connects the drawing classes to the chart panes through a PaneDrawingServices table of
 * callbacks, so the pane side can create editors, query items and repaint selections without
 * naming the concrete classes. The table is filled completely before it is handed over. Two of its
 * entries are the free functions below, which can also be called directly, as the hover overlay
 * does with the selection painter. Items arrive as plain QwtPlotItem pointers, and their rtti()
 * decides which class they are cast to.
 */
#include "drawings/drawingservices.h"

#include <QPainter>
#include <QPalette>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include "drawings/abstractdrawing.h"
#include "drawings/anchorhighlighter.h"
#include "drawings/drawingeditor.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "plot/panedrawingservices.h"
#include "plot/plotitemtypes.h"

void registerDrawingServices()
{
    PaneDrawingServices services;
    services.createDrawingFactory = [](QTAChartPlot *pane) -> PaneDrawingFactory * {
        return new DrawingFactory(pane);
    };
    services.createPlotItemEditor = [](QTAChartPlot *pane) -> PanePlotItemEditor * {
        return new PlotItemEditor(pane);
    };
    services.createDrawingEditor = [](QTAChartPlot *pane) -> PaneDrawingEditor * {
        return new DrawingEditor(pane);
    };
    services.createHoverHighlighter = [](QTAChartPlot *pane) -> PaneItemHoverer * {
        return new AnchorHighlighter(pane);
    };
    // static_cast checks nothing at run time, so the rtti() test must come before each cast. An
    // item of another kind yields an empty string.
    services.chartSymbol = [](const QwtPlotItem *item) {
        if (item->rtti() == PlotItemType::Drawing)
            return static_cast<const drawingobjects::AbstractDrawing *>(item)->chartSymbol();
        if (item->rtti() == PlotItemType::TextLabel)
            return static_cast<const PlotTextLabel *>(item)->chartSymbol();
        return QString();
    };
    services.setDrawingSelected = [](QwtPlotItem *item, bool on) {
        if (item->rtti() == PlotItemType::Drawing)
            static_cast<drawingobjects::AbstractDrawing *>(item)->setSelected(on);
    };
    services.syncToSamples = syncPlotItemToSamples;
    services.drawDrawingSelection = drawDrawingSelection;
    setPaneDrawingServices(services);
}

void drawDrawingSelection(QwtPlotItem *item, QPainter *painter, const QwtScaleMap &xMap,
                          const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered)
{
    if (!item || !painter)
        return;
    const QRectF bounds = item->boundingRect();
    // A QRectF is valid only when width and height are both above zero, so an item with flat or
    // empty bounds gets no frame.
    if (!bounds.isValid())
        return;
    const QRectF box = QwtScaleMap::transform(xMap, yMap, bounds).normalized();
    // The handles are centred on the corners and so reach 4 pixels beyond the box. The 8 pixel
    // margin keeps a box painted when it ends 3 pixels outside the canvas, where its handles still
    // show 1 pixel.
    if (!box.intersects(canvasRect.adjusted(-8, -8, 8, 8)))
        return;
    // A detached item has no plot to ask, so it falls back to a default palette.
    const QPalette palette = item->plot() ? item->plot()->palette() : QPalette();
    QColor outline = palette.color(QPalette::Highlight);
    QColor fill = palette.color(QPalette::HighlightedText);
    if (hovered)
        std::swap(outline, fill);

    painter->save();
    painter->setPen(QPen(outline, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    painter->setBrush(fill);
    for (const QPointF &corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        QRectF square(0, 0, 8, 8);
        square.moveCenter(corner);
        painter->drawRect(square);
    }
    painter->restore();
}

void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles)
{
    if (!item)
        return;
    // A new item class with anchors of its own needs a case here, or it falls through to the
    // pane's general routine.
    switch (item->rtti()) {
    case PlotItemType::Drawing:
        static_cast<drawingobjects::AbstractDrawing *>(item)->syncToSamples(candles);
        break;
    case PlotItemType::Shape:
        static_cast<PlotShapeItem *>(item)->syncToSamples(candles);
        break;
    default:
        // Markers are the chart library's own.
        syncPaneItemToSamples(item, candles);
        break;
    }
}
