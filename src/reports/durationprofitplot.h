#pragma once

// "Duration to Profit": each counted closed trade as a dot, its duration in hours against its
// profit in the account currency, in percent of the balance it was opened with, or in pips.

#include "reports/reportplot.h"

class DurationProfitPlot : public ReportPlot
{
    Q_OBJECT
public:
    DurationProfitPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;
};
