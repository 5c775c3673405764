// Start-up of the main window as the program shows it on a first start: the window, its
// workspace "Wistle" with three charts (H1, m5, m15) of 300 bars each answered by the fake
// feed through a real mediator and candle streams, until every chart has painted its bars.
// Prints the time from the process start (the kernel's start time of this process) and from
// main() to that first paint, and the resident memory after it.
// Goals: under 1 s and under 150 MB.
//
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb); it uses a temporary settings folder.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

#include "app/facade/appcore.h"
#include "app/facade/appservices.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "mainwindow/orvanemainwindow.h"
#include "marketdata/timeframes.h"
#include "residentmemory.h"
#include "resources/resources.h"
#include "support/candlestreamrig.h"

namespace {
// Seconds since this process started, from /proc (clock-tick resolution).
double secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return up - startTicks / double(sysconf(_SC_CLK_TCK));
}

qint64 intervalMSecs(const QString &code)
{
    cxdata::marketdata::DataIntervalType unit;
    int count = 0;
    if (!cxdata::marketdata::parseInterval(code, &unit, &count))
        return streamtest::kM5;
    return code.startsWith(QLatin1Char('H')) ? count * 3600000LL : count * streamtest::kMinute;
}

// Notes the charts whose panes have painted since their bars arrived.
class PaintWatch : public QObject
{
public:
    QList<QTAChartChart *> charts;
    QSet<QTAChartChart *> painted;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (QTAChartChart *chart : qAsConst(charts)) {
                auto *widget = qobject_cast<QWidget *>(watched);
                if (widget && chart->isAncestorOf(widget) && chart->candles() && chart->candles()->size() == 300)
                    painted.insert(chart);
            }
        }
        return false;
    }
};
} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer fromMain;
    fromMain.start();
    QApplication app(argc, argv);
    orvane::initResources();
    QTemporaryDir settingsFolder;
    AppCore::setSettingsPath(settingsFolder.path());
    AppCore::setBrokerType(BrokerType::Crypto);
    QObject controller;
    auto *core = new AppCore(&controller);
    streamtest::CandleStreamRig feeds;
    feeds.mediator.setDefaultDataFeed(fx::DataFeed("GDAX"));
    feeds.feed.setResponder([](const cxdata::PriceHistoryRequest &request) {
        cxdata::PriceHistoryResponse response;
        const qint64 step = intervalMSecs(request.interval);
        response.samples = streamtest::makeBars(streamtest::kBase - 300 * step, 300, step);
        return response;
    });
    core->setMediators(&feeds.mediator, nullptr, nullptr);

    PaintWatch watch;
    app.installEventFilter(&watch);
    auto *window = new OrvaneMainWindow(AppCore::services(), nullptr);
    core->addMainWindow(window);
    window->setGeometry(0, 0, 1600, 900);
    window->show();

    while (watch.painted.size() < 3) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (watch.charts.isEmpty()) {
            for (WorkspacePane *pane : window->workspaceWidget()->panes()) {
                if (auto *chart = qobject_cast<QTAChartChart *>(pane->widget()))
                    watch.charts << chart;
            }
            if (watch.charts.size() < 3)
                watch.charts.clear();
        }
        if (fromMain.elapsed() > 30000)
            break;
    }
    const double sinceStart = secondsSinceProcessStart();
    const qint64 sinceMain = fromMain.elapsed();
    const double rss = benchmemory::residentMegabytes();
    QTextStream(stdout) << "charts painted: " << watch.painted.size() << "/3\n"
                        << "process start to first paint: " << qRound(sinceStart * 1000) << " ms (goal < 1000)\n"
                        << "main() to first paint: " << sinceMain << " ms\n"
                        << "resident memory: " << qRound(rss) << " MB (goal < 150)\n";
    delete window;
    delete core;
    return watch.painted.size() == 3 ? 0 : 1;
}
