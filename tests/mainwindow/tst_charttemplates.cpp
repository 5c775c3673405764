// The main window's chart templates: saving over an old template, refused names, loading one
// onto the active chart (its studies replaced, its place and value range kept), the Study
// Template menu, study entries of kinds this build cannot make, a script study whose file ended
// the study host coming back stopped until its file changes or it is set again, and the data
// tip under a resting pointer while a template replaces the studies.

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/datatipwidget.h"
#include "chart/qtachartchart.h"
#include "drawings/plottextlabel.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindowrig.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/numberformat.h"
#include "plot/panenoticeitem.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/volumeindicator.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyfilefaults.h"
#include "scripting/studyhost/studyhost.h"

#include <qwt_plot_curve.h>
#include "studies/indicatorattributes.h"
#include "studies/studytemplatesavedialog.h"
#include "studies/talib/talibindicatorplot.h"
#include "support/faultystudyhost.h"
#include "support/recordinglog.h"
#include "support/testfiles.h"
#include "support/testtime.h"

namespace {

// Names of the studies that have a pane of their own, in pane order; studies drawn over the prices
// are listed by overlayNames instead.
QStringList studyNames(const QTAChartChart *chart)
{
    QStringList names;
    for (const IndicatorPlot *study : chart->studyPlots())
        names << study->indicatorName();
    return names;
}

QStringList overlayNames(const QTAChartChart *chart)
{
    QStringList names;
    for (const IndicatorPlot *study : chart->pricePlot()->overlayIndicators())
        names << study->indicatorName();
    return names;
}

// Picks the text labels out of everything attached to the pane. The cast yields null for curves,
// grids and other items, which are passed over.
QStringList labelTexts(const QwtPlot *pane)
{
    QStringList texts;
    for (QwtPlotItem *item : pane->itemList()) {
        if (const auto *label = dynamic_cast<PlotTextLabel *>(item))
            texts << label->text();
    }
    return texts;
}

// Answers the template name dialog with the name as soon as the save command opens it; the
// name is set directly, past the field's validator, as a pasted or scripted name would be.
void answerNameDialog(OrvaneMainWindow *window, const QString &name, int attempts = 200)
{
    // Looks for the dialog every 5 ms, up to 200 more times, which is about a second. The window
    // is the timer's context, so a pending try is dropped if the window is deleted. When the tries
    // run out nothing is reported here, and the test fails on what it checks next.
    QTimer::singleShot(5, window, [window, name, attempts] {
        auto *dialog = window->findChild<StudyTemplateSaveDialog *>();
        if (!dialog || !dialog->isVisible()) {
            if (attempts > 0)
                answerNameDialog(window, name, attempts - 1);
            return;
        }
        dialog->nameEdit()->setText(name);
        dialog->accept();
    });
}

// What a TA-Lib study shows: name, title, parameters, pens, levels, value range and its
// curves' points.
QStringList taLibStudies(const QVector<IndicatorPlot *> &studies)
{
    // Turns each study into one line of text, so that the state before saving can be compared with
    // the state after loading by a plain string list comparison. Studies that are not from TA-Lib
    // are left out.
    QStringList rows;
    for (IndicatorPlot *study : studies) {
        auto *talib = qobject_cast<TaLibIndicatorPlot *>(study);
        if (!talib)
            continue;
        QStringList row{talib->indicatorName(), talib->title(), talib->levels()};
        for (const auto &pair : talib->parameters().entries())
            row << pair.first + QLatin1Char('=') + pair.second.toString();
        // The list of pens may be longer than the list of curves, so just the pens that draw
        // something are written down.
        for (const QPen &pen : talib->pens().mid(0, talib->curves().size()))
            row << pen.color().name() + QLatin1Char('/') + QString::number(pen.width());
        // The range is part of the line just for a study with a fixed scale; with auto scale it
        // follows the data and is no attribute to compare.
        if (!talib->autoScale())
            row << QStringLiteral("[%1, %2]").arg(talib->axisScaleDiv(QwtPlot::yRight).lowerBound())
                       .arg(talib->axisScaleDiv(QwtPlot::yRight).upperBound());
        for (QwtPlotItem *item : talib->curves()) {
            const auto *curve = static_cast<QwtPlotCurve *>(item);
            // An empty curve has no first or last sample to read, so it is written as "0 points
            // from -1 to -1, last 0". The last value is kept to 12 significant digits, enough to
            // tell a recalculated curve from a different one without failing on rounding noise.
            row << QStringLiteral("%1 points from %2 to %3, last %4")
                       .arg(curve->dataSize())
                       .arg(curve->dataSize() ? curve->sample(0).x() : -1)
                       .arg(curve->dataSize() ? curve->sample(curve->dataSize() - 1).x() : -1)
                       .arg(curve->dataSize() ? curve->sample(curve->dataSize() - 1).y() : 0.0, 0, 'g', 12);
        }
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Each test function and each data row gets a fresh rig, window and log from init. A test usually
// prepares a template file or a chart, calls save or load, and then compares the chart, the files,
// the status bar or the log.
class tst_ChartTemplates : public QObject
{
    Q_OBJECT

private slots:
    // A study here crashes its host on purpose.
    void initTestCase() { testsupport::useFaultyStudyHost(); }
    void init();
    void cleanup();

    void savingOverATemplateLeavesNothingOld();
    void badNamesAreRefused_data();
    void badNamesAreRefused();
    void loadingReplacesStudiesAndKeepsPlaceAndRange();
    void unreadableTemplateLeavesTheChart();
    void menuListsTemplatesWithoutRegardToCase();
    void studiesThisBuildCannotMakeAreSkipped();
    void taLibStudiesComeBackWithTheirCurves();
    void scriptStudyComesBackWithItsAttributes();
    void faultyScriptStudyComesBackStopped_data();
    void faultyScriptStudyComesBackStopped();
    void restoredScriptStudiesLoadAfterTheWindow();
    void dataTipReadsTheLoadedStudiesUnderAStillPointer();

private:
    QString templates() const { return m_rig->folders().settingsPath(QStringLiteral("templates")); }
    // Opens the record of faulty study files for the rig's settings folder. The folder alone is
    // enough to reach the record the window uses: the test writes a fault through this object and
    // the window then finds it when it loads the study.
    StudyFileFaults faults() const
    {
        AppServices services;
        services.settingsFolder = m_rig->folders().settingsPath();
        return StudyFileFaults::of(services);
    }
    // Hidden files are listed too, so a temporary dot file left behind by a save would make the
    // comparison fail.
    QStringList templateFiles() const { return QDir(templates()).entryList(QDir::Files | QDir::Hidden); }
    // The answer must be armed before the command is triggered, because the trigger may not return
    // until the dialog is closed.
    void save(const QString &name)
    {
        answerNameDialog(m_window, name);
        m_window->form()->actionSave_Template->trigger();
    }
    // Calls the window's slot by name and then lets the event loop run, so work the load has
    // queued gets its turn. A failed QVERIFY here leaves just this helper: the calling test goes
    // on, but is still marked as failed.
    void load(const QString &file)
    {
        QVERIFY(QMetaObject::invokeMethod(m_window, "loadChartTemplate", Q_ARG(QString, file)));
        streamtest::spin();
    }

    // Owns the window and, through it, the chart and pane; the raw pointers below are borrowed and
    // valid from init to cleanup.
    std::unique_ptr<mainwindowtest::MainWindowRig> m_rig;
    OrvaneMainWindow *m_window = nullptr;
    QTAChartChart *m_chart = nullptr;
    WorkspacePane *m_pane = nullptr;
    // Filled in by recordingLog in init, and collects what the window logs from then on.
    QSharedPointer<RecordingLogHandler> m_log;
};

// A window with its default charts, the first one active.
void tst_ChartTemplates::init()
{
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    // The feed has to exist before the window is made: the rig hands the window its price history
    // service at creation, and that is null while there is no feed.
    m_rig->useFeed();
    m_window = m_rig->createWindow(BrokerType::Crypto);
    // The log is set after construction, so messages from the window's constructor are not counted
    // by the tests that check the number of records.
    m_window->setLog(recordingLog(&m_log));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_COMPARE(m_window->workspaceWidget()->panes().size(), 3);
    m_pane = m_window->workspaceWidget()->panes().first();
    // The tests work on the active chart, so the first of the three default panes is activated
    // explicitly and the actions are brought up to date with it. The checks below make sure that
    // m_chart is the chart in m_pane.
    m_window->workspaceWidget()->setActiveSubWindow(m_pane);
    m_window->updateActions();
    m_chart = m_window->activeChart();
    QVERIFY(m_chart);
    QCOMPARE(m_pane->widget(), m_chart);
}

void tst_ChartTemplates::cleanup()
{
    // Deletes the window along with the rig. The raw pointers are cleared afterwards so that none
    // of them refers to a deleted object.
    m_rig.reset();
    m_window = nullptr;
    m_chart = nullptr;
    m_pane = nullptr;
}

void tst_ChartTemplates::savingOverATemplateLeavesNothingOld()
{
    // The old template is made to hold more than the new one will: a second study, an overlay,
    // drawings, a window place, an unknown group and a loose key. Anything merged in place of
    // replaced would show up in the checks.
    const QString file = templates() + QStringLiteral("/Trend.ini");
    {
        // The settings object lives in its own block so that its destructor writes the file before
        // the save command runs.
        QSettings old(file, QSettings::IniFormat);
        old.setValue("indicators/000/name", "MACD");
        old.setValue("indicators/000/type", "b");
        old.setValue("indicators/001/name", "Stoch");
        old.setValue("indicators/001/type", "b");
        old.setValue("overlays/000/name", "MA");
        old.setValue("overlays/000/type", "b");
        old.setValue("drawings/000/rtti", 15);
        old.setValue("window/pos", QPoint(5, 5));
        old.setValue("notes/text", "from before");
        old.setValue("loose", 1);
    }
    m_chart->addIndicator(new RelativeStrengthIndexPlot);

    save(QStringLiteral("Trend"));

    QCOMPARE(templateFiles(), QStringList({"Trend.ini"}));
    QSettings saved(file, QSettings::IniFormat);
    // The overlays, drawings, window and notes groups of the old file are gone; what is left is
    // what the chart itself writes.
    QCOMPARE(saved.childGroups(),
             QStringList({"behavior", "chart", "display", "indicators", "margins", "scaling", "style"}));
    // At the top level childKeys lists keys outside any group, so an empty list shows that "loose"
    // went too.
    QCOMPARE(saved.childKeys(), QStringList());
    saved.beginGroup(QStringLiteral("indicators"));
    // One study on the chart gives the one entry 000. The old 001 with Stoch would still be here
    // if the save had just overwritten matching keys.
    QCOMPARE(saved.childGroups(), QStringList({"000"}));
    QCOMPARE(saved.value("000/name").toString(), QStringLiteral("RSI"));
    saved.endGroup();

    // The menu offers it at once, and only once.
    QMenu *menu = m_window->form()->menuStudyTemplate;
    int entries = 0;
    for (QAction *action : menu->actions())
        entries += action->data().toString() == file ? 1 : 0;
    QCOMPARE(entries, 1);
    // Saving under a name the menu already has must refresh its entry and not add a second one.
    save(QStringLiteral("Trend"));
    entries = 0;
    for (QAction *action : menu->actions())
        entries += action->data().toString() == file ? 1 : 0;
    QCOMPARE(entries, 1);
}

void tst_ChartTemplates::badNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "a/b";
    // Joined to the templates folder, this name would end up as outside.ini in the settings folder
    // above it, which is the file badNamesAreRefused looks for.
    QTest::newRow("parent folder") << "../outside";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("colon") << "C:x";
    QTest::newRow("asterisk") << "a*";
    QTest::newRow("question mark") << "what?";
    QTest::newRow("double quote") << "say \"x\"";
    QTest::newRow("angle brackets") << "<x>";
    QTest::newRow("bar") << "a|b";
    // Two dots are refused anywhere in a name, even where they cannot lead to another folder.
    QTest::newRow("two dots") << "a..b";
    QTest::newRow("only dots") << "..";
    QTest::newRow("control character") << QStringLiteral("a\nb");
}

void tst_ChartTemplates::badNamesAreRefused()
{
    QFETCH(QString, name);
    // The settings folder is listed beforehand, so that any file or folder the refused save
    // creates there is noticed, whatever its name.
    const QStringList before = QDir(m_rig->folders().settingsPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    save(name);

    QCOMPARE(templateFiles(), QStringList());
    QCOMPARE(QDir(m_rig->folders().settingsPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(m_rig->folders().settingsPath() + QStringLiteral("/outside.ini")));
    const QString shown = m_window->statusBar()->currentMessage();
    QVERIFY2(shown.contains(QStringLiteral("cannot be used")), qPrintable(shown));
    // The message quotes the refused name unchanged, the one with a line break included.
    QVERIFY(shown.contains(name));
    // A refusal is logged once, as an error, besides being shown in the status bar.
    QCOMPARE(m_log->records.size(), 1);
    QCOMPARE(m_log->records.first().first, kestal::LogLevel::Error);
}

// A template made from a chart file still carries a place and a value range: neither is taken.
void tst_ChartTemplates::loadingReplacesStudiesAndKeepsPlaceAndRange()
{
    const QString file = templates() + QStringLiteral("/look.ini");
    {
        QSettings look(file, QSettings::IniFormat);
        look.setValue("chart/chartType", 3);
        // Symbol and interval are in the template as well, but the chart has to keep its own, so
        // loading a look does not switch the market being watched.
        look.setValue("chart/symbol", "ETH-USD");
        look.setValue("chart/interval", "D1");
        look.setValue("display/grid", false);
        look.setValue("indicators/000/name", "RSI");
        look.setValue("indicators/000/type", "b");
        look.setValue("overlays/000/name", "MA");
        look.setValue("overlays/000/type", "b");
        look.setValue("window/pos", QPoint(0, 0));
        look.setValue("window/size", QSize(100, 100));
        look.setValue("plot/autoScale", true);
        look.setValue("plot/lower", 0.0);
        look.setValue("plot/upper", 100.0);
    }
    // Two panes and two overlays stand against one of each in the template. If the load added
    // studies or replaced them by position, extra names would remain; the second moving average
    // also catches a removal that stops at the first match.
    m_chart->addIndicator(new MacdPlot);
    m_chart->addIndicator(new VolumeIndicator);
    m_chart->addOverlayIndicator(new MovingAveragePlot);
    m_chart->addOverlayIndicator(new MovingAveragePlot);
    m_pane->move(30, 40);
    m_pane->resize(420, 310);
    m_chart->pricePlot()->setAutoScale(false);
    m_chart->pricePlot()->setAxisScale(QwtPlot::yRight, 2.0, 3.0);
    // A new scale takes effect when the axes are updated. Without this the range 2 to 3 would be
    // requested but not yet in force when the template is loaded.
    m_chart->pricePlot()->updateAxes();
    const QString symbol = m_chart->symbol();
    const QString interval = m_chart->interval();

    load(file);

    QCOMPARE(studyNames(m_chart), QStringList({"RSI"}));
    QCOMPARE(overlayNames(m_chart), QStringList({"MA"}));
    QCOMPARE(m_chart->chartType(), 3);
    QVERIFY(!m_chart->showGrid());
    QCOMPARE(m_chart->symbol(), symbol);
    QCOMPARE(m_chart->interval(), interval);
    QCOMPARE(m_pane->pos(), QPoint(30, 40));
    QCOMPARE(m_pane->size(), QSize(420, 310));
    // Updates the axes once more before reading the range, so that a scale the template had merely
    // requested, such as its 0 to 100, would be visible now.
    m_chart->pricePlot()->updateAxes();
    QVERIFY(!m_chart->pricePlot()->autoScale());
    const QwtInterval range = m_chart->pricePlot()->axisScaleDiv(QwtPlot::yRight).interval();
    QCOMPARE(range.minValue(), 2.0);
    QCOMPARE(range.maxValue(), 3.0);
}

void tst_ChartTemplates::unreadableTemplateLeavesTheChart()
{
    // A study and a switched-off grid mark the chart. Both would be lost if the load cleared the
    // chart before finding out that the template cannot be read.
    m_chart->addIndicator(new MacdPlot);
    m_chart->setShowGrid(false);

    load(templates() + QStringLiteral("/gone.ini"));
    // A folder in place of a file is refused in the same way as a missing file, and each attempt
    // writes its own log record, hence two.
    load(templates());

    QCOMPARE(studyNames(m_chart), QStringList({"MACD"}));
    QVERIFY(!m_chart->showGrid());
    QVERIFY(m_window->statusBar()->currentMessage().contains(QStringLiteral("could not be read")));
    QCOMPARE(m_log->records.size(), 2);
}

void tst_ChartTemplates::menuListsTemplatesWithoutRegardToCase()
{
    // Each settings object is destroyed at the end of its turn, which writes the file. The names
    // mix upper and lower case, "R&D" holds a menu accelerator character, and notes.txt has valid
    // contents but the wrong extension.
    for (const char *name : {"beta.ini", "Alpha.ini", "gamma.ini", "Delta.ini", "R&D.ini", "notes.txt"}) {
        QSettings look(templates() + QLatin1Char('/') + QLatin1String(name), QSettings::IniFormat);
        look.setValue("indicators/000/name", "RSI");
        look.setValue("indicators/000/type", "b");
    }
    // A folder whose name ends in .ini must not be offered as a template.
    QVERIFY(QDir(templates()).mkdir(QStringLiteral("folder.ini")));

    QMenu *menu = m_window->form()->menuStudyTemplate;
    // The entries are rebuilt when the menu is about to show, so emitting the signal stands in for
    // opening it.
    emit menu->aboutToShow();

    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    // Sorting with case would put Delta and R&D before beta. The ampersand is doubled so that the
    // menu shows it and does not take it for a shortcut mark. After the separator come the two
    // fixed commands, which makes eight actions in all.
    QCOMPARE(texts, QStringList({"Alpha", "beta", "Delta", "gamma", "R&&D", "--",
                                 m_window->form()->actionSave_Template->text(),
                                 m_window->form()->actionLoad_Template->text()}));
    for (QAction *action : menu->actions())
        QVERIFY(action->isEnabled());

    // An entry loads its own file onto the active chart.
    menu->actions().at(1)->trigger();
    streamtest::spin();
    QCOMPARE(studyNames(m_chart), QStringList({"RSI"}));

    // Shown again, it lists what is there now.
    QVERIFY(QFile::remove(templates() + QStringLiteral("/beta.ini")));
    emit menu->aboutToShow();
    // With beta gone, Delta moves up to position 1 and the menu is one action shorter, so the old
    // entries were removed and not added to.
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Delta"));
    QCOMPARE(menu->actions().size(), texts.size() - 1);
}

// TA-Lib studies come back (an empty type reads as TA-Lib; an overlap function goes over the
// prices), and so do the trading overlays and a script study found by its bare name in the
// indicator folders; a script elsewhere, or named by a path, and a study of an unknown type
// are skipped without a word. The rest of the template still arrives, the drawings of a study
// pane on its own pane only.
void tst_ChartTemplates::studiesThisBuildCannotMakeAreSkipped()
{
    QFile script(m_rig->folders().settingsPath(QStringLiteral("indicators")) + QStringLiteral("/mine.js"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("var obj = { name: 'Mine', curves: [{}], exec: function () { return [[1]]; } };\n");
    script.close();
    const QString file = templates() + QStringLiteral("/mixed.ini");
    {
        QSettings mixed(file, QSettings::IniFormat);
        // Writes the two keys that identify a study. The entries that follow mix studies that load
        // with ones that must be passed over, and a skipped entry must not stop those after it.
        const auto entry = [&mixed](const QString &group, const QString &name, const QString &type) {
            mixed.setValue(group + QStringLiteral("/name"), name);
            mixed.setValue(group + QStringLiteral("/type"), type);
        };
        // Stored among the panes, but SMA is drawn over the prices, so it moves to the overlays.
        // The Trades Plot entry in 004 moves in the same way.
        entry("indicators/000", "SMA", "talib");
        entry("indicators/001", "mine.js", "js");
        entry("indicators/002", "RSI", "b");
        entry("indicators/003", "ADX", "");
        entry("indicators/004", "Trades Plot", "b");
        entry("indicators/005", "Volume", "b");
        // An entry without a name is skipped, even though its type is a known one.
        entry("indicators/006", "", "b");
        entry("overlays/000", "gone.js", "js");
        entry("overlays/001", "../mine.js", "js");
        entry("overlays/002", "PIVOTS", "b");
        entry("overlays/003", "MA", "b");
        entry("overlays/004", "Volume", "other");
        entry("overlays/005", "Closed Trades Plot", "b");
        entry("overlays/006", "Orders Plot", "b");
        entry("overlays/007", "Offer Alarm Plot", "b");
        entry("overlays/008", "BestBidAskLines", "b");
        // The SMA entry carries a drawing, but the study gets no pane to put it on. The note has
        // to be dropped and must not land on the price plot, while the RSI's note below comes back
        // on the RSI pane.
        mixed.setValue("indicators/000/drawings/000/rtti", 15);
        mixed.setValue("indicators/000/drawings/000/text", "sma note");
        mixed.setValue("indicators/002/drawings/000/rtti", 15);
        mixed.setValue("indicators/002/drawings/000/text", "rsi note");
        mixed.setValue("display/legend", true);
    }

    load(file);

    QCOMPARE(studyNames(m_chart), QStringList({"mine.js", "RSI", "ADX", "Volume"}));
    // SMA and Trades Plot come before PIVOTS because the indicators group is worked through before
    // the overlays group. Missing are gone.js, which is not in the folder, ../mine.js, which is a
    // path, and Volume with the unknown type.
    QCOMPARE(overlayNames(m_chart), QStringList({"SMA", "Trades Plot", "PIVOTS", "MA", "Closed Trades Plot",
                                                 "Orders Plot", "Offer Alarm Plot", "BestBidAskLines"}));
    QVERIFY(m_chart->showLegend());
    QCOMPARE(labelTexts(m_chart->studyPlots().at(0)), QStringList());
    // Position 1 is RSI, the one pane study whose entry stored a drawing.
    QCOMPARE(labelTexts(m_chart->studyPlots().at(1)), QStringList({"rsi note"}));
    QCOMPARE(labelTexts(m_chart->studyPlots().at(2)), QStringList());
    QCOMPARE(labelTexts(m_chart->studyPlots().at(3)), QStringList());
    QCOMPARE(labelTexts(m_chart->pricePlot()), QStringList());

    QVERIFY2(m_log->messages().isEmpty(), qPrintable(m_log->messages().join(QLatin1Char('\n'))));
}

// RSI 14 in a pane of its own (own pen, levels and range) and SMA 50 over the prices are saved
// with the chart and come back with the same curves.
void tst_ChartTemplates::taLibStudiesComeBackWithTheirCurves()
{
    m_rig->answerCharts();
    QVERIFY(m_chart->candles()->size() > 0);
    auto *rsi = new cxta::IndicatorAttributes;
    cxta::IndicatorParameters period;
    // Parameters are keyed by their position written as text, so "0" is the first one, here the
    // RSI's period.
    period.append(QStringLiteral("0"), 14.0);
    rsi->setParameters(period);
    rsi->setLevels(QStringLiteral("70,30"));
    rsi->setYMax(QStringLiteral("100"));
    rsi->setYMin(QStringLiteral("0"));
    rsi->setPens({QVariant::fromValue(QPen(QColor(QStringLiteral("#123456")), 3))});
    // The slot is called by name, so the argument types have to be spelled exactly as in its
    // signature; otherwise invokeMethod returns false and the check fails.
    QVERIFY(QMetaObject::invokeMethod(m_window, "attachFunctionByName", Q_ARG(QString, QStringLiteral("RSI")),
                                      Q_ARG(cxta::IndicatorAttributes *, rsi)));
    auto *sma = new cxta::IndicatorAttributes;
    cxta::IndicatorParameters fifty;
    fifty.append(QStringLiteral("0"), 50.0);
    // No pens or levels are given for the SMA, so the saved template has to bring back its
    // defaults as well.
    sma->setParameters(fifty);
    QVERIFY(QMetaObject::invokeMethod(m_window, "attachFunctionByName", Q_ARG(QString, QStringLiteral("SMA")),
                                      Q_ARG(cxta::IndicatorAttributes *, sma)));
    QCOMPARE(m_chart->pricePlot()->overlayIndicators().size(), 1);
    streamtest::spin();
    // The curves may be filled after the studies are attached. Going on too early would take an
    // empty curve as the expected state, and the comparison after loading would then prove
    // nothing.
    QTRY_VERIFY(!taLibStudies(m_chart->studyPlots()).isEmpty()
                && !taLibStudies(m_chart->studyPlots()).first().contains(QLatin1String("|0 points")));
    const QStringList panes = taLibStudies(m_chart->studyPlots());
    const QStringList overlays = taLibStudies(m_chart->pricePlot()->overlayIndicators());
    QCOMPARE(panes.size(), 1);
    QCOMPARE(overlays.size(), 1);
    // The parts are name, title, levels, first parameter, pen colour with width, and the fixed
    // range. The curve's points follow and are left open here, since they are compared as a whole
    // after loading.
    QVERIFY2(panes.first().startsWith(QLatin1String("RSI|RSI (14)|70,30|0=14|#123456/3|[0, 100]|")), qPrintable(panes.first()));
    // The empty third part means no levels, and no range follows the pen because the SMA is scaled
    // automatically.
    QVERIFY2(overlays.first().startsWith(QLatin1String("SMA|SMA (50)||0=50|#0094ff/2|")), qPrintable(overlays.first()));

    save(QStringLiteral("TA"));
    load(templates() + QStringLiteral("/TA.ini"));

    // Loading makes new studies that have to calculate again, so the comparison is repeated until
    // the curves are filled. Matching text then means that attributes and calculated points are
    // both the same.
    QTRY_COMPARE(taLibStudies(m_chart->studyPlots()), panes);
    QTRY_COMPARE(taLibStudies(m_chart->pricePlot()->overlayIndicators()), overlays);
    QVERIFY(m_log->messages().filter(QStringLiteral("TA-Lib")).isEmpty());
}

// A script study is saved under its file name and type "js" with its parameters, pens, levels,
// range and offset, and comes back from the indicator folder with all of them.
void tst_ChartTemplates::scriptStudyComesBackWithItsAttributes()
{
    m_rig->answerCharts();
    QVERIFY(m_chart->candles()->size() > 0);
    const QString path = m_rig->folders().settingsPath(QStringLiteral("indicators")) + QStringLiteral("/level.js");
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Both curves depend on the parameter: with Value 21 the first returns two points of 21 and
    // the second one point of 42. The default of 1 would give 1 and 2, so a lost parameter shows
    // in the values too.
    script.write("var obj = { name: 'Level', curves: [{}, {}], parameters: [{ name: 'Value', defaultValue: 1 }],\n"
                 "            exec: function () { var v = parseFloat(obj.parameters[0].value); return [[v, v], [2 * v]]; } };\n");
    script.close();

    auto *attributes = new cxta::IndicatorAttributes;
    cxta::IndicatorParameters value;
    value.append(QStringLiteral("0"), 21);
    attributes->setParameters(value);
    attributes->setLevels(QStringLiteral("20,40"));
    attributes->setYMin(QStringLiteral("0"));
    attributes->setYMax(QStringLiteral("50"));
    attributes->setBarsOffset(2);
    attributes->setPens({QVariant::fromValue(QPen(QColor(QStringLiteral("#123456")), 3)),
                         QVariant::fromValue(QPen(QColor(QStringLiteral("#654321")), 1))});
    QVERIFY(QMetaObject::invokeMethod(m_window, "attachScriptIndicator", Q_ARG(QString, path),
                                      Q_ARG(cxta::IndicatorAttributes *, attributes)));
    // Describes each script study on one line as taLibStudies does for TA-Lib, with the bars
    // offset added and the range always written. It reads m_chart at each call, so the same
    // function serves before saving and after loading.
    const auto shown = [this] {
        QStringList rows;
        for (IndicatorPlot *study : m_chart->studyPlots()) {
            if (study->indicatorType() != QLatin1String("js"))
                continue;
            QStringList row{study->indicatorName(), study->levels(), QString::number(study->barsOffset())};
            for (const auto &pair : study->parameters().entries())
                row << pair.first + QLatin1Char('=') + pair.second.toString();
            for (const QPen &pen : study->pens())
                row << pen.color().name() + QLatin1Char('/') + QString::number(pen.width());
            row << QStringLiteral("[%1, %2]").arg(study->axisScaleDiv(QwtPlot::yRight).lowerBound())
                       .arg(study->axisScaleDiv(QwtPlot::yRight).upperBound());
            for (QwtPlotItem *item : study->curves()) {
                const auto *curve = static_cast<QwtPlotCurve *>(item);
                row << QStringLiteral("%1 at %2 = %3")
                           .arg(curve->dataSize())
                           .arg(curve->dataSize() ? curve->sample(curve->dataSize() - 1).x() : -1)
                           .arg(curve->dataSize() ? curve->sample(curve->dataSize() - 1).y() : 0.0);
            }
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    };
    // The index of the last bar plus the offset of 2: with 300 bars the last point is drawn at 299
    // + 2 = 301.
    const int last = m_chart->candles()->size() - 1 + 2;
    // Read from the left: file name, levels, offset, parameter, the two pens, the range, then for
    // each curve its number of points and its last point. Both curves end at the same place
    // although one has two points and the other one, because short results are lined up with the
    // last bar.
    const QStringList expected{QStringLiteral("level.js|20,40|2|0=21|#123456/3|#654321/1|[0, 50]|2 at %1 = 21|1 at %1 = 42")
                                   .arg(last)};
    QTRY_COMPARE(shown(), expected);

    save(QStringLiteral("JS"));
    QSettings saved(templates() + QStringLiteral("/JS.ini"), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("indicators/000/type")).toString(), QStringLiteral("js"));
    // The chart is emptied first, so that the expected line can come from the template alone and
    // not from the study that was saved.
    m_chart->removeAllIndicators();
    QVERIFY(shown().isEmpty());
    load(templates() + QStringLiteral("/JS.ini"));
    QTRY_COMPARE(shown(), expected);
    // Saving, removing and restoring the script study must not leave a single log record.
    QVERIFY(m_log->records.isEmpty());
}

void tst_ChartTemplates::faultyScriptStudyComesBackStopped_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("crashOnTheChart");
    // Its exec crashes the chart's study host; the file is mended afterwards.
    QTest::newRow("ended the host, in a pane") << "indicators" << true;
    // On the record from a reading; Edit Study's OK sets it going.
    QTest::newRow("on the record, over the prices") << "overlays" << false;
}

// A script study whose file ended a study host (on a chart, or as it was read) is on the record
// of faulty study files; restored from a template it comes back stopped, in the place its
// entry was stored, saying why, and nothing of its file runs: no host is started or ended for
// it. It runs once its file changes or its parameters are set again, and leaves the record.
void tst_ChartTemplates::faultyScriptStudyComesBackStopped()
{
    QFETCH(QString, group);
    QFETCH(bool, crashOnTheChart);
    m_rig->answerCharts();
    const QString path = m_rig->folders().settingsPath(QStringLiteral("indicators")) + QStringLiteral("/faulty.js");
    // The working script returns a single 7, which is the value looked for once the study runs
    // again.
    const QByteArray mended = "var obj = { name: 'Mended', curves: [{}], exec: function () { return [[7]]; } };\n";
    // Fault is no part of JavaScript; it depends on the faulty study host set up in initTestCase.
    // The crash sits in exec, so the file can be read without harm and ends the host when it is
    // run.
    const QByteArray crashing = "var obj = { name: 'Crash', curves: [{}], exec: function () {"
                                " Fault.crash(); return [[1]]; } };\n";
    QVERIFY(writeFile(path, crashOnTheChart ? crashing : mended));
    if (crashOnTheChart) {
        QVERIFY(QMetaObject::invokeMethod(m_window, "attachScriptIndicator", Q_ARG(QString, path),
                                          Q_ARG(cxta::IndicatorAttributes *, new cxta::IndicatorAttributes)));
        auto *study = qobject_cast<ScriptIndicatorPlot *>(m_chart->studyPlots().constLast());
        QVERIFY(study);
        // Waits for both signs: the study has stopped, and it was the cause of the host's end. The
        // fault has to be on the record before the template is loaded.
        QTRY_VERIFY_WITH_TIMEOUT(study->isStopped() && study->endedHost(), testsupport::scaledMs(20000));
        // Takes the crashed study off the chart, so that the one found after loading is the
        // restored one.
        m_chart->removeAllIndicators();
    } else {
        // Puts a fault on the record by hand for a script that in truth works. The study must stay
        // stopped because of the record alone, and can run as soon as it is allowed to.
        faults().record(path, QString::fromUtf8(mended), QStringLiteral("it did not finish within 5 s and was stopped"));
    }
    // A fault is looked up by path and by the text of the script, so changed contents count as a
    // different script.
    const QString reason = faults().faultOf(path, QString::fromUtf8(crashOnTheChart ? crashing : mended));
    QVERIFY(!reason.isEmpty());
    if (crashOnTheChart)
        QVERIFY2(reason.startsWith(QStringLiteral("its script ended the study engine: ")), qPrintable(reason));

    const QString file = templates() + QStringLiteral("/faulty.ini");
    {
        QSettings stored(file, QSettings::IniFormat);
        stored.setValue(group + QStringLiteral("/000/name"), QStringLiteral("faulty.js"));
        stored.setValue(group + QStringLiteral("/000/type"), QStringLiteral("js"));
        stored.setValue(group + QStringLiteral("/000/parameters/000"), 3);
    }
    StudyHost *host = m_window->chartsStudyHost();
    // Both counters are read just before loading. If they are the same afterwards, the stopped
    // study has neither started a host nor ended one.
    const int starts = host->startCount();
    const int ends = host->endCount();
    load(file);
    QVector<IndicatorPlot *> placed;
    if (group == QLatin1String("overlays")) {
        placed = m_chart->pricePlot()->overlayIndicators();
    } else {
        for (IndicatorPlot *pane : m_chart->studyPlots())
            placed << pane;
    }
    // Keeps the first script study among those placed and ignores the rest. A study put in the
    // wrong group leaves this null, and the check below fails.
    ScriptIndicatorPlot *study = nullptr;
    for (IndicatorPlot *candidate : qAsConst(placed))
        study = study ? study : qobject_cast<ScriptIndicatorPlot *>(candidate);
    QVERIFY(study);
    QCOMPARE(study->indicatorName(), QStringLiteral("faulty.js"));
    // Placed at once; its text is read off the GUI thread, then checked against the record.
    QTRY_VERIFY(!study->isLoading());
    QVERIFY(study->isStopped());
    // The notice names the file and repeats the recorded reason, so for the second row it reads
    // "faulty.js is stopped: earlier, it did not finish within 5 s and was stopped."
    QVERIFY2(study->notice().startsWith(QStringLiteral("faulty.js is stopped: earlier, %1.").arg(reason)),
             qPrintable(study->notice()));
    // The notice has to be attached where the study is seen: to the price plot for an overlay, and
    // to the study's own pane otherwise.
    QTRY_COMPARE(study->noticeItem()->plot(), group == QLatin1String("overlays") ? static_cast<QwtPlot *>(m_chart->pricePlot())
                                                                              : static_cast<QwtPlot *>(study));
    // Gives a run that was wrongly queued the chance to show itself before the values, curves and
    // counters are found unchanged.
    streamtest::spin();
    QVERIFY(study->lastValues().isEmpty());
    for (QwtPlotItem *item : study->curves())
        QCOMPARE(static_cast<QwtPlotCurve *>(item)->dataSize(), size_t(0));
    QCOMPARE(host->endCount(), ends);
    QCOMPARE(host->startCount(), starts);

    if (crashOnTheChart) {
        // New contents under the same path are enough: the study notices the change by itself, and
        // the recorded fault does not apply to the new text.
        QVERIFY(writeFile(path, mended));
    } else {
        // Edit Study's OK hands the study its attributes again.
        study->setAttributes(study->syncAttributes());
    }
    // Waits for a filled curve and not just for the end of the stopped state, since the script
    // still has to be read and run by a host.
    QTRY_VERIFY_WITH_TIMEOUT(study->curves().size() == 1
                                 && static_cast<QwtPlotCurve *>(study->curves().first())->dataSize() > 0,
                             testsupport::scaledMs(20000));
    const auto *curve = static_cast<QwtPlotCurve *>(study->curves().first());
    QCOMPARE(curve->sample(int(curve->dataSize()) - 1).y(), 7.0);
    QVERIFY(!study->isStopped());
    QVERIFY(study->notice().isEmpty());
    // The 3 stored in the template has outlived the stop, so the study runs with its saved
    // parameters and not with defaults.
    QCOMPARE(study->parameters().value(QStringLiteral("0")).toInt(), 3);
    // For the crashed file this asks about the new text; for the file recorded by hand it is the
    // same text as before, so its entry must have been removed after the study ran.
    QVERIFY(faults().faultOf(path, QString::fromUtf8(mended)).isEmpty());
}

// A template of script studies whose top levels take a while: loading it places every study at
// once, where its group says (a pane, or over the prices whatever the file says), each saying
// that it loads; none holds the window, and each shows its values once its load is done.
void tst_ChartTemplates::restoredScriptStudiesLoadAfterTheWindow()
{
    m_rig->answerCharts();
    const QString folder = m_rig->folders().settingsPath(QStringLiteral("indicators"));
    // The loop keeps the top level of each script busy for 1.5 seconds, so a load that waited for
    // the scripts would return with them no longer loading. The placeholders take the name, the
    // overlay flag and the value that exec returns.
    const QByteArray slow = "var t = Date.now(); while (Date.now() - t < 1500) {}\n"
                            "var obj = { name: '%1', overlay: %2, curves: [{}], exec: function () { return [[%3]]; } };\n";
    const QStringList names{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    const QString file = templates() + QStringLiteral("/slow.ini");
    {
        QSettings stored(file, QSettings::IniFormat);
        for (int i = 0; i < names.size(); ++i) {
            // The third says it is no overlay, but it was stored over the prices.
            const bool over = i == 2;
            // Every script claims the opposite of the group it is stored in: the first two say
            // overlay: true but are stored as panes. The values returned are 1, 2 and 3, which
            // ties each result to its file.
            QVERIFY(writeFile(folder + QLatin1Char('/') + names.at(i) + QStringLiteral(".js"),
                              QString::fromLatin1(slow).arg(names.at(i), over ? "false" : "true").arg(i + 1).toUtf8()));
            // The number is padded to three digits, giving indicators/000, indicators/001 and
            // overlays/002. The overlays group thus starts at 002, and its entry still has to be
            // found.
            const QString group = QStringLiteral("%1/%2").arg(over ? "overlays" : "indicators").arg(i, 3, 10, QLatin1Char('0'));
            stored.setValue(group + QStringLiteral("/name"), names.at(i) + QStringLiteral(".js"));
            stored.setValue(group + QStringLiteral("/type"), QStringLiteral("js"));
        }
    }
    load(file);
    QVector<ScriptIndicatorPlot *> studies;
    for (IndicatorPlot *pane : m_chart->studyPlots())
        studies << qobject_cast<ScriptIndicatorPlot *>(pane);
    for (IndicatorPlot *overlay : m_chart->pricePlot()->overlayIndicators())
        studies << qobject_cast<ScriptIndicatorPlot *>(overlay);
    // The casts above give null for studies that are not scripts; these are removed so that
    // positions 0 to 2 are first, second and third.
    studies.removeAll(nullptr);
    QCOMPARE(studyNames(m_chart), QStringList({"first.js", "second.js"}));
    QCOMPARE(overlayNames(m_chart).filter(QStringLiteral(".js")), QStringList({"third.js"}));
    QCOMPARE(studies.size(), 3);
    // Back from the load before any top level was run: each says so.
    for (ScriptIndicatorPlot *study : qAsConst(studies)) {
        QVERIFY2(study->isLoading(), qPrintable(study->indicatorName()));
        QVERIFY2(study->notice().startsWith(study->indicatorName() + QStringLiteral(" is loading")),
                 qPrintable(study->notice()));
    }
    // While the file is still unread, the place comes from the template's group. The checks at the
    // end repeat this once the script has announced its own overlay flag.
    QVERIFY(!studies.at(0)->testFlag(IndicatorPlot::Overlay));
    QVERIFY(studies.at(2)->testFlag(IndicatorPlot::Overlay));

    for (int i = 0; i < studies.size(); ++i) {
        ScriptIndicatorPlot *study = studies.at(i);
        // The limit is generous because each script takes at least 1.5 seconds and may have to
        // wait for the ones before it.
        QTRY_VERIFY_WITH_TIMEOUT(!study->lastValues().isEmpty(), testsupport::scaledMs(30000));
        QCOMPARE(study->notice(), QString());
        // Script i returns i + 1, so a result delivered to the wrong study would be noticed.
        QCOMPARE(study->lastValues().constFirst().constLast(), double(i + 1));
    }
    // Still where the template put them.
    QCOMPARE(studyNames(m_chart), QStringList({"first.js", "second.js"}));
    QCOMPARE(overlayNames(m_chart).filter(QStringLiteral(".js")), QStringList({"third.js"}));
    QVERIFY(!studies.at(0)->testFlag(IndicatorPlot::Overlay));
    QVERIFY(studies.at(2)->testFlag(IndicatorPlot::Overlay));
}

// The pointer rests over the prices while a template replaces the chart's studies: the data tip
// still names the bar under the pointer, and the template's MACD reads its values there.
void tst_ChartTemplates::dataTipReadsTheLoadedStudiesUnderAStillPointer()
{
    m_rig->answerCharts();
    // The bar texts checked below have the form "n/300", so the number of bars is made certain
    // first.
    QCOMPARE(m_chart->candles()->size(), 300);
    QVERIFY(mainwindowtest::addStudyFromMenu(m_window, QStringLiteral("MACD")));
    QTRY_COMPARE(studyNames(m_chart), QStringList({"MACD"}));
    save(QStringLiteral("Momentum"));
    m_chart->removeAllIndicators();
    // A different study is on the chart when the tip opens, so the MACD rows can come from the
    // loaded template and from nothing else.
    m_chart->addIndicator(new RelativeStrengthIndexPlot);
    streamtest::spin();

    CandlePlot *price = m_chart->pricePlot();
    // The last bar in view, held to index 299 because the axis may run on past the data. The
    // pointer goes five bars to the left of it, at half the height of the canvas.
    const int last = qMin(299, int(price->axisScaleDiv(QwtPlot::xBottom).upperBound()));
    const QPoint pointer =
        price->canvas()->mapTo(m_window, QPoint(qRound(price->transform(QwtPlot::xBottom, last - 5)),
                                                price->canvas()->height() / 2));
    // In from outside the chart, as a user's pointer comes.
    QTest::mouseMove(m_window->windowHandle(), m_window->statusBar()->geometry().center());
    QTest::mouseMove(m_window->windowHandle(), pointer);
    // The pointer comes to rest one pixel further right, which is why the lambda below adds the
    // same pixel. No mouse event is sent after this one.
    QTest::mouseMove(m_window->windowHandle(), pointer + QPoint(1, 0));
    DataTipWidget *tip = m_chart->dataTip();
    QTRY_VERIFY(tip->isVisible());
    // Works the bar out anew at each call, because loading a template may change the layout and
    // the scale, and the still pointer may then stand over another bar.
    const auto barUnderPointer = [&] {
        const QPoint inCanvas = price->canvas()->mapFrom(m_window, pointer + QPoint(1, 0));
        return int(std::lround(price->invTransform(QwtPlot::xBottom, inCanvas.x())));
    };
    // The fourth fixed row shows the bar's number and the total. Numbers start at 1 and indexes at
    // 0, so index 294 reads "295/300".
    const auto barRow = [tip] { return tip->fixedRows().at(3)->valueLabel()->text(); };
    QCOMPARE(barRow(), QStringLiteral("%1/300").arg(barUnderPointer() + 1));

    load(templates() + QStringLiteral("/Momentum.ini"));
    QTRY_COMPARE(studyNames(m_chart), QStringList({"MACD"}));
    IndicatorPlot *macd = m_chart->studyPlots().first();
    const int bar = barUnderPointer();
    // The expected values come from the loaded study itself, asked for the bar under the pointer,
    // and are formatted with the tip's locale and the item's digits so that the texts can be
    // compared directly.
    const QVector<DataTipItem> values = macd->dataTipItems(bar);
    QCOMPARE(values.size(), 3);
    QStringList expected;
    for (const DataTipItem &item : values) {
        QVERIFY(item.isValueSet());
        expected << item.name() + QLatin1Char('=') + formatNumber(tip->locale(), item.value(), item.digits());
    }
    // The tip lists all studies in one run of rows. A row with a hidden value label is a study's
    // heading, so the rows after the heading "MACD" are collected until the next heading.
    const auto macdRows = [tip] {
        QStringList rows;
        bool inMacd = false;
        for (DataTipRowWidget *row : tip->itemRows()) {
            if (row->valueLabel()->isHidden())
                inMacd = row->nameLabel()->text() == QLatin1String("MACD");
            else if (inMacd)
                rows << row->nameLabel()->text() + QLatin1Char('=') + row->valueLabel()->text();
        }
        return rows;
    };
    // Whatever the event loop still has to do, the tip settles on the bar and its values.
    QTRY_COMPARE(macdRows(), expected);
    // The bar's number is checked again after loading, since the tip must follow the bar now under
    // the pointer and not keep the text from before.
    QCOMPARE(barRow(), QStringLiteral("%1/300").arg(bar + 1));
}

// Windows, mouse events and painting need the full widget application, unlike the model tests,
// which do without a GUI.
QTEST_MAIN(tst_ChartTemplates)
#include "tst_charttemplates.moc"
