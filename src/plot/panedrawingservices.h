#pragma once

// What a chart pane needs of the drawing tools, without linking them: the drawing tools
// are plot items and call back into the pane, so they sit above this library. The pane
// talks to the four helpers below; the drawing-tools library derives its own versions and
// registers creators for them (and for the few item operations that only it knows) once at
// start-up. Without a registration a pane gets these plain versions: marker selection,
// horizontal-line markers and the item hit test of markers still work, drawings do not
// exist.

#include <functional>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QSharedPointer>

#include "plot/orvane.h"

class QPainter;
class QPen;
class QRectF;
class QString;
class QwtPlotItem;
class QwtScaleMap;
class PlotMarker;
class QTAChartPlot;
class TACandles;

// Makes drawings for one pane. The plain version makes the horizontal price line that
// studies and scripts ask for.
class PaneDrawingFactory : public QObject
{
    Q_OBJECT

public:
    explicit PaneDrawingFactory(QTAChartPlot *pane);

    QTAChartPlot *pane() const { return m_pane; }

    // A selectable horizontal line at the value on the right value axis, labelled at its
    // bottom left; an empty label shows the axis's own text for the value. The marker
    // belongs to the pane.
    virtual PlotMarker *createHLineMarker(double value, const QPen &pen, const QString &label);

private:
    QTAChartPlot *m_pane;
};

// Selection, dragging and erasing of plot items on the canvas. The selection set lives
// here so that items (markers here, drawings in the drawing tools) can report their own
// selection changes; the plain version has no mouse handling of its own.
class PanePlotItemEditor : public QObject
{
    Q_OBJECT

public:
    explicit PanePlotItemEditor(QTAChartPlot *pane);

    QTAChartPlot *pane() const { return m_pane; }

    virtual void setMode(Orvane::ChartAction mode);
    Orvane::ChartAction mode() const { return m_mode; }

    // Installs (true) or removes (false) the editor's event filter on the canvas.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // The topmost visible item under a canvas point among the items that take part in
    // editing (attribute flag bit 1), or null.
    QwtPlotItem *plotItemAt(const QPoint &canvasPos) const;

    bool hasSelection() const { return !m_selection.isEmpty(); }
    QList<QwtPlotItem *> selectedItems() const;
    bool isSelected(QwtPlotItem *item) const { return m_selection.contains(item); }

    // Called by an item whose selected state changed: updates the set and announces it,
    // unless a batch is running (the batch announces once at its end).
    void itemSelectionChanged(QwtPlotItem *item, bool selected);
    // Drops an item that left the pane, so the set never holds an item that may be
    // deleted next.
    void forgetItem(QwtPlotItem *item);
    void beginBatch();
    void endBatch();
    bool isInBatch() const { return m_batchDepth > 0; }

Q_SIGNALS:
    void selectionChanged();
    void plotItemMoved(QwtPlotItem *item);

protected:
    // Whether the item (already known to be visible) lies under the canvas point. Markers
    // are handled here; the drawing tools add their item types.
    virtual bool hitTest(const QwtPlotItem *item, const QPoint &canvasPos) const;

private:
    QTAChartPlot *m_pane;
    Orvane::ChartAction m_mode = Orvane::Selection;
    bool m_enabled = false;
    QSet<QwtPlotItem *> m_selection;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
};

// Handle editing of the hovered drawing in Pen mode.
class PaneDrawingEditor : public QObject
{
    Q_OBJECT

public:
    explicit PaneDrawingEditor(QTAChartPlot *pane);

    QTAChartPlot *pane() const { return m_pane; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

private:
    QTAChartPlot *m_pane;
    bool m_enabled = false;
};

// Hover detection: highlights the drawing (or only its handles) under the pointer.
class PaneItemHoverer : public QObject
{
    Q_OBJECT

public:
    explicit PaneItemHoverer(QTAChartPlot *pane);

    QTAChartPlot *pane() const { return m_pane; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // 0 tests the whole drawing, 1 only its handles.
    virtual void setHitMode(int mode);
    int hitMode() const { return m_hitMode; }

public Q_SLOTS:
    virtual void onItemAttached(QwtPlotItem *item, bool on);

private:
    QTAChartPlot *m_pane;
    bool m_enabled = false;
    int m_hitMode = 0;
};

// Creators and item operations the drawing tools register. Every entry may be empty.
struct PaneDrawingServices
{
    std::function<PaneDrawingFactory *(QTAChartPlot *)> createDrawingFactory;
    std::function<PanePlotItemEditor *(QTAChartPlot *)> createPlotItemEditor;
    std::function<PaneDrawingEditor *(QTAChartPlot *)> createDrawingEditor;
    std::function<PaneItemHoverer *(QTAChartPlot *)> createHoverHighlighter;

    // The chart symbol of a drawing (1100) or a text item (1105).
    std::function<QString(const QwtPlotItem *)> chartSymbol;
    // Selects or deselects a drawing (1100) through its own selection.
    std::function<void(QwtPlotItem *, bool)> setDrawingSelected;
    // Re-derives the position of a drawing (1100) or a shape (1106) from the bar series.
    std::function<void(QwtPlotItem *, const QSharedPointer<TACandles> &)> syncToSamples;
    // Paints the bounding box and handles of a selected drawing.
    std::function<void(QwtPlotItem *, QPainter *, const QwtScaleMap &, const QwtScaleMap &,
                       const QRectF &, bool)>
        drawDrawingSelection;
};

// Replaces the registered services; panes created afterwards use them.
void setPaneDrawingServices(const PaneDrawingServices &services);
const PaneDrawingServices &paneDrawingServices();

// Selects or deselects the item when it is a drawing (1100); other items are left alone.
void setDrawingSelected(QwtPlotItem *item, bool on);

// Re-derives an item's bar index from its stored time: markers here, drawings and shapes
// through the registered services; other items are left alone.
void syncPaneItemToSamples(QwtPlotItem *item, const QSharedPointer<TACandles> &candles);
