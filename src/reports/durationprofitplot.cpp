/*
 * Plots each counted closed trade as a dot of duration against profit. The value type picks how
 * profit is measured, and the same choice supplies the unit shown in the title and on the value
 * axis.
 */
#include "reports/durationprofitplot.h"

#include <cmath>

#include <qwt_plot_curve.h>

#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

namespace {

// Factor from a price difference to pips, chosen by the number of decimals: 100 for 2 or 3, 10000
// for 4 or 5. Any other precision leaves the difference unscaled.
double pipMultiplier(int precision)
{
    if (precision == 2 || precision == 3)
        return 100.0;
    if (precision == 4 || precision == 5)
        return 10000.0;
    return 1.0;
}

} // namespace

DurationProfitPlot::DurationProfitPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    setValueTypeSupported(true);
    addAreaCurve();
    setPlainAxis();
    // Needs the curve that addAreaCurve() made; its area look is replaced by unfilled dots.
    QwtPlotCurve *curve = curves().first();
    curve->setStyle(QwtPlotCurve::Dots);
    curve->setPen(QPen(QColor(0x57, 0x9D, 0x1C), 6));
    curve->setBrush(Qt::NoBrush);
    addHorizontalLine(0, QPen(Qt::black, 1, Qt::SolidLine));
}

void DurationProfitPlot::calculate()
{
    const ClosedTradeModel *trades = m_report ? m_report->closedTradeModel() : nullptr;
    const AccountActivityModel *activity = m_report ? m_report->accountActivityModel() : nullptr;
    // Both models are required for every value type, although only the percent case reads the
    // activity model.
    if (!trades || !activity)
        return;
    const TableColumns columns(trades, {"open_date", "close_date", "gross_pl", "grouping_type", "precision",
                                        "open_rate", "close_rate", "quantity", "ticket_id"});
    // The loop appends, so a second calculation would otherwise add its dots to the old ones.
    m_xSamples.clear();
    m_ySamples.clear();
    m_xSamples.reserve(trades->rowCount());
    m_ySamples.reserve(trades->rowCount());
    for (int row = 0; row < trades->rowCount(); ++row) {
        if (!columns.counted(row))
            continue;
        const qint64 ms = trades->dateTimeAt(row, columns["open_date"])
                              .msecsTo(trades->dateTimeAt(row, columns["close_date"]));
        // 5,400,000 ms become 1.5 hours.
        const double hours = double(ms) / 1000.0 / 60.0 / 60.0;
        const double profit = trades->doubleAt(row, columns["gross_pl"]);
        double y = 0.0;
        if (m_valueType == 0) {
            y = profit;
        } else if (m_valueType == 1) {
            // A profit of 50 on a balance of 2000 gives 2.5. A zero balance gives infinity or NaN,
            // which the check below drops.
            y = profit / activity->ticketBalance(trades->intAt(row, columns["ticket_id"])) * 100.0;
        } else if (m_valueType == 2) {
            const double multiplier = pipMultiplier(trades->intAt(row, columns["precision"]));
            const double open = trades->doubleAt(row, columns["open_rate"]);
            const double close = trades->doubleAt(row, columns["close_rate"]);
            // A positive quantity gains when the price rises, any other when it falls. Opened at
            // 1.1000 and closed at 1.1025 with precision 5, a positive quantity gives 25 pips and
            // a negative one -25.
            y = trades->intAt(row, columns["quantity"]) > 0 ? (close - open) * multiplier : (open - close) * multiplier;
        }
        // A trade whose ticket has no posting has no balance to be a percent of; such a
        // point would only wreck the axis, so it is left out.
        if (!std::isfinite(y))
            continue;
        m_xSamples.append(hours);
        m_ySamples.append(y);
    }
    setPlainAxis();
    setCurveSymbol(false);
    setCurveSamples(m_xSamples, m_ySamples);
    const QString unit = valueTypeSymbol();
    setReportTitle(tr("Duration to Profit (%1)").arg(unit));
    setAxisTitle(QwtPlot::yLeft, tr("Profit (%1)").arg(unit));
    setAxisTitle(QwtPlot::xBottom, tr("Duration (%1)").arg(tr("Hours")));
    replot();
}
