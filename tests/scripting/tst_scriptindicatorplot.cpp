// Script studies: where exec's values are drawn, the errors a study reports, pens, titles,
// overlay and axis choices, parameters written into the study object, the broker globals a
// study gets, the time limit on exec, and the study host: the file's top level run once
// there while the pane waits for its description, runs that never block the GUI thread, ticks
// that coalesce while a run is under way, and a study removed mid-run. Fixture
// study files are in data/studies/; studies run offscreen over plain bars, updateAll is called
// directly and the test waits for the result.

#include <QJSEngine>
#include <QSettings>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qwt_plot_marker.h>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_div.h>

#include <memory>

#include "app/facade/appservices.h"
#include "marketdata/tacandles.h"
#include "plot/plotcurve.h"
#include "plot/panenoticeitem.h"
#include "plot/plotdisplayname.h"
#include "support/recordinglog.h"
#include "scriptedbroker.h"
#include "scriptstudyrig.h"
#include "broker/session/offertableproxymodel.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/scriptstudydrawings.h"
#include "scripting/scriptstudyengine.h"
#include "studies/indicatorattributes.h"

namespace {

using studyrig::bars;
using studyrig::Study;
using studyrig::studyOf;
using studyrig::studyServices;

QString fixture(const QString &name)
{
    return QFINDTESTDATA("data/studies/" + name);
}

// updateAll and the wait for its result on the curves.
bool runAndWait(ScriptIndicatorPlot &study)
{
    QSignalSpy applied(&study, &ScriptIndicatorPlot::resultApplied);
    study.updateAll();
    return applied.wait(10000);
}

// The value of code evaluated in the study's engine (an error as its text).
QVariant evaluateIn(ScriptIndicatorPlot &study, const QString &code)
{
    QSignalSpy evaluated(&study, &ScriptIndicatorPlot::evaluated);
    study.evaluate(code);
    if (!evaluated.wait(10000))
        return QStringLiteral("<no answer>");
    return evaluated.first().at(0);
}

// The pane title as shown: the pane draws it in capitals.
QString titleOf(const ScriptIndicatorPlot &study)
{
    const QwtText title = study.displayNameItem()->text();
    return title.font().capitalization() == QFont::AllUppercase ? title.text().toUpper() : title.text();
}

PlotCurve *curve(const ScriptIndicatorPlot &study, int i)
{
    return static_cast<PlotCurve *>(study.curves().value(i));
}

// (x, y) of every sample of a curve.
QList<QPointF> samplesOf(const QwtPlotCurve *line)
{
    QList<QPointF> points;
    for (size_t i = 0; i < line->dataSize(); ++i)
        points << line->sample(i);
    return points;
}

void setScriptingSetting(const QString &key, const QVariant &value)
{
    QSettings settings(studyServices().settingsFile(), QSettings::IniFormat);
    if (value.isValid())
        settings.setValue(QStringLiteral("scripting/") + key, value);
    else
        settings.remove(QStringLiteral("scripting/") + key);
}

// A script time limit for the test's studies, and the log their reports go to (studies made
// while it lives are handed it).
struct LimitedStudies
{
    explicit LimitedStudies(double seconds)
    {
        setScriptingSetting(QStringLiteral("timeLimitSeconds"), seconds);
        studyServices().log = recordingLog(&records);
    }
    ~LimitedStudies() { studyServices().log.reset(); }

    // The text of the log's one record when that is an error, else what the log holds.
    QString loneError() const
    {
        if (records->records.size() == 1 && records->records.first().first == kestal::LogLevel::Error)
            return records->messages().first();
        return QStringLiteral("<%1 records: %2>").arg(records->records.size()).arg(records->messages().join('|'));
    }

    QSharedPointer<RecordingLogHandler> records;
};

} // namespace

class tst_ScriptIndicatorPlot : public QObject
{
    Q_OBJECT

private slots:
    void valuesStandOnTheNewestBars_data();
    void valuesStandOnTheNewestBars();
    void resultsOfTheWrongShape();
    void errorsAreReported_data();
    void errorsAreReported();
    void errorsShowOnThePaneAndInTheLog_data();
    void errorsShowOnThePaneAndInTheLog();
    void defaultPensFromTheSwatches();
    void storedPensAndCurveStyles();
    void noStudyObject();
    void emptyFileDisablesThePane();
    void nameTypeAndUtf8File();
    void overlayOnlyFromABoolean_data();
    void overlayOnlyFromABoolean();
    void valueAxisRange_data();
    void valueAxisRange();
    void parametersWrittenAsText();
    void attributesSyncFromThePane();
    void emptySeriesRunsNothing();
    void goneBarsClearThePane_data();
    void goneBarsClearThePane();
    void ordersOnlyWhenAllowed_data();
    void ordersOnlyWhenAllowed();
    void endlessExecIsInterrupted();
    void stoppedStudyRunsItsChangedFile();
    void ticksDuringARunCoalesce();
    void removedWhileRunning_data();
    void removedWhileRunning();
    void drawingsComeWithTheResult();
    void topLevelRunsOnce();
    void ordersAtTopLevel();
    void endlessTopLevelIsStopped();
    void loadWaitsForABusyThread();
    void gettersHeldToTheLimit_data();
    void gettersHeldToTheLimit();
    void evaluatedValuesHeldToTheLimit_data();
    void evaluatedValuesHeldToTheLimit();
    void stoppedExecSendsNoOrder();
    void tableHandlersAreHeldToTheLimit();
    void stoppedPromiseCallbackIsSaid();
    void longNoticeWrapsInsideThePane();
    void cleanup();
};

void tst_ScriptIndicatorPlot::cleanup()
{
    setScriptingSetting(QStringLiteral("allowOrdersInStudies"), QVariant());
    setScriptingSetting(QStringLiteral("timeLimitSeconds"), QVariant());
}

