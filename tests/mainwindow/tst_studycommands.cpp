// The main window's study and script commands: built-in studies through their actions, TA-Lib
// studies through the study browser, the Studies menu and the attributes dialog, the chart type, commands without an active chart, the Scripts and custom studies menus built
// from their folders (the study files read in a host while the window is already up, a file
// that crashes or stalls the reading listed by its name and not read again), and trading
// scripts run from a file with their results and errors shown.

#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

#include <qwt_plot_curve.h>

#include "app/facade/appservices.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "mainwindow/mainwindowstudies.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindowrig.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/orvane.h"
#include "plot/qtachartplot.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyfilefaults.h"
#include "widgets/lineedit.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "studies/talib/studydialog.h"
#include "studies/talib/talibindicatorplot.h"
#include "studies/talib/taoptinputmodel.h"
#include "support/faultystudyhost.h"
#include "support/recordinglog.h"
#include "support/testtime.h"

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList plainTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : QString(action->text()).remove(QLatin1Char('&')));
    return texts;
}

// Waits until the window's custom studies scan has read (or skipped) every file: a file that
// stalls the reading costs its host twice the limit and a second.
bool scanned(OrvaneMainWindow *window)
{
    auto *studies = window->findChild<MainWindowStudies *>();
    return studies && QTest::qWaitFor([studies] { return !studies->isScanningCustomStudies(); }, testsupport::scaledMs(60000));
}

// The study dialog of the window, once its reading has answered.
ScriptIndicatorDialog *readDialog(OrvaneMainWindow *window)
{
    ScriptIndicatorDialog *dialog = nullptr;
    QTest::qWaitFor([&] {
        dialog = window->findChild<ScriptIndicatorDialog *>();
        return dialog && !dialog->isReading();
    }, testsupport::scaledMs(30000));
    return dialog;
}

// A Run Script of the file, over once its text was read and the run said how it went.
bool runScript(OrvaneMainWindow *window, const QString &path)
{
    auto *studies = window->findChild<MainWindowStudies *>();
    QSignalSpy ran(studies, &MainWindowStudies::scriptRan);
    return QMetaObject::invokeMethod(window, "runScriptFromFile", Q_ARG(QString, path))
        && (ran.count() > 0 || ran.wait(testsupport::scaledMs(30000)));
}

} // namespace

class tst_StudyCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::useFaultyStudyHost(); }
    void init();
    void cleanup() { m_rig.reset(); }

    void builtInStudyActions_data();
    void builtInStudyActions();
    void taLibStudiesThroughTheDialogs();
    void changeChartTypeSetsTheActiveChartsType();
    void withoutActiveChartNothingHappens();
    void scriptMenusListTheirFoldersWithoutRegardToCase();
    void scriptRunsAreReported_data();
    void scriptRunsAreReported();
    void endlessScriptRunIsInterrupted_data();
    void endlessScriptRunIsInterrupted();
    void customStudiesGoOnTheActiveChart();
    void stoppedStudyScanIsListedByFileAndLogged();
    void crashingStudyFileIsSkippedAtTheNextStart_data();
    void crashingStudyFileIsSkippedAtTheNextStart();
    void skippedStudyRunsWhenAddedAgain();
    void oddStudyFilesAreListedAndNeverRead();
    void throwingStudyFileKeepsItsName_data();
    void throwingStudyFileKeepsItsName();

private:
    QString scripts() const { return m_rig->folders().settingsPath(QStringLiteral("scripts")); }

    std::unique_ptr<mainwindowtest::MainWindowRig> m_rig;
    OrvaneMainWindow *m_window = nullptr;
    QTAChartChart *m_chart = nullptr;
    QSharedPointer<RecordingLogHandler> m_log;
};

void tst_StudyCommands::init()
{
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    m_rig->useFeed();
    m_window = m_rig->createWindow(BrokerType::Crypto);
    m_window->setLog(recordingLog(&m_log));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(!m_window->workspaceWidget()->panes().isEmpty());
    m_window->workspaceWidget()->setActiveSubWindow(m_window->workspaceWidget()->panes().first());
    m_chart = m_window->activeChart();
    QVERIFY(m_chart);
}

