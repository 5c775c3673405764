#include "plot/plotaxisscaler.h"

#include <qwt_plot.h>
#include <qwt_scale_widget.h>

PlotAxisScaler::PlotAxisScaler(QwtPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PlotAxisScaler::setAxisEnabled(int axis, bool on)
{
    if (axis < 0 || axis >= QwtPlot::axisCnt)
        return;
    m_enabled[axis] = on;
    QwtScaleWidget *widget = m_pane->axisWidget(axis);
    if (!widget)
        return;
    if (on) {
        widget->installEventFilter(this);
        const bool vertical = axis == QwtPlot::yLeft || axis == QwtPlot::yRight;
        widget->setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    } else {
        widget->removeEventFilter(this);
        widget->setCursor(Qt::ArrowCursor);
    }
}

bool PlotAxisScaler::isAxisEnabled(int axis) const
{
    return axis >= 0 && axis < QwtPlot::axisCnt && m_enabled[axis];
}

void PlotAxisScaler::setAxisAlignment(int axis, int alignment)
{
    if (axis >= 0 && axis < QwtPlot::axisCnt)
        m_alignment[axis] = alignment;
}

int PlotAxisScaler::axisAlignment(int axis) const
{
    return axis >= 0 && axis < QwtPlot::axisCnt ? m_alignment[axis] : 0;
}
