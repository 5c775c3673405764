// The main window's menus at run time: the Interval menu's layout and its check of the active
// chart's interval, the Edit and arrange menus enabled by the active chart's selection, the
// style-preset menu from its folder, the key sequences set in code, and the format bar's
// drawing controls following the tool and the selected drawing.

#include <QtTest>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/leveldrawing.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindowrig.h"
#include "plot/candleplot.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotmarker.h"
#include "studies/styledlevellisteditdialog.h"

namespace {
// The codes in menu order, 11 here and 23 below, which together make the 34 the layout test
// counts. Case matters: m1 and M1 are two different entries.
const QStringList kSeconds = {"s1", "s2", "s3", "s4", "s5", "s6", "s10", "s12", "s15", "s20", "s30"};
const QStringList kDirect = {"m1", "m2", "m3", "m4",  "m5", "m6", "m10", "m12", "m15", "m20", "m30", "H1",
                             "H2", "H3", "H4", "H6", "H8", "H12", "D1", "W1",  "M1",  "Q1",  "Y1"};

// Reads the code from each action's data rather than its text, so labels and translations do not
// affect the comparison. Submenus and separators carry no code and are skipped.
QStringList entryCodes(const QList<QAction *> &actions)
{
    QStringList codes;
    for (QAction *action : actions) {
        if (!action->menu() && !action->isSeparator())
            codes << action->data().toString();
    }
    return codes;
}

// Every entry of the Interval menu, its submenu's first.
QList<QAction *> intervalEntries(Ui_OrvaneMainWindow *ui)
{
    QList<QAction *> entries;
    for (QAction *action : ui->menuInterval->actions()) {
        if (action->menu())
            entries << action->menu()->actions();
    }
    for (QAction *action : ui->menuInterval->actions()) {
        // Separators are not filtered out here. Since the layout test finds 34 codes and also 34
        // entries, the menu can hold none.
        if (!action->menu())
            entries << action;
    }
    return entries;
}

// Returns the first checked entry's code, or an empty string when nothing is checked. The entries
// share one exclusive group, so there is at most one to find.
QString checkedInterval(Ui_OrvaneMainWindow *ui)
{
    for (QAction *action : intervalEntries(ui)) {
        if (action->isChecked())
            return action->data().toString();
    }
    return QString();
}

// Gives null both for a missing button and for a button without a menu, so callers check the
// result before using it.
QMenu *buttonMenu(OrvaneMainWindow *window, const char *name)
{
    auto *button = window->findChild<QToolButton *>(QLatin1String(name));
    return button ? button->menu() : nullptr;
}

// A trend line on the chart's price pane; selected when asked.
drawingobjects::AbstractDrawing *addTrend(QTAChartChart *chart, int options, bool locked, double z)
{
    // The cast gives null when the pane has no factory or one of another class. Callers verify the
    // returned drawing, so this ends as a test failure and not a crash.
    auto *factory = qobject_cast<DrawingFactory *>(chart->pricePlot()->drawingFactory());
    if (!factory)
        return nullptr;
    drawingobjects::AbstractDrawing *drawing = factory->createDrawing({{QStringLiteral("drawingType"), 0}});
    if (!drawing)
        return nullptr;
    drawing->setPen(QPen(QColor(10, 20, 30), 3));
    drawing->setDrawingOptions(options);
    drawing->setLocked(locked);
    drawing->setZ(z);
    // The drawing is complete before it enters the pane. Selecting it is left to the caller and
    // comes afterwards, so the window's reaction to the selection sees the final pen, options and
    // lock.
    chart->pricePlot()->addDrawing(drawing);
    return drawing;
}
} // namespace

// Every test starts with a new crypto window that is not shown yet. Tests that need charts call
// openCharts first; the others work on menus and actions of the unopened window.
class tst_MainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void intervalMenuLayout();
    void intervalMenuChecksTheActiveChart();
    void editMenuFollowsTheActiveChart_data();
    void editMenuFollowsTheActiveChart();
    void menusShowWithoutADocument();
    void shortcutsSetInCode_data();
    void shortcutsSetInCode();
    void stylePresetMenuListsItsFolder();
    void arrangeMenuMovesTheSelection();
    void formatBarFollowsToolAndSelection();
    void levelsCommandEditsTheSelectedDrawing();

