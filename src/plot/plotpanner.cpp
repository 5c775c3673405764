/*
 * Turns mouse drags and wheel turns on a pane into new axis ranges. The event filter tracks a drag
 * from press to release and hands each move to dragTo, while wheel turns go through panAxis. Both
 * read the current canvas maps, shift the range and limit the bottom time axis with boundTimeRange
 * before setting the scale. The activated signal brackets a drag, with true at its start and false
 * at its end.
 */
#include "plot/plotpanner.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include "plot/autoreplotguard.h"
#include "plot/chartpane.h"

namespace {

// The delta of the dominant direction, as a notch-based wheel reports it.
int wheelDelta(const QWheelEvent *event)
{
    // When both directions are equally strong the vertical one wins.
    const QPoint angle = event->angleDelta();
    return qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
}

// How far the view may go from the bars of a price pane.
constexpr double BarsKeptInView = 10.0;

} // namespace

PlotPanner::PlotPanner(QWidget *canvas)
    : QwtPlotPanner(canvas)
{
    canvas->installEventFilter(this);
    // With tracking on, moves also arrive while no button is down, which lets the MouseMove branch
    // notice a release that never came.
    canvas->setMouseTracking(true);
}

bool PlotPanner::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched || watched != parentWidget())
        return QwtPlotPanner::eventFilter(watched, event);

    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // The button and modifiers are asked for at every event, so a change of the panner's settings
    // applies without further work.
    getMouseButton(button, modifiers);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Taken here and never handed to the toolkit's panner, so its grabbed-picture
        // panning never starts.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == button && mouse->modifiers() == modifiers) {
            m_lastPosition = mouse->localPos();
            m_dragging = true;
            emit activated(true);
            // Returning false lets the press travel on to the canvas, as the other handled events
            // do.
            return false;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A modifier pressed or let go during the drag must not keep the drag alive after
        // the button is up: the pane would follow the bare pointer.
        if (mouse->button() == button && (m_dragging || mouse->modifiers() == modifiers)) {
            endDrag();
            return false;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release was lost (the panner was switched off in the middle of a drag): the
        // drag is over rather than following the bare pointer.
        if (!(mouse->buttons() & button)) {
            endDrag();
            return false;
        }
        dragTo(mouse->localPos());
        return false;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (m_wheelPanning && wheel->modifiers() == m_wheelModifiers) {
            const QPoint angle = wheel->angleDelta();
            // Only a mainly vertical turn pans. A delta of 120 becomes a shift of -120 pixels,
            // which at 10 pixels a bar moves the view 12 bars later.
            if (angle.y() != 0 && qAbs(angle.y()) >= qAbs(angle.x()))
                panAxis(QwtPlot::xBottom, -angle.y());
            return false;
        }
        break;
    }
    default:
        break;
    }
    return QwtPlotPanner::eventFilter(watched, event);
}

void PlotPanner::dragTo(const QPointF &pos)
{
    QwtPlot *plot = this->plot();
    if (!plot) {
        // The position is followed even without a plot, so that a later step does not jump by the
        // whole distance.
        m_lastPosition = pos;
        return;
    }
    AutoReplotGuard guard(plot);
    const QwtScaleMap xMap = plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = plot->canvasMap(QwtPlot::yRight);
    // Both positions go through the same map, taken before any axis changes. The difference is in
    // axis units: 50 pixels to the right at 10 pixels a bar give dx = 5, and a range of 100 to 200
    // becomes 95 to 195, so the bars follow the pointer.
    const double dx = xMap.invTransform(pos.x()) - xMap.invTransform(m_lastPosition.x());
    const double dy = yMap.invTransform(pos.y()) - yMap.invTransform(m_lastPosition.y());
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        if (!isAxisEnabled(axis))
            continue;
        const bool timeAxis = axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
        const double shift = timeAxis ? dx : dy;
        const QwtScaleDiv &div = plot->axisScaleDiv(axis);
        double lower = div.lowerBound() - shift;
        double upper = div.upperBound() - shift;
        if (axis == QwtPlot::xBottom)
            boundTimeRange(axis, lower, upper);
        plot->setAxisScale(axis, lower, upper);
    }
    // Each step starts from the last pointer position, so movement beyond a limit does not add up
    // and turning back moves the view at once.
    m_lastPosition = pos;
}

void PlotPanner::endDrag()
{
    const bool wasDragging = m_dragging;
    // The flag is cleared before the signal, so a slot that asks isDragging() gets false. A
    // release without a drag emits nothing.
    m_dragging = false;
    if (wasDragging)
        emit activated(false);
}

void PlotPanner::boundTimeRange(int axis, double &lower, double &upper) const
{
    if (axis != QwtPlot::xBottom)
        return;
    const ChartPane *pane = ChartPane::of(plot());
    if (!pane || !pane->isPricePane())
        return;
    const double last = double(pane->lastBarIndex());

    // The width is taken first and added back to the corrected edge, so limiting never zooms. With
    // the last bar at 500, a range of 495 to 595 becomes 490 to 590, and one of -96 to 4 becomes
    // -90 to 10.
    const double width = upper - lower;
    if (lower > last - BarsKeptInView) {
        lower = last - BarsKeptInView;
        upper = lower + width;
    } else if (upper < BarsKeptInView) {
        upper = BarsKeptInView;
        lower = upper - width;
    }
}

void PlotPanner::panAxis(int axis, int pixels)
{
    QwtPlot *plot = this->plot();
    if (!plot || axis < 0 || axis >= QwtPlot::axisCnt || !isAxisEnabled(axis))
        return;
    AutoReplotGuard guard(plot);
    const QwtScaleMap map = plot->canvasMap(axis);
    const QwtScaleDiv &div = plot->axisScaleDiv(axis);
    // Both ends are shifted in pixels and mapped back, so the step looks equally large at any
    // zoom.
    double lower = map.invTransform(map.transform(div.lowerBound()) - pixels);
    double upper = map.invTransform(map.transform(div.upperBound()) - pixels);
    if (axis == QwtPlot::xBottom)
        boundTimeRange(axis, lower, upper);
    plot->setAxisScale(axis, lower, upper);
}

void PlotPanner::panAxisByWheel(int axis, QWheelEvent *event)
{
    // The dominant direction counts here, so a sideways wheel pans too, unlike over the canvas.
    panAxis(axis, -wheelDelta(event));
}

void PlotPanner::slotMoveCanvas(int dx, int dy)
{
    // The distances are pixels for the toolkit's own move, which does not go through
    // boundTimeRange.
    moveCanvas(dx, dy);
}