void tst_ScriptIndicatorPlot::valuesStandOnTheNewestBars_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<QPointF>>("points");

    QTest::newRow("no offset") << 0 << QList<QPointF>{{7, 1}, {8, 2}, {9, 3}};
    QTest::newRow("offset 2") << 2 << QList<QPointF>{{9, 1}, {10, 2}, {11, 3}};
    QTest::newRow("offset -1") << -1 << QList<QPointF>{{6, 1}, {7, 2}, {8, 3}};
}

void tst_ScriptIndicatorPlot::valuesStandOnTheNewestBars()
{
    QFETCH(int, offset);
    QFETCH(QList<QPointF>, points);

    auto *attributes = new cxta::IndicatorAttributes;
    attributes->setBarsOffset(offset);
    Study study = studyOf(fixture("basic.js"), QString(), attributes);
    study->setSamples(bars(10));
    QSignalSpy changed(study.get(), &IndicatorPlot::dataChanged);
    QVERIFY(runAndWait(*study));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(study->curveCount(), 1);
    QCOMPARE(samplesOf(curve(*study, 0)), points);
    // The study object's curve entry got its (unused) output array.
    QCOMPARE(evaluateIn(*study, QStringLiteral("Array.isArray(obj.curves[0].output)")), QVariant(true));
}

void tst_ScriptIndicatorPlot::resultsOfTheWrongShape()
{
    // Row 0 has text and a missing value, row 1 is empty (keeps its data), row 2 is no array.
    Study study = studyOf(QString(), QStringLiteral(R"(
        var calls = 0;
        var obj = { curves: [{}, {}, {}],
                    exec: function () { ++calls;
                                        return calls == 1 ? [[1], [5, 6], [7]]
                                                          : [["4", null, "x"], [], 8]; } };)"));
    study->setSamples(bars(5));
    QVERIFY(runAndWait(*study));
    QCOMPARE(samplesOf(curve(*study, 1)), (QList<QPointF>{{3, 6}, {4, 5}}));
    QVERIFY(runAndWait(*study));
    QCOMPARE(samplesOf(curve(*study, 0)), (QList<QPointF>{{2, 0}, {3, 0}, {4, 4}}));
    QCOMPARE(samplesOf(curve(*study, 1)), (QList<QPointF>{{3, 6}, {4, 5}}));
    QCOMPARE(samplesOf(curve(*study, 2)), (QList<QPointF>{{4, 7}}));

    // A sparse row claiming the largest length draws only where there are bars.
    Study sparse = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{}], exec: function () { var a = [5]; a.length = 4294967295; return [a]; } };"));
    sparse->setSamples(bars(3));
    QVERIFY(runAndWait(*sparse));
    QCOMPARE(samplesOf(curve(*sparse, 0)), (QList<QPointF>{{0, 0}, {1, 0}, {2, 5}}));
}

void tst_ScriptIndicatorPlot::errorsAreReported_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("output");

    QTest::newRow("error object from a file") << true << QString() << QStringList{"%1 returned Error: oops"};
    QTest::newRow("error object from the editor")
        << false << QStringLiteral("var obj = { curves: [{}], exec: function () { throw new Error('oops'); } };")
        << QStringList{"Returned Error: oops"};
    QTest::newRow("a thrown string")
        << false << QStringLiteral("var obj = { curves: [{}], exec: function () { throw 'oops'; } };") << QStringList{};
    QTest::newRow("a returned error object")
        << false << QStringLiteral("var obj = { curves: [{}], exec: function () { return new TypeError('bad'); } };")
        << QStringList{"Returned TypeError: bad"};
    QTest::newRow("debug from exec, both forms")
        << false
        << QStringLiteral("var obj = { curves: [], exec: function () { debug('a'); Orvane.debug('b'); return []; } };")
        << QStringList{"a", "b"};
}

void tst_ScriptIndicatorPlot::errorsAreReported()
{
    QFETCH(bool, fromFile);
    QFETCH(QString, program);
    QFETCH(QStringList, output);

    const QString path = fixture("throwing.js");
    Study study = fromFile ? studyOf(path) : studyOf(QString(), program);
    study->setSamples(bars(10));
    QSignalSpy spy(study.get(), &ScriptIndicatorPlot::scriptOutput);
    QVERIFY(runAndWait(*study));
    QStringList texts;
    for (const QList<QVariant> &signal : spy)
        texts << signal.at(0).toString();
    for (QString &expected : output)
        expected = expected.arg(path);
    QCOMPARE(texts, output);
    // A failing exec leaves the curves as they were: empty.
    if (study->curveCount() > 0)
        QCOMPARE(curve(*study, 0)->dataSize(), size_t(0));
}

void tst_ScriptIndicatorPlot::errorsShowOnThePaneAndInTheLog_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("notice");

    QTest::newRow("exec throws")
        << QStringLiteral("var obj = { curves: [{}], exec: function () { throw new Error('oops'); } };")
        << QStringLiteral("%1 returned Error: oops");
    QTest::newRow("top level throws after obj")
        << QStringLiteral("var obj = { curves: [{}], exec: function () { return [[1]]; } }; throw new Error('top');")
        << QStringLiteral("%1 returned Error: top");
    QTest::newRow("info throws")
        << QStringLiteral("var obj = { curves: [{}], info: function () { null.x; }, exec: function () { return [[1]]; } };")
        << QStringLiteral("%1 returned TypeError: Cannot read property 'x' of null");
}

// A study on a chart has no Study Editor to show its errors: the pane shows them and the log
// keeps them, once however many ticks repeat them. The pane names the file, the error right
// after it (a whole path filled a small pane before the error came); the log has the path.
void tst_ScriptIndicatorPlot::errorsShowOnThePaneAndInTheLog()
{
    QFETCH(QString, program);
    QFETCH(QString, notice);
    const LimitedStudies limited(5);
    const QString path = fixture("basic.js");

    Study study = studyOf(path, program);
    study->setSamples(bars(5));
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(runAndWait(*study));
    QCOMPARE(study->notice(), notice.arg(QStringLiteral("basic.js")));
    QCOMPARE(study->noticeItem()->plot(), static_cast<QwtPlot *>(study.get()));
    QCOMPARE(limited.loneError(), notice.arg(path));
    QVERIFY(!study->isStopped());
}

