#pragma once

// The item of the text tools (type 1105): a text that belongs to one chart symbol.

#include <QString>

#include <qwt_plot_item.h>

class PlotTextLabel : public QwtPlotItem
{
public:
    PlotTextLabel();

    int rtti() const override;

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

private:
    QString m_chartSymbol;
};
