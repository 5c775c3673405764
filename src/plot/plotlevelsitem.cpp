#include "plot/plotlevelsitem.h"

#include "plot/clampedround.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <qwt_painter.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <cmath>

struct PlotLevelsItem::PrivateData
{
    Qt::Orientation orientation = Qt::Horizontal;
    QPen pen;
    QList<double> levels;
};

PlotLevelsItem::PlotLevelsItem()
    : QwtPlotItem(QwtText(QStringLiteral("Levels")))
    , d(new PrivateData)
{
    QColor grey(128, 128, 128);
    grey.setAlpha(100);
    d->pen = QPen(grey);
    setItemAttribute(QwtPlotItem::Legend, false);
    setItemAttribute(QwtPlotItem::AutoScale, false);
    setZ(5);
}

PlotLevelsItem::~PlotLevelsItem() = default;

int PlotLevelsItem::rtti() const
{
    return Rtti;
}

void PlotLevelsItem::setLevels(const QString &text)
{
    // U+FFFD separates too: it is what a stray separator byte of a foreign encoding turns
    // into when such a text is read as UTF-8.
    static const QRegularExpression separators(QStringLiteral("[,|\\t:; \\n\\x{FFFD}]"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    QList<double> values;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        // "inf" and "nan" read as numbers but give no line a painter could draw.
        if (ok && std::isfinite(value))
            values.append(value);
    }
    d->levels = values;
    itemChanged();
}

QString PlotLevelsItem::levels() const
{
    QStringList texts;
    texts.reserve(d->levels.size());
    for (double value : qAsConst(d->levels))
        texts.append(QString::number(value, 'g', 6));
    return texts.join(QLatin1Char(','));
}

QList<double> PlotLevelsItem::levelValues() const
{
    return d->levels;
}

QPen PlotLevelsItem::pen() const
{
    return d->pen;
}

void PlotLevelsItem::setPen(const QColor &color, double width, Qt::PenStyle style)
{
    const QPen pen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
    if (pen == d->pen)
        return;
    d->pen = pen;
    itemChanged();
}

Qt::Orientation PlotLevelsItem::orientation() const
{
    return d->orientation;
}

void PlotLevelsItem::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &yMap,
                          const QRectF &canvasRect) const
{
    if (d->pen.style() == Qt::NoPen)
        return;
    QPen pen = d->pen;
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    const bool align = QwtPainter::roundingAlignment(painter);
    for (double level : qAsConst(d->levels)) {
        double y = boundedPixel(yMap.transform(level));
        if (align)
            y = roundedPixel(y);
        // A level beyond the value axis' range has no place in the pane: drawn anyway it
        // would cross whatever lies next to the canvas (a printed chart, a squeezed pane).
        if (y < canvasRect.top() - 0.5 || y > canvasRect.bottom() + 0.5)
            continue;
        QwtPainter::drawLine(painter, canvasRect.left(), y, canvasRect.right(), y);
    }
}