private:
    // A shown window with its default charts, the first one active.
    void openCharts();

    std::unique_ptr<mainwindowtest::MainWindowRig> m_rig;
    // These three are plain pointers, valid only between init and cleanup. m_chart stays null
    // until openCharts has run.
    OrvaneMainWindow *m_window = nullptr;
    Ui_OrvaneMainWindow *m_ui = nullptr;
    QTAChartChart *m_chart = nullptr;
};

// Leaves the window hidden and without panes, a state menusShowWithoutADocument depends on.
void tst_MainWindowMenus::init()
{
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    m_rig->useFeed();
    m_window = m_rig->createWindow(BrokerType::Crypto);
    m_ui = m_window->form();
}

void tst_MainWindowMenus::cleanup()
{
    // The rig goes first and the pointers are cleared after it, so a later test cannot pick up
    // objects of an earlier one.
    m_rig.reset();
    m_window = nullptr;
    m_ui = nullptr;
    m_chart = nullptr;
}

void tst_MainWindowMenus::openCharts()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The panes open some time after the window is shown. This keeps the event loop running until
    // there are three, or fails when the wait runs out.
    QTRY_COMPARE(m_window->workspaceWidget()->panes().size(), 3);
    // Activates a known pane and refreshes the window's state, so that m_chart is the chart the
    // window itself treats as active.
    m_window->workspaceWidget()->setActiveSubWindow(m_window->workspaceWidget()->panes().first());
    m_window->updateActions();
    m_chart = m_window->activeChart();
    QVERIFY(m_chart);
}

void tst_MainWindowMenus::intervalMenuLayout()
{
    for (int build = 0; build < 2; ++build) {
        // A rebuild (the broker's tables loaded again) starts from scratch.
        if (build == 1)
            QVERIFY(QMetaObject::invokeMethod(m_window, "setupIntervalMenu"));
        // Fetched anew in each round, because actions read before a rebuild may no longer be in
        // the menu.
        const QList<QAction *> top = m_ui->menuInterval->actions();
        QVERIFY(!top.isEmpty());
        QMenu *seconds = top.first()->menu();
        QVERIFY(seconds);
        QCOMPARE(seconds->title(), QStringLiteral("&Second"));
        QCOMPARE(entryCodes(seconds->actions()), kSeconds);
        // mid(1) drops the seconds submenu, which has to be the first entry; the remaining codes
        // must follow in order.
        QCOMPARE(entryCodes(top.mid(1)), kDirect);
        const QList<QAction *> entries = intervalEntries(m_ui);
        QCOMPARE(entries.size(), 34);
        // One group spans the submenu and the menu itself, so checking s5 takes the check from H1
        // although they sit in different menus.
        QActionGroup *group = entries.first()->actionGroup();
        QVERIFY(group && group->isExclusive());
        // In the second round this also shows that no entries of the first build are left in the
        // group: 34 again, not 68.
        QCOMPARE(group->actions().size(), 34);
        for (QAction *entry : entries) {
            QVERIFY(entry->isCheckable());
            QCOMPARE(entry->actionGroup(), group);
        }
        // A rebuild checks nothing by itself; the check is set when the menu is about to show.
        if (build == 1)
            QCOMPARE(checkedInterval(m_ui), QString());
    }
}

