/*
 * Reads or sets the canvas margin at one axis through the pane's layout; the pane must not be
 * null.
 */
#include "chart/canvasmargin.h"

#include <qwt_plot.h>
#include <qwt_plot_layout.h>

namespace chartlayout {

int canvasMargin(const QwtPlot *pane, int axisId)
{
    return pane->plotLayout()->canvasMargin(axisId);
}

void setCanvasMargin(QwtPlot *pane, int margin, int axisId)
{
    pane->plotLayout()->setCanvasMargin(margin, axisId);
}

} // namespace chartlayout
