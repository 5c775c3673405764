// A script study's pane on a chart. Made, it waits for nothing: it is placed where its maker
// says, says that it loads until its values come, and says on the pane why a load failed (a
// top level that never ends, a file that is a pipe or a link to a device, one that ended the
// host); a file that names the other placement stays where it was put.
//
// On a small tile its value axis shows a whole number that
// the value tag of its curve leaves uncovered, wherever a TA-Lib RSI pane of the same height
// (a chart of the same size beside it) shows one, whatever the values in view (a constant,
// values whose ticks fall on the range's ends, values that wander, small fractions with the
// newest at the top or in the middle). At the first size measured every label in the range is
// whole as well. The charts run offscreen over fixed bars; the study's first result and the
// layout after it are waited for, then the labels are measured against the axis widget they
// are painted in and the tags it draws over them.
//
// A study's drawings (a label, a line, a rectangle, a symbol) show where the study does: on
// its own pane, or on the price pane for an overlay (one without curves as well), in that
// pane's coordinates; they leave with the study.

#include <QtTest>

#include <QPointer>

#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

#include "app/facade/appservices.h"
#include "chart/chartrig.h"
#include "drawings/plottextlabel.h"
#include "plot/candleplot.h"
#include "plot/scaledraw.h"
#include "plot/panenoticeitem.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/scriptstudydrawings.h"
#include "scripting/studyhost/studyhost.h"
#include "studies/indicatorattributes.h"
#include "studies/talib/talibindicatorplot.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"
#include "support/faultystudyhost.h"
#include "support/testtime.h"

namespace {

struct AxisReading
{
    int whole = 0;     // labels in the range that lie whole inside the axis widget
    int readable = 0;  // of these, the ones no curve tag covers
    int labels = 0;    // labels in the range
    QString seen;      // what was measured, for the failure message
};

// The labels of the pane's value axis where they are painted, in the axis widget, which clips
// what lies beyond it, against the boxes of the curves' value tags painted over them.
AxisReading readValueAxis(const QwtPlot *pane)
{
    AxisReading reading;
    const QwtScaleWidget *axis = pane->axisWidget(QwtPlot::yRight);
    const auto *draw = dynamic_cast<const ScaleDraw *>(pane->axisScaleDraw(QwtPlot::yRight));
    const QwtScaleDiv div = pane->axisScaleDiv(QwtPlot::yRight);
    const QVector<QRectF> tags = draw ? draw->curveTagRects(axis->font()) : QVector<QRectF>();
    QStringList seen;
    for (const QRectF &tag : tags)
        seen << QStringLiteral("tag %1..%2").arg(tag.top()).arg(tag.bottom());
    for (const double tick : div.ticks(QwtScaleDiv::MajorTick)) {
        const QwtScaleDraw *labels = pane->axisScaleDraw(QwtPlot::yRight);
        if (!div.contains(tick) || labels->label(tick).isEmpty())
            continue;
        ++reading.labels;
        const QRectF rect = labels->labelRect(axis->font(), tick).translated(labels->labelPosition(tick));
        seen << QStringLiteral("%1 at %2..%3").arg(labels->label(tick).text()).arg(rect.top()).arg(rect.bottom());
        if (rect.top() < 0.0 || rect.bottom() > axis->height())
            continue;
        ++reading.whole;
        bool covered = false;
        for (const QRectF &tag : tags)
            covered = covered || (rect.bottom() > tag.top() && rect.top() < tag.bottom());
        if (!covered)
            ++reading.readable;
    }
    reading.seen = QStringLiteral("axis %1 high: %2").arg(axis->height()).arg(seen.join(QStringLiteral(", ")));
    return reading;
}

// Waits until the pane has its result and the layout after it (the tick count follows the
// layout a turn later).
bool settle(IndicatorPlot *pane, const std::function<bool()> &ready)
{
    const bool done = QTest::qWaitFor([&] {
        streamtest::spin();
        return ready() && pane->canvas()->height() > 0;
    }, testsupport::scaledMs(5000));
    streamtest::spin();
    return done;
}

// Services whose configuration folder holds a script time limit of one second.
AppServices limitedServices(const QTemporaryDir &folder)
{
    AppServices services = charttest::cryptoServices();
    services.settingsFolder = folder.path();
    QSettings(services.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("scripting/timeLimitSeconds"), 1);
    return services;
}

const char kOneCurve[] = "var obj = { name: 'One', overlay: %1, curves: [{}], exec: function () {"
                         " var v = []; for (var i = 0; i < 20; ++i) v.push(100 + i); return [v]; } };";

} // namespace

