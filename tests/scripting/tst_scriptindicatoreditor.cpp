// The study editor on a test feed: Evaluate builds a study from the editor's text and puts it
// in place of the one before (time-stamped "Study detached." then "Study attached."), an
// error of the study's exec shows as "Returned ...", Stop and the chart's own removal detach;
// files: Save As adds ".js" and names the title, and a change of the open file on disk,
// by someone else or by this editor's save, reloads the text and rebuilds the study.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "chart/chartstudies.h"
#include "chart/qtachartchart.h"
#include "scripting/qjsedit.h"
#include "scripting/scripteditormainwindow.h"
#include "scripting/scriptindicatoreditor.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
#include "support/testtime.h"
#include "support/candlestreamrig.h"
#include "support/testhome.h"

namespace {

// The newest value of a study's first curve in its last result; -1 without one.
int newestValue(const ScriptIndicatorPlot *study)
{
    // A null study, a study without a result and an empty first curve all end in the same -1, so
    // callers can poll this while a study is being replaced. lastValues() runs from oldest to
    // newest, hence last().
    const QVector<double> first = study ? study->lastValues().value(0) : QVector<double>();
    return first.isEmpty() ? -1 : int(first.last());
}

// exec returns its row newest first: 3 belongs to the newest bar, 1 to the bar two before it, so
// newestValue() gives 3. Tests derive other programs by replacing the exact text "[[3, 2, 1]]";
// spelled differently here, the replacement would silently change nothing.
const QString PaneStudy = QStringLiteral(
    "var obj = { name: \"Pane\", curves: [{ title: \"one\" }],\n"
    "  exec: function() { return [[3, 2, 1]]; } };\n");
const QString OverlayStudy = QStringLiteral(
    "var obj = { name: \"Over\", overlay: true, curves: [{ title: \"one\" }],\n"
    "  exec: function() { return [[3, 2, 1]]; } };\n");

// The output's lines without their time stamps; a line without one shows as it is.
QStringList messages(const QTextEdit *output)
{
    // Seconds and the AM/PM mark are optional, so "14:03:27 : Study attached." and "2:03 PM :
    // Study attached." both reduce to "Study attached."
    static const QRegularExpression stamp(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2})?( [AP]M)? : "));
    QStringList lines = output->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
        // The prefix makes a line that lost its time stamp fail the comparisons of whole lists,
        // instead of passing as a stamped one.
        line = match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("[no time] ") + line;
    }
    return lines;
}

QString readAll(const QString &path)
{
    // Opened without QIODevice::Text, so line endings reach the comparison as they are on disk. A
    // file that cannot be opened reads as empty text.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeAll(const QString &path, const QString &text)
{
    // QSaveFile writes a temporary file and commit() renames it over the target, so the path then
    // holds a new file rather than a rewritten one. The tests of following a file thus cover
    // replacement, as many text editors save.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

} // namespace

// Each test function and each data row gets a new rig and editor from init(), while the home, the
// folder, the services and the host serve the whole run. Files written by one test therefore
// remain for the next ones, and the tests keep apart by using different file names.
class tst_scriptindicatoreditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutAsDocumented();
    void chartShowsTheFeedsBars();
    void evaluateTwiceKeepsOneStudy_data();
    void evaluateTwiceKeepsOneStudy();
    void evaluateNeverWaitsForTheTopLevel();
    void emptyTextLeavesTheStudyAttached();
    void execErrorIsReportedWithoutAPath();
    void stopAndTheChartsRemovalDetach();
    void saveAsAddsTheSuffixAndNamesTheTitle();
    void failedSaveChangesNothing();
    void openReadsUtf8WithoutEvaluating();
    void rewritingTheFileRebuildsTheStudy();
    void savingTheOpenFileRebuildsTheStudy();
    void newFileStopsFollowing();
    void viewSwitches();
    void scriptEditorWindowAddsStudyEditors();

private:
    int studies() const;
    QString tempPath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    TestHome m_home;
    QTemporaryDir m_dir;
    // The editors' configuration folder and the rig's mediator, which feeds their charts.
    AppServices m_services;
    std::unique_ptr<streamtest::CandleStreamRig> m_rig;
    // Declared before m_editor, so the host is destroyed after it; the editor holds a pointer to
    // this host.
    StudyHost m_host;
    std::unique_ptr<ScriptIndicatorEditor> m_editor;
};