void tst_MainWindowMenus::intervalMenuChecksTheActiveChart()
{
    openCharts();
    // One interval from the menu itself and one from the seconds submenu, so the check has to
    // cross between the two.
    for (const QString &interval : {QStringLiteral("H1"), QStringLiteral("s5")}) {
        m_chart->setInterval(interval);
        // Emitting the signal runs the connected slots at once without opening the menu, which
        // would need a popup on screen.
        emit m_ui->menuInterval->aboutToShow();
        QCOMPARE(checkedInterval(m_ui), interval);
    }
    // An interval the menu does not offer leaves the last check.
    m_chart->setInterval(QStringLiteral("m7"));
    emit m_ui->menuInterval->aboutToShow();
    QCOMPARE(checkedInterval(m_ui), QStringLiteral("s5"));
    // Choosing an entry sets the chart's interval.
    for (QAction *entry : intervalEntries(m_ui)) {
        if (entry->data() == QStringLiteral("D1"))
            entry->trigger();
    }
    QCOMPARE(m_chart->interval(), QStringLiteral("D1"));
    // A pane that holds no chart changes nothing.
    WorkspacePane *plain = m_window->workspaceWidget()->addSubWindow(new QWidget);
    plain->show();
    m_window->workspaceWidget()->setActiveSubWindow(plain);
    QCOMPARE(m_window->activeChart(), nullptr);
    emit m_ui->menuInterval->aboutToShow();
    // D1 is still checked from the entry triggered above, since the pane without a chart offers no
    // interval to replace it.
    QCOMPARE(checkedInterval(m_ui), QStringLiteral("D1"));
}

void tst_MainWindowMenus::editMenuFollowsTheActiveChart_data()
{
    QTest::addColumn<int>("fixture"); // 0 no chart, 1 chart without selection, 2 with selection
    QTest::addColumn<QList<bool>>("enabled"); // cut, copy, paste, delete, select all, duplicate, deselect
    QTest::newRow("no chart") << 0 << QList<bool>{false, false, false, false, false, false, false};
    // Paste and Select All do not depend on a selection, only on an active chart. The other five
    // need something selected.
    QTest::newRow("no selection") << 1 << QList<bool>{false, false, true, false, true, false, false};
    QTest::newRow("selection") << 2 << QList<bool>{true, true, true, true, true, true, true};
}

void tst_MainWindowMenus::editMenuFollowsTheActiveChart()
{
    QFETCH(int, fixture);
    QFETCH(QList<bool>, enabled);
    openCharts();
    if (fixture == 0) {
        WorkspacePane *plain = m_window->workspaceWidget()->addSubWindow(new QWidget);
        plain->show();
        m_window->workspaceWidget()->setActiveSubWindow(plain);
    } else if (fixture == 2) {
        drawingobjects::AbstractDrawing *trend = addTrend(m_chart, 0, false, 20);
        QVERIFY(trend);
        trend->setSelected(true);
    }
    // The last showing's state must not decide this one.
    for (QAction *action : m_ui->menuEdit->actions())
        action->setEnabled(fixture == 0);
    // In the row without a chart the entries start enabled and have to be switched off; in the
    // other rows they start disabled and have to be switched on.
    emit m_ui->menuEdit->aboutToShow();
    // The order must match the list in the data function, because the two are compared by
    // position.
    const QList<QAction *> actions = {m_ui->actionCut,       m_ui->actionCopy,      m_ui->actionPaste,
                                      m_ui->actionDelete,    m_ui->actionSelectAll, m_ui->actionDuplicate,
                                      m_ui->actionDeselect};
    QList<bool> actual;
    for (QAction *action : actions)
        actual << action->isEnabled();
    QCOMPARE(actual, enabled);
}

void tst_MainWindowMenus::menusShowWithoutADocument()
{
    // The window's first workspace has not opened yet: no pane at all.
    QVERIFY(m_window->workspaceWidget()->panes().isEmpty());
    QMenu *styles = buttonMenu(m_window, "stylesButton");
    QMenu *arrange = buttonMenu(m_window, "arrangeButton");
    QVERIFY(styles && arrange);
    // Each of these eight slots has to cope with no active chart and no active pane. The signals
    // are emitted directly, so nothing pops up.
    for (QMenu *menu : {m_ui->menuEdit, m_ui->menuInterval, m_ui->menuStudyTemplate, m_ui->menuView,
                        m_ui->menuWindow, m_ui->menuWorkspaces, styles, arrange})
        emit menu->aboutToShow();
    // invokeMethod returns false when the window has no such invokable method, so a renamed slot
    // fails here instead of being skipped silently.
    QVERIFY(QMetaObject::invokeMethod(m_window, "updateControlPanelDisplay"));
    QVERIFY(!m_ui->actionCut->isEnabled());
    QVERIFY(!m_ui->actionPaste->isEnabled());
    // The arrange menu is filled even without a chart, with its four entries disabled.
    QCOMPARE(arrange->actions().size(), 4);
    for (QAction *entry : arrange->actions())
        QVERIFY(!entry->isEnabled());
}