class tst_ScriptStudyPanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::useFaultyStudyHost(); }
    void madeWithoutWaitingAndSaysWhyALoadFailed_data();
    void madeWithoutWaitingAndSaysWhyALoadFailed();
    void placementGivenIsKept_data();
    void placementGivenIsKept();
    void wholeNumbersOnASmallTile_data();
    void wholeNumbersOnASmallTile();
    void drawingsShowWhereTheStudyIs_data();
    void drawingsShowWhereTheStudyIs();
};

void tst_ScriptStudyPanes::wholeNumbersOnASmallTile_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("everyLabelWhole");

    // exec returns 40 values, newest first, each this expression of i.
    const QList<QPair<const char *, QString>> values{
        {"a constant", "5"},
        {"a large constant", "43512.5"},
        {"ticks on the range's ends", "(i % 2 ? 60 : 40)"},
        {"wandering values", "50 + 20 * Math.sin(i * 0.3) + 7 * Math.cos(i)"},
        {"fractions, newest in the middle", "0.025 + 0.025 * Math.sin(i * 0.4)"},
        {"fractions, newest on top", "0.05 - 0.001 * i"},
    };
    // A small tile, a 410 x 375 tile and a 515 x 275 chart window.
    for (const QSize size : {QSize(615, 245), QSize(410, 375), QSize(515, 275)}) {
        for (const auto &value : values) {
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(value.first)))
                << size << value.second << (size == QSize(615, 245) && !value.second.startsWith(QLatin1String("0.0")));
        }
    }
}

void tst_ScriptStudyPanes::wholeNumbersOnASmallTile()
{
    QFETCH(QSize, size);
    QFETCH(QString, value);
    QFETCH(bool, everyLabelWhole);
    DrivenClock clock;
    const TACandles bars = streamtest::makeBars(streamtest::kBase - 60 * streamtest::kM5, 60);

    charttest::ChartRig r(charttest::cryptoServices());
    r.chart->resize(size);
    QVERIFY(r.load(bars));
    StudyHost host;
    auto *study = new ScriptIndicatorPlot(
        AppServices(), &host, QString(),
        QStringLiteral("var obj = { name: 'Values', curves: [{}], exec: function () {"
                       "    var values = []; for (var i = 0; i < 40; ++i) values.push(%1); return [values]; } };")
            .arg(value),
        new cxta::IndicatorAttributes, nullptr);
    r.chart->addIndicator(study);
    // The result comes from the study thread.
    QVERIFY(settle(study, [study] { return !study->lastValues().isEmpty(); }));

    // A TA-Lib RSI on a chart of the same size, over the same bars.
    charttest::ChartRig beside(charttest::cryptoServices());
    beside.chart->resize(size);
    QVERIFY(beside.load(bars));
    auto *rsi = new TaLibIndicatorPlot(QStringLiteral("RSI"), new cxta::IndicatorAttributes);
    beside.chart->addIndicator(rsi);
    QVERIFY(settle(rsi, [rsi] {
        const auto *line = rsi->curves().isEmpty() ? nullptr : dynamic_cast<const QwtPlotCurve *>(rsi->curves().first());
        return line && line->dataSize() > 0;
    }));
    // The same height as the RSI's pane: the one the chart gives every study.
    QCOMPARE(study->height(), rsi->height());
    QVERIFY(study->height() >= study->minimumHeight());

    const AxisReading script = readValueAxis(study);
    const AxisReading builtIn = readValueAxis(rsi);
    const QString told = QStringLiteral("script: %1; RSI: %2").arg(script.seen, builtIn.seen);
    // On these sizes the RSI shows one; the script study must too.
    QVERIFY2(builtIn.readable >= 1, qPrintable(told));
    QVERIFY2(script.readable >= 1, qPrintable(told));
    if (everyLabelWhole)
        QVERIFY2(script.whole == script.labels, qPrintable(told));
}

void tst_ScriptStudyPanes::drawingsShowWhereTheStudyIs_data()
{
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("withCurve");
    QTest::newRow("overlay, on the price pane") << true << true;
    QTest::newRow("overlay of drawings alone") << true << false;
    QTest::newRow("pane study, on its pane") << false << true;
}

