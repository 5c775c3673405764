// The "Plot" object of a script study, called from the study's own engine on the study
// thread: bar access by array index, index conversion, the value makers, drawings kept by id
// (made on the GUI thread when the answer comes back) and the visible-bar properties. Studies
// run offscreen over 100 plain bars.

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <memory>

#include "marketdata/tacandles.h"
#include "plot/plotmarker.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
#include "scripting/scriptplotobject.h"
#include "scripting/scriptstudydrawings.h"
#include "scriptstudyrig.h"
#include "studies/indicatorattributes.h"
#include "support/recordinglog.h"

namespace {

// Every expected number in these tests comes from this formula. Bar 99, the newest of 100, opens
// at 1098.5, has its high at 1100, its low at 1098 and its close at 1099, with volume 990 and open
// interest 49.5; the times are 60,000 apart. The fields of a bar differ from each other, so a
// mix-up between two of them changes a result.
TACandles bars(int count)
{
    TACandles candles;
    for (int i = 0; i < count; ++i) {
        const double close = 1000.0 + i;
        candles.append(TACandle{close - 0.5, close + 1.0, close - 1.0, close, 10.0 * i, 0.5 * i, 1.6e12 + i * 60000.0});
    }
    return candles;
}

// updateAll and the wait for its result.
bool runAndWait(ScriptIndicatorPlot &study)
{
    // The spy is connected before the update starts, so a result that arrives quickly is not
    // missed. After ten seconds without one the wait gives up and returns false.
    QSignalSpy applied(&study, &ScriptIndicatorPlot::resultApplied);
    study.updateAll();
    return applied.wait(10000);
}

} // namespace

// Most tests send code to a study through run() and then look at the value that comes back or at
// the items the code left on the pane. QtTest calls init() and cleanup() around every test
// function and every data row, so each starts with a new study over the same 100 bars. The tests
// of the recorded commands and the value makers use a bare ScriptPlotObject instead, and the bound
// and redraw tests build studies with an exec function of their own.
class tst_ScriptPlotObject : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void barAccess_data();
    void barAccess();
    void seriesOldestFirst();
    void barAsAPlainObject();
    void verticalLinesStandAtNMinusX();
    void drawingsById();
    void shapesAndTexts();
    void textsInAnUnsoundFont();
    void visibleBars_data();
    void visibleBars();
    void valueMakers();
    void runKeepsWhatItLeaves_data();
    void runKeepsWhatItLeaves();
    void drawingsAreBounded_data();
    void drawingsAreBounded();
    void redrawnIdsHoldTheSameItems();

private:
    // The value of the code run in the study's engine; m_error tells whether it threw.
    QVariant run(const QString &code)
    {
        // The code runs on the study thread and its answer comes back as a signal, with the value
        // first and the error flag second. The spy therefore has to be in place before evaluate()
        // is called, and waiting for it runs this thread's event loop.
        QSignalSpy evaluated(m_study.get(), &ScriptIndicatorPlot::evaluated);
        m_study->evaluate(code);
        if (!evaluated.wait(10000))
            return QStringLiteral("<no answer>");
        m_error = evaluated.first().at(1).toBool();
        return evaluated.first().at(0);
    }
    // Tells about the latest answered run() only, so a test has to read it before it runs more
    // code.
    bool m_error = false;

    // Declared before the study, which is given its address, so that the study is destroyed first.
    // The one host serves all the tests.
    StudyHost m_host; // the studies' host, as a main window has one for its charts
    std::unique_ptr<ScriptIndicatorPlot> m_study;
};

void tst_ScriptPlotObject::init()
{
    // The script has no curves and no exec function: it is only there to provide an engine for
    // run() to use.
    m_study = std::make_unique<ScriptIndicatorPlot>(AppServices(), &m_host, QString(),
                                                    QStringLiteral("var obj = { curves: [] };"),
                                                    new cxta::IndicatorAttributes, nullptr);
    m_study->setSamples(bars(100));
}

void tst_ScriptPlotObject::cleanup()
{
    m_study.reset();
}

