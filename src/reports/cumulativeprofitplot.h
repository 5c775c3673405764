#pragma once

// "Cumulative Profit": the running total of the trading postings (type 3).

#include "reports/reportplot.h"

class CumulativeProfitPlot : public ReportPlot
{
    Q_OBJECT
public:
    CumulativeProfitPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;
};
