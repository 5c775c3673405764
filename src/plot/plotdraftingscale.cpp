#include "plot/plotdraftingscale.h"

#include <QEvent>

#include <qwt_plot.h>
#include <qwt_scale_widget.h>

PlotDraftingScale::PlotDraftingScale(QwtPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PlotDraftingScale::setAxisEnabled(int axis, bool on)
{
    if (axis < 0 || axis >= QwtPlot::axisCnt)
        return;
    m_enabled[axis] = on;
    if (QwtScaleWidget *widget = m_pane->axisWidget(axis)) {
        m_widgets[axis] = widget;
        if (on)
            widget->installEventFilter(this);
        else
            widget->removeEventFilter(this);
    }
}

bool PlotDraftingScale::isAxisEnabled(int axis) const
{
    return axis >= 0 && axis < QwtPlot::axisCnt && m_enabled[axis];
}

void PlotDraftingScale::setVisible(bool arg)
{
    if (arg == m_visible)
        return;
    m_visible = arg;
    emit visibleChanged(arg);
}

bool PlotDraftingScale::eventFilter(QObject *watched, QEvent *event)
{
    // Only the event type and the widgets remembered here are looked at: axis widgets also
    // send events while the pane is being destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave)
        return false;
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        QWidget *widget = m_widgets[axis];
        if (!m_enabled[axis] || !widget || watched != widget)
            continue;
        // Hover moves reach the axis (and the pane's cursor reports) only while the
        // widget tracks the mouse.
        if (type == QEvent::Enter) {
            m_savedMouseTracking = widget->hasMouseTracking();
            widget->setMouseTracking(true);
        } else {
            widget->setMouseTracking(m_savedMouseTracking);
        }
        break;
    }
    return false;
}