void tst_StudyCommands::builtInStudyActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("pane");
    QTest::newRow("Volume") << "actionPlotVolume" << true;
    QTest::newRow("ICHIMOKU") << "actionPlotIchimoku" << false;
    QTest::newRow("MA") << "actionMoving_Average" << false;
    QTest::newRow("Stoch") << "actionStochastic_Oscillator" << true;
    QTest::newRow("MACD") << "actionMACD" << true;
    QTest::newRow("RSI") << "actionRelativeStrengthIndex" << true;
    QTest::newRow("PIVOTS") << "actionPlotPivotPoints" << false;
    QTest::newRow("Trades Plot") << "actionPlotTrades" << false;
    QTest::newRow("Closed Trades Plot") << "actionPlotClosedTrades" << false;
    QTest::newRow("Orders Plot") << "actionPlotOrders" << false;
    QTest::newRow("Offer Alarm Plot") << "actionPlotAlarms" << false;
    QTest::newRow("BestBidAskLines") << "actionBest_Bid_Ask_Lines" << false;
}

void tst_StudyCommands::builtInStudyActions()
{
    QFETCH(QString, action);
    QFETCH(bool, pane);
    const int panes = m_chart->studyPlots().size();
    const int overlays = m_chart->pricePlot()->overlayIndicators().size();

    auto *command = m_window->findChild<QAction *>(action);
    QVERIFY(command);
    command->trigger();

    QCOMPARE(m_chart->studyPlots().size(), panes + (pane ? 1 : 0));
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().size(), overlays + (pane ? 0 : 1));
    if (!pane) // made under its key, which the chart file stores
        QCOMPARE(m_chart->pricePlot()->overlayIndicators().constLast()->indicatorName(),
                 QString::fromLatin1(QTest::currentDataTag()));

    // Keys compare exactly: the same study in other letters is no study.
    QVERIFY(QMetaObject::invokeMethod(m_window, "attachBuiltInStudy",
                                      Q_ARG(QString, QString::fromLatin1(QTest::currentDataTag()).toLower())));
    QCOMPARE(m_chart->studyPlots().size(), panes + (pane ? 1 : 0));
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().size(), overlays + (pane ? 0 : 1));
}

// Insert Study: the browser's choice opens the attributes dialog, whose OK adds the study to
// the active chart (a pane, or an overlay for a function drawn over the prices). A dialog
// closed without OK adds nothing and leaves nothing behind.
void tst_StudyCommands::taLibStudiesThroughTheDialogs()
{
    m_rig->answerCharts();
    QVERIFY(m_chart->candles()->size() > 0);
    const int panes = m_chart->studyPlots().size();
    const int overlays = m_chart->pricePlot()->overlayIndicators().size();

    m_window->form()->actionInsert_Study->trigger();
    auto *browser = m_window->findChild<StudyDialog *>();
    QVERIFY(browser);
    QTest::keyClicks(browser->filterEdit(), QStringLiteral("Relative Strength"));
    QTest::keyClick(browser->filterEdit(), Qt::Key_Return);
    auto *dialog = m_window->findChild<IndicatorParameterDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->windowTitle().startsWith(QLatin1String("RSI (")));
    dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 9.0);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_chart->studyPlots().size(), panes + 1);
    auto *rsi = qobject_cast<TaLibIndicatorPlot *>(m_chart->studyPlots().constLast());
    QVERIFY(rsi);
    QCOMPARE(rsi->title(), QStringLiteral("RSI (9)"));
    QTRY_VERIFY(rsi->curves().first()->plot() && static_cast<QwtPlotCurve *>(rsi->curves().first())->dataSize() > 0);

    QTRY_VERIFY(!m_window->findChild<IndicatorParameterDialog *>());

    // The Studies menu lists every function by its description under its group.
    QMenu *overlap = nullptr;
    for (QAction *action : m_window->form()->menuIndicators->actions()) {
        if (action->menu() && QString(action->menu()->title()).remove(QLatin1Char('&')) == QLatin1String("Overlap Studies"))
            overlap = action->menu();
    }
    QVERIFY(overlap);
    QAction *sma = nullptr;
    for (QAction *action : overlap->actions()) {
        if (action->data().toString() == QLatin1String("SMA"))
            sma = action;
    }
    QVERIFY(sma);
    QCOMPARE(QString(sma->text()).remove(QLatin1Char('&')), QStringLiteral("Simple Moving Average"));

    sma->trigger();
    QPointer<IndicatorParameterDialog> cancelled = m_window->findChild<IndicatorParameterDialog *>();
    QVERIFY(cancelled);
    QPointer<cxta::IndicatorAttributes> unused = cancelled->updatedAttributes();
    QVERIFY(unused);
    cancelled->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY(!cancelled);
    QVERIFY(!unused);
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().size(), overlays);

    sma->trigger();
    QVERIFY(m_window->findChild<IndicatorParameterDialog *>());
    m_window->findChild<IndicatorParameterDialog *>()->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().size(), overlays + 1);
    QCOMPARE(m_chart->studyPlots().size(), panes + 1);
}