void tst_MainWindowMenus::shortcutsSetInCode_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<QKeySequence>>("keys");
    // keyBindings gives the platform's whole list for a standard key, which may hold several
    // sequences or none. Where it is empty, the test expects the action to have no shortcut.
    const auto standard = [](QKeySequence::StandardKey key) { return QKeySequence::keyBindings(key); };
    QTest::newRow("cut") << "actionCut" << standard(QKeySequence::Cut);
    QTest::newRow("copy") << "actionCopy" << standard(QKeySequence::Copy);
    QTest::newRow("paste") << "actionPaste" << standard(QKeySequence::Paste);
    // Qt has no standard key for duplicating, so this sequence is written out.
    QTest::newRow("duplicate") << "actionDuplicate" << QList<QKeySequence>{QKeySequence(Qt::CTRL + Qt::Key_D)};
    QTest::newRow("select all") << "actionSelectAll" << standard(QKeySequence::SelectAll);
    QTest::newRow("deselect") << "actionDeselect" << standard(QKeySequence::Deselect);
    QTest::newRow("full screen") << "actionFullScreen" << standard(QKeySequence::FullScreen);
}

void tst_MainWindowMenus::shortcutsSetInCode()
{
    QFETCH(QString, action);
    QFETCH(QList<QKeySequence>, keys);
    auto *target = m_window->findChild<QAction *>(action);
    QVERIFY(target);
    // Compares the full list, not just the primary key, so a lost alternative sequence is noticed
    // too.
    QCOMPARE(target->shortcuts(), keys);
    // A change of language re-reads the form's texts but keeps these.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(m_window, &change);
    QCOMPARE(target->shortcuts(), keys);
}

void tst_MainWindowMenus::stylePresetMenuListsItsFolder()
{
    QMenu *menu = buttonMenu(m_window, "stylesButton");
    QVERIFY(menu);
    const QString folder = m_rig->folders().settingsPath() + QStringLiteral("/presets/styles");
    QDir(folder).removeRecursively();
    // Each call emits aboutToShow before it reads the menu, so the result reflects the folder as
    // it is at that moment. A separator is written as a bar, which fixes its place in the list.
    const auto texts = [menu] {
        emit menu->aboutToShow();
        QStringList result;
        for (QAction *action : menu->actions())
            result << (action->isSeparator() ? QStringLiteral("|") : action->text());
        return result;
    };
    // A missing folder is made; the menu still offers saving.
    QCOMPARE(texts(), (QStringList{"|", "Save Style Preset..."}));
    QVERIFY(QDir(folder).exists());
    // The files are made out of alphabetical order, so the expected list proves sorting. They are
    // empty, so a name alone is enough to be listed, while notes.txt has the wrong suffix.
    for (const char *name : {"zeta.json", "Alpha.ini", "beta.json", "notes.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A directory with a preset's suffix must stay out of the menu.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.json")));
    QCOMPARE(texts(), (QStringList{"Alpha", "beta", "zeta", "|", "Save Style Preset..."}));
    // The text drops the suffix, so the action keeps the full path in its data: that is what tells
    // Alpha.ini from an Alpha.json.
    QCOMPARE(menu->actions().first()->data().toString(), QFileInfo(folder + "/Alpha.ini").absoluteFilePath());
}

