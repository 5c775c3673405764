#pragma once

// Handle editing of the hovered drawing in Pen mode.

#include "plot/panedrawingeditor.h"

class QwtPlotItem;

class DrawingEditor : public PaneDrawingEditor
{
    Q_OBJECT

public:
    explicit DrawingEditor(QTAChartPlot *pane);

    void setEnabled(bool enabled) override;
    QwtPlotItem *hoveredDrawing() const { return m_hovered; }

private:
    QwtPlotItem *m_hovered = nullptr;
};