// Leaves each test with a visible editor whose chart already has its ten bars. The services must
// point at this rig's mediator before the editor is built from them.
void tst_scriptindicatoreditor::init()
{
    m_rig = std::make_unique<streamtest::CandleStreamRig>(fx::DataFeed("FXCM"), streamtest::fxcmAttributes());
    m_rig->feed.setSymbolAttributes(QStringLiteral("EUR/USD"), streamtest::fxcmAttributes());
    m_services.settingsFolder = m_home.configPath() + QStringLiteral("/orvane");
    m_services.priceHistory = &m_rig->mediator;
    m_editor = std::make_unique<ScriptIndicatorEditor>(m_services, &m_host, nullptr);
    m_editor->resize(1000, 600);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    streamtest::spin();
    // Showing the editor must lead to exactly one history request. It stays open until the test
    // answers it, so no bars arrive at an unexpected moment.
    const QStringList pending = m_rig->feed.pendingRequestIds();
    QCOMPARE(pending.size(), 1);
    // The start lies ten kM5 steps before kBase and ten bars are made, the count that
    // chartShowsTheFeedsBars() expects.
    m_rig->feed.finishRequest(pending.constLast(), streamtest::makeBars(streamtest::kBase - 10 * streamtest::kM5, 10));
    streamtest::spin();
}

void tst_scriptindicatoreditor::cleanup()
{
    // The editor goes first, while the mediator that feeds its chart still exists. Deletions it
    // posted are then carried out, and the services drop their pointer before the rig takes the
    // mediator away.
    m_editor.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_services.priceHistory = nullptr;
    m_rig.reset();
}

// Counts panes and overlays together, so the result does not depend on where a study was placed.
// Objects waiting in deleteLater() are deleted first; otherwise a study just replaced could still
// be counted.
int tst_scriptindicatoreditor::studies() const
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_editor->chart()->studyPlots().size() + m_editor->chart()->studies()->overlays().size();
}

void tst_scriptindicatoreditor::layoutAsDocumented()
{
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Study Editor"));
    QCOMPARE(m_editor->sizeHint(), QSize(800, 550));
    QStringList texts;
    // Separators become "-" and other actions without a text are left out, so the comparison fixes
    // both the grouping and the order of the buttons. newFileStopsFollowing() relies on that
    // order, taking the first action as New.
    for (QAction *action : m_editor->toolBar()->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else if (!action->text().isEmpty())
            texts << action->text();
    }
    QCOMPARE(texts, (QStringList{"New", "Open", "Save", "Save As", "-", "Evaluate", "Stop", "-", "Editor", "Output",
                                 "Horizontal Split"}));
    QCOMPARE(m_editor->evaluateAction()->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_R));
    // The outer splitter holds the inner one and the chart side by side; the inner one stacks the
    // text above the output.
    QCOMPARE(m_editor->outerSplitter()->orientation(), Qt::Horizontal);
    QCOMPARE(m_editor->outerSplitter()->widget(0), m_editor->innerSplitter());
    QCOMPARE(m_editor->outerSplitter()->widget(1), m_editor->chart());
    QCOMPARE(m_editor->innerSplitter()->orientation(), Qt::Vertical);
    QCOMPARE(m_editor->innerSplitter()->widget(0), m_editor->editor());
    QCOMPARE(m_editor->innerSplitter()->widget(1), m_editor->output());
    QVERIFY(m_editor->output()->isReadOnly());
}

