#include "drawings/abstractdrawing.h"

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include "plot/panedrawingservices.h"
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

bool AbstractDrawing::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap,
                              const QwtScaleMap &yMap) const
{
    const QRectF bounds = boundingRect();
    if (!bounds.isValid())
        return false;
    return QwtScaleMap::transform(xMap, yMap, bounds).normalized().adjusted(-4, -4, 4, 4).contains(canvasPos);
}

} // namespace drawingobjects