void tst_ScriptStudyPanes::drawingsShowWhereTheStudyIs()
{
    QFETCH(bool, overlay);
    QFETCH(bool, withCurve);
    DrivenClock clock;
    const TACandles bars = streamtest::makeBars(streamtest::kBase - 60 * streamtest::kM5, 60);
    StudyHost host;
    charttest::ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(bars));
    QTAChartPlot *prices = r.chart->pricePlot();
    const int priceItems = prices->itemList().size();

    // The label stands at the newest close, which the price pane shows.
    auto *study = new ScriptIndicatorPlot(
        AppServices(), &host, QString(),
        QStringLiteral("var obj = { name: 'Marks', overlay: %1, curves: %2, exec: function () {"
                       "  var pen = Plot.newPen(1, 1, 'red'), brush = Plot.newBrush('yellow', 1), c = Plot.close(0);"
                       "  Plot.addLabel(Plot.newPoint(2, c), 'high', Plot.newFont('Sans'), pen, brush, 'label');"
                       "  Plot.addHLine(c, pen, 'line');"
                       "  Plot.addRect(Plot.newRect(10, c, 5, -1), pen, brush, 'rect');"
                       "  Plot.addSymbol(Plot.newPoint(3, c), Plot.newSize(8, 8), 2, brush, pen, 'symbol');"
                       "  return obj.curves.length ? [[c]] : []; } };")
            .arg(overlay ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(withCurve ? QStringLiteral("[{}]") : QStringLiteral("[]")),
        new cxta::IndicatorAttributes, nullptr, overlay ? StudyPlacement::OverPrices : StudyPlacement::Pane);
    QCOMPARE(study->testFlag(IndicatorPlot::Overlay), overlay);
    if (overlay)
        r.chart->addOverlayIndicator(study);
    else
        r.chart->addIndicator(study);
    ScriptStudyDrawings *drawings = study->scriptDrawings();
    QVERIFY(settle(study, [drawings] { return drawings->count() == 4; }));

    QwtPlot *shownOn = overlay ? static_cast<QwtPlot *>(prices) : study;
    for (const QString &id : drawings->drawingIds()) {
        QwtPlotItem *item = drawings->drawing(id);
        QVERIFY2(item->plot() == shownOn && shownOn->itemList().contains(item), qPrintable(id));
        QVERIFY2(item->isVisible(), qPrintable(id));
    }
    QCOMPARE(drawings->pane(), shownOn);
    if (overlay) {
        // Placed by the price pane's coordinates (the hidden pane of the study has others):
        // at the close, inside the canvas.
        const auto *label = dynamic_cast<PlotTextLabel *>(drawings->drawing(QStringLiteral("label")));
        QVERIFY(label);
        const double close = shownOn->canvasMap(QwtPlot::yRight).transform(bars.close.last());
        QVERIFY2(qAbs(label->position().y() - close) <= 1.0,
                 qPrintable(QStringLiteral("label at %1, the close at %2").arg(label->position().y()).arg(close)));
        QVERIFY(shownOn->canvas()->rect().contains(label->position().toPoint()));
    }
    // Not the user's drawings: nothing to edit or save.
    QVERIFY(prices->drawings().isEmpty());

    // Removed, the study takes them along.
    QPointer<ScriptIndicatorPlot> gone(study);
    if (overlay)
        r.chart->removeOverlayIndicator(study);
    else
        r.chart->removeIndicator(study);
    QVERIFY(QTest::qWaitFor([&gone] { return gone.isNull(); }, testsupport::scaledMs(5000)));
    QCOMPARE(prices->itemList().size(), priceItems);
}

void tst_ScriptStudyPanes::madeWithoutWaitingAndSaysWhyALoadFailed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("stops");

    const QString loads = QString::fromLatin1(kOneCurve).arg(QStringLiteral("false"));
    QTest::newRow("loads") << "file" << loads << QString() << false;
    // Stopped at the limit, it runs with what it defined by then, and the pane keeps saying so.
    QTest::newRow("a top level that never ends") << "file" << loads + QStringLiteral(" for (;;) {}")
                                                 << "study.js did not finish loading within 1 s" << false;
    QTest::newRow("a top level that crashes the host") << "file" << "Fault.crash();"
                                                       << "study.js is stopped: its script ended the study engine"
                                                       << true;
    QTest::newRow("a named pipe") << "fifo" << QString()
                                  << "study.js cannot be read: it is not a regular file (a named pipe)" << true;
    QTest::newRow("a link to /dev/zero") << "zero" << QString()
                                         << "study.js cannot be read: it is not a regular file (a character device)" << true;
    QTest::newRow("no file") << "missing" << QString() << "study.js cannot be read: it does not exist" << true;
}