// Index x means bar 99 - x, so 0 is the newest bar and 99 the oldest.
void tst_ScriptPlotObject::barAccess_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("value");

    QTest::newRow("close(0) is the newest") << "Plot.close(0)" << 1099.0;
    QTest::newRow("close(99) is the oldest") << "Plot.close(99)" << 1000.0;
    // An index outside the bars, on either side, gives 0 and does not throw; barAccess checks the
    // error flag as well as the value.
    QTest::newRow("close(100) is past the bars") << "Plot.close(100)" << 0.0;
    QTest::newRow("close(-1)") << "Plot.close(-1)" << 0.0;
    // Index 1 is bar 98, which closes at 1098 and opens half a point lower.
    QTest::newRow("open") << "Plot.open(1)" << 1097.5;
    QTest::newRow("high") << "Plot.high(0)" << 1100.0;
    QTest::newRow("low") << "Plot.low(0)" << 1098.0;
    QTest::newRow("volume") << "Plot.volume(0)" << 990.0;
    // Index 2 is bar 97, and half of 97 is 48.5.
    QTest::newRow("openInterest") << "Plot.openInterest(2)" << 48.5;
    QTest::newRow("timestamp") << "Plot.timestamp(99)" << 1.6e12;
    // The conversions count from the number of bars, 100 - x, and not from the last position.
    // Index 0 therefore gives 100, one past the newest bar at 99, and index 1 gives 99.
    QTest::newRow("toArrayIndex(0)") << "Plot.toArrayIndex(0)" << 100.0;
    QTest::newRow("toBarIndex(0)") << "Plot.toBarIndex(0)" << 100.0;
    QTest::newRow("toBarIndex(1)") << "Plot.toBarIndex(1)" << 99.0;
}

void tst_ScriptPlotObject::barAccess()
{
    QFETCH(QString, call);
    QFETCH(double, value);
    const QVariant result = run(call);
    // Checked before the value, so that a script error is reported with its text and not as a
    // wrong number.
    QVERIFY2(!m_error, qPrintable(result.toString()));
    QCOMPARE(result.toDouble(), value);
}

void tst_ScriptPlotObject::seriesOldestFirst()
{
    // Without an argument the call returns the whole series, in the opposite direction to the
    // index: c[0] is the oldest close, the same bar as close(99).
    const QVariantList closes = run(QStringLiteral("var c = Plot.close(); [c.length, c[0], c[99]]")).toList();
    QVERIFY(!m_error);
    QCOMPARE(closes, (QVariantList{100, 1000.0, 1099.0}));
    QCOMPARE(run(QStringLiteral("Plot.timestamp().length")).toInt(), 100);
}

void tst_ScriptPlotObject::barAsAPlainObject()
{
    // Plain: the script reads its fields and can add its own.
    const QVariantMap bar = run(QStringLiteral("var b = Plot.bar(0); b.mine = 1; b")).toMap();
    QVERIFY(!m_error);
    // Index 0 is bar 99, so the open is 1099 - 0.5; the other fields follow from the same bar.
    QCOMPARE(bar.value("open").toDouble(), 1098.5);
    QCOMPARE(bar.value("high").toDouble(), 1100.0);
    QCOMPARE(bar.value("low").toDouble(), 1098.0);
    QCOMPARE(bar.value("close").toDouble(), 1099.0);
    QCOMPARE(bar.value("volume").toDouble(), 990.0);
    QCOMPARE(bar.value("openInterest").toDouble(), 49.5);
    QCOMPARE(bar.value("time").toDouble(), 1.6e12 + 99 * 60000.0);
    QCOMPARE(bar.value("mine").toInt(), 1);
    QCOMPARE(run(QStringLiteral("Plot.bar(99).close")).toDouble(), 1000.0);
    // Past the bars the object still has its fields, and they hold 0. A missing field would be
    // undefined and turn the sum into NaN.
    QCOMPARE(run(QStringLiteral("var b = Plot.bar(100); b.open + b.close + b.time")).toDouble(), 0.0);
}

