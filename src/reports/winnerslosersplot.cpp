/*
 * Draws a pair of bars, winners beside losers, for each period with counted closed trades.
 * calculate() fills two maps from the closed-trade table, turns them into numbered bar groups, and
 * gives the axis the list of dates that belong to those numbers. The maps and the list are rebuilt
 * in every run that finds a table.
 */
#include "reports/winnerslosersplot.h"

#include <qwt_date.h>
#include <qwt_legend.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_series_data.h>

#include "reports/barchartscaledraw.h"
#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

WinnersLosersPlot::WinnersLosersPlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent), m_multiBarChart(new QwtPlotMultiBarChart(QString()))
{
    m_multiBarChart->attach(this);
    setAxisTitle(QwtPlot::yLeft, tr("Trades"));
    insertLegend(new QwtLegend, QwtPlot::BottomLegend);
    setGroupingSupported(true);
}

void WinnersLosersPlot::calculate()
{
    if (m_grouping == 0)
        m_grouping = 4;
    const ReportTableModel *model = m_report ? m_report->closedTradeModel() : nullptr;
    if (!model)
        return;
    m_winners.clear();
    m_losers.clear();
    const TableColumns columns(model, {"close_date", "gross_pl", "grouping_type"});
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!columns.counted(row))
            continue;
        const QDateTime period = periodStart(model->dateTimeAt(row, columns["close_date"]));
        // A whole number of 0 counts as a winner. The other side's "+= 0" below creates its key
        // too: a single loss gives winners 0 and losers 1, so both maps hold the same periods and
        // the winners' keys serve for both.
        const bool loser = model->intAt(row, columns["gross_pl"]) < 0;
        (loser ? m_losers : m_winners)[period] += 1;
        (loser ? m_winners : m_losers)[period] += 0;
    }
    m_positions.clear();
    QVector<QwtSetSample> groups;
    const QList<QDateTime> periods = m_winners.keys();
    for (int i = 0; i < periods.size(); ++i) {
        const QDateTime &period = periods.at(i);
        // The groups stand at 0, 1, 2 and so on, not at their dates; entry i here is the date of
        // group i.
        m_positions.append(QwtDate::toDouble(period));
        groups.append(QwtSetSample(i, {double(m_winners.value(period)), double(m_losers.value(period))}));
    }
    m_multiBarChart->setBarTitles({QwtText(tr("Winner")), QwtText(tr("Loser"))});
    m_multiBarChart->setSymbol(0, columnSymbol(QColor(174, 207, 0), 1));
    m_multiBarChart->setSymbol(1, columnSymbol(QColor(255, 149, 14), 1));
    m_multiBarChart->setSamples(groups);
    m_multiBarChart->setLegendIconSize(QSize(10, 14));

    // The axis takes ownership and deletes the scale draw of the previous run.
    auto *scaleDraw = new BarChartDateScaleDraw(m_positions, Qt::UTC);
    scaleDraw->setIntervalFormat(m_grouping);
    setAxisScaleDraw(QwtPlot::xBottom, scaleDraw);
    setReportTitle(tr("Winners and Losers (%1)").arg(groupingName()));
    replot();
}