void tst_ScriptStudyPanes::madeWithoutWaitingAndSaysWhyALoadFailed()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, said);
    QFETCH(bool, stops);
    QTemporaryDir folder;
    const AppServices services = limitedServices(folder);
    const QString path = folder.filePath(QStringLiteral("study.js"));
    if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0);
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }

    charttest::ChartRig r(services);
    QVERIFY(r.load(streamtest::makeBars(streamtest::kBase - 60 * streamtest::kM5, 60)));
    StudyHost host;
    auto *study = new ScriptIndicatorPlot(services, &host, path, QString(), nullptr, nullptr);
    // Made and placed before anything of the file is known: it says so on its pane.
    QVERIFY(study->isLoading());
    QVERIFY2(study->notice().contains(QStringLiteral("study.js is loading")), qPrintable(study->notice()));
    r.chart->addIndicator(study);
    QCOMPARE(study->curves().size(), 1);

    QVERIFY(QTest::qWaitFor([study] { return !study->isLoading(); }, testsupport::scaledMs(15000)));
    if (!stops) {
        // Loaded: its values come, and the loading notice goes with them.
        QVERIFY(QTest::qWaitFor([study] { return !study->lastValues().isEmpty(); }, testsupport::scaledMs(5000)));
        QVERIFY(!study->isStopped());
        QVERIFY2(said.isEmpty() ? study->notice().isEmpty() : study->notice().startsWith(said),
                 qPrintable(study->notice()));
        if (!said.isEmpty())
            QVERIFY(study->noticeItem()->plot() != nullptr);
        return;
    }
    QVERIFY(study->isStopped());
    QVERIFY2(study->notice().startsWith(said), qPrintable(study->notice()));
    // The notice is on the pane the chart put it in, not only in the log.
    QVERIFY(study->noticeItem()->plot() != nullptr);
    QVERIFY(study->lastValues().isEmpty());
}

void tst_ScriptStudyPanes::placementGivenIsKept_data()
{
    QTest::addColumn<bool>("fileSaysOverlay");
    QTest::addColumn<bool>("overPrices");

    QTest::newRow("over the prices as given") << true << true;
    QTest::newRow("a pane given, the file says overlay") << true << false;
    QTest::newRow("over the prices given, the file says a pane") << false << true;
}

void tst_ScriptStudyPanes::placementGivenIsKept()
{
    QFETCH(bool, fileSaysOverlay);
    QFETCH(bool, overPrices);
    QTemporaryDir folder;
    const AppServices services = limitedServices(folder);
    charttest::ChartRig r(services);
    QVERIFY(r.load(streamtest::makeBars(streamtest::kBase - 60 * streamtest::kM5, 60)));
    StudyHost host;
    const QString text = QString::fromLatin1(kOneCurve).arg(fileSaysOverlay ? "true" : "false");
    auto *study = new ScriptIndicatorPlot(services, &host, QString(), text, nullptr, nullptr,
                                          overPrices ? StudyPlacement::OverPrices : StudyPlacement::Pane);
    QCOMPARE(study->testFlag(IndicatorPlot::Overlay), overPrices);
    if (overPrices)
        r.chart->addOverlayIndicator(study);
    else
        r.chart->addIndicator(study);
    QVERIFY(QTest::qWaitFor([study] { return !study->lastValues().isEmpty(); }, testsupport::scaledMs(15000)));
    // Still where it was put, its curve drawn there, and nothing on the pane claims otherwise.
    QCOMPARE(study->testFlag(IndicatorPlot::Overlay), overPrices);
    QCOMPARE(study->curves().size(), 1);
    const QwtPlot *drawnOn = study->curves().constFirst()->plot();
    QVERIFY(drawnOn != nullptr);
    QCOMPARE(drawnOn == study, !overPrices);
    QCOMPARE(study->notice(), QString());
}

QTEST_MAIN(tst_ScriptStudyPanes)
#include "tst_scriptstudypanes.moc"