void tst_ScriptPlotObject::verticalLinesStandAtNMinusX()
{
    // The position is 100 - x with the fraction of x dropped: 0 lands at 100, and 1.9 counts as 1
    // and lands at 99, not at 98.1.
    run(QStringLiteral("Plot.addVLine(0, Plot.newPen(1, 1, 'red'), 'right');"
                       "Plot.addVLine(1.9, Plot.newPen(1, 1, 'red'), 'newest');"));
    ScriptStudyDrawings *plot = m_study->scriptDrawings();
    // The ids come back sorted, not in drawing order: "newest" was drawn second.
    QCOMPARE(plot->drawingIds(), (QStringList{"newest", "right"}));
    // The casts are unchecked and rely on a line being kept as a marker. The drawing must already
    // be on the pane when run() returns, since nothing else is waited for.
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("right"))->xValue(), 100.0);
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("newest"))->xValue(), 99.0);
    QCOMPARE(plot->drawing("right")->plot(), m_study.get());
    // Script drawings are not the user's: they stay out of the pane's drawing list.
    QVERIFY(m_study->drawings().isEmpty());
}

void tst_ScriptPlotObject::drawingsById()
{
    ScriptStudyDrawings *plot = m_study->scriptDrawings();
    // The pane's item list holds items of all kinds, so the markers are picked out by type.
    const auto attachedMarkers = [this] {
        int count = 0;
        for (QwtPlotItem *item : m_study->itemList())
            count += dynamic_cast<PlotMarker *>(item) ? 1 : 0;
        return count;
    };
    // Counting from here keeps markers the pane may have of its own out of the comparison.
    const int before = attachedMarkers();
    // The second line under the same id replaces the first: one marker is added, not two, and it
    // stands at 20.
    run(QStringLiteral("var pen = Plot.newPen(1, 1, '#00ff00');"
                       "Plot.addHLine(10, pen, 'a'); Plot.addHLine(20, pen, 'a');"));
    QCOMPARE(plot->drawingIds(), QStringList{"a"});
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("a"))->yValue(), 20.0);
    QCOMPARE(attachedMarkers(), before + 1);

    // The variable pen was declared by the previous run. The engine keeps its globals from one run
    // to the next, and this line relies on that.
    run(QStringLiteral("Plot.addHLine(30, pen, 'b');"));
    QCOMPARE(attachedMarkers(), before + 2);
    // Removing an id that was not drawn changes nothing and does not disturb the removal before
    // it.
    run(QStringLiteral("Plot.removeDrawing('a'); Plot.removeDrawing('never');"));
    QCOMPARE(plot->drawingIds(), QStringList{"b"});
    QCOMPARE(attachedMarkers(), before + 1);
    // Removing everything takes both the line made earlier in the same run (c) and the one left by
    // a previous run (b).
    run(QStringLiteral("Plot.addHLine(40, pen, 'c'); Plot.removeAllDrawings();"));
    QVERIFY(plot->drawingIds().isEmpty());
    QCOMPARE(attachedMarkers(), before);
}

void tst_ScriptPlotObject::shapesAndTexts()
{
    const QVariant result = run(QStringLiteral(
        "var pen = Plot.newPen(2, 2, 'blue'), brush = Plot.newBrush('yellow', 1);"
        "Plot.addLine(Plot.newLine(10, 1000, 1, 1090), pen, 'line');"
        "Plot.addRect(Plot.newRect(20, 1080, 10, -10), pen, brush, 'rect');"
        "Plot.addEllipse(Plot.newRect(20, 1080, 10, -10), pen, brush, 'ellipse');"
        "Plot.addSymbol(Plot.newPoint(5, 1095), Plot.newSize(8, 8), 2, brush, pen, 'symbol');"
        "Plot.addText(Plot.newPoint(5, 1095), 'text', Plot.newFont('Sans', 9), pen, brush, 'text');"
        "Plot.addLabel(Plot.newPoint(5, 1095), 'label', Plot.newFont('Sans'), pen, brush, 'label');"
        "Plot.replot();"));
    QVERIFY2(!m_error, qPrintable(result.toString()));
    ScriptStudyDrawings *plot = m_study->scriptDrawings();
    // All six kinds share one set of ids, which is again returned sorted.
    QCOMPARE(plot->drawingIds(), (QStringList{"ellipse", "label", "line", "rect", "symbol", "text"}));
    for (const QString &id : plot->drawingIds())
        QVERIFY2(plot->drawing(id) && plot->drawing(id)->plot() == m_study.get(), qPrintable(id));
    // Points follow the same rule as vertical lines: index 5 of 100 bars stands at 95.
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("symbol"))->xValue(), 95.0);
}

