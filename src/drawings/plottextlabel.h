#pragma once

// The item of the text tools (type 1105): a text that belongs to one chart symbol.

#include <QString>

#include <qwt_plot_item.h>

#include "plot/paneitem.h"

class PlotTextLabel : public QwtPlotItem, public PaneItem
{
public:
    PlotTextLabel();

    int rtti() const override;
    bool belongsToSymbol(const QString &symbol) const override { return m_chartSymbol == symbol; }

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

private:
    QString m_chartSymbol;
};
