#include "drawings/abstractdrawing.h"

#include <QPainter>
#include <QPalette>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include "drawings/plotitemeditor.h"
#include "marketdata/tacandles.h"
#include "plot/clampedround.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"

namespace drawingobjects {

namespace {
PanePlotItemEditor *editorOf(const QwtPlotItem *item)
{
    auto *pane = qobject_cast<QTAChartPlot *>(item->plot());
    return pane ? pane->plotItemEditor() : nullptr;
}
} // namespace

AbstractDrawing::AbstractDrawing()
    : QwtPlotItem(QwtText())
{
}

AbstractDrawing::~AbstractDrawing()
{
    if (m_selected) {
        if (PanePlotItemEditor *editor = editorOf(this))
            editor->itemSelectionChanged(this, false);
    }
}

int AbstractDrawing::rtti() const
{
    return PlotItemType::Drawing;
}

void AbstractDrawing::setVisible(bool on)
{
    if (!on && m_selected)
        setSelected(false);
    QwtPlotItem::setVisible(on);
}

void AbstractDrawing::setFlag(int flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void AbstractDrawing::setSelected(bool on)
{
    const bool state = on && (m_flags & Selectable) && isVisible();
    if (state == m_selected)
        return;
    m_selected = state;
    if (PanePlotItemEditor *editor = editorOf(this))
        editor->itemSelectionChanged(this, state);
    itemChanged();
}

void AbstractDrawing::syncToSamples(const QSharedPointer<TACandles> &)
{
}

void AbstractDrawing::drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, bool hovered) const
{
    drawDrawingSelection(this, painter, xMap, yMap, canvasRect, hovered);
}

bool AbstractDrawing::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap,
                              const QwtScaleMap &yMap) const
{
    const QRectF bounds = boundingRect();
    if (!bounds.isValid())
        return false;
    return QwtScaleMap::transform(xMap, yMap, bounds).normalized().adjusted(-4, -4, 4, 4).contains(canvasPos);
}

void AbstractDrawing::setPen(const QPen &pen)
{
    m_pen = pen;
    itemChanged();
}

void AbstractDrawing::setBrush(const QBrush &brush)
{
    m_brush = brush;
    itemChanged();
}

QVariantMap AbstractDrawing::points() const
{
    QVariantMap map;
    for (int i = 0; i < kAnchors; ++i)
        map.insert(QStringLiteral("p%1").arg(i + 1), m_anchors[i]);
    return map;
}

void AbstractDrawing::setPoints(const QVariant &points, const TACandles &candles)
{
    if (points.userType() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = points.toMap();
    for (int i = 0; i < kAnchors; ++i) {
        const QPointF point = map.value(QStringLiteral("p%1").arg(i + 1)).toPointF();
        m_anchors[i] = point;
        m_anchorIndexes[i] = candles.indexOf(point.x(), true);
    }
    itemChanged();
}

QPointF AbstractDrawing::anchorPosition(int anchor) const
{
    if (anchor < 0 || anchor >= kAnchors)
        return QPointF();
    return QPointF(m_anchorIndexes[anchor], m_anchors[anchor].y());
}

namespace {
constexpr int kChartFileFormat = 5;
constexpr int kExtendBoth = 0x1;
constexpr int kExtendRight = 0x2;
constexpr int kExtendLeft = 0x8;

QVariant scaledPoints(const QVariant &points, double factor)
{
    auto scaled = [factor](const QVariant &value) {
        const QPointF point = value.toPointF();
        return QVariant(QPointF(point.x() * factor, point.y()));
    };
    if (points.userType() == QMetaType::QVariantMap) {
        QVariantMap map = points.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = scaled(it.value());
        return map;
    }
    if (points.userType() == QMetaType::QVariantList) {
        QVariantList list = points.toList();
        for (QVariant &value : list)
            value = scaled(value);
        return list;
    }
    return points;
}
} // namespace

QVariantMap AbstractDrawing::toMap(int format) const
{
    int options = m_drawingOptions;
    // Both extensions are kept as one bit, as stored records have always had it.
    if ((options & kExtendRight) && (options & kExtendLeft))
        options = (options & ~(kExtendRight | kExtendLeft)) | kExtendBoth;

    QVariantMap map;
    map.insert(QStringLiteral("rtti"), format);
    map.insert(QStringLiteral("drawingType"), drawingType());
    map.insert(QStringLiteral("key"), typeKey());
    map.insert(QStringLiteral("pen"), m_pen);
    map.insert(QStringLiteral("brush"), m_brush);
    map.insert(QStringLiteral("drawingOptions"), options);
    map.insert(QStringLiteral("chartSymbol"), m_chartSymbol);
    map.insert(QStringLiteral("locked"), m_locked);
    map.insert(QStringLiteral("points"),
               format == kChartFileFormat ? scaledPoints(points(), 1.0 / 1000.0) : QVariant(points()));
    map.insert(QStringLiteral("z"), clampedRound(z()));
    return map;
}

void AbstractDrawing::fromMap(const QVariantMap &map, const TACandles &candles)
{
    const int format = map.value(QStringLiteral("rtti"), kChartFileFormat).toInt();
    setPen(map.value(QStringLiteral("pen")).value<QPen>());
    setBrush(map.value(QStringLiteral("brush")).value<QBrush>());
    int options = map.value(QStringLiteral("drawingOptions")).toInt();
    if (options & kExtendBoth)
        options = (options & ~kExtendBoth) | kExtendRight | kExtendLeft;
    m_drawingOptions = options;
    m_chartSymbol = map.value(QStringLiteral("chartSymbol")).toString();
    m_locked = map.value(QStringLiteral("locked")).toInt() != 0;
    const QVariant points = map.value(QStringLiteral("points"));
    setPoints(format == kChartFileFormat ? scaledPoints(points, 1000.0) : points, candles);
    if (map.contains(QStringLiteral("z"))) {
        const double newZ = map.value(QStringLiteral("z")).toInt();
        if (!qFuzzyCompare(newZ, z())) {
            auto *pane = qobject_cast<QTAChartPlot *>(plot());
            auto *editor = pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr;
            if (editor)
                editor->setItemZ(this, newZ);
            else
                setZ(newZ);
        }
    }
    itemChanged();
}

} // namespace drawingobjects

void drawDrawingSelection(const QwtPlotItem *item, QPainter *painter, const QwtScaleMap &xMap,
                          const QwtScaleMap &yMap, const QRectF &canvasRect, bool hovered)
{
    if (!item || !painter)
        return;
    const QRectF bounds = item->boundingRect();
    if (!bounds.isValid())
        return;
    const QRectF box = QwtScaleMap::transform(xMap, yMap, bounds).normalized();
    if (!box.intersects(canvasRect.adjusted(-8, -8, 8, 8)))
        return;
    const QPalette palette = item->plot() ? item->plot()->palette() : QPalette();
    QColor outline = palette.color(QPalette::Highlight);
    QColor fill = palette.color(QPalette::HighlightedText);
    if (hovered)
        std::swap(outline, fill);

    painter->save();
    painter->setPen(QPen(outline, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    painter->setBrush(fill);
    for (const QPointF &corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        QRectF square(0, 0, 8, 8);
        square.moveCenter(corner);
        painter->drawRect(square);
    }
    painter->restore();
}
