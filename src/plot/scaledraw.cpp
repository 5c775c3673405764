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

void ScaleDraw::keepInsideAxisWidget(const QPainter *painter, const QTransform &toAxis, QRectF *box,
                                     double stackBelow) const
{
    // The axis widget clips what is painted beyond its edges, and it often reaches no
    // further than the scale itself: a tag at the end of the range would be cut in half. It
    // moves inward instead, with the tags stacked below it.
    if (!m_plot || orientation() != Qt::Vertical || !toAxis.isAffine() || toAxis.isRotating())
        return;
    const QWidget *axisWidget = nullptr;
    for (int axis = 0; axis < QwtPlot::axisCnt && !axisWidget; ++axis) {
        if (m_plot->axisScaleDraw(axis) == this)
            axisWidget = m_plot->axisWidget(axis);
    }
    // Only on screen: a rendered image has no such edge.
    if (!axisWidget || painter->device() != axisWidget)
        return;
    bool invertible = false;
    const QRectF area = toAxis.inverted(&invertible).mapRect(QRectF(axisWidget->rect()));
    if (!invertible)
        return;
    const double bottom = box->bottom() + std::max(stackBelow, 0.0);
    if (bottom > area.bottom())
        box->translate(0.0, area.bottom() - bottom);
    if (box->top() < area.top())
        box->translate(0.0, area.top() - box->top());
}

QRectF ScaleDraw::drawValueTag(QPainter *painter, double value, const QString &text,
                               const QRectF *above, double stackBelow) const
{
    if (!std::isfinite(value))
        return QRectF();

    const QwtText tagText(text);
    const QSizeF textSize = tagText.textSize(painter->font());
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
    QRectF box(-backbone, 0.0, tagExtent(painter->font()), tagHeight(painter, text));
    if (above && !above->isNull())
        box.moveTop(above->bottom() + 3.0);

    const QTransform toAxis = labelTransformation(anchor, textSize);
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

void ScaleDraw::drawCurveTags(QPainter *painter) const
{
    if (!m_plot)
        return;
    const QwtPlot *plot = m_plot;
    // Only the last sample of each curve is read, so long series cost nothing here.
    const QwtPlotItemList curves = plot->itemList(PlotItemType::Curve);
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
        const QColor color = curve->pen().color();
        painter->save();
        painter->setBrush(QBrush(color));
        painter->setPen(QPen(contrastTextColor(color)));
        drawValueTag(painter, value, label(value).text());
        painter->restore();
    }
}

void ScaleDraw::drawCursorTag(QPainter *painter) const
{
    if (m_cursorValue == 0.0)
        return;
    painter->save();
    painter->setBrush(m_cursorBrush);
    painter->setPen(m_cursorPen);
    drawValueTag(painter, m_cursorValue, label(m_cursorValue).text());
    painter->restore();
}
