#pragma once

// "Symbol Popularity": per symbol, the counted closed trades in all, short and long.

#include <QMap>
#include <QString>

#include "reports/reportplot.h"

class QwtPlotMultiBarChart;

class SymbolPopularityPlot : public ReportPlot
{
    Q_OBJECT
public:
    SymbolPopularityPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;

private:
    QMap<QString, int> m_totalCounts;
    QMap<QString, int> m_shortCounts;
    QMap<QString, int> m_longCounts;
    QwtPlotMultiBarChart *m_multiBarChart;
};