void tst_StudyCommands::changeChartTypeSetsTheActiveChartsType()
{
    m_window->form()->actionHeikinAshi_Chart->trigger();
    QCOMPARE(m_chart->chartType(), int(Orvane::HeikinAshi));
    m_window->form()->actionRenko_Chart->trigger();
    QCOMPARE(m_chart->chartType(), int(Orvane::Renko));
    // A number that is no chart type leaves the chart as it is.
    QVERIFY(QMetaObject::invokeMethod(m_window, "changeChartType", Q_ARG(int, 20)));
    QVERIFY(QMetaObject::invokeMethod(m_window, "changeChartType", Q_ARG(int, -1)));
    QCOMPARE(m_chart->chartType(), int(Orvane::Renko));
}

void tst_StudyCommands::withoutActiveChartNothingHappens()
{
    m_window->workspaceWidget()->closeAllSubWindows();
    QTRY_VERIFY(m_window->workspaceWidget()->panes().isEmpty());
    QTRY_VERIFY(!m_window->activeChart());
    m_window->statusBar()->clearMessage();

    const char *const commands[] = {"actionPlotVolume", "actionMACD", "actionMoving_Average", "actionPlotPivotPoints",
                                    "actionHeikinAshi_Chart", "actionInsert_Study", "actionReloadAllData",
                                    "actionReload_Built_Bars", "actionReset_Scales"};
    for (const char *name : commands) {
        auto *action = m_window->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        action->trigger();
    }
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    QVERIFY(m_log->records.isEmpty());
}

void tst_StudyCommands::scriptMenusListTheirFoldersWithoutRegardToCase()
{
    for (const char *name : {"beta.js", "Alpha.js", "gamma.js", "Delta.js"})
        writeFile(scripts() + QLatin1Char('/') + QLatin1String(name), "return 1;");
    writeFile(scripts() + QStringLiteral("/notes.txt"), "not a script");
    QDir().mkpath(scripts() + QStringLiteral("/folder.js"));

    m_window->form()->actionRescan_Scripts_Folder->trigger();
    QMenu *menu = m_window->form()->menuScripts;
    QCOMPARE(plainTexts(menu), QStringList({m_window->form()->actionRun_Script->text().remove(QLatin1Char('&')), "-",
                                            "Alpha", "beta", "Delta", "gamma"}));
    QCOMPARE(menu->actions().at(2)->data().toString(), QFileInfo(scripts() + "/Alpha.js").absoluteFilePath());

    // Studies are named by their script; one that names nothing reads "undefined".
    const QString studies = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    writeFile(studies + QStringLiteral("/b.js"), "var obj = { name: \"Zig Zag\" };");
    writeFile(studies + QStringLiteral("/A.js"), "function info() { return {}; }");
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QCOMPARE(plainTexts(m_window->form()->menuCustomStudies), QStringList({"undefined", "Zig Zag"}));
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QCOMPARE(m_window->form()->menuCustomStudies->actions().size(), 2);

    // A study script that never finishes is stopped and logged; the menu comes up at once,
    // by file names, and keeps the endless one under its file name.
    const QString endless = studies + QStringLiteral("/c.js");
    writeFile(endless, "while (true) {}");
    m_log->records.clear();
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QCOMPARE(plainTexts(m_window->form()->menuCustomStudies), QStringList({"A.js", "b.js", "c.js"}));
    QVERIFY(scanned(m_window));
    QCOMPARE(plainTexts(m_window->form()->menuCustomStudies), QStringList({"undefined", "Zig Zag", "c.js"}));
    QCOMPARE(m_log->records.size(), 1);
    QCOMPARE(m_log->records.first().first, kestal::LogLevel::Error);
    QVERIFY(m_log->records.first().second.contains(QStringLiteral("c.js")));
    // An entry keeps what the study dialog and the attach rely on: the text and the path.
    QAction *entry = m_window->form()->menuCustomStudies->actions().at(2);
    QCOMPARE(entry->data().toString(), QStringLiteral("while (true) {}"));
    QCOMPARE(entry->property("filename").toString(), endless);

    // Not read again, and the log says so, until its text changes.
    m_log->records.clear();
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QCOMPARE(plainTexts(m_window->form()->menuCustomStudies), QStringList({"undefined", "Zig Zag", "c.js"}));
    QCOMPARE(m_log->messages().size(), 1);
    QVERIFY2(m_log->messages().first().contains(QStringLiteral("skipped")), qPrintable(m_log->messages().first()));
    writeFile(endless, "var obj = { name: 'Mended' };");
    m_log->records.clear();
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QCOMPARE(plainTexts(m_window->form()->menuCustomStudies), QStringList({"undefined", "Zig Zag", "Mended"}));
    QVERIFY(m_log->records.isEmpty());
}

