#include "plot/scaledraw.h"

#include <QLocale>
#include <QPainter>
#include <QTransform>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>

#include "plot/contrasttextcolor.h"
#include "plot/plotitemtypes.h"

ScaleDraw::ScaleDraw(QwtPlot *plot)
    : m_plot(plot)
{
}

ScaleDraw::~ScaleDraw() = default;

void ScaleDraw::setCursorValue(double value)
{
    m_cursorValue = value;
}

void ScaleDraw::setCursorBrush(const QBrush &brush)
{
    m_cursorBrush = brush;
    m_cursorPen = QPen(contrastTextColor(brush.color()));
}

void ScaleDraw::setDisplayDigits(int digits)
{
    if (digits == m_displayDigits)
        return;
    m_displayDigits = digits;
    invalidateCache();
}

double ScaleDraw::cleanZero(double value)
{
    return qFuzzyCompare(value + 1.0, 1.0) ? 0.0 : value;
}

QwtText ScaleDraw::label(double value) const
{
    value = cleanZero(value);
    const QLocale locale;
    if (m_displayDigits >= 0)
        return QwtText(locale.toString(value, 'f', m_displayDigits));

    const double magnitude = std::fabs(value);
    if (magnitude < 10000.0)
        return QwtText(locale.toString(value, 'f', 3));
    const QChar thinSpace(0x2009);
    if (magnitude < 1000000.0)
        return QwtText(locale.toString(value / 1000.0, 'f', 3) + thinSpace + QLatin1Char('K'));
    return QwtText(locale.toString(value / 1000000.0, 'f', 3) + thinSpace + QLatin1Char('M'));
}

void ScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    const TagExtentScope sharedExtent(this, painter->font());
    QwtScaleDraw::draw(painter, palette);
    drawCurveTags(painter);
    drawCursorTag(painter);
}

const QWidget *ScaleDraw::axisWidget() const
{
    if (!m_plot)
        return nullptr;
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        if (m_plot->axisScaleDraw(axis) == this)
            return m_plot->axisWidget(axis);
    }
    return nullptr;
}

void ScaleDraw::keepInsideAxisWidget(const QPainter *painter, const QTransform &toAxis, QRectF *box,
                                     double stackBelow) const
{
    // Only on screen: a rendered image has no such edge.
    const QWidget *widget = axisWidget();
    if (widget && painter->device() == widget)
        keepInside(widget, toAxis, box, stackBelow);
}

void ScaleDraw::keepInside(const QWidget *widget, const QTransform &toAxis, QRectF *box, double stackBelow) const
{
    // The axis widget clips what is painted beyond its edges, and it often reaches no
    // further than the scale itself: a tag at the end of the range would be cut in half. It
    // moves inward instead, with the tags stacked below it.
    if (!widget || orientation() != Qt::Vertical || !toAxis.isAffine() || toAxis.isRotating())
        return;
    bool invertible = false;
    const QRectF area = toAxis.inverted(&invertible).mapRect(QRectF(widget->rect()));
    if (!invertible)
        return;
    const double bottom = box->bottom() + std::max(stackBelow, 0.0);
    if (bottom > area.bottom())
        box->translate(0.0, area.bottom() - bottom);
    if (box->top() < area.top())
        box->translate(0.0, area.top() - box->top());
}

QRectF ScaleDraw::valueTagBox(const QFont &font, double value, const QString &text, const QRectF *above,
                              QTransform *toAxis) const
{
    const QSizeF textSize = QwtText(text).textSize(font);
    const double halfHeight = textSize.height() / 2.0;

    // A value off the scale still shows its tag, pinned to the nearer end.
    QPointF anchor = labelPosition(value);
    const QwtScaleMap &map = scaleMap();
    const double start = std::min(map.p1(), map.p2()) - halfHeight;
    const double end = std::max(map.p1(), map.p2()) + halfHeight;
    if (orientation() == Qt::Vertical)
        anchor.setY(std::clamp(anchor.y(), start, end));
    else
        anchor.setX(std::clamp(anchor.x(), start, end));

    // In label coordinates the text starts at x 0 and its top is at y 0; the box reaches
    // back to the backbone and spans the whole axis.
    const double backbone = tickLength(QwtScaleDiv::MajorTick) + spacing();
    QRectF box(-backbone, 0.0, tagExtent(font), std::ceil(textSize.height()) + 10.0);
    if (above && !above->isNull())
        box.moveTop(above->bottom() + 3.0);
    *toAxis = labelTransformation(anchor, textSize);
    return box;
}

