#pragma once

// Where the main window's commands find a chart's selection, and how they reach the chart.

class QTAChartChart;
class QTAChartPlot;
class QwtPlotItem;

// The pane that holds the chart's drawing selection, or null (also for a null chart).
QTAChartPlot *selectedPlot(QTAChartChart *chart);
// The item selected last in the pane's editor, or null.
QwtPlotItem *lastSelectedItem(QTAChartPlot *pane);

// Runs a command of the chart, when there is a chart.
void runOnChart(QTAChartChart *chart, void (QTAChartChart::*command)());