void tst_ScriptIndicatorPlot::defaultPensFromTheSwatches()
{
    Study study = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [], exec: function () { return []; } };"
        "for (var i = 0; i < 20; ++i) obj.curves.push({ title: 'c' + i });"));
    QCOMPARE(study->curveCount(), 20);
    const QStringList swatches{"#0094ff", "#ff6a00", "#ff006e", "#004586", "#ff420e", "#ffd320", "#579d1c", "#7e0021",
                               "#83caff", "#314004", "#aecf00", "#4b1f6f", "#ff950e", "#c5000b", "#0084d1"};
    for (int i = 0; i < 20; ++i) {
        const QPen pen = curve(*study, i)->pen();
        if (i < 15) {
            QCOMPARE(pen.color().name(), swatches.at(i));
            QCOMPARE(pen.width(), 2);
            QCOMPARE(pen.capStyle(), Qt::SquareCap);
        } else {
            QCOMPARE(pen, QPen());
        }
    }
    QCOMPARE(curve(*study, 7)->title().text(), QStringLiteral("c7"));
    QCOMPARE(study->pens().size(), 20);
}

void tst_ScriptIndicatorPlot::storedPensAndCurveStyles()
{
    auto *attributes = new cxta::IndicatorAttributes;
    attributes->setPens({QVariant::fromValue(QPen(QColor("#123456"), 3))});
    Study study = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{ style: 1 }, { style: 'dots' }, { style: 3 }], exec: function () { return []; } };"),
        attributes);
    QCOMPARE(curve(*study, 0)->pen().color().name(), QStringLiteral("#123456"));
    QCOMPARE(curve(*study, 0)->pen().width(), 3);
    QCOMPARE(curve(*study, 1)->pen(), QPen());
    QCOMPARE(int(curve(*study, 0)->style()), 1);
    QCOMPARE(int(curve(*study, 1)->style()), 0);
    QCOMPARE(int(curve(*study, 2)->style()), 3);
}

void tst_ScriptIndicatorPlot::noStudyObject()
{
    Study study = studyOf(fixture("noobj.js"));
    QVERIFY(study->isEnabled());
    QCOMPARE(titleOf(*study), QStringLiteral("UNDEFINED"));
    QCOMPARE(study->curveCount(), 0);
    QVERIFY(study->curves().isEmpty());
    study->setSamples(bars(10));
    QSignalSpy spy(study.get(), &ScriptIndicatorPlot::scriptOutput);
    QVERIFY(runAndWait(*study));
    QCOMPARE(spy.count(), 0);
}

void tst_ScriptIndicatorPlot::emptyFileDisablesThePane()
{
    Study missing = studyOf(QStringLiteral("/nonexistent/indicators/none.js"));
    QVERIFY(!missing->isEnabled());
    // Named by its file, as a study that runs nothing is, and saying why on its pane.
    QCOMPARE(titleOf(*missing), QStringLiteral("NONE.JS"));
    QVERIFY2(missing->notice().startsWith(QStringLiteral("none.js cannot be read: it does not exist")),
             qPrintable(missing->notice()));
    QCOMPARE(missing->indicatorName(), QStringLiteral("none.js"));
    Study empty = studyOf(QString(), QString());
    QVERIFY(!empty->isEnabled());
}

void tst_ScriptIndicatorPlot::nameTypeAndUtf8File()
{
    const QString path = fixture("utf8name.js");
    Study study = studyOf(path);
    QCOMPARE(study->indicatorName(), QStringLiteral("utf8name.js"));
    QCOMPARE(study->indicatorType(), QStringLiteral("js"));
    QCOMPARE(study->filePath(), path);
    QCOMPARE(titleOf(*study), QString::fromUtf8("\xc3\x89LAN \xe2\x82\xac"));
    QVERIFY(study->source().contains(QString::fromUtf8("\xc3\x89lan")));
    Study fromEditor = studyOf(QString(), QStringLiteral("var obj = { name: 'rsi' };"));
    QCOMPARE(fromEditor->indicatorName(), QString());
    QCOMPARE(titleOf(*fromEditor), QStringLiteral("RSI"));
}

void tst_ScriptIndicatorPlot::overlayOnlyFromABoolean_data()
{
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<bool>("expected");

    // The placement is given by whoever makes the study (the dialog's reading takes "overlay"
    // only from a boolean); what the file says after does not move it.
    QTest::newRow("over the prices, the file says true") << "true" << true;
    QTest::newRow("over the prices, the file says false") << "false" << true;
    QTest::newRow("a pane, the file says true") << "true" << false;
    QTest::newRow("a pane, the file says a text") << "'true'" << false;
    QTest::newRow("a pane, the file says a number") << "1" << false;
}

void tst_ScriptIndicatorPlot::overlayOnlyFromABoolean()
{
    QFETCH(QString, overlay);
    QFETCH(bool, expected);

    Study study = studyOf(QString(), QStringLiteral("var obj = { overlay: %1, curves: [{}] };").arg(overlay), nullptr,
                          nullptr, expected ? StudyPlacement::OverPrices : StudyPlacement::Pane);
    QVERIFY(!study->isLoading());
    QCOMPARE(study->testFlag(IndicatorPlot::Overlay), expected);
    // An overlay never fits a value axis of its own.
    QCOMPARE(study->testFlag(IndicatorPlot::FitValueAxis), !expected);
}

void tst_ScriptIndicatorPlot::valueAxisRange_data()
{
    QTest::addColumn<QString>("yMin");
    QTest::addColumn<QString>("yMax");
    QTest::addColumn<bool>("fit");

    QTest::newRow("attributes without limits") << QString() << QString() << true;
    QTest::newRow("attributes 0 to 100") << "0" << "100" << false;
}

