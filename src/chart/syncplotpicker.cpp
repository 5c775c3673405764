/*
 * Repeats the picks of one pane's picker in the chart's other panes. The slots find the source
 * through sender(), so they work only when a signal calls them. A position travels from the
 * source's axis values to a canvas pixel, to a screen point and to a pixel of each other canvas.
 * m_busy is raised around each loop that drives the other pickers, because their signals arrive at
 * these same slots.
 */
#include "chart/syncplotpicker.h"

#include <QPoint>

#include <qwt_plot_picker.h>

#include "chart/qtachartchart.h"
#include "plot/candleplot.h"
#include "plot/clampedround.h"
#include "plot/crosshairplotpicker.h"
#include "plot/indicatorplot.h"
#include "plot/qtachartplot.h"

SyncPlotPicker::SyncPlotPicker(QObject *parent)
    : QObject(parent)
{
}

void SyncPlotPicker::addPicker(QwtPlotPicker *picker)
{
    if (!picker)
        return;
    // QwtPlotPicker also has selected() for a rectangle and for a list of points; the overload
    // takes the single-point form.
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::selected), this, &SyncPlotPicker::onSelected);
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::appended), this, &SyncPlotPicker::onAppended);
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::moved), this, &SyncPlotPicker::onMoved);
    // Any QwtPlotPicker can be added, but the slots cast the sender to CrossHairPlotPicker and
    // ignore other kinds.
    if (auto *crossHair = qobject_cast<CrossHairPlotPicker *>(picker))
        connect(crossHair, &CrossHairPlotPicker::pointerLeft, this, &SyncPlotPicker::onPointerLeft);
}

void SyncPlotPicker::onPointerLeft()
{
    // The relayed crosses show where the pointer is; once it has left their source's canvas
    // (below the last pane, off the chart) they show nothing. A pane the pointer enters
    // begins a cross of its own and relays it again.
    auto *source = qobject_cast<CrossHairPlotPicker *>(sender());
    if (!source || m_busy)
        return;
    m_busy = true;
    const QList<QTAChartPlot *> panes = chartPanes();
    for (QTAChartPlot *pane : panes) {
        CrossHairPlotPicker *picker = pane->crossHairPicker();
        if (pane != source->plot() && picker && picker->isActive())
            picker->doEnd(false);
    }
    m_busy = false;
}

QList<QTAChartPlot *> SyncPlotPicker::chartPanes() const
{
    QList<QTAChartPlot *> panes;
    auto *chart = qobject_cast<QTAChartChart *>(parent());
    if (!chart)
        return panes;
    if (chart->pricePlot())
        panes.append(chart->pricePlot());
    const QVector<IndicatorPlot *> studies = chart->studyPlots();
    for (IndicatorPlot *pane : studies)
        panes.append(pane);
    return panes;
}

void SyncPlotPicker::onAppended(QPointF pos)
{
    relay(pos, Relay::Append);
}

void SyncPlotPicker::onMoved(QPointF pos)
{
    relay(pos, Relay::Move);
}

void SyncPlotPicker::relay(QPointF pos, Relay kind)
{
    auto *source = qobject_cast<CrossHairPlotPicker *>(sender());
    if (!source || !source->plot())
        return;
    const QwtPlot *sourcePane = source->plot();
    // boundedPixel comes before the conversion because converting a double beyond int's range is
    // undefined.
    const QPoint pixel(int(boundedPixel(sourcePane->transform(source->xAxis(), pos.x()))),
                       int(boundedPixel(sourcePane->transform(source->yAxis(), pos.y()))));
    const QPoint global = sourcePane->canvas()->mapToGlobal(pixel);

    if (m_busy)
        return;
    m_busy = true;
    const QList<QTAChartPlot *> panes = chartPanes();
    for (QTAChartPlot *pane : panes) {
        CrossHairPlotPicker *picker = pane->crossHairPicker();
        if (pane == sourcePane || !picker)
            continue;
        // Pixel (40, 10) of a canvas at screen (100, 200) is (140, 210) on screen, and (40, -290)
        // in a canvas at (100, 500): the height may lie outside the receiving pane.
        const QPoint local = pane->canvas()->mapFromGlobal(global);
        if (kind == Relay::Append)
            picker->doAppend(local);
        else
            picker->doMove(local);
    }
    m_busy = false;
}

void SyncPlotPicker::onSelected(QPointF)
{
    auto *source = qobject_cast<CrossHairPlotPicker *>(sender());
    if (!source || m_busy)
        return;
    m_busy = true;
    const QList<QTAChartPlot *> panes = chartPanes();
    for (QTAChartPlot *pane : panes) {
        CrossHairPlotPicker *picker = pane->crossHairPicker();
        if (pane != source->plot() && picker)
            picker->doEnd(false);
    }
    m_busy = false;
}