void tst_scriptindicatoreditor::chartShowsTheFeedsBars()
{
    QCOMPARE(m_editor->chart()->symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(m_editor->chart()->interval(), QStringLiteral("m5"));
    QCOMPARE(m_editor->chart()->dataFeed().name(), QStringLiteral("FXCM"));
    QCOMPARE(m_editor->chart()->candles()->size(), 10);
}

void tst_scriptindicatoreditor::evaluateTwiceKeepsOneStudy_data()
{
    // The "overlay" column is the placement expected of the attached study, not what its program
    // asks for.
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("overlay");
    QTest::newRow("pane") << PaneStudy << false;
    // Placed before its text is loaded: a pane, whatever the text says of "overlay".
    QTest::newRow("overlay") << OverlayStudy << false;
}

void tst_scriptindicatoreditor::evaluateTwiceKeepsOneStudy()
{
    QFETCH(QString, program);
    QFETCH(bool, overlay);
    m_editor->editor()->setPlainText(program);
    m_editor->evaluateAction()->trigger();
    QCOMPARE(messages(m_editor->output()), QStringList{"Study attached."});
    QPointer<ScriptIndicatorPlot> first(m_editor->attachedStudy());
    QVERIFY(first);
    QCOMPARE(first->filePath(), QString());
    QCOMPARE(studies(), 1);

    m_editor->evaluateAction()->trigger();
    // The first run's "Study attached." is gone from the list: Evaluate empties the output before
    // it reports, so only the lines of the latest evaluation are compared.
    QCOMPARE(messages(m_editor->output()), (QStringList{"Study detached.", "Study attached."}));
    QCOMPARE(studies(), 1);
    // Checked after studies(), which carries out pending deletions: the first study must be
    // destroyed, not merely taken off the chart.
    QVERIFY(!first);
    ScriptIndicatorPlot *second = m_editor->attachedStudy();
    QVERIFY(second);
    QCOMPARE(second->testFlag(IndicatorPlot::Overlay), overlay);
    QCOMPARE(m_editor->chart()->studies()->overlays().size(), overlay ? 1 : 0);
    // The study is calculated on the chart's bars: 1, 2, 3 on the three newest.
    QTRY_COMPARE(newestValue(second), 3);
}

void tst_scriptindicatoreditor::evaluateNeverWaitsForTheTopLevel()
{
    // A top level that never ends: the study is attached at once, says that it loads, and says
    // on its pane that its top level was stopped at the limit once the host stopped it.
    m_editor->editor()->setPlainText(QStringLiteral("var obj = { name: 'Never', curves: [{}] }; for (;;) {}"));
    // The checks up to the notice are plain ones that do not wait, so they see the state Evaluate
    // leaves on return. Only the later wait lets the host's stop reach the study.
    m_editor->evaluateAction()->trigger();
    ScriptIndicatorPlot *study = m_editor->attachedStudy();
    QVERIFY(study);
    QCOMPARE(messages(m_editor->output()), QStringList{"Study attached."});
    QVERIFY(study->isLoading());
    QVERIFY2(study->notice().contains(QStringLiteral("is loading")), qPrintable(study->notice()));
    QTRY_VERIFY_WITH_TIMEOUT(!study->isLoading(), testsupport::scaledMs(20000));
    QVERIFY2(study->notice().contains(QStringLiteral("did not finish loading")), qPrintable(study->notice()));
}

void tst_scriptindicatoreditor::emptyTextLeavesTheStudyAttached()
{
    m_editor->editor()->setPlainText(PaneStudy);
    m_editor->evaluateAction()->trigger();
    ScriptIndicatorPlot *study = m_editor->attachedStudy();
    m_editor->editor()->clear();
    m_editor->evaluateAction()->trigger();
    // Evaluate with no text still clears the output, so the earlier "Study attached." disappears
    // although the study itself stays.
    QCOMPARE(m_editor->output()->toPlainText(), QString());
    QCOMPARE(m_editor->attachedStudy(), study);
    QCOMPARE(studies(), 1);
}

void tst_scriptindicatoreditor::execErrorIsReportedWithoutAPath()
{
    m_editor->editor()->setPlainText(QStringLiteral(
        "var obj = { name: \"Bad\", curves: [{}], exec: function() { throw new Error(\"oops\"); } };"));
    m_editor->evaluateAction()->trigger();
    // exec runs after the study is attached, so its error arrives later and has to be waited for.
    // The text was never saved, so the message starts with "Returned" and names no file.
    QTRY_VERIFY(messages(m_editor->output()).contains(QStringLiteral("Returned Error: oops")));
    QCOMPARE(messages(m_editor->output()).first(), QStringLiteral("Study attached."));
}

void tst_scriptindicatoreditor::stopAndTheChartsRemovalDetach()
{
    m_editor->editor()->setPlainText(PaneStudy);
    m_editor->evaluateAction()->trigger();
    m_editor->stopAction()->trigger();
    QCOMPARE(messages(m_editor->output()), (QStringList{"Study attached.", "Study detached."}));
    QVERIFY(!m_editor->attachedStudy());
    QCOMPARE(studies(), 0);

    // Removed by the chart's own command: detached all the same; Stop then does nothing.
    m_editor->evaluateAction()->trigger();
    // The output was cleared by the Evaluate above, so the two lines expected next come from this
    // attachment and this removal alone.
    m_editor->chart()->removeIndicator(m_editor->attachedStudy());
    QCOMPARE(messages(m_editor->output()), (QStringList{"Study attached.", "Study detached."}));
    QVERIFY(!m_editor->attachedStudy());
    m_editor->stopAction()->trigger();
    QCOMPARE(messages(m_editor->output()).size(), 2);

    // Another study of the chart is none of the editor's business.
    m_editor->evaluateAction()->trigger();
    // Same source, same host and an empty path, as the editor's own study has: only the object's
    // identity tells the two apart when the chart removes one.
    auto *other = new ScriptIndicatorPlot(m_services, &m_host, QString(), PaneStudy, new cxta::IndicatorAttributes, nullptr);
    m_editor->chart()->addIndicator(other);
    m_editor->chart()->removeIndicator(other);
    QCOMPARE(messages(m_editor->output()), QStringList{"Study attached."});
    QVERIFY(m_editor->attachedStudy());
}

void tst_scriptindicatoreditor::saveAsAddsTheSuffixAndNamesTheTitle()
{
    m_editor->editor()->setPlainText(QStringLiteral("var obj = { name: \"Ünïcode ✓\" };"));
    // invokeMethod() returns whether the slot was found and called, not whether the file was
    // saved. The path, title and content checks below establish that.
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "saveAsFile", Q_ARG(QString, tempPath("rsi"))));
    QCOMPARE(m_editor->filePath(), tempPath("rsi.js"));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Study Editor [rsi.js]"));
    // The editor's text has no final line break and the file has one: saving adds it. The accented
    // letters and the tick must survive as UTF-8.
    QCOMPARE(readAll(tempPath("rsi.js")), QStringLiteral("var obj = { name: \"Ünïcode ✓\" };\n"));
    QVERIFY(!QFile::exists(tempPath("rsi")));
}