void tst_ScriptIndicatorPlot::valueAxisRange()
{
    QFETCH(QString, yMin);
    QFETCH(QString, yMax);
    QFETCH(bool, fit);

    auto *attributes = new cxta::IndicatorAttributes;
    attributes->setYMin(yMin);
    attributes->setYMax(yMax);
    Study study = studyOf(QString(), QStringLiteral("var obj = { axisMin: 0, axisMax: 100, curves: [{}] };"),
                          attributes);
    QCOMPARE(study->testFlag(IndicatorPlot::FitValueAxis), fit);
    QCOMPARE(study->autoScale(), fit);
    if (!fit) {
        QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).lowerBound(), 0.0);
        QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).upperBound(), 100.0);
    }
    study->setStudyMax(50.0);
    QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).upperBound(), 50.0);
    study->setStudyMinMax(-5.0, 5.0);
    QCOMPARE(study->axisScaleDiv(QwtPlot::yRight).lowerBound(), -5.0);
    QCOMPARE(study->testFlag(IndicatorPlot::FitValueAxis), fit);
}

void tst_ScriptIndicatorPlot::parametersWrittenAsText()
{
    Study study = studyOf(QString(), QStringLiteral(
        "var obj = { parameters: [{ name: 'Period', defaultValue: 10 },"
        "                         { name: 'Factor', defaultValue: 2.5 },"
        "                         { name: 'Kept', value: 'mine', defaultValue: 1 },"
        "                         { name: '3', defaultValue: 0 }] };"));
    const auto valuesOf = [&study] {
        return evaluateIn(*study, QStringLiteral(
            "obj.parameters.map(function (p) { return typeof p.value == 'string' ? p.value : '<' + p.value + '>'; })"))
            .toStringList();
    };
    // Construction applies empty attributes: every entry without a value gets its default.
    QCOMPARE(valuesOf(), (QStringList{"10", "2.5", "mine", "0"}));

    cxta::IndicatorParameters parameters;
    parameters.append(QStringLiteral("0"), 14);
    parameters.append(QStringLiteral("3"), QStringLiteral("by name"));
    study->setParameters(parameters);
    QCOMPARE(valuesOf(), (QStringList{"14", "2.5", "mine", "by name"}));
    QCOMPARE(study->parameters(), parameters);
}

void tst_ScriptIndicatorPlot::attributesSyncFromThePane()
{
    auto *attributes = new cxta::IndicatorAttributes;
    attributes->setYMax(QStringLiteral("9"));
    attributes->setLevels(QStringLiteral("30,70"));
    Study study = studyOf(fixture("basic.js"), QString(), attributes);
    QCOMPARE(attributes->parent(), study.get());
    cxta::IndicatorParameters parameters;
    parameters.append(QStringLiteral("0"), 21);
    study->setParameters(parameters);
    study->setBarsOffset(3);
    cxta::IndicatorAttributes *synced = study->syncAttributes();
    QCOMPARE(synced, attributes);
    QCOMPARE(synced->pens().size(), 1);
    QCOMPARE(synced->pens().at(0).value<QPen>().color().name(), QStringLiteral("#0094ff"));
    QCOMPARE(synced->parameters(), parameters);
    QCOMPARE(synced->barsOffset(), 3);
    QCOMPARE(synced->yMax(), QStringLiteral("9"));
    QCOMPARE(synced->levels(), QStringLiteral("30,70"));
}

void tst_ScriptIndicatorPlot::emptySeriesRunsNothing()
{
    Study study = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{}], exec: function () { debug('ran'); return [[1]]; } };"));
    QSignalSpy spy(study.get(), &ScriptIndicatorPlot::scriptOutput);
    QVERIFY(study->updateAll());
    QVERIFY(!study->isRunning());
    study->setSamples(bars(2));
    QVERIFY(runAndWait(*study));
    QVERIFY(runAndWait(*study));
    QCOMPARE(spy.count(), 2);
}

void tst_ScriptIndicatorPlot::goneBarsClearThePane_data()
{
    QTest::addColumn<bool>("runUnderWay");

    QTest::newRow("after a result") << false;
    QTest::newRow("while a run is under way") << true;
}

// The chart switched to a symbol the feed does not know (or reloads): the bars are gone, and
// the curve, the value and the drawings of the earlier ones go with them, as a TA-Lib study's
// do; a run asked for before brings nothing onto the empty pane.
void tst_ScriptIndicatorPlot::goneBarsClearThePane()
{
    QFETCH(bool, runUnderWay);

    Study study = studyOf(QString(), QStringLiteral(
        "var slow = false;"
        "var obj = { curves: [{}], exec: function () {"
        "    var end = Date.now() + (slow ? 300 : 0); while (Date.now() < end) {}"
        "    Plot.addHLine(Plot.close(0), Plot.newPen(1, 1, 'red'), 'last');"
        "    return [[Plot.close(0), Plot.close(1)]]; } };"));
    study->setSamples(bars(5));
    QVERIFY(runAndWait(*study));
    QCOMPARE(curve(*study, 0)->dataSize(), size_t(2));
    QCOMPARE(study->scriptDrawings()->drawingIds(), QStringList{"last"});

    QSignalSpy applied(study.get(), &ScriptIndicatorPlot::resultApplied);
    if (runUnderWay) {
        evaluateIn(*study, QStringLiteral("slow = true;"));
        study->updateAll();
        QVERIFY(study->isRunning());
    }
    QSignalSpy changed(study.get(), &IndicatorPlot::dataChanged);
    study->setSamples(TACandles());
    QVERIFY(study->updateAll());
    QCOMPARE(changed.count(), 1);
    if (runUnderWay)
        QVERIFY(applied.wait(10000));
    QCOMPARE(curve(*study, 0)->dataSize(), size_t(0));
    QCOMPARE(study->lastValues(), QVector<QVector<double>>());
    QCOMPARE(study->scriptDrawings()->drawingIds(), QStringList());
    QVERIFY(!study->isRunning());

    // The next symbol's bars are computed as ever.
    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{101.0, 102.0}}));
}

