/*
 * Turns the report's closed-trade table into one bar for each period that has counted trades. The
 * constructor attaches the bar item once; calculate() then replaces its symbol and samples, so it
 * can run again whenever the table or the grouping changes.
 */
#include "reports/tradesclosedplot.h"

#include <QMap>

#include <qwt_date.h>
#include <qwt_plot_barchart.h>

#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

TradesClosedPlot::TradesClosedPlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent), m_barChart(new QwtPlotBarChart(QString()))
{
    m_barChart->attach(this);
    setGroupingSupported(true);
}

void TradesClosedPlot::calculate()
{
    // The replacement is written to the member, so the title and later runs see 4 as well.
    if (m_grouping == 0)
        m_grouping = 4;
    const ReportTableModel *model = m_report ? m_report->closedTradeModel() : nullptr;
    if (!model)
        return;
    // An empty table (a statement without closed trades) clears the bars: the previous
    // statement's trades must not be shown under the new one's period.
    const TableColumns columns(model, {"close_date", "grouping_type"});
    // The map sorts its keys, so the points come out in date order; a period without counted
    // trades gets no bar.
    QMap<QDateTime, int> counts;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (columns.counted(row))
            counts[periodStart(model->dateTimeAt(row, columns["close_date"]))] += 1;
    }
    QVector<QPointF> points;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        points.append(QPointF(QwtDate::toDouble(it.key()), it.value()));
    m_barChart->setSymbol(columnSymbol(QColor(m_palette.at(0)), 3));
    m_barChart->setSamples(points);
    setReportTitle(tr("Trades Closed (%1)").arg(groupingName()));
    setDateAxis();
    replot();
}