void tst_scriptindicatoreditor::failedSaveChangesNothing()
{
    m_editor->editor()->setPlainText(PaneStudy);
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "saveAsFile", Q_ARG(QString, tempPath("a.js"))));
    // The folder does not exist, so the save fails, yet this line passes because the slot was
    // called. The path and title must still be those of a.js.
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "saveAsFile",
                                      Q_ARG(QString, tempPath("missing/folder/b.js"))));
    QCOMPARE(m_editor->filePath(), tempPath("a.js"));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Study Editor [a.js]"));
}

void tst_scriptindicatoreditor::openReadsUtf8WithoutEvaluating()
{
    const QString text = QStringLiteral("// größer ✓\r\nvar obj = { name: \"x\" };\r\n");
    QVERIFY(writeAll(tempPath("in.js"), text));
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "openFile", Q_ARG(QString, tempPath("in.js"))));
    // The text widget reports line breaks as "\n", so the file's "\r\n" pairs are converted before
    // comparing.
    QCOMPARE(m_editor->editor()->toPlainText(), QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Study Editor [in.js]"));
    QVERIFY(!m_editor->attachedStudy());
    QCOMPARE(m_editor->output()->toPlainText(), QString());

    // A file that cannot be read leaves text and path as they were.
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "openFile", Q_ARG(QString, tempPath("none.js"))));
    QCOMPARE(m_editor->filePath(), tempPath("in.js"));
    QVERIFY(m_editor->editor()->toPlainText().startsWith(QStringLiteral("// größer")));
}

void tst_scriptindicatoreditor::rewritingTheFileRebuildsTheStudy()
{
    QVERIFY(writeAll(tempPath("w.js"), PaneStudy));
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "openFile", Q_ARG(QString, tempPath("w.js"))));
    m_editor->evaluateAction()->trigger();
    QPointer<ScriptIndicatorPlot> before(m_editor->attachedStudy());
    QVERIFY(before);

    // exec now returns the single value 7, which falls on the newest bar, so a result of 7 can
    // only come from the rebuilt study.
    const QString changed = QString(PaneStudy).replace(QStringLiteral("[[3, 2, 1]]"), QStringLiteral("[[7]]"));
    QVERIFY(writeAll(tempPath("w.js"), changed));
    // The change on disk is noticed through the event loop, so the new text and the old study's
    // end are both waited for before the new study is fetched.
    QTRY_COMPARE(m_editor->editor()->toPlainText(), changed);
    QTRY_VERIFY(!before);
    ScriptIndicatorPlot *after = m_editor->attachedStudy();
    QVERIFY(after);
    QTRY_COMPARE(newestValue(after), 7);
    QCOMPARE(studies(), 1);
    QCOMPARE(messages(m_editor->output()), (QStringList{"Study detached.", "Study attached."}));

    // Still followed after the file was replaced: a second change arrives too.
    QVERIFY(writeAll(tempPath("w.js"), PaneStudy));
    QTRY_COMPARE(m_editor->editor()->toPlainText(), PaneStudy);
}

