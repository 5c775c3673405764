#include "plot/plotpanner.h"

#include <QWheelEvent>

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include "plot/autoreplotguard.h"

PlotPanner::PlotPanner(QWidget *canvas)
    : QwtPlotPanner(canvas)
{
    canvas->setMouseTracking(true);
}

void PlotPanner::boundTimeRange(int, double &, double &) const
{
}

void PlotPanner::panAxis(int axis, int pixels)
{
    QwtPlot *plot = this->plot();
    if (!plot || axis < 0 || axis >= QwtPlot::axisCnt || !isAxisEnabled(axis))
        return;
    AutoReplotGuard guard(plot);
    const QwtScaleMap map = plot->canvasMap(axis);
    const QwtScaleDiv &div = plot->axisScaleDiv(axis);
    double lower = map.invTransform(map.transform(div.lowerBound()) - pixels);
    double upper = map.invTransform(map.transform(div.upperBound()) - pixels);
    if (axis == QwtPlot::xBottom)
        boundTimeRange(axis, lower, upper);
    plot->setAxisScale(axis, lower, upper);
}

void PlotPanner::panAxisByWheel(int axis, QWheelEvent *event)
{
    panAxis(axis, -event->angleDelta().y());
}

void PlotPanner::slotMoveCanvas(int dx, int dy)
{
    moveCanvas(dx, dy);
}