QRectF ScaleDraw::drawValueTag(QPainter *painter, double value, const QString &text,
                               const QRectF *above, double stackBelow) const
{
    if (!std::isfinite(value))
        return QRectF();

    QTransform toAxis;
    QRectF box = valueTagBox(painter->font(), value, text, above, &toAxis);
    keepInsideAxisWidget(painter, toAxis, &box, stackBelow);

    painter->save();
    painter->setWorldTransform(toAxis, true);
    const QPen textPen = painter->pen();
    painter->setPen(Qt::NoPen);
    painter->drawRect(box);
    painter->setPen(textPen);
    painter->drawText(QRectF(0.0, box.top(), std::max(box.right(), 0.0), box.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter->restore();
    return box;
}

double ScaleDraw::tagHeight(const QPainter *painter, const QString &text)
{
    return std::ceil(QwtText(text).textSize(painter->font()).height()) + 10.0;
}

ScaleDraw::TagExtentScope::TagExtentScope(const ScaleDraw *draw, const QFont &font)
    : m_draw(draw)
    , m_outer(!draw->m_extentShared)
{
    if (!m_outer)
        return;
    // Measured by the first tag that needs it: an axis without tags pays nothing.
    draw->m_sharedExtentFont = font;
    draw->m_sharedExtent = -1.0;
    draw->m_extentShared = true;
}

ScaleDraw::TagExtentScope::~TagExtentScope()
{
    if (m_outer)
        m_draw->m_extentShared = false;
}

double ScaleDraw::tagExtent(const QFont &font) const
{
    if (!m_extentShared || font != m_sharedExtentFont)
        return extent(font);
    if (m_sharedExtent < 0.0)
        m_sharedExtent = extent(font);
    return m_sharedExtent;
}

QVector<QPair<const QwtPlotCurve *, double>> ScaleDraw::taggedCurves() const
{
    QVector<QPair<const QwtPlotCurve *, double>> tagged;
    if (!m_plot)
        return tagged;
    // Only the last sample of each curve is read, so long series cost nothing here.
    const QwtPlotItemList curves = m_plot->itemList(PlotItemType::Curve);
    for (QwtPlotItem *item : curves) {
        const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
        if (!curve || !curve->testItemAttribute(QwtPlotItem::Legend))
            continue;
        const size_t count = curve->dataSize();
        if (count == 0)
            continue;
        const double value = curve->sample(count - 1).y();
        if (value == 0.0 || !std::isfinite(value))
            continue;
        tagged.append(qMakePair(curve, value));
    }
    return tagged;
}

QVector<double> ScaleDraw::curveTagValues() const
{
    QVector<double> values;
    for (const auto &tag : taggedCurves())
        values.append(tag.second);
    return values;
}

void ScaleDraw::drawCurveTags(QPainter *painter) const
{
    for (const auto &tag : taggedCurves()) {
        const double value = tag.second;
        const QColor color = tag.first->pen().color();
        painter->save();
        painter->setBrush(QBrush(color));
        painter->setPen(QPen(contrastTextColor(color)));
        drawValueTag(painter, value, label(value).text());
        painter->restore();
    }
}

QVector<QRectF> ScaleDraw::curveTagRects(const QFont &font) const
{
    QVector<QRectF> rects;
    const QWidget *widget = axisWidget();
    for (const double value : curveTagValues()) {
        QTransform toAxis;
        QRectF box = valueTagBox(font, value, label(value).text(), nullptr, &toAxis);
        keepInside(widget, toAxis, &box, 0.0);
        rects.append(toAxis.mapRect(box));
    }
    return rects;
}

void ScaleDraw::drawCursorTag(QPainter *painter) const
{
    // An axis that shows no numbers (a price pane between one symbol's bars and the next's)
    // has no scale to read the pointer by: its scale is the old market's.
    if (m_cursorValue == 0.0 || !hasComponent(QwtAbstractScaleDraw::Labels))
        return;
    painter->save();
    painter->setBrush(m_cursorBrush);
    painter->setPen(m_cursorPen);
    drawValueTag(painter, m_cursorValue, label(m_cursorValue).text());
    painter->restore();
}
