#include "drawings/drawingeditor.h"

#include <qwt_plot_canvas.h>

#include "plot/qtachartplot.h"

DrawingEditor::DrawingEditor(QTAChartPlot *pane)
    : PaneDrawingEditor(pane)
{
}

void DrawingEditor::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    PaneDrawingEditor::setEnabled(enabled);
    if (QWidget *canvas = pane()->canvas()) {
        if (enabled)
            canvas->installEventFilter(this);
        else
            canvas->removeEventFilter(this);
    }
    if (!enabled)
        m_hovered = nullptr;
}