void tst_MainWindowMenus::arrangeMenuMovesTheSelection()
{
    openCharts();
    QMenu *menu = buttonMenu(m_window, "arrangeButton");
    QVERIFY(menu);
    // low at z 20 lies under high at z 30, so both moves below can be seen in the order of the two
    // values.
    drawingobjects::AbstractDrawing *low = addTrend(m_chart, 0, false, 20);
    drawingobjects::AbstractDrawing *high = addTrend(m_chart, 0, false, 30);
    QVERIFY(low && high);
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction *entry : menu->actions()) {
        texts << entry->text();
        QVERIFY(!entry->isEnabled());
    }
    // The order matters further down, where the entries are triggered by index: 0 brings to front
    // and 3 sends to back.
    QCOMPARE(texts, (QStringList{"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"}));

    low->setSelected(true);
    emit menu->aboutToShow();
    for (QAction *entry : menu->actions())
        QVERIFY(entry->isEnabled());
    menu->actions().at(0)->trigger();
    QVERIFY(low->z() > high->z());
    // The plot's list runs from back to front, so the drawing brought to the front must now be the
    // last one.
    QCOMPARE(m_chart->pricePlot()->drawings().last(), low);
    QVERIFY(low->isSelected());
    // The selection is kept in two places, the drawing's own flag and the pane's editor. Both must
    // survive the move, or the next arrange command would have nothing to act on.
    QVERIFY(m_chart->pricePlot()->plotItemEditor()->isSelected(low));
    emit menu->aboutToShow();
    // The entries are read from the menu again after the signal, since showing it may have
    // replaced them.
    menu->actions().at(3)->trigger();
    QVERIFY(low->z() < high->z());
    QCOMPARE(m_chart->pricePlot()->drawings().first(), low);
}

void tst_MainWindowMenus::formatBarFollowsToolAndSelection()
{
    openCharts();
    auto *left = m_window->findChild<QCheckBox *>(QStringLiteral("extendLeftBox"));
    auto *right = m_window->findChild<QCheckBox *>(QStringLiteral("extendRightBox"));
    auto *lock = m_window->findChild<QCheckBox *>(QStringLiteral("lockBox"));
    auto *levels = m_window->findChild<QPushButton *>(QStringLiteral("levelsButton"));
    QVERIFY(left && right && lock && levels);
    QToolBar *bar = qobject_cast<QToolBar *>(left->parentWidget());
    QVERIFY(bar);
    // A tool bar shows and hides an embedded widget through the action that wraps it, so that
    // action's flag is the one to ask. The result is false for a widget that is not on the bar.
    const auto shown = [bar](QWidget *widget) {
        for (QAction *action : bar->actions()) {
            if (bar->widgetForAction(action) == widget)
                return action->isVisible();
        }
        return false;
    };
    QVERIFY(!shown(levels));

    // The tool decides the extend boxes: trend line both, Fib only right, hand none.
    const QVector<std::tuple<QAction *, bool, bool>> tools = {
        {m_ui->actionLineTool, true, true},
        {m_ui->actionFibTool, false, true},
        {m_ui->actionHandTool, false, false},
    };
    for (const auto &tool : tools) {
        // Triggering the action is what a click on the tool does, so the bar has to react to the
        // tool change itself.
        std::get<0>(tool)->trigger();
        QCOMPARE(shown(left), std::get<1>(tool));
        QCOMPARE(shown(right), std::get<2>(tool));
    }

    // Selecting a trend line shows its options, its lock and its pen, and offers no levels.
    drawingobjects::AbstractDrawing *trend = addTrend(m_chart, 0x8, true, 20);
    QVERIFY(trend);
    trend->setSelected(true);
    QVERIFY(shown(left) && shown(right) && shown(lock));
    QVERIFY(!shown(levels));
    QVERIFY(left->isChecked());
    QVERIFY(!right->isChecked());
    QVERIFY(lock->isChecked());
    QCOMPARE(m_window->drawingPen(), trend->pen());

    // Without a selection the lock goes and the extend boxes stay as they were.
    m_chart->clearSelection();
    QVERIFY(!shown(lock));
    // The hand tool, triggered last in the loop, had hidden both boxes. They stay visible now
    // because clearing a selection does not apply the tool's state again.
    QVERIFY(shown(left) && shown(right));

    // A line marker shows its line pen and takes the extend boxes away.
    auto *factory = qobject_cast<DrawingFactory *>(m_chart->pricePlot()->drawingFactory());
    QVERIFY(factory);
    // Differs in colour and width from the trend line's pen, so the comparison below cannot pass
    // on a pen left over from the earlier selection.
    const QPen markerPen(QColor(200, 10, 10), 2);
    PlotMarker *marker = factory->createVLineMarker(0.0, markerPen, QStringLiteral("here"));
    QVERIFY(marker);
    m_chart->pricePlot()->addDrawing(marker);
    marker->setSelected(true);
    QVERIFY(m_chart->pricePlot()->plotItemEditor()->isSelected(marker));
    QCOMPARE(m_window->drawingPen(), markerPen);
    QVERIFY(!shown(left) && !shown(right) && !shown(lock));

    // A selection on a chart in the background leaves the bar alone.
    QTAChartChart *other = mainwindowtest::charts(m_window).at(1);
    QVERIFY(other != m_chart);
    // Locked, so the lock box would appear if the bar followed this chart. It was hidden by the
    // marker's selection just before.
    drawingobjects::AbstractDrawing *background = addTrend(other, 0, true, 20);
    QVERIFY(background);
    background->setSelected(true);
    QVERIFY(!shown(lock));
}

