#include "drawings/abstractdrawing.h"

#include <QPainter>
#include <QPalette>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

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
