#include "drawings/drawingoverlays.h"

#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_symbol.h>

#include "drawings/abstractdrawing.h"
#include "drawings/anchorhighlighter.h"
#include "drawings/drawingeditor.h"
#include "drawings/plotitemeditor.h"
#include "drawings/plotshapeitem.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"

namespace {

// Paints one item as the canvas would, without antialiasing (the overlay is repainted at
// every mouse move).
void drawItem(QPainter *painter, const QwtPlot *pane, const QwtPlotItem *item)
{
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    item->draw(painter, pane->canvasMap(item->xAxis()), pane->canvasMap(item->yAxis()),
               QRectF(pane->canvas()->contentsRect()));
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void drawVertices(QPainter *painter, const QwtPlot *pane, const PlotShapeItem *shape)
{
    const QPalette palette = pane->palette();
    QwtSymbol mark(QwtSymbol::Rect, QBrush(palette.color(QPalette::HighlightedText)),
                   QPen(palette.color(QPalette::Highlight)), QSize(8, 8));
    const QwtScaleMap xMap = pane->canvasMap(shape->xAxis());
    const QwtScaleMap yMap = pane->canvasMap(shape->yAxis());
    const QPainterPath path = shape->shape();
    QPolygonF points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        points << QPointF(xMap.transform(element.x), yMap.transform(element.y));
    }
    mark.drawSymbols(painter, points);
}

// The toolkit's overlay puts its event filter on its parent when it is made, to follow the
// parent's size. The editors make their overlays while the canvas's filters are being run
// for a mouse event, and a filter put in front of the running one makes the platform run
// that one again for the same event: a press would be handled twice. So the overlay is made
// without a parent, put on the canvas, and its filter goes on once the event is through.
void putOnCanvas(QwtWidgetOverlay *overlay, QWidget *canvas)
{
    overlay->setParent(canvas);
    overlay->resize(canvas->size());
    QPointer<QWidget> guardedCanvas(canvas);
    QTimer::singleShot(0, overlay, [overlay, guardedCanvas] {
        if (guardedCanvas)
            guardedCanvas->installEventFilter(overlay);
    });
}

const QwtPlot *paneOf(const QObject *editor)
{
    return qobject_cast<const QwtPlot *>(editor->parent());
}

} // namespace

PlotItemEditorOverlay::PlotItemEditorOverlay(QWidget *canvas, PlotItemEditor *editor)
    : QwtWidgetOverlay(nullptr)
    , m_editor(editor)
{
    setMaskMode(QwtWidgetOverlay::NoMask);
    setRenderMode(QwtWidgetOverlay::AutoRenderMode);
    putOnCanvas(this, canvas);
}

void PlotItemEditorOverlay::drawOverlay(QPainter *painter) const
{
    const QwtPlot *pane = paneOf(m_editor);
    const QwtPlotItem *item = m_editor->draggedItem();
    if (!pane || !item)
        return;
    drawItem(painter, pane, item);
    if (item->rtti() == PlotItemType::Shape)
        drawVertices(painter, pane, static_cast<const PlotShapeItem *>(item));
}

DrawingEditorOverlay::DrawingEditorOverlay(QWidget *canvas, DrawingEditor *editor)
    : QwtWidgetOverlay(nullptr)
    , m_editor(editor)
{
    setMaskMode(QwtWidgetOverlay::NoMask);
    putOnCanvas(this, canvas);
}

void DrawingEditorOverlay::drawOverlay(QPainter *painter) const
{
    const QwtPlot *pane = paneOf(m_editor);
    if (pane && m_editor->activeDrawing())
        drawItem(painter, pane, m_editor->activeDrawing());
}

AnchorHighlighterOverlay::AnchorHighlighterOverlay(QWidget *canvas, AnchorHighlighter *highlighter)
    : QwtWidgetOverlay(nullptr)
    , m_highlighter(highlighter)
{
    setMaskMode(QwtWidgetOverlay::NoMask);
    putOnCanvas(this, canvas);
}

void AnchorHighlighterOverlay::drawOverlay(QPainter *painter) const
{
    const QwtPlotItem *item = m_highlighter->hoveredItem();
    if (!item || item->rtti() != PlotItemType::Drawing || !item->plot())
        return;
    const auto *drawing = static_cast<const drawingobjects::AbstractDrawing *>(item);
    if (!drawing->isVisible() || drawing->isSelected())
        return;
    const QwtPlot *pane = item->plot();
    drawDrawingSelection(drawing, painter, pane->canvasMap(item->xAxis()), pane->canvasMap(item->yAxis()),
                         QRectF(pane->canvas()->contentsRect()), true);
}
