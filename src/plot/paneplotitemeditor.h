#pragma once

// Selection, dragging and erasing of plot items on a pane's canvas. The selection set lives
// here so that items (markers here, drawings in the drawing tools) can report their own
// selection changes. This plain version has no mouse handling of its own; the drawing tools
// derive the full editor from it, and whoever builds a chart with them hands it to the pane
// (QTAChartPlot::setDrawingTools).

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>

#include "plot/orvane.h"

class QwtPlotItem;
class QwtPlot;

class PanePlotItemEditor : public QObject
{
    Q_OBJECT

public:
    explicit PanePlotItemEditor(QwtPlot *pane);

    QwtPlot *pane() const { return m_pane; }

    virtual void setMode(Orvane::ChartAction mode);
    Orvane::ChartAction mode() const { return m_mode; }

    // Installs (true) or removes (false) the editor's event filter on the canvas.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // The topmost visible item under a canvas point among the items that take part in
    // editing (PaneItem::Movable), as each item's own hit test finds it; or null.
    // The drawing tools' editor answers with its own per-kind test.
    virtual QwtPlotItem *plotItemAt(const QPoint &canvasPos) const;

    bool hasSelection() const { return !m_selection.isEmpty(); }
    QList<QwtPlotItem *> selectedItems() const;
    bool isSelected(QwtPlotItem *item) const { return m_selection.contains(item); }

    // Called by an item whose selected state changed: updates the set and announces it,
    // unless a batch is running (the batch announces once at its end).
    void itemSelectionChanged(QwtPlotItem *item, bool selected);
    // Drops an item that left the pane, so the set never holds an item that may be
    // deleted next.
    virtual void forgetItem(QwtPlotItem *item);
    void beginBatch();
    void endBatch();
    bool isInBatch() const { return m_batchDepth > 0; }

Q_SIGNALS:
    void selectionChanged();
    void plotItemMoved(QwtPlotItem *item);

private:
    QwtPlot *m_pane;
    // Move until the pane's interaction mode says otherwise; the editor is off until then.
    Orvane::ChartAction m_mode = Orvane::Move;
    bool m_enabled = false;
    QSet<QwtPlotItem *> m_selection;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
};