// A study whose top level hands a promise a value with an endless "then" getter, before it
// defines its study object: stopped at the limit, it has no name to read. Scanned as the
// window is made, the file is listed by its name and the program's log (the
// one the window is handed, not one it is given later) says why.
void tst_StudyCommands::stoppedStudyScanIsListedByFileAndLogged()
{
    m_rig.reset();
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    QSharedPointer<RecordingLogHandler> records;
    m_rig->log = recordingLog(&records);
    const QString studies = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    writeFile(studies + QStringLiteral("/a.js"), "var obj = { name: 'Named' };");
    writeFile(studies + QStringLiteral("/then.js"),
              "var later = {};"
              "Object.defineProperty(later, 'then', { get: function () { for (;;) {} } });"
              "Promise.resolve(later);"
              "var obj = { name: 'Never read', curves: [{}], exec: function () { return [[1]]; } };");
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QVERIFY(scanned(window));
    QCOMPARE(plainTexts(window->form()->menuCustomStudies), QStringList({"Named", "then.js"}));
    QCOMPARE(records->records.size(), 1);
    QCOMPARE(records->records.first().first, kestal::LogLevel::Error);
    const QString line = records->records.first().second;
    QVERIFY2(line.contains(QDir::toNativeSeparators(studies + QStringLiteral("/then.js")))
                 && line.contains(QStringLiteral("did not finish within 5 s")),
             qPrintable(line));
}

void tst_StudyCommands::crashingStudyFileIsSkippedAtTheNextStart_data()
{
    QTest::addColumn<QByteArray>("text");
    // The test host's faults of the engine (support/faultystudyhost.h).
    QTest::newRow("segmentation fault") << QByteArray("Fault.crash();");
    QTest::newRow("allocation thrown out of the engine") << QByteArray("Fault.exhaust();");
}

