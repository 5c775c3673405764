#pragma once

// Keeps the crosshairs of one chart's panes together: a pick begun, moved or ended in one
// pane is repeated in every other pane at the same screen position, and the pointer leaving
// that pane's canvas ends the crosses of the others. The panes are asked of
// the chart (the parent) at each relay, so panes added or removed later need no bookkeeping
// beyond addPicker().
//
// The relayed pickers report their own moves back here; the busy flag drops those, which is
// what keeps one pointer move from bouncing between the panes. GUI thread only.

#include <QObject>
#include <QPointF>

class QPoint;
class QwtPlotPicker;
class QTAChartPlot;
class CrossHairPlotPicker;

class SyncPlotPicker : public QObject
{
    Q_OBJECT

public:
    // parent must be the chart window whose panes are kept together.
    explicit SyncPlotPicker(QObject *parent);

    void addPicker(QwtPlotPicker *picker);

public slots:
    void onSelected(QPointF pos);
    void onAppended(QPointF pos);
    void onMoved(QPointF pos);
    void onPointerLeft();

private:
    enum class Relay { Append, Move };
    void relay(QPointF pos, Relay kind);
    // The chart's panes in its order, the price pane first; empty when the parent is not a chart.
    QList<QTAChartPlot *> chartPanes() const;

    bool m_busy = false;
};