void tst_scriptindicatoreditor::savingTheOpenFileRebuildsTheStudy()
{
    m_editor->editor()->setPlainText(PaneStudy);
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "saveAsFile", Q_ARG(QString, tempPath("s.js"))));
    m_editor->evaluateAction()->trigger();
    QPointer<ScriptIndicatorPlot> before(m_editor->attachedStudy());
    // Changing the text alone does not touch the attached study; the save below is what leads to
    // the rebuild.
    m_editor->editor()->setPlainText(QString(PaneStudy).replace(QStringLiteral("[[3, 2, 1]]"), QStringLiteral("[[9]]")));
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "saveFile"));
    QTRY_VERIFY(!before);
    // attachedStudy() is read again on each try, and newestValue() takes a null pointer, so the
    // wait holds even if no study is attached for a moment.
    QTRY_COMPARE(newestValue(m_editor->attachedStudy()), 9);
    // The editor keeps its own text (no reload of what it wrote), and one rebuild only.
    QTest::qWait(100);
    QCOMPARE(messages(m_editor->output()), (QStringList{"Study detached.", "Study attached."}));
    QCOMPARE(studies(), 1);
}

void tst_scriptindicatoreditor::newFileStopsFollowing()
{
    QVERIFY(writeAll(tempPath("n.js"), PaneStudy));
    QVERIFY(QMetaObject::invokeMethod(m_editor.get(), "openFile", Q_ARG(QString, tempPath("n.js"))));
    m_editor->evaluateAction()->trigger();
    ScriptIndicatorPlot *study = m_editor->attachedStudy();
    m_editor->findChild<QToolBar *>()->actions().first()->trigger(); // New
    QCOMPARE(m_editor->editor()->toPlainText(), QString());
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Study Editor"));
    // New clears the text and the title but leaves the study on the chart, so the last check can
    // tell whether the old file still causes a rebuild.
    QCOMPARE(m_editor->attachedStudy(), study);
    QVERIFY(writeAll(tempPath("n.js"), OverlayStudy));
    // That nothing happens cannot be waited for as a condition, so a fixed time is given in which
    // a reload would show.
    QTest::qWait(200);
    QCOMPARE(m_editor->editor()->toPlainText(), QString());
    QCOMPARE(m_editor->attachedStudy(), study);
}

void tst_scriptindicatoreditor::viewSwitches()
{
    m_editor->editorAction()->setChecked(false);
    m_editor->outputAction()->setChecked(false);
    // isHidden() is true only for a widget hidden itself, so this tests the switch and not the
    // state of a parent.
    QVERIFY(m_editor->editor()->isHidden());
    QVERIFY(m_editor->output()->isHidden());
    QVERIFY(m_editor->chart()->isVisible());
    QVERIFY(m_editor->toolBar()->isVisible());
    // One switch turns both splitters, which stay at right angles: with the outer one vertical,
    // the inner one is horizontal.
    m_editor->horizontalSplitAction()->setChecked(false);
    QCOMPARE(m_editor->outerSplitter()->orientation(), Qt::Vertical);
    QCOMPARE(m_editor->innerSplitter()->orientation(), Qt::Horizontal);
    m_editor->horizontalSplitAction()->setChecked(true);
    QCOMPARE(m_editor->outerSplitter()->orientation(), Qt::Horizontal);
    QCOMPARE(m_editor->innerSplitter()->orientation(), Qt::Vertical);
}

void tst_scriptindicatoreditor::scriptEditorWindowAddsStudyEditors()
{
    ScriptEditorMainWindow window(m_services, &m_host, nullptr);
    // The window lives on the stack, so closing it must not make Qt delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.findChild<QAction *>(QStringLiteral("actionNew_Study"))->trigger();
    QMdiSubWindow *sub = window.mdiArea()->currentSubWindow();
    QVERIFY(sub);
    auto *editor = qobject_cast<ScriptIndicatorEditor *>(sub->widget());
    QVERIFY(editor);
    QVERIFY(sub->isMaximized());
    QCOMPARE(sub->windowTitle(), QStringLiteral("Study Editor"));
    QPointer<ScriptIndicatorEditor> guard(editor);
    sub->close();
    // Closing the subwindow must destroy the editor inside it, not just hide it; the deletion may
    // come with a later event, so it is waited for.
    QTRY_VERIFY(!guard);
}

// The Q_OBJECT class is defined in this .cpp file, so its moc code has to be included below, after
// the class.
QTEST_MAIN(tst_scriptindicatoreditor)
#include "tst_scriptindicatoreditor.moc"
