#pragma once

// Gives a pane the drawing tools' factory, item editor, drawing editor and hover
// highlighter. Whoever builds a chart calls it for every pane it makes (price pane and
// study panes alike); a pane left alone keeps its plain helpers, on which markers still
// select and horizontal-line markers are still made, but drawings cannot be edited.

class QTAChartPlot;

void installDrawingTools(QTAChartPlot *pane);