// A study file is from outside: its text in a font of 2^31 - 1 points and weight 1000 is
// painted in the application font's size and a normal weight.
void tst_ScriptPlotObject::textsInAnUnsoundFont()
{
    // The host that runs the study says what it replaced, on its own standard error.
    const QVariant result = run(QStringLiteral(
        "Plot.addText(Plot.newPoint(5, 1095), 'text', Plot.newFont('Sans', 2147483647, 1000), "
        "Plot.newPen(1, 1, 'blue'), Plot.newBrush('yellow', 1), 'huge'); Plot.replot();"));
    // An unusable font does not make the script fail; the text is still drawn.
    QVERIFY2(!m_error, qPrintable(result.toString()));
    auto *marker = dynamic_cast<PlotMarker *>(m_study->scriptDrawings()->drawing("huge"));
    QVERIFY(marker);
    const QFont font = marker->label().font();
    // A default QFont is the application's font, so the expected size follows the machine the test
    // runs on.
    QCOMPARE(font.pointSizeF(), QFont().pointSizeF());
    QCOMPARE(font.weight(), int(QFont::Normal));
    // The family was sound and is kept; only the size and the weight are replaced.
    QCOMPARE(font.family(), QStringLiteral("Sans"));
}

// With bar 99 the newest, first is 99 - lower and last is 99 - upper, each kept within 0 to 99.
// The visible value is last minus first, so it is negative here: a view from 50 to 99 gives 49, 0
// and -49.
void tst_ScriptPlotObject::visibleBars_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("visible");

    QTest::newRow("bars 50 to 99") << 50.0 << 99.0 << 49.0 << 0.0 << -49.0;
    // 99 - 130 would be -31, an index no bar has, so last stays at 0.
    QTest::newRow("past the newest bar") << 80.0 << 130.0 << 19.0 << 0.0 << -19.0;
    // 99 - 10.5 is 88.5 and 99 - 20.5 is 78.5; the fractions are dropped to give whole bar
    // indexes.
    QTest::newRow("fractional bounds") << 10.5 << 20.5 << 88.0 << 78.0 << -10.0;
    // 99 + 10 would be 109, beyond the oldest bar, so first stays at 99.
    QTest::newRow("before the oldest bar") << -10.0 << 20.0 << 99.0 << 79.0 << -20.0;
}

void tst_ScriptPlotObject::visibleBars()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, visible);

    m_study->setAxisScale(QwtPlot::xBottom, lower, upper);
    // Qwt only takes over a scale set by setAxisScale() when the axes are updated. Without this
    // call the script could still see the previous bounds.
    m_study->updateAxes();
    QCOMPARE(run(QStringLiteral("Plot.barVisibleFirst")).toDouble(), first);
    QCOMPARE(run(QStringLiteral("Plot.barVisibleLast")).toDouble(), last);
    QCOMPARE(run(QStringLiteral("Plot.barsVisible")).toDouble(), visible);
}

void tst_ScriptPlotObject::valueMakers()
{
    // The value makers are plain functions of the object, whichever engine calls them.
    ScriptPlotObject made;
    ScriptPlotObject *plot = &made;
    // The arguments are width, style and colour, and 2 is Qt::DashLine. The cap and join checked
    // below are not passed in, so they are the maker's own defaults.
    const QPen pen = plot->newPen(3, 2, QStringLiteral("#ff0000"));
    QCOMPARE(pen.color(), QColor(Qt::red));
    QCOMPARE(pen.width(), 3);
    QCOMPARE(pen.style(), Qt::DashLine);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
    // An unknown colour name gives a pen with an invalid colour and no error.
    QVERIFY(!plot->newPen(1, 1, QStringLiteral("no such colour")).color().isValid());
    QCOMPARE(plot->newBrush(QStringLiteral("blue"), 1).style(), Qt::SolidPattern);
    const QFont font = plot->newFont(QStringLiteral("Serif"));
    QCOMPARE(font.family(), QStringLiteral("Serif"));
    QVERIFY(!font.italic());
    QVERIFY(plot->newFont(QStringLiteral("Serif"), 12, 75, true).italic());
    QCOMPARE(plot->newRect(1, 2, 3, 4), QRectF(1, 2, 3, 4));
    QCOMPARE(plot->newLine(1, 2, 3, 4), QLineF(1, 2, 3, 4));
    // Values made in a script come back whole to the drawing calls.
    QCOMPARE(run(QStringLiteral("Plot.newPoint(1, 2)")).toPointF(), QPointF(1, 2));
}