// A study file whose top level crashes the engine that reads it: the window is up, with an
// entry per file under the file names, before any file is read; the crash costs the reader's
// host, never the program, and the file stays under its name with the reason in the log. The
// next window of the same configuration (as at the next start) does not read it again.
void tst_StudyCommands::crashingStudyFileIsSkippedAtTheNextStart()
{
    QFETCH(QByteArray, text);
    m_rig.reset();
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    QSharedPointer<RecordingLogHandler> records;
    m_rig->log = recordingLog(&records);
    const QString studies = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    const QString crashing = studies + QStringLiteral("/deep.js");
    writeFile(crashing, text);
    writeFile(studies + QStringLiteral("/good.js"), "var obj = { name: 'Good' };");

    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QCOMPARE(plainTexts(window->form()->menuCustomStudies), QStringList({"deep.js", "good.js"}));
    QVERIFY(window->findChild<MainWindowStudies *>()->isScanningCustomStudies());
    QVERIFY(scanned(window));
    QCOMPARE(plainTexts(window->form()->menuCustomStudies), QStringList({"deep.js", "Good"}));
    QCOMPARE(records->records.size(), 1);
    QCOMPARE(records->records.first().first, kestal::LogLevel::Error);
    QString line = records->records.first().second;
    QVERIFY2(line.contains(QDir::toNativeSeparators(crashing)) && line.contains(QStringLiteral("ended the study engine")),
             qPrintable(line));

    records->records.clear();
    OrvaneMainWindow *next = m_rig->createWindow(BrokerType::Crypto);
    QVERIFY(scanned(next));
    QCOMPARE(plainTexts(next->form()->menuCustomStudies), QStringList({"deep.js", "Good"}));
    QCOMPARE(records->records.size(), 1);
    line = records->records.first().second;
    QVERIFY2(line.contains(QDir::toNativeSeparators(crashing)) && line.contains(QStringLiteral("skipped"))
                 && line.contains(QStringLiteral("ended the study engine")),
             qPrintable(line));
}

// A file on the record of faulty study files is listed by its name and not read; chosen from
// the menu all the same, its dialog reads it, and OK takes it off the record and runs it.
void tst_StudyCommands::skippedStudyRunsWhenAddedAgain()
{
    m_rig->answerCharts();
    const QString path = m_rig->folders().settingsPath(QStringLiteral("indicators")) + QStringLiteral("/once.js");
    const QByteArray text = "var obj = { name: 'Once Bad', curves: [{}], exec: function () { return [[5]]; } };";
    writeFile(path, text);
    AppServices services;
    services.settingsFolder = m_rig->folders().settingsPath();
    StudyFileFaults::of(services).record(path, QString::fromUtf8(text), QStringLiteral("it did not finish within 5 s"));

    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QMenu *menu = m_window->form()->menuCustomStudies;
    QCOMPARE(plainTexts(menu), QStringList({"once.js"}));
    const int panes = m_chart->studyPlots().size();
    menu->actions().constFirst()->trigger();
    auto *dialog = readDialog(m_window);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Once Bad"));
    dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();

    QCOMPARE(m_chart->studyPlots().size(), panes + 1);
    auto *study = qobject_cast<ScriptIndicatorPlot *>(m_chart->studyPlots().last());
    QVERIFY(study);
    QVERIFY(!study->isStopped());
    QTRY_VERIFY(study->curves().size() == 1 && static_cast<QwtPlotCurve *>(study->curves().first())->dataSize() > 0);
    QVERIFY(StudyFileFaults::of(services).faultOf(path, QString::fromUtf8(text)).isEmpty());
}

void tst_StudyCommands::scriptRunsAreReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("message");
    QTest::newRow("result") << "answer.js" << QByteArray("return 6 * 7;") << false
                            << "Script: answer.js returned 42";
    QTest::newRow("thrown error") << "boom.js" << QByteArray("throw new Error(\"boom\");") << true
                                  << "Script: boom.js returned Error: boom";
    QTest::newRow("syntax error") << "bad.js" << QByteArray("return (;") << true
                                  << "Script exception: bad.js:SyntaxError";
    QTest::newRow("outside the scripts folder") << "../elsewhere.js" << QByteArray("return 1;") << true
                                                << "Script: elsewhere.js was not run";
    // Never opened for reading: no one writes to it, and the window would wait.
    QTest::newRow("a named pipe") << "pipe.js" << QByteArray("<fifo>") << true
                                  << "Script: pipe.js could not be read: it is not a regular file (a named pipe)";
}

void tst_StudyCommands::scriptRunsAreReported()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    QFETCH(QString, message);
    const QString path = scripts() + QLatin1Char('/') + file;
    if (body == "<fifo>") {
        QDir().mkpath(scripts());
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        writeFile(path, body);
    }

    QVERIFY(runScript(m_window, path));

    QVERIFY2(m_window->statusBar()->currentMessage().startsWith(message),
             qPrintable(m_window->statusBar()->currentMessage()));
    QCOMPARE(m_log->records.size(), 1);
    QCOMPARE(m_log->records.first().first, failed ? kestal::LogLevel::Error : kestal::LogLevel::Info);
    QVERIFY(m_log->records.first().second.startsWith(message));
}

