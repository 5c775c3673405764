/*
 * Hands the library's rescaler a copy of each resize event whose old size is the size handled
 * last, invalid before the first event.
 */
#include "plot/qwtplotrescalerex.h"

#include <QResizeEvent>

QwtPlotRescalerEx::QwtPlotRescalerEx(QWidget *canvas, int referenceAxis, RescalePolicy policy)
    : QwtPlotRescaler(canvas, referenceAxis, policy)
{
}

QwtPlotRescalerEx::~QwtPlotRescalerEx() = default;

void QwtPlotRescalerEx::canvasResizeEvent(QResizeEvent *event)
{
    QResizeEvent chained(event->size(), m_lastSize);
    QwtPlotRescaler::canvasResizeEvent(&chained);
    m_lastSize = event->size();
}
