#pragma once

// Makes the drawings, markers and text labels of one pane. Everything it makes is attached
// to the pane on the bottom time axis and the right value axis and takes its times from the
// pane's bar series; adding an item to the pane's drawing list is the caller's step.

#include <QSharedPointer>
#include <QVariantMap>

#include "plot/panedrawingfactory.h"

class QBrush;
class QFont;
class QPointF;
class QwtPlotItem;
class QwtSymbol;
class PlotTextLabel;
class TACandles;

namespace drawingobjects {
class AbstractDrawing;
}

class DrawingFactory : public PaneDrawingFactory
{
    Q_OBJECT

public:
    explicit DrawingFactory(QTAChartPlot *pane);

    // A drawing rebuilt from its record, chosen by "drawingType"; null for a type this
    // factory does not build.
    drawingobjects::AbstractDrawing *createDrawing(const QVariantMap &record);
    // Line drawings anchored at a (time in ms, value) point.
    drawingobjects::AbstractDrawing *createHLine(const QPointF &point, const QPen &pen);
    drawingobjects::AbstractDrawing *createVLine(const QPointF &point, const QPen &pen);

    // A vertical line at a bar time (ms), labelled at its top; an empty label shows the time
    // axis's text for the bar.
    PlotMarker *createVLineMarker(double time, const QPen &pen, const QString &label);
    // A label at a (bar index, value) point bound to the bar of the time (ms).
    PlotMarker *createTextMarker(const QPointF &point, double time, const QString &text, const QFont &font,
                                 const QPen &pen, const QBrush &brush);
    // A symbol at such a point; the marker owns the symbol.
    PlotMarker *createSymbolMarker(const QPointF &point, double time, QwtSymbol *symbol);
    // A text at a canvas pixel position, or with pixelPosition false at a (bar index, value)
    // point turned into pixels.
    PlotTextLabel *createTextLabel(const QPointF &point, const QString &text, const QFont &font, const QPen &pen,
                                   const QBrush &brush, bool pixelPosition);

private:
    QSharedPointer<TACandles> candles() const;
    void attach(QwtPlotItem *item);
};

// Re-derives an item's position from the bar series: a marker from its time, a shape and a
// drawing from their anchors' times (each item's own syncToSamples); other items are left
// alone.
void syncPlotItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles);