void tst_ScriptIndicatorPlot::ordersOnlyWhenAllowed_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("output");

    QTest::newRow("no setting") << QVariant() << QStringList{} << "Returned ReferenceError: Order is not defined";
    QTest::newRow("off") << QVariant(false) << QStringList{} << "Returned ReferenceError: Order is not defined";
    QTest::newRow("on") << QVariant(true) << QStringList{"1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i1000"} << QString();
}

void tst_ScriptIndicatorPlot::ordersOnlyWhenAllowed()
{
    QFETCH(QVariant, setting);
    QFETCH(QStringList, sent);
    QFETCH(QString, output);

    setScriptingSetting(QStringLiteral("allowOrdersInStudies"), setting);
    ScriptedBroker broker;
    broker.login();
    Study study = studyOf(QString(), QStringLiteral(R"(
        var obj = { curves: [{}],
                    exec: function () {
                        var rows = OfferTable.rowCount();
                        Order.createTrueMarketOrder('AUD/USD', 'A1', 1000, 'B', 0, 0);
                        return [[rows]]; } };)"),
                          nullptr, broker.facade.get());
    study->setSamples(bars(3));
    QSignalSpy spy(study.get(), &ScriptIndicatorPlot::scriptOutput);
    QVERIFY(runAndWait(*study));
    QCOMPARE(spy.isEmpty() ? QString() : spy.first().at(0).toString(), output);
    QCOMPARE(broker.commands(sent.size()), sent);
    // The tables are there in either case, as the broker's were when the run was asked for.
    QCOMPARE(evaluateIn(*study, QStringLiteral("OfferTable.instrument(OfferTable.findRowByOfferId('23'))")),
             QVariant(QStringLiteral("EUR/USD")));
}

void tst_ScriptIndicatorPlot::endlessExecIsInterrupted()
{
    const LimitedStudies limited(0.2);

    const QString path = fixture("basic.js");
    Study study = studyOf(path, QStringLiteral(
        "var stuck = false;"
        "var obj = { curves: [{}], exec: function () { while (stuck) {} return [[1, 2]]; } };"));
    study->setSamples(bars(5));
    QVERIFY(runAndWait(*study));
    QCOMPARE(curve(*study, 0)->dataSize(), size_t(2));

    evaluateIn(*study, QStringLiteral("stuck = true;"));
    QElapsedTimer timer;
    timer.start();
    QSignalSpy applied(study.get(), &ScriptIndicatorPlot::resultApplied);
    study->updateAll();
    // The GUI thread goes on while the study thread is stuck; the curves stay until then.
    QVERIFY(study->isRunning());
    QCOMPARE(curve(*study, 0)->dataSize(), size_t(2));
    QVERIFY(applied.wait(5000));
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(study->lastRunInterrupted());
    QCOMPARE(curve(*study, 0)->dataSize(), size_t(0));
    QVERIFY2(limited.loneError().contains(path), qPrintable(limited.loneError()));

    // The study stays stopped, and its pane says so: the next tick runs nothing, so a stuck
    // study does not hold the study thread for a limit on every tick.
    QVERIFY(study->isStopped());
    QVERIFY2(study->notice().contains(QStringLiteral("stopped")), qPrintable(study->notice()));
    QCOMPARE(study->noticeItem()->plot(), static_cast<QwtPlot *>(study.get()));
    evaluateIn(*study, QStringLiteral("stuck = false;"));
    study->updateAll();
    QVERIFY(!study->isRunning());
    QVERIFY(study->isStopped());

    // New parameters (the study dialog's OK) run it again, and the engine is usable again.
    study->setParameters(study->parameters());
    QVERIFY(!study->isStopped());
    QVERIFY(runAndWait(*study));
    QVERIFY(!study->lastRunInterrupted());
    QCOMPARE(curve(*study, 0)->dataSize(), size_t(2));
    QCOMPARE(study->notice(), QString());
}

void tst_ScriptIndicatorPlot::stoppedStudyRunsItsChangedFile()
{
    const LimitedStudies limited(0.2);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stuck.js"));
    const auto write = [&path](const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    };
    QVERIFY(write("var obj = { name: 'Stuck', curves: [{}, {}], exec: function () { while (true) {} } };"));
    Study study = studyOf(path);
    study->setSamples(bars(5));
    QVERIFY(runAndWait(*study));
    QVERIFY(study->isStopped());
    QVERIFY2(study->notice().contains(QStringLiteral("file changes")), qPrintable(study->notice()));

    // The same text written again is no change: the study stays stopped.
    QSignalSpy applied(study.get(), &ScriptIndicatorPlot::resultApplied);
    QVERIFY(write("var obj = { name: 'Stuck', curves: [{}, {}], exec: function () { while (true) {} } };"));
    QVERIFY(!applied.wait(500));
    QVERIFY(study->isStopped());

    // The user's fix on disk runs the new text at once, in the pane as it is.
    QVERIFY(write("var obj = { name: 'Fixed', curves: [{ title: 'one' }], exec: function () { return [[4, 5]]; } };"));
    QVERIFY(applied.wait(5000));
    QVERIFY(!study->isStopped());
    QVERIFY(!study->lastRunInterrupted());
    QCOMPARE(titleOf(*study), QStringLiteral("FIXED"));
    QCOMPARE(curve(*study, 0)->title().text(), QStringLiteral("one"));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{5.0, 4.0}}));
    QCOMPARE(curve(*study, 1)->dataSize(), size_t(0));
    QCOMPARE(study->notice(), QString());
    // And it goes on running with the ticks.
    QVERIFY(runAndWait(*study));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{5.0, 4.0}}));
}