void tst_MainWindowMenus::levelsCommandEditsTheSelectedDrawing()
{
    openCharts();
    QTAChartPlot *pane = m_chart->pricePlot();
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    QVERIFY(factory);
    // A null from the factory or a drawing of another class both give null here and stop the test
    // at the next check.
    auto *fib = dynamic_cast<drawingobjects::LevelDrawing *>(factory->createDrawing({{"drawingType", 3}}));
    QVERIFY(fib);
    pane->addDrawing(fib);
    fib->setSelected(true);

    // The dialog opens with the drawing's levels and the stroke switch on (levels keep no
    // style of their own); what it returns is applied.
    bool seen = false;
    // Queued before the command runs, because the command does not return while its dialog is
    // open. The dialog's event loop then runs this code, which fills in the dialog and closes it.
    QTimer::singleShot(0, m_window, [&] {
        auto *dialog = m_window->findChild<StyledLevelListEditDialog *>();
        if (!dialog)
            return;
        // Recorded here and verified after the command returns. It stays false if the dialog is
        // not found.
        seen = dialog->useStrokeForAllLines() && dialog->levels() == fib->levels();
        StyledLevel half;
        half.value = 0.5;
        half.enabled = true;
        dialog->setLevels({half});
        dialog->setUseStrokeForAllLines(false);
        dialog->accept();
    });
    QMetaObject::invokeMethod(m_window, "onLevelsEditClicked");
    QVERIFY(seen);
    QCOMPARE(fib->levels().size(), 1);
    QCOMPARE(fib->levels().first().value, 0.5);
    // Switching off the common stroke must set this option, so that the levels use styles of their
    // own.
    QVERIFY(fib->drawingOptions() & drawingobjects::AbstractDrawing::LevelsOwnStyle);
    // The dialog has to be gone once the command returns. Otherwise the second search below could
    // find the old one.
    QVERIFY(!m_window->findChild<StyledLevelListEditDialog *>());

    // A drawing that leaves its pane while the dialog is open keeps the dialog from applying.
    QTimer::singleShot(0, m_window, [&] {
        auto *dialog = m_window->findChild<StyledLevelListEditDialog *>();
        if (!dialog)
            return;
        dialog->setLevels({});
        // The false leaves the drawing alive: it is read again after the command and deleted by
        // the test.
        pane->removeDrawing(fib, false);
        // Removing the drawing may already have closed the dialog, so it is accepted only while
        // still visible.
        if (dialog->isVisible())
            dialog->accept();
    });
    QMetaObject::invokeMethod(m_window, "onLevelsEditClicked");
    // The dialog held an empty list, so a count of one shows that it was not applied.
    QCOMPARE(fib->levels().size(), 1);
    // The pane gave the drawing up when it was removed, so the test has to delete it.
    delete fib;
}

QTEST_MAIN(tst_MainWindowMenus)
#include "tst_mainwindowmenus.moc"
