#pragma once

// A shown pane with the drawing tools and real mouse events on its canvas, for the editor
// tests: 800 x 600 pixels, a pixel an eighth of a bar across and a thirty-second of a value
// up (about 100 bars and 17 values), so that whole pixels are exact plot positions.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plotitemeditor.h"
#include "plot/qtachartplot.h"

namespace paneevents {

// The pane's own furniture (grid and the like) hidden, so that only the test's items stack.
inline void showPane(QTAChartPlot &pane)
{
    installDrawingTools(&pane);
    pane.enableAxis(QwtPlot::yLeft, false);
    pane.enableAxis(QwtPlot::yRight, true);
    pane.setAxisScale(QwtPlot::xBottom, 0, 100);
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    for (QwtPlotItem *item : pane.itemList())
        item->setVisible(false);
    pane.resize(800, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.replot();
    // The scales' end labels take part in where the canvas maps begin and end, so the
    // scales are set until the maps stay put.
    for (int i = 0; i < 5; ++i) {
        const QwtScaleMap xMap = pane.canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = pane.canvasMap(QwtPlot::yRight);
        const double xEnd = (xMap.p2() - xMap.p1()) / 8.0;
        const double yEnd = (yMap.p1() - yMap.p2()) / 32.0;
        if (xMap.s1() == 0.0 && xMap.s2() == xEnd && yMap.s1() == 0.0 && yMap.s2() == yEnd)
            return;
        pane.setAxisScale(QwtPlot::xBottom, 0, xEnd);
        pane.setAxisScale(QwtPlot::yRight, 0, yEnd);
        pane.replot();
        pane.updateLayout();
    }
    QFAIL("the pane's scales do not settle");
}

inline QPoint at(const QTAChartPlot &pane, double bar, double value)
{
    return QPoint(qRound(pane.transform(QwtPlot::xBottom, bar)), qRound(pane.transform(QwtPlot::yRight, value)));
}

inline PlotItemEditor *editorOf(const QTAChartPlot &pane)
{
    return qobject_cast<PlotItemEditor *>(pane.plotItemEditor());
}

// A trend line on the pane from the factory, not extended beyond its points.
inline drawingobjects::AbstractDrawing *addTrend(QTAChartPlot &pane, const QPointF &p1, const QPointF &p2)
{
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    drawingobjects::AbstractDrawing *trend = factory->createTrend(p1, p2, QPen(Qt::blue, 1));
    trend->setDrawingOptions(0);
    pane.addDrawing(trend);
    return trend;
}

inline void send(QTAChartPlot &pane, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *canvas = pane.canvas();
    const Qt::MouseButton eventButton = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, canvas->mapToGlobal(pos), eventButton, buttons, modifiers);
    QCoreApplication::sendEvent(canvas, &event);
}

inline void press(QTAChartPlot &pane, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(pane, QEvent::MouseButtonPress, pos, button, modifiers);
}

inline void release(QTAChartPlot &pane, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    send(pane, QEvent::MouseButtonRelease, pos, button);
}

inline void move(QTAChartPlot &pane, const QPoint &pos, Qt::MouseButton button = Qt::NoButton)
{
    send(pane, QEvent::MouseMove, pos, button);
}

// Press, move in two steps, release.
inline void drag(QTAChartPlot &pane, const QPoint &from, const QPoint &to)
{
    press(pane, from);
    move(pane, (from + to) / 2, Qt::LeftButton);
    move(pane, to, Qt::LeftButton);
    release(pane, to);
}

} // namespace paneevents
