#pragma once

// What the built-in studies share: their pens and curves and titles from numbers.

#include <QColor>
#include <QList>
#include <QPen>
#include <QString>
#include <QVector>

#include <initializer_list>

#include <qwt_plot_curve.h>

class QLocale;
class QwtPlotItem;
class LineData;
class PlotCurve;

namespace builtinstudy {

// Width 2, square cap, bevel join.
QPen pen(const QColor &color, Qt::PenStyle style = Qt::SolidLine);

// A curve on the right value axis, made with an empty title and then titled.
PlotCurve *createCurve(const QString &title, const QPen &pen, QwtPlotCurve::CurveStyle style);

// The numbers written by the locale and joined as parameter lists are.
QString numbers(const QLocale &locale, std::initializer_list<int> values);

// A line series over the values that draws nothing before bar `first` (value index and x
// offset both `first`).
LineData *lineData(const QVector<double> &values, int first);
// The curve's line series, or null when it has none.
LineData *lineDataOf(QwtPlotItem *curve);

} // namespace builtinstudy
