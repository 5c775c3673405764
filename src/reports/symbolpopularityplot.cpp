/*
 * Counts closed trades per symbol and draws them as groups of three bars. calculate() rebuilds the
 * counts from the closed trade model each time, turns them into one sample per symbol and hands
 * the same symbol list to the axis. The order total, short, long has to agree between the samples
 * and the bar titles.
 */
#include "reports/symbolpopularityplot.h"

#include <qwt_legend.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_series_data.h>

#include "reports/barchartscaledraw.h"
#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

SymbolPopularityPlot::SymbolPopularityPlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent), m_multiBarChart(new QwtPlotMultiBarChart(QString()))
{
    m_multiBarChart->attach(this);
    setAxisTitle(QwtPlot::yLeft, tr("Trades"));
    insertLegend(new QwtLegend, QwtPlot::BottomLegend);
}

void SymbolPopularityPlot::calculate()
{
    const ReportTableModel *model = m_report ? m_report->closedTradeModel() : nullptr;
    if (!model)
        return;
    // The counts are members and outlive a run, so without clearing them a recalculation would add
    // the same trades again.
    m_totalCounts.clear();
    m_shortCounts.clear();
    m_longCounts.clear();
    const TableColumns columns(model, {"symbol", "quantity", "grouping_type"});
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!columns.counted(row))
            continue;
        const QString symbol = model->stringAt(row, columns["symbol"]);
        m_totalCounts[symbol] += 1;
        // The sign of the quantity gives the direction; anything not above zero is counted as
        // short.
        const bool isLong = model->intAt(row, columns["quantity"]) > 0;
        (isLong ? m_longCounts : m_shortCounts)[symbol] += 1;
        (isLong ? m_shortCounts : m_longCounts)[symbol] += 0;
    }
    // QMap keeps its keys sorted, so symbols run alphabetically and the index of a symbol is also
    // its x position.
    const QStringList symbols = m_totalCounts.keys();
    QVector<QwtSetSample> groups;
    for (int i = 0; i < symbols.size(); ++i) {
        const QString &symbol = symbols.at(i);
        // Three trades of one symbol, two of them long, give the sample {3, 1, 2}.
        groups.append(QwtSetSample(i, {double(m_totalCounts.value(symbol)), double(m_shortCounts.value(symbol)),
                                       double(m_longCounts.value(symbol))}));
    }
    m_multiBarChart->setBarTitles({QwtText(tr("Total")), QwtText(tr("Short")), QwtText(tr("Long"))});
    for (int i = 0; i < 3; ++i)
        m_multiBarChart->setSymbol(i, columnSymbol(QColor(m_palette.at(i)), 1));
    m_multiBarChart->setSamples(groups);
    m_multiBarChart->setLegendIconSize(QSize(10, 14));

    auto *scaleDraw = new BarChartScaleDraw(symbols);
    scaleDraw->setLabelRotation(-60);
    scaleDraw->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setAxisScaleDraw(QwtPlot::xBottom, scaleDraw);
    // The axis is allowed as many major steps as there are symbols; qMax keeps the limit at 1 when
    // no trade was counted.
    setAxisMaxMajor(QwtPlot::xBottom, qMax(1, symbols.size()));
    setReportTitle(tr("Symbol Popularity"));
    replot();
}
