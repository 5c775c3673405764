/*
 * Stores the editing switch; the pane, as QObject parent, owns the editor.
 */
#include "plot/panedrawingeditor.h"

#include <qwt_plot.h>

PaneDrawingEditor::PaneDrawingEditor(QwtPlot *pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void PaneDrawingEditor::setEnabled(bool enabled)
{
    m_enabled = enabled;
}