void tst_ScriptIndicatorPlot::ticksDuringARunCoalesce()
{
    // Each run takes about 150 ms of the study thread and counts itself.
    Study study = studyOf(QString(), QStringLiteral(
        "var runs = 0;"
        "var obj = { curves: [{}], exec: function () { ++runs; var end = Date.now() + 150;"
        "                                              while (Date.now() < end) {}"
        "                                              return [[Plot.close(0)]]; } };"));
    study->setSamples(bars(5));
    QSignalSpy applied(study.get(), &ScriptIndicatorPlot::resultApplied);
    for (int tick = 0; tick < 20; ++tick) {
        TACandles moved = bars(5);
        moved.close[4] = 200.0 + tick;
        study->setSamples(moved);
        study->updateAll();
    }
    QVERIFY(study->isRunning());
    QVERIFY(study->hasPendingRun());
    QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, 5000);
    QVERIFY(!study->isRunning());
    QVERIFY(!study->hasPendingRun());
    QTest::qWait(200);
    QCOMPARE(applied.count(), 2);
    QCOMPARE(evaluateIn(*study, QStringLiteral("runs")).toInt(), 2);
    // The second run was the newest state, not the second tick.
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{219.0}}));
    QCOMPARE(curve(*study, 0)->sample(0), QPointF(4, 219));
}

void tst_ScriptIndicatorPlot::removedWhileRunning_data()
{
    QTest::addColumn<bool>("endless");

    QTest::newRow("slow exec") << false;
    QTest::newRow("endless exec") << true;
}

void tst_ScriptIndicatorPlot::removedWhileRunning()
{
    QFETCH(bool, endless);

    // Under the default limit (5 s) an endless exec would hold the study thread for 5 s: the
    // next study answering well before that shows the removal ended the run itself.
    Study study = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{}], exec: function () { var end = Date.now() + %1;"
        "                                              while (Date.now() < end) {} return [[1]]; } };")
                                          .arg(endless ? QStringLiteral("1e12") : QStringLiteral("300")));
    study->setSamples(bars(5));
    study->updateAll();
    QTest::qWait(50);
    QVERIFY(study->isRunning());
    QPointer<ScriptIndicatorPlot> watched(study.get());
    QElapsedTimer timer;
    timer.start();
    study.reset();
    QVERIFY(!watched);

    // The thread is free again well within the limit: another study gets its result.
    Study next = studyOf(fixture("basic.js"));
    next->setSamples(bars(10));
    QVERIFY(runAndWait(*next));
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(curve(*next, 0)->dataSize(), size_t(3));
}

void tst_ScriptIndicatorPlot::drawingsComeWithTheResult()
{
    Study study = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{}], exec: function () {"
        "    Plot.addHLine(Plot.close(0), Plot.newPen(1, 1, 'red'), 'last');"
        "    return [[Plot.close(0)]]; } };"));
    study->setSamples(bars(5));
    QVERIFY(runAndWait(*study));
    ScriptStudyDrawings *drawings = study->scriptDrawings();
    QCOMPARE(drawings->drawingIds(), QStringList{"last"});
    QwtPlotItem *first = drawings->drawing("last");
    QCOMPARE(first->plot(), study.get());
    QCOMPARE(static_cast<QwtPlotMarker *>(first)->yValue(), 104.0);

    TACandles moved = bars(5);
    moved.close[4] = 150.0;
    study->setSamples(moved);
    QVERIFY(runAndWait(*study));
    QCOMPARE(drawings->drawingIds(), QStringList{"last"});
    QCOMPARE(static_cast<QwtPlotMarker *>(drawings->drawing("last"))->yValue(), 150.0);
    QVERIFY(!study->itemList().contains(first) || drawings->drawing("last") == first);
}

void tst_ScriptIndicatorPlot::topLevelRunsOnce()
{
    // The engine keeps its globals: a second run of the file in it would count 2, and what the
    // top level says would come twice.
    const QString program = QStringLiteral(
        "var loads = (typeof loads == 'number' ? loads : 0) + 1;"
        "debug('top level ' + loads);"
        "var obj = { name: 'Once', curves: [{ title: 'loads' }],"
        "            exec: function () { debug('exec'); return [[loads]]; } };"
        "throw new Error('after obj');");
    Study study = std::make_unique<ScriptIndicatorPlot>(studyServices(), studyrig::studyHost(), QString(), program,
                                                        new cxta::IndicatorAttributes, nullptr);
    // What the top level says is on its way, not lost.
    QSignalSpy spy(study.get(), &ScriptIndicatorPlot::scriptOutput);
    QVERIFY(studyrig::waitForLoad(study.get()));
    // Named and made as the file describes it; the error thrown after "obj" shows nothing, as ever.
    QCOMPARE(titleOf(*study), QStringLiteral("ONCE"));
    QCOMPARE(study->curveCount(), 1);
    QCOMPARE(curve(*study, 0)->title().text(), QStringLiteral("loads"));
    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{1.0}}));
    QStringList texts;
    for (const QList<QVariant> &signal : spy)
        texts << signal.at(0).toString();
    QCOMPARE(texts, (QStringList{"top level 1", "exec"}));
    QCOMPARE(evaluateIn(*study, QStringLiteral("loads")).toInt(), 1);
}

void tst_ScriptIndicatorPlot::ordersAtTopLevel()
{
    setScriptingSetting(QStringLiteral("allowOrdersInStudies"), true);
    ScriptedBroker broker;
    broker.login();
    // "Order" and the tables before "obj": any failure here leaves no study object behind.
    Study study = studyOf(QString(), QStringLiteral(R"(
        Order.createTrueMarketOrder('AUD/USD', 'A1', 1000, 'B', 0, 0);
        var offersAtLoad = OfferTable.rowCount();
        var obj = { name: 'Ordered', overlay: true, curves: [{ title: 'offers' }],
                    exec: function () { return [[offersAtLoad, OfferTable.rowCount()]]; } };)"),
                          nullptr, broker.facade.get(), StudyPlacement::OverPrices);
    QCOMPARE(titleOf(*study), QStringLiteral("ORDERED"));
    QVERIFY(study->testFlag(IndicatorPlot::Overlay));
    QCOMPARE(study->curveCount(), 1);
    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{2.0, 2.0}}));
    // One order: the top level ran once.
    QCOMPARE(broker.commands(1), QStringList{"1=CreateOrder 22=OM 2=A1 3=22 5=B 6=i1000"});
}

