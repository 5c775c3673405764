#include "drawings/drawingfactory.h"

#include <QBrush>
#include <QFont>
#include <QPen>

#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include "drawings/hline.h"
#include "drawings/plottextlabel.h"
#include "drawings/trend.h"
#include "drawings/vline.h"
#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/paneitem.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {
drawingobjects::AbstractDrawing *newDrawing(int type)
{
    switch (type) {
    case 0:
        return new drawingobjects::Trend;
    case 1:
        return new drawingobjects::VLine;
    case 2:
        return new drawingobjects::HLine;
    default:
        return nullptr;
    }
}
} // namespace

DrawingFactory::DrawingFactory(QTAChartPlot *pane)
    : PaneDrawingFactory(pane)
{
}

QSharedPointer<TACandles> DrawingFactory::candles() const
{
    QSharedPointer<TACandles> bars = pane()->candles();
    return bars ? bars : QSharedPointer<TACandles>::create();
}

void DrawingFactory::attach(QwtPlotItem *item)
{
    item->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    item->attach(pane());
}

drawingobjects::AbstractDrawing *DrawingFactory::createDrawing(const QVariantMap &record)
{
    drawingobjects::AbstractDrawing *drawing = newDrawing(record.value(QStringLiteral("drawingType"), -1).toInt());
    if (!drawing)
        return nullptr;
    AutoReplotGuard guard(pane());
    attach(drawing);
    drawing->fromMap(record, *candles());
    return drawing;
}

drawingobjects::AbstractDrawing *DrawingFactory::createHLine(const QPointF &point, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    auto *drawing = new drawingobjects::HLine;
    drawing->setPen(pen);
    drawing->setPoints(QVariantMap{{QStringLiteral("p1"), point}}, *candles());
    attach(drawing);
    return drawing;
}

drawingobjects::AbstractDrawing *DrawingFactory::createVLine(const QPointF &point, const QPen &pen)
{
    AutoReplotGuard guard(pane());
    auto *drawing = new drawingobjects::VLine;
    drawing->setPen(pen);
    drawing->setPoints(QVariantMap{{QStringLiteral("p1"), point}}, *candles());
    attach(drawing);
    return drawing;
}

PlotMarker *DrawingFactory::createVLineMarker(double time, const QPen &pen, const QString &label)
{
    AutoReplotGuard guard(pane());
    auto *marker = new PlotMarker(candles());
    marker->setDrawingTool(1);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLinePen(pen);
    marker->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    marker->setTime(time);
    QString text = label;
    if (text.isEmpty()) {
        if (const QwtScaleDraw *draw = pane()->axisScaleDraw(QwtPlot::xBottom))
            text = draw->label(marker->xValue()).text();
    }
    marker->setLabel(QwtText(text));
    attach(marker);
    return marker;
}

PlotMarker *DrawingFactory::createTextMarker(const QPointF &point, double time, const QString &text,
                                             const QFont &font, const QPen &pen, const QBrush &brush)
{
    AutoReplotGuard guard(pane());
    auto *marker = new PlotMarker(candles());
    marker->setDrawingTool(6);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setValue(point);
    if (time != 0.0)
        marker->setTime(time);
    QwtText label(text);
    label.setFont(font);
    label.setColor(pen.color());
    label.setBackgroundBrush(brush);
    marker->setLabel(label);
    attach(marker);
    return marker;
}

PlotMarker *DrawingFactory::createSymbolMarker(const QPointF &point, double time, QwtSymbol *symbol)
{
    AutoReplotGuard guard(pane());
    auto *marker = new PlotMarker(candles());
    marker->setDrawingTool(8);
    marker->setFlag(PlotMarker::Movable, true);
    marker->setFlag(PlotMarker::Selectable, true);
    marker->setValue(point);
    if (time != 0.0)
        marker->setTime(time);
    marker->setSymbol(symbol);
    attach(marker);
    return marker;
}

PlotTextLabel *DrawingFactory::createTextLabel(const QPointF &point, const QString &text, const QFont &font,
                                               const QPen &pen, const QBrush &brush, bool pixelPosition)
{
    AutoReplotGuard guard(pane());
    auto *label = new PlotTextLabel;
    label->setText(text);
    label->setFont(font);
    label->setPen(pen);
    label->setBrush(brush);
    QPointF position = point;
    if (!pixelPosition) {
        position = QPointF(pane()->canvasMap(QwtPlot::xBottom).transform(point.x()),
                           pane()->canvasMap(QwtPlot::yRight).transform(point.y()));
    }
    label->setPosition(position);
    attach(label);
    return label;
}

void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles)
{
    if (PaneItem *paneItem = item ? PaneItem::of(item) : nullptr)
        paneItem->syncToSamples(candles);
}
