#pragma once

// What the labelled drawings (measuring tools, patterns, Elliott waves) share: label boxes
// in the colour of the drawing's line with text that stays readable on it, canvas polygons
// of their points, and the ratios they annotate.

#include <QColor>
#include <QPolygonF>
#include <QVector>

#include <qwt_text.h>

class QPainter;
class QwtScaleMap;

namespace drawingobjects {

// Gives every label a solid box of the pen colour with a 3 px border of that colour
// (square cap; join as given) and returns the text colour that contrasts with it.
QColor styleLabelBoxes(QVector<QwtText> &labels, const QColor &penColour, Qt::PenJoinStyle join = Qt::BevelJoin);
// Plain labels with rounded corners (radius 2), one per text.
QVector<QwtText> roundedLabels(const QStringList &texts);
// ratio(P, Q, R) = |(Q - P) / (P - R)|: the move P -> Q as a fraction of the move R -> P.
double moveRatio(double p, double q, double r);
// That ratio written in the default locale with format 'f'; empty when R -> P does not move,
// rather than "inf" or "nan".
QString ratioText(double p, double q, double r, int decimals);
// A number in the default locale with format 'f'.
QString localeNumber(double value, int decimals);

} // namespace drawingobjects
