#pragma once

// "Balance Change": the trading postings (type 3) as bars, one per posting or summed per
// period.

#include "reports/reportplot.h"

class QwtPlotBarChart;

class BalanceChangePlot : public ReportPlot
{
    Q_OBJECT
public:
    BalanceChangePlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;

private:
    QwtPlotBarChart *m_barChart;
};
