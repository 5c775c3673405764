// The resident memory of ten chart windows of 50,000 one-minute bars each, every one at
// 1600 x 900 with candles, two moving-average overlays and five study panes (MACD, RSI,
// stochastic, volume, moving averages), shown and painted, their bars answered by the tests'
// fake feed through a real mediator and candle streams. Goal: under 200 MB.
//
// The charts are hosted as the program hosts them: sub-windows of one workspace area (a
// multiple-document area) in one top-level window of 1920 x 1080, cascaded, so that they share
// that window's backing store. Ten top-level windows would each own a backing store of their
// own, which no user of the program ever gets.
//
// Every chart gets an answer of its own (the shared price walk), as from a real feed: a stream
// keeps the columns of the answer it merged, so one answer shared by ten charts would be
// counted once.
//
// Prints the resident memory before the first chart, after each chart and at the end, so the
// cost of one chart reads off the steps. One measurement per run: a plain program.
// Run with QT_QPA_PLATFORM=offscreen (the default here).

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextStream>

#include "chartwindowstudies.h"
#include "marketdata/marketdatametatypes.h"
#include "pricewalk.h"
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
    rig.feed.setResponder([](const cxdata::PriceHistoryRequest &) {
        cxdata::PriceHistoryResponse response;
        response.samples = benchbars::priceWalk(kBars);
        return response;
    });
    QMainWindow window;
    auto *area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(1920, 1080);
    window.show();
    settle();
    const double before = residentMegabytes();
    out << "before the charts: " << before << " MB\n";

    for (int i = 0; i < kCharts; ++i) {
        auto *chart = new QTAChartChart(nullptr, &rig.mediator, CandleStreamRig::barCounts(), nullptr);
        chart->stream()->setMaximumBars(kBars);
        // Shown before its studies are added, as the workspace opens a chart.
        chart->resize(benchchart::kWidth, benchchart::kHeight);
        QMdiSubWindow *sub = area->addSubWindow(chart);
        sub->move(i * 16, i * 16);
        sub->show();
        // The frame around the chart comes on top of the chart's own 1600 x 900.
        sub->resize(sub->size() - chart->size() + QSize(benchchart::kWidth, benchchart::kHeight));
        benchchart::setUpMeasuredWindow(chart);
        chart->addIndicator(new MovingAveragePlot);
        chart->setInterval(QStringLiteral("m1"));
        chart->setChartSymbol(fx::ChartSymbol(kSymbol, rig.feed.feed()));
        settle();
        if (chart->size() != QSize(benchchart::kWidth, benchchart::kHeight)) {
            out << "chart " << i + 1 << " is " << chart->width() << " x " << chart->height() << "\n";
            return 1;
        }
        const int loaded = chart->candles() ? chart->candles()->size() : 0;
        if (loaded != kBars) {
            out << "chart " << i + 1 << " holds " << loaded << " bars, not " << kBars << "\n";
            return 1;
        }
        // The window painted as it is shown, backing stores and all.
        chart->repaint();
        settle();
        out << "after chart " << i + 1 << ": " << residentMegabytes() << " MB\n";
        out.flush();
    }
    const double after = residentMegabytes();
    out << "ten charts of " << kBars << " bars (1600x900, " << QGuiApplication::platformName() << "): " << after
        << " MB resident (goal < 200), peak " << benchmemory::peakResidentMegabytes() << " MB, " << (after - before) / kCharts << " MB per chart\n";
    qDeleteAll(area->subWindowList());
    settle();
    return 0;
}
