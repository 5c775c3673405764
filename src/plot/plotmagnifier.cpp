#include "plot/plotmagnifier.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

PlotMagnifier::PlotMagnifier(QWidget *canvas)
    : QwtPlotMagnifier(canvas)
{
}

bool PlotMagnifier::eventFilter(QObject *watched, QEvent *event)
{
    // "+" needs Shift on common keyboards; the unshifted key that carries it zooms as well.
    if (watched && watched == parentWidget() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Equal) {
            QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, key->modifiers(), QString());
            widgetKeyPressEvent(&plus);
            key->accept();
        }
    }
    return QwtPlotMagnifier::eventFilter(watched, event);
}

void PlotMagnifier::widgetWheelEvent(QWheelEvent *event)
{
    if (event->modifiers() != wheelModifiers())
        return;
    const double base = wheelFactor();
    const QPoint angle = event->angleDelta();
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    if (base == 0.0 || delta == 0)
        return;
    // The pane's factor is negative; a fraction of a notch (touchpads, smooth wheels)
    // raised to a negative base would not be a number, so the size of the factor is used.
    double factor = std::pow(std::fabs(base), std::fabs(delta / 120.0));
    if (delta > 0)
        factor = 1.0 / factor;
    rescale(factor);
}

void PlotMagnifier::rescale(double factor)
{
    QwtPlot *plot = this->plot();
    factor = std::fabs(factor);
    if (!plot || factor == 1.0 || factor == 0.0 || !std::isfinite(factor))
        return;

    const bool autoReplot = plot->autoReplot();
    plot->setAutoReplot(false);
    bool changed = false;
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        if (!isAxisEnabled(axis))
            continue;
        const QwtScaleDiv &div = plot->axisScaleDiv(axis);
        const double lower = div.lowerBound();
        const double upper = div.upperBound();
        const bool timeAxis = axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
        const double centre = timeAxis ? upper : 0.5 * (lower + upper);
        plot->setAxisScale(axis, centre + (lower - centre) * factor, centre + (upper - centre) * factor);
        changed = true;
    }
    plot->setAutoReplot(autoReplot);
    if (changed)
        plot->replot();
}
