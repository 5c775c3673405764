#pragma once

// "Account Activity": the account balance after each counted posting, or at the end of each
// period.

#include "reports/reportplot.h"

class AccountActivityPlot : public ReportPlot
{
    Q_OBJECT
public:
    AccountActivityPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;
};
