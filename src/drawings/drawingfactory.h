#pragma once

// Makes the drawings of one pane.

#include "plot/panedrawingservices.h"

class DrawingFactory : public PaneDrawingFactory
{
    Q_OBJECT

public:
    explicit DrawingFactory(QTAChartPlot *pane);
};
