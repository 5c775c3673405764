#pragma once

// The records a chart file keeps for the plot items of one pane, in the pane's "drawings"
// group: one numbered sub-group per item of the pane's drawing list ("000", "001", ...),
// its key "rtti" telling the kind (4 marker, 5 drawing record, 14 shape, 15 text label).
// Horizontal and vertical line drawings are kept as marker records, as files have always
// held them, and come back as line drawings.
// Every record, read or written, passes one rule: each anchor it puts on a pane's scales (a
// bar position, a value, a time, a label's canvas place) is finite and a time within a 64-bit
// millisecond clock. A record that breaks it is skipped with one warning naming its group,
// on reading as on writing, so nothing non-finite reaches a pane or a file.
//
// The settings object is open where the pane's "drawings" group belongs (the file's top
// level for the price pane, a study's sub-group of "indicators" for a study pane).

class QSettings;
class QTAChartPlot;
class PlotMarker;
class PlotShapeItem;
class PlotTextLabel;

namespace plotitemrecords {

// Replaces the pane's "drawings" group with the records of its drawing list, in list order
// (an item whose record breaks the rule above is left out).
void savePlotItems(QSettings &settings, QTAChartPlot *pane);
// Recreates the items of the pane's "drawings" group and adds them to the pane; records
// of unknown kinds or types, and those breaking the rule above, are skipped. A pane without the drawing tools restores nothing.
void restorePlotItems(QSettings &settings, QTAChartPlot *pane);

// One record each, written into the open sub-group.
void writePlotMarker(QSettings &settings, const PlotMarker *marker);
void writePlotShape(QSettings &settings, const PlotShapeItem *shape);
void writePlotTextLabel(QSettings &settings, const PlotTextLabel *label);

} // namespace plotitemrecords
