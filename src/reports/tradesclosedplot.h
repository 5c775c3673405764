#pragma once

// "Trades Closed": the number of counted closed trades per period ("Trade" counts by day).

#include "reports/reportplot.h"

class QwtPlotBarChart;

class TradesClosedPlot : public ReportPlot
{
    Q_OBJECT
public:
    TradesClosedPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;

private:
    QwtPlotBarChart *m_barChart;
};