void tst_ScriptPlotObject::runKeepsWhatItLeaves_data()
{
    // Calls: "+a" draws id a (at the call's number as its y), "-a" removes it, "*" removes all,
    // "r" asks for a repaint. Commands: "a@3" the drawing of the third call.
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("commands");

    // The third call takes over the place of the first, so a still comes before b but carries the
    // newer value.
    QTest::newRow("an id drawn again keeps its place") << "+a +b +a" << "a@3 b@2";
    // A removal in between ends that reuse: the first drawing, its removal and the new drawing are
    // all kept, in this order.
    QTest::newRow("removed, then drawn again") << "+a -a +a" << "a@1 -a a@3";
    QTest::newRow("drawn again after another's removal") << "+a +b -b +a" << "a@4 b@2 -b";
    // Removing all makes the drawing of a and the removal of b pointless, so both are dropped. The
    // repaint request stays, and c is the fifth call.
    QTest::newRow("remove all takes what came before") << "+a r -b * +c" << "r * c@5";
    // A second removal of a adds nothing, since a was not drawn in between, and a second repaint
    // adds nothing either.
    QTest::newRow("removes and repaints once each") << "-a -a r +b r -a" << "-a r b@4";
    QStringList loop;
    for (int i = 0; i < 10000; ++i)
        loop << QStringLiteral("+a");
    // Ten thousand calls leave one command, so what a run hands over grows with its ids and not
    // with its calls.
    QTest::newRow("one id in a loop") << loop.join(' ') << "a@10000";
}

void tst_ScriptPlotObject::runKeepsWhatItLeaves()
{
    QFETCH(QString, calls);
    QFETCH(QString, commands);
    // No study, engine or thread is involved: the calls go straight to the object, which records
    // them until they are taken.
    ScriptPlotObject plot;
    int number = 0;
    for (const QString &call : calls.split(' ')) {
        // Counts the removals and repaints too, so the number after @ is the call's position in
        // the row.
        ++number;
        if (call == QLatin1String("*"))
            plot.removeAllDrawings();
        else if (call == QLatin1String("r"))
            plot.replot();
        else if (call.startsWith('-'))
            plot.removeDrawing(call.mid(1));
        else
            plot.addHLine(number, QPen(), call.mid(1));
    }
    QStringList made;
    for (const ScriptDrawingCommand &command : plot.takeCommands()) {
        switch (command.kind) {
        case ScriptDrawingCommand::Replot:
            made << QStringLiteral("r");
            break;
        case ScriptDrawingCommand::RemoveAll:
            made << QStringLiteral("*");
            break;
        case ScriptDrawingCommand::Remove:
            made << '-' + command.id;
            break;
        // The only drawing these rows make is a horizontal line, so its y is the number of the
        // call that made it.
        default:
            made << QStringLiteral("%1@%2").arg(command.id).arg(command.p1.y());
            break;
        }
    }
    QCOMPARE(made.join(' '), commands);
    // The next run starts afresh.
    plot.addHLine(1, QPen(), QStringLiteral("a"));
    // Taking the commands also clears the memory of which ids were recorded. One command is left
    // because only the call just made is in the list.
    QCOMPARE(plot.takeCommands().size(), 1);
}

