/*
 * Adds up the amounts of the counted type 3 postings and passes the total after each one to
 * setGroupedCurve(). Other rows neither change the total nor make a point.
 */
#include "reports/cumulativeprofitplot.h"

#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

CumulativeProfitPlot::CumulativeProfitPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    addAreaCurve();
    setGroupingSupported(true);
}

void CumulativeProfitPlot::calculate()
{
    const ReportTableModel *model = m_report ? m_report->accountActivityModel() : nullptr;
    if (!model)
        return;
    const TableColumns columns(model, {"time_posted", "amount", "grouping_type", "type_id"});
    m_xSamples.reserve(model->rowCount());
    m_ySamples.reserve(model->rowCount());
    QList<RowValue> values;
    double total = 0.0;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!columns.counted(row) || model->intAt(row, columns["type_id"]) != 3)
            continue;
        // The total grows in row order, so the curve depends on the order of the model's rows:
        // amounts 10, -4 and 7 give 10, 6 and 13.
        total += model->doubleAt(row, columns["amount"]);
        values.append({row, model->dateTimeAt(row, columns["time_posted"]), total});
    }
    setGroupedCurve(values);
    setReportTitle(tr("Cumulative Profit (%1)").arg(groupingName()));
    replot();
}