void tst_StudyCommands::endlessScriptRunIsInterrupted_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("in run") << QByteArray("while (true) {}");
    // A file that closes the run wrapper itself has top-level code, run while the wrapper is
    // defined: the limit must already hold then.
    QTest::newRow("top level after a closed wrapper") << QByteArray("} while (true) { ");
    // The result's text is read as the run's part: the result's own code is held to the limit.
    QTest::newRow("result with an endless toString")
        << QByteArray("return { toString: function () { while (true) {} } };");
    QTest::newRow("result with an endless valueOf")
        << QByteArray("return { toString: null, valueOf: function () { while (true) {} } };");
    QTest::newRow("result is a Proxy with an endless trap")
        << QByteArray("return new Proxy({}, { get: function () { while (true) {} } });");
    QTest::newRow("error with an endless toString")
        << QByteArray("var e = new Error('x'); e.toString = function () { while (true) {} }; return e;");
}

void tst_StudyCommands::endlessScriptRunIsInterrupted()
{
    QFETCH(QByteArray, body);
    // The run's time limit comes from the configuration file of the window's services.
    AppServices services;
    services.settingsFolder = m_rig->folders().settingsPath();
    const QString configFile = services.settingsFile();
    QSettings(configFile, QSettings::IniFormat).setValue("scripting/timeLimitSeconds", 0.2);
    const QString path = scripts() + QStringLiteral("/loop.js");
    writeFile(path, body);

    QVERIFY(runScript(m_window, path));

    QSettings(configFile, QSettings::IniFormat).remove("scripting");
    const QString message = QStringLiteral("Script: loop.js: Script interrupted");
    QCOMPARE(m_window->statusBar()->currentMessage(), message);
    QCOMPARE(m_log->records.size(), 1);
    QCOMPARE(m_log->records.first().first, kestal::LogLevel::Error);
}

// A custom study opens its dialog; OK adds it to the active chart, as a pane of its own or, for
// an overlay, over the prices, with the dialog's attributes; Cancel adds nothing.
void tst_StudyCommands::customStudiesGoOnTheActiveChart()
{
    m_rig->answerCharts();
    const QString studies = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    writeFile(studies + QStringLiteral("/a.js"),
              "var obj = { name: 'Pane Study', curves: [{ title: 'Line' }],"
              "            parameters: [{ name: 'Level', defaultValue: 7 }],"
              "            exec: function () { return [[parseFloat(obj.parameters[0].value)]]; } };");
    writeFile(studies + QStringLiteral("/b.js"),
              "var obj = { name: 'Over Prices', overlay: true, curves: [{}], exec: function () { return [[1]]; } };");
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QMenu *menu = m_window->form()->menuCustomStudies;
    QCOMPARE(plainTexts(menu), QStringList({"Pane Study", "Over Prices"}));
    const int panes = m_chart->studyPlots().size();
    const int overlays = m_chart->pricePlot()->overlayIndicators().size();

    const auto openDialog = [this, menu](int entry) {
        menu->actions().at(entry)->trigger();
        return readDialog(m_window);
    };
    ScriptIndicatorDialog *dialog = openDialog(0);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Pane Study"));
    dialog->form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY(!m_window->findChild<ScriptIndicatorDialog *>());
    QCOMPARE(m_chart->studyPlots().size(), panes);

    dialog = openDialog(0);
    dialog->form().levels->setText(QStringLiteral("5"));
    dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_chart->studyPlots().size(), panes + 1);
    auto *study = qobject_cast<ScriptIndicatorPlot *>(m_chart->studyPlots().last());
    QVERIFY(study);
    QCOMPARE(study->indicatorName(), QStringLiteral("a.js"));
    QCOMPARE(study->levels(), QStringLiteral("5"));
    QTRY_VERIFY(study->curves().size() == 1 && static_cast<QwtPlotCurve *>(study->curves().first())->dataSize() == 1);
    QCOMPARE(static_cast<QwtPlotCurve *>(study->curves().first())->sample(0).y(), 7.0);

    QTRY_VERIFY(!m_window->findChild<ScriptIndicatorDialog *>());
    openDialog(1)->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().size(), overlays + 1);
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().last()->indicatorName(), QStringLiteral("b.js"));
    QCOMPARE(m_chart->studyPlots().size(), panes + 1);
}