void tst_ScriptPlotObject::drawingsAreBounded_data()
{
    QTest::addColumn<int>("perRun");     // labels each run draws
    QTest::addColumn<bool>("newIds");    // under ids of their run, or the same ids every run
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("stoppedAt");  // the run that stops the study; 0: none

    const int limit = ScriptStudyDrawings::kLimit;
    // Exactly the limit is allowed, and drawing the same ids again does not add to the count.
    QTest::newRow("the bound itself, redrawn") << limit << false << 3 << 0;
    QTest::newRow("one past the bound in one run") << limit + 1 << false << 2 << 1;
    // The first three runs leave 600, 1,200 and 1,800 drawings and the fourth would reach 2,400.
    // The expected stop at run 4 therefore holds only while kLimit is at least 1,800 and below
    // 2,400.
    QTest::newRow("new ids at every run") << 600 << true << 6 << 4;
}

void tst_ScriptPlotObject::drawingsAreBounded()
{
    QFETCH(int, perRun);
    QFETCH(bool, newIds);
    QFETCH(int, runs);
    QFETCH(int, stoppedAt);

    QSharedPointer<RecordingLogHandler> records;
    studyrig::studyServices().log = recordingLog(&records);
    // A failed check returns from the function early, so the shared log is reset by a guard and
    // not by a last statement. Otherwise later studies would still write to this test's log.
    const auto dropLog = qScopeGuard([] { studyrig::studyServices().log.reset(); });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("flood.js"));
    // The second placeholder is put in as script code: either the variable run, giving ids such as
    // 2-0 that are new each time, or the literal 'id', giving id-0 in every run.
    studyrig::Study study = studyrig::studyOf(path, QStringLiteral(
        "var run = 0;"
        "var obj = { curves: [{}], exec: function () {"
        "  ++run; var pen = Plot.newPen(1, 1, 'red'), brush = Plot.newBrush('yellow', 1), font = Plot.newFont('Sans');"
        "  for (var i = 0; i < %1; ++i)"
        "    Plot.addLabel(Plot.newPoint(1, 1000), 'x', font, pen, brush, %2 + '-' + i);"
        "  return [[1, 2]]; } };").arg(perRun).arg(newIds ? QStringLiteral("run") : QStringLiteral("'id'")));
    study->setSamples(bars(100));
    ScriptStudyDrawings *drawings = study->scriptDrawings();
    // Taken before the first run, so that the later differences count only what the script added.
    const int itemsBefore = study->itemList().size();

    for (int run = 1; run <= runs; ++run) {
        const bool stops = run == stoppedAt;
        if (stoppedAt && run > stoppedAt) {
            // Stopped: a tick runs nothing.
            study->updateAll();
            // runAndWait() is no use here, because no result would arrive and it would wait out
            // its ten seconds. It is enough that the update has not started a run.
            QVERIFY(!study->isRunning());
            continue;
        }
        QVERIFY2(runAndWait(*study), qPrintable(QStringLiteral("run %1").arg(run)));
        QCOMPARE(study->isStopped(), stops);
        if (!stops) {
            // With new ids the drawings of earlier runs stay, so run 3 of 600 holds 1,800. With
            // the same ids the count stays at one run's worth.
            QCOMPARE(drawings->count(), qMin(ScriptStudyDrawings::kLimit, newIds ? run * perRun : perRun));
            QCOMPARE(study->itemList().size(), itemsBefore + drawings->count());
            QVERIFY(records->records.isEmpty());
        }
    }
    if (!stoppedAt)
        return;
    // Its drawings and values are gone, its pane and the log (once) say why.
    QCOMPARE(drawings->count(), 0);
    // The exec function returned a point, so an empty curve shows that the stop discarded the
    // values as well.
    QCOMPARE(static_cast<QwtPlotCurve *>(study->curves().first())->dataSize(), size_t(0));
    const QString limit = QString::number(ScriptStudyDrawings::kLimit);
    const QString notice = study->notice();
    // The notice on the pane names the file only, while the log entry below carries the full path.
    QVERIFY2(notice.startsWith(QStringLiteral("flood.js is stopped: it keeps more than ") + limit), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("file changes")), qPrintable(notice));
    // The updates requested after the stop must not log it again.
    QCOMPARE(records->records.size(), 1);
    QCOMPARE(records->records.first().first, kestal::LogLevel::Error);
    QCOMPARE(records->messages().first(), QStringLiteral("%1 is stopped: it keeps more than %2 drawings.").arg(path, limit));
    // Only the pane's own items and the notice are left.
    QCOMPARE(study->itemList().size(), itemsBefore + 1);

    // New parameters run it again.
    study->setParameters(study->parameters());
    QVERIFY(!study->isStopped());
    QVERIFY(runAndWait(*study));
    // The drawings were cleared, so counting starts from nothing. With 600 a run the study goes
    // on, while the one that exceeds the limit within a single run is stopped again at once.
    QCOMPARE(study->isStopped(), perRun > ScriptStudyDrawings::kLimit);
}

