#include "plot/panedrawingeditor.h"

#include "plot/qtachartplot.h"

PaneDrawingEditor::PaneDrawingEditor(QTAChartPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PaneDrawingEditor::setEnabled(bool enabled)
{
    m_enabled = enabled;
}
