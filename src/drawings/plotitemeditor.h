#pragma once

// The pane's controller of its plot items: it owns the selection (in its base) and turns
// mouse input on the canvas into selecting, dragging, reshaping and erasing drawings,
// markers, shapes and text labels, by the pane's interaction mode:
//
//   0 select: a press goes to the drawing editor while something is selected, else starts
//     a drag of the movable item under it or selects what lies there;
//   1 move:   a press starts a drag;
//   2 eraser: a left press erases the item under it;
//   6 pen:    a press starts a drag; moving drags one vertex of a shape or a path symbol.
//
// Every left press that starts a drag clears the selection first, Shift or not. While a
// drag runs the item is hidden on the canvas and painted on an overlay, so the canvas with
// its curves is not redrawn at every mouse move. It also finds the item under a point and
// changes the stacking order of one item.

#include <QPointF>
#include <QPointer>

#include <functional>

#include "plot/paneplotitemeditor.h"

class QBrush;
class QMouseEvent;
class QPen;
class QwtPlotItem;
class DrawingEditor;
class PlotItemEditorOverlay;
class QTAChartPlot;

class PlotItemEditor : public PanePlotItemEditor
{
    Q_OBJECT

public:
    explicit PlotItemEditor(QTAChartPlot *pane);
    // The chart pane it was made for; the base keeps it as a plain plot.
    QTAChartPlot *pane() const { return m_chartPane; }
    ~PlotItemEditor() override;

    void setEnabled(bool enabled) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // What the filter does with a press, release or move on the canvas, by mode.
    void mousePressed(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);

    // The topmost visible item under a canvas point by each kind's own test (drawing,
    // marker, shape, text label); curves, grids and the other items are never hit.
    QwtPlotItem *plotItemAt(const QPoint &canvasPos) const override;
    // The topmost hit item when it is movable; null also when an immovable item lies on
    // top, which shields the items below it from a drag.
    QwtPlotItem *movablePlotItemAt(const QPoint &canvasPos) const;
    static bool isMovable(const QwtPlotItem *item);

    // The item of the current or the last drag; null once it left the pane.
    QwtPlotItem *draggedItem() const { return m_dragged; }
    bool isDragging() const;

    // Hides the item, takes it off the pane and frees it. An item the pane does not list
    // among its drawings (one lent by its owner) is only taken off. False for null.
    bool erasePlotItem(QwtPlotItem *item);
    void removeSelectedItems();
    void setSelectedItemsLocked(bool locked);
    void setSelectedItemsPen(const QPen &pen);
    void setSelectedItemsBrush(const QBrush &brush);
    void editPlotItemAttributes(QwtPlotItem *item);

    // Stacking order of one item among the pane's visible items.
    void bringForward(QwtPlotItem *item);
    void bringToFront(QwtPlotItem *item);
    void sendBackward(QwtPlotItem *item);
    void sendToBack(QwtPlotItem *item);
    // Applies a z while keeping the item selected (as the only selected item) and the
    // pane's drawing list in z order.
    void setItemZ(QwtPlotItem *item, double z);
    // The stacking moves on the last selected item; nothing without a selection.
    void bringSelectionToFront();
    void bringSelectionForward();
    void sendSelectionBackward();
    void sendSelectionToBack();

Q_SIGNALS:
    void editAttributes(QwtPlotItem *item);

public Q_SLOTS:
    void setMode(Orvane::ChartAction mode) override;
    void clearSelection();
    void onItemAttached(QwtPlotItem *plotItem, bool on);
    void select(QPoint pos, Qt::KeyboardModifiers modifiers);
    void select(QPoint pos);
    void selectPlotItem(QwtPlotItem *item, Qt::KeyboardModifiers modifiers);
    void selectPlotItem(QwtPlotItem *item);
    bool deselectPlotItem(QwtPlotItem *item);

public:
    // The pane's report of a detached item.
    void forgetItem(QwtPlotItem *item) override;

private:
    QTAChartPlot *m_chartPane;
    DrawingEditor *drawingEditor() const;
    void startDrag(QMouseEvent *event);
    void dragStep(const QPoint &pos);
    void vertexStep(const QPoint &pos);
    void endDrag();
    void hover(const QPoint &pos);
    void stopOverlay();
    // Runs a change over the selected items with the pane's replot held, then repaints once.
    void changeSelectedItems(const std::function<void(QwtPlotItem *)> &change);

    QwtPlotItem *m_dragged = nullptr;
    QPointF m_lastPoint;
    QPointF m_currentPoint;
    QPointer<PlotItemEditorOverlay> m_overlay;
};