void tst_ScriptIndicatorPlot::endlessTopLevelIsStopped()
{
    const LimitedStudies limited(2);

    const QString path = fixture("basic.js");
    QElapsedTimer timer;
    timer.start();
    Study study = studyOf(path, QStringLiteral(
        "var obj = { name: 'Stuck', curves: [{}], exec: function () { return [[7]]; } };"
        "while (true) {}"));
    QVERIFY(timer.elapsed() >= 1900);
    const QString error = limited.loneError();
    QVERIFY2(error.contains(path) && error.contains(QStringLiteral("while it was loaded")), qPrintable(error));
    // What "obj" held when the limit struck still describes the study, and exec still runs. The
    // endless top level ran once: nothing holds the study thread for another limit, so the
    // first result comes well within one.
    QCOMPARE(titleOf(*study), QStringLiteral("STUCK"));
    timer.restart();
    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QVERIFY2(timer.elapsed() < 1900, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{7.0}}));
}

void tst_ScriptIndicatorPlot::loadWaitsForABusyThread()
{
    // A run of another study holds the study thread for 500 ms when the next study is made.
    Study slow = studyOf(QString(), QStringLiteral(
        "var obj = { curves: [{}], exec: function () { var end = Date.now() + 500;"
        "                                              while (Date.now() < end) {} return [[1]]; } };"));
    slow->setSamples(bars(5));
    slow->updateAll();
    QTest::qWait(50);
    QVERIFY(slow->isRunning());
    QSignalSpy applied(slow.get(), &ScriptIndicatorPlot::resultApplied);
    Study next = studyOf(QString(), QStringLiteral("var obj = { name: 'Next', curves: [{}, {}] };"));
    QCOMPARE(titleOf(*next), QStringLiteral("NEXT"));
    QCOMPARE(next->curveCount(), 2);
    // The run the load waited for still brings its result (while the test waited for the
    // load, or after).
    QVERIFY(applied.count() > 0 || applied.wait(10000));
    QCOMPARE(slow->lastValues(), (QVector<QVector<double>>{{1.0}}));
}

void tst_ScriptIndicatorPlot::gettersHeldToTheLimit_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("execInterrupted");

    // Each getter is script code the study thread runs outside the top level and exec.
    QTest::newRow("a getter of obj")
        << "var obj = { curves: [{}], exec: function () { return [[1]]; }, get name() { while (true) {} } };"
        << false;
    QTest::newRow("a getter of a parameter entry")
        << "var obj = { parameters: [{ get name() { while (true) {} } }], curves: [{}],"
           "            exec: function () { return [[1]]; } };"
        << false;
    QTest::newRow("a getter in exec's result")
        << "var obj = { curves: [{}], exec: function () { var rows = [[1]];"
           "    Object.defineProperty(rows, 0, { get: function () { while (true) {} } }); return rows; } };"
        << true;
}

void tst_ScriptIndicatorPlot::gettersHeldToTheLimit()
{
    QFETCH(QString, program);
    QFETCH(bool, execInterrupted);

    setScriptingSetting(QStringLiteral("timeLimitSeconds"), 0.3);
    Study study = studyOf(QString(), program);
    study->setSamples(bars(3));
    // A getter left running would hold the study thread, and this result, for good.
    QVERIFY(runAndWait(*study));
    QCOMPARE(study->lastRunInterrupted(), execInterrupted);
    QCOMPARE(study->lastValues(), execInterrupted ? QVector<QVector<double>>() : QVector<QVector<double>>{{1.0}});
}

void tst_ScriptIndicatorPlot::evaluatedValuesHeldToTheLimit_data()
{
    QTest::addColumn<QString>("code");

    QTest::newRow("endless getter") << "({ get a() { while (true) {} } })";
    QTest::newRow("Proxy with an endless trap") << "new Proxy({}, { ownKeys: function () { while (true) {} } })";
    QTest::newRow("array with an endless element getter")
        << "var a = [1]; Object.defineProperty(a, 0, { get: function () { while (true) {} } }); a";
    QTest::newRow("error with an endless toString")
        << "var e = new Error('x'); e.toString = function () { while (true) {} }; e";
}

// The study editor's evaluation hands back a value read from the script's object: read past
// the limit, an endless getter held the study thread, and every script study with it, for good.
void tst_ScriptIndicatorPlot::evaluatedValuesHeldToTheLimit()
{
    QFETCH(QString, code);
    setScriptingSetting(QStringLiteral("timeLimitSeconds"), 0.3);
    Study study = studyOf(QString(), QStringLiteral("var obj = { curves: [{}], exec: function () { return [[1]]; } };"));
    QCOMPARE(evaluateIn(*study, code), QVariant(QStringLiteral("Script interrupted")));
    QCOMPARE(evaluateIn(*study, QStringLiteral("6 * 7")).toInt(), 42);
    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{1.0}}));
}

void tst_ScriptIndicatorPlot::stoppedExecSendsNoOrder()
{
    setScriptingSetting(QStringLiteral("allowOrdersInStudies"), true);
    setScriptingSetting(QStringLiteral("timeLimitSeconds"), 0.3);
    ScriptedBroker broker;
    broker.login();
    // The engine calls the order with the instrument it could not read once the limit stopped
    // the name's toString.
    Study study = studyOf(QString(), QStringLiteral(R"(
        var obj = { curves: [{}],
                    exec: function () {
                        Order.createTrueMarketOrder({ toString: function () { for (;;) {} } }, 'A1', 1000, 'B', 0, 0);
                        return [[1]]; } };)"),
                          nullptr, broker.facade.get());
    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QVERIFY(study->lastRunInterrupted());
    QCOMPARE(broker.commands(0), QStringList());
}

