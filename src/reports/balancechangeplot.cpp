/*
 * Builds one bar series from the counted type 3 postings. Depending on the grouping, a posting
 * becomes a point at once or is first added to the sum of its period; both ways end in the same
 * points list.
 */
#include "reports/balancechangeplot.h"

#include <QMap>

#include <qwt_date.h>
#include <qwt_plot_barchart.h>

#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

BalanceChangePlot::BalanceChangePlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent), m_barChart(new QwtPlotBarChart(QString()))
{
    m_barChart->attach(this);
    setGroupingSupported(true);
}

void BalanceChangePlot::calculate()
{
    const ReportTableModel *model = m_report ? m_report->accountActivityModel() : nullptr;
    if (!model)
        return;
    const TableColumns columns(model, {"time_posted", "amount", "grouping_type", "type_id"});
    QVector<QPointF> points;
    QMap<QDateTime, double> sums;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!columns.counted(row) || model->intAt(row, columns["type_id"]) != 3)
            continue;
        const QDateTime posted = model->dateTimeAt(row, columns["time_posted"]);
        const double amount = model->doubleAt(row, columns["amount"]);
        if (m_grouping == 0)
            points.append(QPointF(QwtDate::toDouble(posted), amount));
        else
            sums[periodStart(posted)] += amount;
    }
    // QMap iterates by key, so the period bars come out in time order. Ungrouped, the map is empty
    // and this adds nothing.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        points.append(QPointF(QwtDate::toDouble(it.key()), it.value()));
    m_barChart->setSamples(points);
    m_barChart->setSymbol(columnSymbol(QColor(m_palette.at(0)), 3));
    setReportTitle(tr("Balance Change (%1)").arg(groupingName()));
    setDateAxis();
    replot();
}
