/*
 * Builds and styles the text labels that drawings put on the canvas, and works out the ratios
 * written in them. ratioText() takes its number from moveRatio() and its formatting from
 * localeNumber().
 */
#include "drawinglabels.h"

#include <QBrush>
#include <QLocale>
#include <QPen>
#include <QStringList>

#include <cmath>

#include "plot/contrasttextcolor.h"

namespace drawingobjects {

QColor styleLabelBoxes(QVector<QwtText> &labels, const QColor &penColour, Qt::PenJoinStyle join)
{
    for (QwtText &label : labels) {
        label.setBackgroundBrush(QBrush(penColour, Qt::SolidPattern));
        label.setBorderPen(QPen(QBrush(penColour, Qt::SolidPattern), 3, Qt::SolidLine, Qt::SquareCap, join));
    }
    return contrastTextColor(penColour);
}

QVector<QwtText> roundedLabels(const QStringList &texts)
{
    QVector<QwtText> labels;
    labels.reserve(texts.size());
    for (const QString &text : texts) {
        QwtText label(text);
        label.setBorderRadius(2);
        labels << label;
    }
    return labels;
}

double moveRatio(double p, double q, double r)
{
    // For p = 10, q = 15, r = 8 this is |5 / -2| read without its sign, 2.5. With p equal to r the
    // division gives infinity, or NaN if q equals p too, which ratioText() filters out.
    return std::fabs((q - p) / (p - r));
}

QString ratioText(double p, double q, double r, int decimals)
{
    const double ratio = moveRatio(p, q, r);
    return std::isfinite(ratio) ? localeNumber(ratio, decimals) : QString();
}

QString localeNumber(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

} // namespace drawingobjects