// A 1.2 GB sparse file, a link to /dev/zero and a named pipe in the indicators folder: the
// window is made at once, each is listed by its file name, the log says once that it was
// skipped and why, and the study beside them is read; chosen from the menu, the entry says
// why it cannot be added.
void tst_StudyCommands::oddStudyFilesAreListedAndNeverRead()
{
    m_rig.reset();
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    QSharedPointer<RecordingLogHandler> records;
    m_rig->log = recordingLog(&records);
    const QString studies = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    writeFile(studies + QStringLiteral("/good.js"), "var obj = { name: 'Good' };");
    {
        QFile huge(studies + QStringLiteral("/huge.js"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1200) * 1024 * 1024));
    }
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), studies + QStringLiteral("/zero.js")));
    QCOMPARE(::mkfifo(QFile::encodeName(studies + QStringLiteral("/pipe.js")).constData(), 0600), 0);

    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QCOMPARE(plainTexts(window->form()->menuCustomStudies), QStringList({"good.js", "huge.js", "pipe.js", "zero.js"}));
    QVERIFY(scanned(window));
    QCOMPARE(plainTexts(window->form()->menuCustomStudies), QStringList({"Good", "huge.js", "pipe.js", "zero.js"}));
    const QList<QPair<QString, QString>> skipped{
        {QStringLiteral("huge.js"), QStringLiteral("larger than a study file can be (1200.0 MiB, at most 4 MiB")},
        {QStringLiteral("pipe.js"), QStringLiteral("it is not a regular file (a named pipe)")},
        {QStringLiteral("zero.js"), QStringLiteral("it is not a regular file (a character device)")},
    };
    QCOMPARE(records->records.size(), skipped.size());
    for (int i = 0; i < skipped.size(); ++i) {
        const QString line = records->records.at(i).second;
        QCOMPARE(records->records.at(i).first, kestal::LogLevel::Error);
        QVERIFY2(line.contains(QDir::toNativeSeparators(studies + QLatin1Char('/') + skipped.at(i).first))
                     && line.contains(QStringLiteral("was skipped")) && line.contains(skipped.at(i).second),
                 qPrintable(line));
    }

    records->records.clear();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy alerts(window->findChild<MainWindowStudies *>(), &MainWindowStudies::alertRequested);
    window->form()->menuCustomStudies->actions().at(2)->trigger();
    QVERIFY(alerts.wait(testsupport::scaledMs(10000)));
    QVERIFY2(alerts.first().first().toString().contains(QStringLiteral("pipe.js cannot be added: it is not a regular file")),
             qPrintable(alerts.first().first().toString()));
    QVERIFY(!window->findChild<ScriptIndicatorDialog *>());
}

void tst_StudyCommands::throwingStudyFileKeepsItsName_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("an Error") << QByteArray("throw new Error('no luck');") << "Error: no luck";
    QTest::newRow("after naming the study") << QByteArray("var obj = { name: 'Half' }; null.x;") << "TypeError";
}

// A file whose top level throws names no study: it stays under its file name (not
// "undefined"), and the log names the file and what it threw.
void tst_StudyCommands::throwingStudyFileKeepsItsName()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const QString studies = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    const QString path = studies + QStringLiteral("/throws.js");
    writeFile(path, text);
    writeFile(studies + QStringLiteral("/zz.js"), "var obj = { name: 'Fine' };");
    m_log->records.clear();
    m_window->form()->actionCustomIndicatorRescan->trigger();
    QVERIFY(scanned(m_window));
    QCOMPARE(plainTexts(m_window->form()->menuCustomStudies), QStringList({"throws.js", "Fine"}));
    QCOMPARE(m_log->records.size(), 1);
    const QString line = m_log->records.first().second;
    QVERIFY2(line.contains(QDir::toNativeSeparators(path)) && line.contains(error), qPrintable(line));
}

QTEST_MAIN(tst_StudyCommands)
#include "tst_studycommands.moc"
