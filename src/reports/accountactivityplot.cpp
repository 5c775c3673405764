/*
 * Collects time and balance of each counted posting and leaves grouping and drawing to
 * setGroupedCurve(). Without a report or model, calculate() returns early and the plot stays as it
 * was.
 */
#include "reports/accountactivityplot.h"

#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

AccountActivityPlot::AccountActivityPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    addAreaCurve();
    setGroupingSupported(true);
}

void AccountActivityPlot::calculate()
{
    const ReportTableModel *model = m_report ? m_report->accountActivityModel() : nullptr;
    if (!model)
        return;
    const TableColumns columns(model, {"time_posted", "balance", "grouping_type"});
    m_xSamples.reserve(model->rowCount());
    m_ySamples.reserve(model->rowCount());
    QList<RowValue> values;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The balance is already a running level, so it is passed on as it stands, with no summing
        // here.
        if (columns.counted(row))
            values.append({row, model->dateTimeAt(row, columns["time_posted"]), model->doubleAt(row, columns["balance"])});
    }
    setGroupedCurve(values);
    setReportTitle(tr("Account Activity (%1)").arg(groupingName()));
    replot();
}
