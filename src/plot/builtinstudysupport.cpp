/*
 * Makes the pens, curves, number texts and line series that studies are built from, and gets a
 * series back from its plot item. Curves and series come from new with no parent, so the caller
 * must pass on or free them.
 */
#include "plot/builtinstudysupport.h"

#include <QLocale>
#include <QStringList>

#include <qwt_plot.h>

#include "plot/joinparameters.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"

namespace builtinstudy {

QPen pen(const QColor &color, Qt::PenStyle style)
{
    return QPen(QBrush(color), 2.0, style, Qt::SquareCap, Qt::BevelJoin);
}

PlotCurve *createCurve(const QString &title, const QPen &pen, QwtPlotCurve::CurveStyle style)
{
    auto *curve = new PlotCurve(QString());
    curve->setTitle(title);
    curve->setPen(pen);
    curve->setStyle(style);
    curve->setYAxis(QwtPlot::yRight);
    return curve;
}

QString numbers(const QLocale &locale, std::initializer_list<int> values)
{
    QStringList texts;
    for (int value : values)
        texts.append(locale.toString(value));
    return joinParameters(texts, locale);
}

LineData *lineData(const QVector<double> &values, int first)
{
    auto *data = new LineData(values, first);
    data->setStartIndex(first);
    return data;
}

LineData *lineDataOf(QwtPlotItem *curve)
{
    auto *plotCurve = dynamic_cast<QwtPlotCurve *>(curve);
    // Null also results from a null item, an item that is no QwtPlotCurve, or a curve holding
    // another kind of series.
    return plotCurve ? dynamic_cast<LineData *>(plotCurve->data()) : nullptr;
}

} // namespace builtinstudy
