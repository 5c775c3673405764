#pragma once

// The canvas margins of a pane's layout. The toolkit's layout header does not compile with
// the deprecated Qt APIs switched off, so it is included in one file only, built with them.

class QwtPlot;

namespace chartlayout {
int canvasMargin(const QwtPlot *pane, int axisId);
void setCanvasMargin(QwtPlot *pane, int margin, int axisId);
}
