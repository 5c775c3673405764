#include "plot/plotdraftingscale.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

namespace {

bool isHorizontalAxis(int axis)
{
    return axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
}

} // namespace

PlotDraftingScaleOverlay::PlotDraftingScaleOverlay(PlotDraftingScale *scale, QWidget *canvas)
    : QwtWidgetOverlay(canvas)
    , m_scale(scale)
{
    setMaskMode(QwtWidgetOverlay::NoMask);
    setRenderMode(QwtWidgetOverlay::AutoRenderMode);
}

void PlotDraftingScaleOverlay::drawOverlay(QPainter *painter) const
{
    if (m_scale)
        m_scale->drawRuler(painter);
}

PlotDraftingScale::PlotDraftingScale(QwtPlot *pane)
    : QObject(pane)
    , m_pane(pane)
    , m_marker(new QwtPlotMarker(QString()))
{
}

PlotDraftingScale::~PlotDraftingScale()
{
    delete m_overlay;
    delete m_marker;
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

QPen PlotDraftingScale::pen() const
{
    return m_marker->linePen();
}

void PlotDraftingScale::setPen(const QPen &pen)
{
    m_marker->setLinePen(pen);
    if (m_overlay)
        m_overlay->updateOverlay();
}

void PlotDraftingScale::setVisible(bool arg)
{
    if (arg == m_visible)
        return;
    m_visible = arg;
    if (m_overlay)
        m_overlay->updateOverlay();
    emit visibleChanged(arg);
}

bool PlotDraftingScale::eventFilter(QObject *watched, QEvent *event)
{
    // Only the event type and the widgets remembered here are looked at before the event is
    // known to be one of ours: axis widgets also send events while the pane is destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::Enter && type != QEvent::Leave)
        return QObject::eventFilter(watched, event);
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        if (!m_enabled[axis] || !m_widgets[axis] || watched != m_widgets[axis])
            continue;
        m_currentAxis = axis;
        switch (type) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::Enter:
            enterEvent(event);
            break;
        default:
            leaveEvent(event);
            break;
        }
        break;
    }
    // Never consumed: the axis scaler and the pane's cursor reports need the same events.
    return false;
}

void PlotDraftingScale::showOverlay()
{
    const int axis = m_currentAxis;
    if (isHorizontalAxis(axis)) {
        m_marker->setLineStyle(QwtPlotMarker::VLine);
        m_marker->setXAxis(axis);
    } else {
        m_marker->setLineStyle(QwtPlotMarker::HLine);
        m_marker->setYAxis(axis);
    }
    delete m_overlay;
    m_overlay = new PlotDraftingScaleOverlay(this, m_pane->canvas());
    m_overlay->show();
}

void PlotDraftingScale::moveTo(const QPoint &pos)
{
    if (!m_overlay)
        return;
    const int axis = m_currentAxis;
    const bool horizontal = isHorizontalAxis(axis);
    // The position is on the axis widget, which the layout offsets from the canvas by its
    // border distances: it is read through the widget's own scale map, so the ruler runs
    // through the pointer and the value reported is the one under it.
    const QwtScaleWidget *widget = m_widgets[axis];
    const QwtScaleMap map = widget ? widget->scaleDraw()->scaleMap() : m_pane->canvasMap(axis);
    const double value = map.invTransform(horizontal ? pos.x() : pos.y());
    if (horizontal)
        m_marker->setXValue(value);
    else
        m_marker->setYValue(value);
    m_overlay->updateOverlay();
    if (horizontal)
        emit cursorLocationChanged(value, 0.0);
    else
        emit cursorLocationChanged(0.0, value);
}

void PlotDraftingScale::hideOverlay()
{
    delete m_overlay;
}

void PlotDraftingScale::mousePressEvent(QMouseEvent *)
{
    hideOverlay();
}

void PlotDraftingScale::mouseReleaseEvent(QMouseEvent *event)
{
    showOverlay();
    moveTo(event->pos());
}

void PlotDraftingScale::mouseMoveEvent(QMouseEvent *event)
{
    moveTo(event->pos());
}

void PlotDraftingScale::enterEvent(QEvent *)
{
    if (QWidget *widget = m_widgets[m_currentAxis]) {
        m_savedMouseTracking = widget->hasMouseTracking();
        // Hover moves reach the axis (and the pane's cursor reports) only while the widget
        // tracks the mouse.
        widget->setMouseTracking(true);
    }
    showOverlay();
}

void PlotDraftingScale::leaveEvent(QEvent *)
{
    hideOverlay();
    if (QWidget *widget = m_widgets[m_currentAxis])
        widget->setMouseTracking(m_savedMouseTracking);
}

void PlotDraftingScale::drawRuler(QPainter *painter) const
{
    if (!m_pane || !m_marker || !m_visible)
        return;
    const QWidget *canvas = m_pane->canvas();
    if (!canvas)
        return;
    m_marker->draw(painter, m_pane->canvasMap(m_marker->xAxis()), m_pane->canvasMap(m_marker->yAxis()),
                   QRectF(canvas->contentsRect()));
}
