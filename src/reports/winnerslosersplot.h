#pragma once

// "Winners and Losers": per period, the counted closed trades that made money (a profit that
// rounds to 0 included) and those that lost.

#include <QDateTime>
#include <QMap>
#include <QVector>

#include "reports/reportplot.h"

class QwtPlotMultiBarChart;

class WinnersLosersPlot : public ReportPlot
{
    Q_OBJECT
public:
    WinnersLosersPlot(QFCReport *report, QWidget *parent = nullptr);

public slots:
    void calculate() override;

private:
    QMap<QDateTime, int> m_winners;
    QMap<QDateTime, int> m_losers;
    QVector<double> m_positions;
    QwtPlotMultiBarChart *m_multiBarChart;
};
