#pragma once

// A marker bound to a bar: it keeps the time of its bar, so that it stays on that bar when
// the series grows at either end or is reloaded (updatePosition).

#include <functional>
#include <memory>

#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

#include <qwt_plot_marker.h>

#include "plot/paneitem.h"

class TACandles;

class PlotMarker : public QwtPlotMarker, public PaneItem
{
public:
    // Movable (the item editor's click, drag and menu) and Selectable are PaneItem's flags.

    // Asked by the pane for its context menu; true when the handler showed one.
    using ContextMenuHandler = std::function<bool(PlotMarker *)>;

    PlotMarker();
    explicit PlotMarker(const QSharedPointer<TACandles> &candles);
    ~PlotMarker() override;

    int rtti() const override;
    void setVisible(bool on) override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

    // Bar index and price; with a bar series the time follows the bar at the rounded index.
    void setValue(const QPointF &pos);
    void setValue(double x, double y) { setValue(QPointF(x, y)); }
    void setXValue(double x);

    // With a bar series, x moves to the series' index of the time.
    void setTime(double time);
    double time() const { return m_time; }
    // Moves x back to the stored time's bar after the series changed.
    void updatePosition();

    QSharedPointer<TACandles> candles() const { return m_candles; }
    // Rebinds the marker to another series object and re-derives x from the stored time.
    void setCandles(const QSharedPointer<TACandles> &candles);

    void setSelected(bool on) override;
    bool isSelected() const override;
    int flags() const override;
    void setFlag(int flag, bool on);
    int drawingTool() const;
    void setDrawingTool(int tool);

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

    void setContextMenuHandler(const ContextMenuHandler &handler) { m_contextMenuHandler = handler; }
    ContextMenuHandler contextMenuHandler() const { return m_contextMenuHandler; }

    // The line under the point (a line style) or the selection frame, with a few pixels to
    // spare; the canvas's rectangle and font come from the pane the marker is on.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    // A marker whose series object the pane replaced follows the pane to the new one.
    void syncToSamples(const QSharedPointer<TACandles> &candles) override;
    bool belongsToSymbol(const QString &symbol) const override { return m_chartSymbol == symbol; }

    virtual QVariantMap toMap() const;
    virtual void fromMap(const QVariantMap &map);

    // Where the selection frame goes, in canvas pixels: the symbol's box around the point,
    // or without a symbol the label's box where the label is drawn. The item editor's hit
    // test uses it too.
    QRectF selectionRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, const QFont &font) const;

private:
    QRectF labelRect(const QRectF &canvasRect, const QPointF &pos, const QFont &font) const;

    void drawSelectionFrame(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect) const;

    struct Attributes
    {
        int drawingTool = -1;
        int flags = 0;
        bool selected = false;
    };

    std::unique_ptr<Attributes> m_attributes;
    QSharedPointer<TACandles> m_candles;
    ContextMenuHandler m_contextMenuHandler;
    double m_time = 0.0;
    QString m_chartSymbol;
};

// A labelled price line that the trade overlay lets the user drag; the editor reports the
// end of a drag through the handler.
class TradePlotMarker : public PlotMarker
{
public:
    using DragFinishedHandler = std::function<void(TradePlotMarker *)>;

    explicit TradePlotMarker(const QSharedPointer<TACandles> &candles);

    void setDragFinishedHandler(const DragFinishedHandler &handler) { m_dragFinishedHandler = handler; }
    DragFinishedHandler dragFinishedHandler() const { return m_dragFinishedHandler; }

private:
    DragFinishedHandler m_dragFinishedHandler;
};