// A study that redraws the same ids (and one id many times within a run) holds the same
// number of items on its pane after the first run, however many runs follow: nothing of a
// replaced drawing stays behind.
void tst_ScriptPlotObject::redrawnIdsHoldTheSameItems()
{
    // The texts and positions change with the run number, so each run really replaces its
    // drawings. The id 'moving' is drawn 200 times within one run, and 'gone' is drawn and removed
    // in the same run.
    studyrig::Study study = studyrig::studyOf(QString(), QStringLiteral(
        "var run = 0;"
        "var obj = { curves: [{}], exec: function () {"
        "  ++run; var pen = Plot.newPen(1, 1, 'red'), brush = Plot.newBrush('yellow', 1), font = Plot.newFont('Sans');"
        "  for (var i = 0; i < 10; ++i) {"
        "    Plot.addLabel(Plot.newPoint(i, 1000 + run % 7), 'l' + run, font, pen, brush, 'label' + i);"
        "    Plot.addHLine(1000 + i + run % 5, pen, 'line' + i);"
        "    Plot.addRect(Plot.newRect(i, 1010, 2, -5), pen, brush, 'rect' + i);"
        "    Plot.addSymbol(Plot.newPoint(i, 1020), Plot.newSize(6, 6), 2, brush, pen, 'symbol' + i);"
        "  }"
        "  for (var k = 0; k < 200; ++k) Plot.addText(Plot.newPoint(1, 1000 + k), 't', font, pen, brush, 'moving');"
        "  Plot.addHLine(900, pen, 'gone'); Plot.removeDrawing('gone');"
        "  if (run % 10 == 0) Plot.removeAllDrawings();"
        "  return [[run]]; } };"));
    study->setSamples(bars(100));
    ScriptStudyDrawings *drawings = study->scriptDrawings();
    QVERIFY(runAndWait(*study));
    // Ten each of labels, lines, rectangles and symbols make 40, and 'moving' is one more. Nothing
    // is left of 'gone'.
    QCOMPARE(drawings->count(), 41);
    const int items = study->itemList().size();
    auto *moving = dynamic_cast<PlotMarker *>(drawings->drawing(QStringLiteral("moving")));
    QVERIFY(moving);
    // The last of the 200 texts wins: k ends at 199, so it stands at 1000 + 199.
    QCOMPARE(moving->yValue(), 1199.0);

    for (int run = 2; run <= 300; ++run) {
        QVERIFY2(runAndWait(*study), qPrintable(QStringLiteral("run %1").arg(run)));
        // A "remove all" takes what came before it in its run, and only that.
        const int expected = run % 10 == 0 ? 0 : 41;
        // Every tenth run ends by removing everything, so its pane holds 41 items fewer and the
        // next run has to bring them back. The items are compared as well as the ids, because a
        // replaced item left attached would not show in the drawing count.
        if (drawings->count() != expected || study->itemList().size() != items - 41 + expected)
            QFAIL(qPrintable(QStringLiteral("run %1: %2 drawings, %3 items (%4 after the first run)")
                                 .arg(run)
                                 .arg(drawings->count())
                                 .arg(study->itemList().size())
                                 .arg(items)));
    }
    // The runs made 241 drawing calls each, 72,300 in all. The study is not stopped, because the
    // bound applies to the drawings held and not to the calls made.
    QVERIFY(!study->isStopped());
}

QTEST_MAIN(tst_ScriptPlotObject)
#include "tst_scriptplotobject.moc"
