// A picture of the whole main window with its three first-start charts, taken from the screen
// of a real X server at 1600x900 so that the window system's part is in it too. The charts'
// bars come from the fake feed, 300 per chart; the first chart carries a trend line, a
// Fibonacci retracement and an RSI study added from the Studies menu.

#include <QtTest>

#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QScreen>
#include <QSet>

#include "app/style/darkgraystyle.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "mainwindow/orvanemainwindowform.h"
#include "plot/candleplot.h"
#include "mainwindowrig.h"
#include "marketdata/timeframes.h"

namespace {
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

qint64 intervalMSecs(const QString &code)
{
    cxdata::marketdata::DataIntervalType unit;
    int count = 0;
    if (!cxdata::marketdata::parseInterval(code, &unit, &count))
        return streamtest::kM5;
    return code.startsWith(QLatin1Char('H')) ? count * 3600000LL : count * streamtest::kMinute;
}
} // namespace

class tst_MainWindowScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowWithDefaultCharts();
};

void tst_MainWindowScreenshot::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
}

void tst_MainWindowScreenshot::mainWindowWithDefaultCharts()
{
    mainwindowtest::MainWindowRig rig;
    streamtest::CandleStreamRig &feeds = rig.useFeed();
    feeds.feed.setResponder([](const cxdata::PriceHistoryRequest &request) {
        cxdata::PriceHistoryResponse response;
        const qint64 step = intervalMSecs(request.interval);
        response.samples = streamtest::makeBars(streamtest::kBase - 300 * step, 300, step);
        return response;
    });
    OrvaneMainWindow *window = rig.createWindow(BrokerType::Crypto);
    window->setGeometry(0, 0, 1600, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QList<QTAChartChart *> charts;
    QTRY_VERIFY_WITH_TIMEOUT((charts = [window] {
                                 QList<QTAChartChart *> found;
                                 for (WorkspacePane *pane : window->workspaceWidget()->panes()) {
                                     if (auto *chart = qobject_cast<QTAChartChart *>(pane->widget()))
                                         found << chart;
                                 }
                                 return found;
                             }()).size() == 3,
                             10000);
    for (QTAChartChart *chart : charts)
        QTRY_VERIFY_WITH_TIMEOUT(chart->candles() && chart->candles()->size() == 300, 10000);

    // Drawings and a study on the first chart, the study through the menu as a user adds it.
    QTAChartChart *first = charts.first();
    window->workspaceWidget()->setActiveSubWindow(window->workspaceWidget()->panes().first());
    auto *factory = qobject_cast<DrawingFactory *>(first->pricePlot()->drawingFactory());
    QVERIFY(factory);
    const TACandles &bars = *first->candles();
    const auto low = [&bars](int i) { return QPointF(i, bars.value(i).low); };
    const auto high = [&bars](int i) { return QPointF(i, bars.value(i).high); };
    first->pricePlot()->addDrawing(factory->createTrend(low(180), high(290), QPen(QColor(0, 132, 209), 2)));
    first->pricePlot()->addDrawing(factory->createFib(high(220), low(280), QPen(QColor(255, 165, 0), 1)));
    QVERIFY(mainwindowtest::addStudyFromMenu(window, QStringLiteral("RSI")));
    QCOMPARE(first->studyPlots().size(), 1);
    // The new pane takes its place and every pane paints before the picture.
    first->pricePlot()->replot();
    QTest::qWait(500);

    const auto grab = [window] {
        const QRect frame = window->frameGeometry();
        return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    };
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(shot = grab()) > 32, 10000);
    QCOMPARE(shot.size(), QSize(1600, 900));
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("main-window.png"))));
}

int main(int argc, char **argv)
{
    // The product's look: the dark proxy style is installed before the application exists.
    QApplication::setStyle(new DarkGrayStyle(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    tst_MainWindowScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowscreenshot.moc"
