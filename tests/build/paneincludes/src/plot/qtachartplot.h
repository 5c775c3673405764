/*
 * Empty base class for the plot classes that derive from it.
 */
#pragma once

class QTAChartPlot
{
};
