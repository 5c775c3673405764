#include "drawings/leveldrawing.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QPen>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
const QString kParameters = QStringLiteral("parameters");
const QString kLevels = QStringLiteral("levels");
} // namespace

void LevelDrawing::setLevels(const QVector<StyledLevel> &levels)
{
    m_levels = levels;
    dataChanged();
}

QVariantMap LevelDrawing::toMap(int format) const
{
    QVariantMap map = AbstractDrawing::toMap(format);
    map.insert(kParameters, levelsParameters(m_levels));
    return map;
}

bool LevelDrawing::fromMap(const QVariantMap &map, const TACandles &candles)
{
    if (!AbstractDrawing::fromMap(map, candles))
        return false;
    QVector<StyledLevel> levels;
    if (map.contains(kParameters) && readLevelsParameters(map.value(kParameters), &levels))
        setLevels(levels);
    return true;
}

QString LevelDrawing::levelLabel(double value, double price)
{
    const QLocale locale;
    return QStringLiteral("%1 (%2)").arg(locale.toString(value * 100.0, 'f', 1), locale.toString(price, 'g', 6));
}

QByteArray LevelDrawing::levelsParameters(const QVector<StyledLevel> &levels)
{
    QJsonObject parameters;
    parameters.insert(kLevels, styledLevelsToJson(levels));
    QJsonObject root;
    root.insert(kParameters, parameters);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool LevelDrawing::readLevelsParameters(const QVariant &parameters, QVector<StyledLevel> *levels)
{
    const QJsonDocument document = QJsonDocument::fromJson(parameters.toByteArray());
    const QJsonValue inner = document.object().value(kParameters);
    if (!inner.isObject())
        return false;
    const QJsonValue array = inner.toObject().value(kLevels);
    if (!array.isArray())
        return false;
    QVector<StyledLevel> read = styledLevelsFromJson(array.toArray());
    // A value no scale can place would put NaN into every line of the drawing.
    read.erase(std::remove_if(read.begin(), read.end(),
                              [](const StyledLevel &level) { return !std::isfinite(level.value); }),
               read.end());
    *levels = read;
    return true;
}

QVector<StyledLevel> LevelDrawing::makeLevels(std::initializer_list<double> values,
                                              std::initializer_list<double> disabled)
{
    QVector<StyledLevel> levels;
    for (double value : values) {
        StyledLevel level;
        level.value = value;
        level.width = 1.0;
        level.style = Qt::SolidLine;
        level.enabled = std::find(disabled.begin(), disabled.end(), value) == disabled.end();
        levels << level;
    }
    return levels;
}

QPen LevelDrawing::levelPen(const LevelLine &line) const
{
    if (line.drawingPen) {
        const QPen own = pen();
        return QPen(own.brush(), own.widthF(), own.style(), Qt::FlatCap, Qt::BevelJoin);
    }
    const QColor color = line.color.isValid() ? line.color : pen().color();
    return QPen(QBrush(color), line.width, Qt::PenStyle(line.style), Qt::FlatCap, Qt::BevelJoin);
}

void LevelDrawing::drawLevelLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                  const QRectF &canvasRect, bool reversed) const
{
    const int options = drawingOptions();
    const QPen drawingPen = painter->pen();
    // Labels of levels closer together than a line of text (a short pane, a narrow range)
    // would print over each other into one unreadable block: a label that would cover one
    // already placed is left out. Placed means laid down, whether or not this paint reaches
    // it, so a strip repaint leaves out the very labels a full paint does.
    QVector<QRectF> placed;
    for (const LevelLine &level : m_lines) {
        // A huge level times a wide move can leave the range of a double; such a line lies
        // nowhere on any canvas.
        if (!level.enabled || !std::isfinite(level.line.y1()) || !std::isfinite(level.line.y2())
            || !std::isfinite(level.line.x1()) || !std::isfinite(level.line.x2()))
            continue;
        painter->setPen((options & LevelsOwnStyle) ? levelPen(level) : drawingPen);
        if (!(options & ExtendRight))
            drawLine(painter, xMap, yMap, canvasRect, level.line);
        else if (reversed)
            drawLineExtendedLeft(painter, xMap, yMap, canvasRect, level.line);
        else
            drawLineExtendedRight(painter, xMap, yMap, canvasRect, level.line);
        if (level.label.isEmpty())
            continue;
        const QPointF start = QwtScaleMap::transform(xMap, yMap, reversed ? level.line.p2() : level.line.p1());
        const QFontMetricsF metrics(painter->font());
        const double raise = painter->pen().width() / 2.0 + metrics.descent();
        const QPointF baseline(start.x(), start.y() - raise);
        // The label runs right from its start, within a width known without laying it out.
        const QRectF rows(baseline.x(), baseline.y() - metrics.ascent(), 0, metrics.height());
        const QRectF box = rows.adjusted(0, 0, textSizeBound(painter, level.label).width(), 0);
        const auto covers = [&box](const QRectF &other) { return box.intersects(other); };
        if (std::any_of(placed.cbegin(), placed.cend(), covers))
            continue;
        placed.append(box);
        if (missesPaint(painter, box))
            continue;
        QwtPainter::drawText(painter, baseline, level.label);
    }
    painter->setPen(drawingPen);
}

bool LevelDrawing::hasUnsetAnchor(int count) const
{
    for (int i = 0; i < count; ++i) {
        if (anchorPosition(i).isNull())
            return true;
    }
    return false;
}

LevelLine LevelDrawing::lineOfLevel(const StyledLevel &level, const QLineF &line, const QString &label)
{
    LevelLine out;
    out.line = line;
    out.color = level.color;
    out.width = level.width;
    out.style = level.style;
    out.label = label;
    out.enabled = level.enabled;
    return out;
}

LevelLine LevelDrawing::penLine(const QLineF &line) const
{
    LevelLine out;
    out.line = line;
    out.color = pen().color();
    out.width = pen().widthF();
    out.style = pen().style();
    out.enabled = true;
    out.drawingPen = true;
    return out;
}

} // namespace drawingobjects
