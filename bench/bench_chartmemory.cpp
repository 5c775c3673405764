// The resident memory of ten chart windows of 50,000 one-minute bars each, every one at
// 1600 x 900 with candles, two moving-average overlays and five study panes (MACD, RSI,
// stochastic, volume, moving averages), shown and painted, their bars answered by the tests'
// fake feed through a real mediator and candle streams. Goal: under 300 MB.
//
// Prints the resident memory before the first chart, after each chart and at the end, so the
// cost of one chart reads off the steps. One measurement per run: a plain program.
// Run with QT_QPA_PLATFORM=offscreen (the default here).

#include <QApplication>
#include <QTextStream>

#include <memory>
#include <vector>

#include "chartwindowstudies.h"
#include "marketdata/marketdatametatypes.h"
#include "residentmemory.h"
#include "support/candlestreamrig.h"

using namespace streamtest;
using benchmemory::residentMegabytes;

namespace {

constexpr int kCharts = 10;
constexpr int kBars = 50000;
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cxdata::registerMarketDataMetaTypes();
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);

    CandleStreamRig rig;
    const TACandles bars = makeBars(kBase - qint64(kBars) * kMinute, kBars, kMinute);
    rig.feed.setResponder([&bars](const cxdata::PriceHistoryRequest &) {
        cxdata::PriceHistoryResponse response;
        response.samples = bars;
        return response;
    });
    settle();
    const double before = residentMegabytes();
    out << "before the charts: " << before << " MB\n";

    std::vector<std::unique_ptr<QTAChartChart>> charts;
    for (int i = 0; i < kCharts; ++i) {
        auto chart = std::make_unique<QTAChartChart>(nullptr, &rig.mediator, CandleStreamRig::barCounts(), nullptr);
        chart->stream()->setMaximumBars(kBars);
        benchchart::setUpMeasuredWindow(chart.get());
        chart->addIndicator(new MovingAveragePlot);
        chart->show();
        chart->setInterval(QStringLiteral("m1"));
        chart->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
        settle();
        const int loaded = chart->candles() ? chart->candles()->size() : 0;
        if (loaded != kBars) {
            out << "chart " << i + 1 << " holds " << loaded << " bars, not " << kBars << "\n";
            return 1;
        }
        // The window painted as it is shown, backing stores and all.
        chart->repaint();
        settle();
        charts.push_back(std::move(chart));
        out << "after chart " << i + 1 << ": " << residentMegabytes() << " MB\n";
        out.flush();
    }
    const double after = residentMegabytes();
    out << "ten charts of " << kBars << " bars (1600x900, " << QGuiApplication::platformName() << "): " << after
        << " MB resident (goal < 300), " << (after - before) / kCharts << " MB per chart\n";
    charts.clear();
    settle();
    return 0;
}