// A study's tables change with the broker's between runs: a handler the study connected to
// one of their signals runs then, on the study thread, outside exec. It is held to the limit
// like exec, said on the study's output and disconnected; exec goes on.
void tst_ScriptIndicatorPlot::tableHandlersAreHeldToTheLimit()
{
    const LimitedStudies limited(0.2);
    ScriptedBroker broker;
    broker.login();
    Study study = studyOf(QString(), QStringLiteral(R"(
        var calls = 0;
        OfferTable.dataChanged.connect(function onPrices() { ++calls; for (;;) {} });
        var obj = { name: 'Handled', overlay: true, curves: [{ title: 'calls' }],
                    exec: function () { return [[calls]]; } };)"),
                          nullptr, broker.facade.get());
    QSignalSpy said(study.get(), &ScriptIndicatorPlot::scriptOutput);
    study->setSamples(bars(1));
    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    for (const double bid : {0.7010, 0.7020}) {
        const int before = prices.count();
        broker.pushPrice("22", bid, bid + 0.0002);
        QVERIFY(QTest::qWaitFor([&] { return prices.count() > before; }, 5000));
        QVERIFY(runAndWait(*study));
        QVERIFY(!study->lastRunInterrupted());
        QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{1.0}}));
    }
    QStringList lines;
    for (const QList<QVariant> &line : said)
        lines << line.constFirst().toString();
    const QString stop = QStringLiteral("Script interrupted: The function onPrices connected to a signal ran "
                                        "longer than the time limit of 0.2 s and was disconnected.");
    QCOMPARE(lines, QStringList{stop});
    // The pane and the log say it too, and the pane keeps saying it after exec's runs.
    QCOMPARE(study->notice(), stop);
    QCOMPARE(limited.loneError(), stop);
}

// A promise's callback runs after the top level has returned, outside every run: stopped at
// the limit, it is said where a stopped handler is, on the pane (the file's name) and in the
// log (its path), and the study goes on.
void tst_ScriptIndicatorPlot::stoppedPromiseCallbackIsSaid()
{
    const LimitedStudies limited(0.2);
    const QString path = fixture("basic.js");
    Study study = studyOf(path, QStringLiteral(
        "Promise.resolve(1).then(function laterForever() { for (;;) {} });"
        "var obj = { name: 'Later', curves: [{}], exec: function () { return [[7]]; } };"));
    const QString stop = QStringLiteral("Script interrupted: The function laterForever given to a promise ran longer "
                                        "than the time limit of 0.2 s and was stopped.");
    QTRY_COMPARE_WITH_TIMEOUT(study->notice(), QStringLiteral("basic.js: ") + stop, 5000);
    QCOMPARE(study->noticeItem()->plot(), static_cast<QwtPlot *>(study.get()));
    QCOMPARE(limited.loneError(), path + QStringLiteral(": ") + stop);

    study->setSamples(bars(3));
    QVERIFY(runAndWait(*study));
    QVERIFY(!study->isStopped());
    QCOMPARE(study->lastValues(), (QVector<QVector<double>>{{7.0}}));
    QCOMPARE(study->notice(), QStringLiteral("basic.js: ") + stop);
    QCOMPARE(limited.records->records.size(), 1);
}

// The stop of a promise's callback is a long sentence: on a 560-pixel pane its lines wrap
// inside the canvas and every line shows, instead of one centred line cut at both sides;
// the log keeps the whole text with the path.
void tst_ScriptIndicatorPlot::longNoticeWrapsInsideThePane()
{
    const LimitedStudies limited(0.2);
    const QString path = fixture("basic.js");
    Study study = studyOf(path, QStringLiteral(
        "Promise.resolve(1).then(function f() { for (;;) {} });"
        "var obj = { name: 'Later', curves: [{}], exec: function () { return [[7]]; } };"));
    const QString stop = QStringLiteral("Script interrupted: The function f given to a promise ran longer than the "
                                        "time limit of 0.2 s and was stopped.");
    QTRY_COMPARE_WITH_TIMEOUT(study->notice(), QStringLiteral("basic.js: ") + stop, 5000);
    QCOMPARE(limited.loneError(), path + QStringLiteral(": ") + stop);

    study->resize(560, 120);
    study->show();
    QVERIFY(QTest::qWaitForWindowExposed(study.get()));
    study->replot();
    QWidget *canvas = study->canvas();
    const QRectF area = canvas->rect();
    QVERIFY2(area.width() < QFontMetricsF(canvas->font()).horizontalAdvance(study->notice()),
             "the pane must be narrower than the text for the test to mean something");

    // The text's rectangle lies in the canvas and holds every wrapped line.
    const PaneNoticeItem *label = study->noticeItem();
    const QRectF rect = label->textRect(area, canvas->font());
    QVERIFY2(area.contains(rect), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                 .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                                                 .arg(area.width()).arg(area.height())));
    const QFont font = label->fittedFont(area, canvas->font());
    const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(0.0, 0.0, rect.width(), 1e6),
                                                           label->wrapFlags(area, font), study->notice());
    QVERIFY(needed.width() <= rect.width() + 0.5);
    QVERIFY(needed.height() <= rect.height() + 0.5);
    QVERIFY(needed.height() >= 2 * QFontMetricsF(font).lineSpacing());

    // On screen: the red text keeps off the canvas' left and right edges.
    const QImage picture = canvas->grab().toImage();
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QVERIFY2(right >= 0, "no text drawn");
    QVERIFY2(left > 0 && right < picture.width() - 1,
             qPrintable(QStringLiteral("red from x %1 to %2 of %3").arg(left).arg(right).arg(picture.width())));
    QVERIFY2(bottom - top >= QFontMetricsF(font).lineSpacing(),
             qPrintable(QStringLiteral("red from y %1 to %2").arg(top).arg(bottom)));
}

QTEST_MAIN(tst_ScriptIndicatorPlot)
#include "tst_scriptindicatorplot.moc"
