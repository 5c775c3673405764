/*
 * Lets the user stretch or squeeze a plot axis by dragging on its scale widget. Enabling an axis
 * installs this object as an event filter on the widget; the filter finds the axis an event
 * belongs to and hands it to the press, move or release handler. A left press starts the drag,
 * each move rescales the axis by the distance since the previous move, and a release ends it. One
 * drag state serves all axes.
 */
#include "plot/plotaxisscaler.h"

#include <QEvent>
#include <QMouseEvent>

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include "plot/autoreplotguard.h"

namespace {

bool isVerticalAxis(int axis)
{
    return axis == QwtPlot::yLeft || axis == QwtPlot::yRight;
}

} // namespace

PlotAxisScaler::PlotAxisScaler(QwtPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PlotAxisScaler::setAxisEnabled(int axis, bool on)
{
    if (axis < 0 || axis >= QwtPlot::axisCnt)
        return;
    // Recorded before the widget is looked up, and needed by eventFilter, which skips axes whose
    // flag is off.
    m_enabled[axis] = on;
    QwtScaleWidget *widget = m_pane->axisWidget(axis);
    if (!widget)
        return;
    m_widgets[axis] = widget;
    if (on) {
        // Enabling twice does no harm: Qt keeps a filter object installed once per watched object.
        widget->installEventFilter(this);
        widget->setCursor(isVerticalAxis(axis) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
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

bool PlotAxisScaler::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QObject::eventFilter(watched, event);
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        if (!m_enabled[axis] || !m_widgets[axis] || watched != m_widgets[axis])
            continue;
        // mouseMoveEvent takes its axis from here, so this must be set before the handlers run.
        m_currentAxis = axis;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress)
            mousePressEvent(mouse);
        else if (type == QEvent::MouseButtonRelease)
            mouseReleaseEvent(mouse);
        else
            mouseMoveEvent(mouse);
        // The axis widget and the pane's own filter see the event as well.
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void PlotAxisScaler::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The pane's own setting is remembered so that the release can put it back.
    m_savedMouseTracking = m_pane->hasMouseTracking();
    m_pane->setMouseTracking(true);
    m_lastPosition = event->pos();
    m_dragging = true;
}

void PlotAxisScaler::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_pane->setMouseTracking(m_savedMouseTracking);
}

void PlotAxisScaler::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const int axis = m_currentAxis;
    AutoReplotGuard guard(m_pane);
    // Emitted before the bounds are read and changed, so directly connected slots still see the
    // old scale. It is also sent for a step that is dropped below.
    emit axisScaled(axis);

    const QPoint pos = event->pos();
    const bool vertical = isVerticalAxis(axis);
    // The pixel distance becomes axis units by converting both positions with the present scale.
    const double delta = vertical ? m_pane->invTransform(axis, pos.y()) - m_pane->invTransform(axis, m_lastPosition.y())
                                  : m_pane->invTransform(axis, pos.x()) - m_pane->invTransform(axis, m_lastPosition.x());
    const QwtScaleDiv &div = m_pane->axisScaleDiv(axis);
    double lower = div.lowerBound();
    double upper = div.upperBound();
    const int alignment = m_alignment[axis];
    // The alignment picks the bounds that move. For 100 to 200 and a delta of 5, centring both
    // ways gives 105 to 195, while left or top gives 110 to 200: the factor 2 keeps the change of
    // width equal. Other values leave the range as it is.
    if ((alignment & Qt::AlignHCenter) && (alignment & Qt::AlignVCenter)) {
        lower += delta;
        upper -= delta;
    } else if (alignment & (Qt::AlignLeft | Qt::AlignTop)) {
        lower += 2 * delta;
    } else if (alignment & (Qt::AlignRight | Qt::AlignBottom)) {
        upper -= 2 * delta;
    }
    // A drag past the other end would turn the axis over or leave it without a width:
    // that step is dropped, and dragging back widens the range again from where it is.
    const double oldWidth = div.upperBound() - div.lowerBound();
    // Comparing signs through the product also serves inverted axes: widths of -100 and -90
    // multiply to a positive number and pass.
    if ((upper - lower) * oldWidth > 0.0)
        m_pane->setAxisScale(axis, lower, upper);
    // Moved on even after a dropped step, so the next delta covers one move alone.
    m_lastPosition = pos;
}
