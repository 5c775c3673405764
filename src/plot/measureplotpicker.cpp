/*
 * Turns a drag into a live readout: the first selected point, mapped back to plot coordinates, is
 * the origin the current position is measured against.
 */
#include "plot/measureplotpicker.h"

#include <QLocale>

#include <qwt_text.h>

#include <cmath>

#include "plot/joinparameters.h"
#include "plot/pickermachines.h"

MeasurePlotPicker::MeasurePlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : PlotPicker(xAxis, yAxis, canvas)
{
    setTrackerMode(ActiveOnly);
    setStateMachine(new PickerLineMachine);
    setRubberBand(PolygonRubberBand);
}

QwtText MeasurePlotPicker::trackerTextF(const QPointF &pos) const
{
    const QPolygon points = selection();
    // Without a first point there is no origin, and first() needs a non-empty polygon.
    if (points.isEmpty())
        return QwtText();

    const QPointF p0 = invTransform(points.first());
    const QLocale locale = trackerLocale();
    const QString bars = locale.toString(std::fabs(pos.x() - p0.x()), 'f', 1);
    const QString distance = locale.toString(std::fabs(pos.y() - p0.y()) / pointSize(), 'f', 1);
    // Keeps its sign, unlike the two figures above: from 50 to 49 reads -2.00.
    const QString change = locale.toString((pos.y() - p0.y()) / p0.y() * 100.0, 'f', 2);
    const QString m = locale.toString(slope(p0, pos), 'f', 4);
    // One arg() call fills every marker in a single pass, so an inserted percent sign is not taken
    // for another marker.
    const QString text = QStringLiteral("(%1%6 %2) %3%5%6 <big><i>m</i></big> = %4")
                             .arg(bars, distance, change, m, QString(locale.percent()),
                                  QString(parameterSeparator(locale)));
    return trackerRichText(text);
}
