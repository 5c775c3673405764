// The main window's form as the window shows it: the command vocabulary (every action's
// object name), the menus, the texts that other code and users rely on, and the adjustments
// the window makes by broker type. Construction must connect every by-name slot: a message
// handler fails the test on Qt's "No such signal/slot" and "No matching signal" warnings.

#include <QtTest>

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "mainwindow/orvanemainwindowform.h"
#include "mainwindowrig.h"

namespace {
// Compared entry by entry in this order with the window's direct QAction children, which Qt
// returns in the order they were added. A new action therefore needs its name at the matching
// place here, not just at the end.
const QStringList kActionNames = {
        "actionNewChart", "actionTiled", "actionHorizontal", "actionVertical",
        "actionCascade", "actionNewWindow", "actionPreviousSubWindow", "actionNextSubWindow",
        "actionCloseAll", "actionClose", "actionCloseOther", "actionNewWeb",
        "actionFullScreen", "actionLayoutInRows", "actionLayout2", "actionLayout3",
        "actionWorkspaceNext", "actionWorkspacePrevious", "actionLogin", "actionReconnect",
        "actionChange_Password", "actionLayout4", "actionStatusBar", "actionTables",
        "actionMaximiseSubWindow", "actionExport_Workspace", "actionHistoricalQuotes", "actionPrint",
        "actionPageSetup", "actionReloadAllData", "actionChartEdit", "actionMoving_Average",
        "actionStochastic_Oscillator", "actionMACD", "actionSelectionTool", "actionMoveTool",
        "actionRectangleTool", "actionEraserTool", "actionHandTool", "actionTypeTool",
        "actionZoomTool", "actionPenTool", "actionLineTool", "actionVerticalLineTool",
        "actionArrowTool", "actionHorizontalLineTool", "actionHorizontalRayTool", "actionSymbolTool",
        "actionArrowUpTool", "actionArrowDownTool", "actionRiskRewardCaliper", "actionRightPriceTagTool",
        "actionRelativeStrengthIndex", "actionCandlestick_Chart", "actionOHLC_Chart", "actionArea_Chart",
        "actionLogout", "actionApplicationLog", "actionSwapColorsTool", "actionSnapMode",
        "actionNew_Watch_List", "actionMarkets", "actionTradeAnalysis", "actionBasketEntry",
        "actionExportImage", "actionPrintPreview", "actionManageWorkspaces", "actionPlotTrades",
        "actionPlotClosedTrades", "actionReport", "actionImport_Workspace", "actionCustomIndicatorInstall",
        "actionCustomIndicatorRescan", "actionPlotOrders", "actionNew_Spreadsheet", "actionRescan_Scripts_Folder",
        "actionNew_Script", "actionInstall_Script", "actionInstall_Template", "actionEllipseTool",
        "actionMeasureTool", "actionPlotAlarms", "actionDefaultColorsTool", "actionFit_on_Screen",
        "actionInstallWatchlist", "actionNew_Ticket", "actionLibrarian", "actionNewNewsFeed",
        "actionFibTool", "actionGannRetracementTool", "actionChannelTool", "actionTriangleTool",
        "actionPolylineTool", "actionPitchforkTool", "actionCycleLinesTool", "actionHorizontalZoneTool",
        "actionVerticalZoneTool", "actionSpeedResistanceLinesTool", "actionFibCircleTool", "actionFibExtensionTool",
        "actionFibTimeTool", "actionRegressionTool", "actionQuadrantLinesTool", "actionPolygonTool",
        "actionArcTool", "actionLine_Chart", "actionHLC_Chart", "actionHL_Chart",
        "actionDot_Chart", "actionInvisible_Chart", "actionEquiVolume_Chart", "actionHeikinAshi_Chart",
        "actionKagi_Chart", "actionThreeLineBreak_Chart", "actionPointAndFigure_Chart", "actionRenko_Chart",
        "actionShowDataWindow", "actionShowOutliner", "actionMinimize", "actionScreenMode",
        "actionSave_Template", "actionLoad_Template", "actionCloseWindow", "actionShow_Toolbar",
        "actionShow_Format_Bar", "actionRun_Script", "actionShowTabbed", "actionPlotPivotPoints",
        "actionTradeBlotter", "actionPlotVolume", "actionInsert_Study", "actionPlotIchimoku",
        "actionChangeChartSymbol", "actionNewOrderEntry", "actionSymbols", "actionLayoutLock",
        "actionWorkspaceNew", "actionXabcdPatternTool", "actionAbcdPatternTool", "actionThreeDrivesPatternTool",
        "actionHeadAndShouldersPatternTool", "actionElliottImpulseWave", "actionElliottCorrectiveWave", "actionWorkspaceRevert",
        "actionStepChart", "actionHistogramChart", "actionCandle_Trend_Chart", "actionHollow_Candlestick_Chart",
        "actionReset_Scales", "actionColored_Line_Chart", "actionLeftPriceTagTool", "actionLayoutInColumns",
        "actionPriceDimensionTool", "actionDateDimensionTool", "actionReal_Body_Chart", "actionCut",
        "actionCopy", "actionPaste", "actionDelete", "actionSelectAll",
        "actionDuplicate", "actionDeselect", "actionReload_Built_Bars", "actionBest_Bid_Ask_Lines",};

// Compared after both sides are sorted, so the order here is free. A name that occurs twice in the
// window still fails, because the lists are compared and not sets.
const QStringList kMenuNames = {
        "menuFile", "menuImport", "menuExport", "menuWorkspaces",
        "menuBroker", "menuWindow", "menuArrange", "menuExtensions",
        "menuHelp", "menuEdit", "menuView", "menuIndicators",
        "menuShellBuiltin", "menuOverlap_Trades", "menuCustomStudies", "menuChart",
        "menuStudyTemplate", "menuColorScheme", "menuReload", "menuScripts",
        "menuInterval", "menuDrawing", "menuTechnical_Tools", "menuMeasuring_Tools",
        "menuMarking_Tools", "menuBasic_Shape_Tools",};

// One line per property the form sets on an action, then one per entry of every menu under
// its path, so a change of an object name, text, shortcut, state, icon or menu place shows
// as the line that differs.
QString iconDigest(const QIcon &icon)
{
    // A dash marks an action without an icon, so losing an icon and changing its picture give
    // different lines.
    if (icon.isNull())
        return QStringLiteral("-");
    // The fixed pixel format keeps the digest independent of the pixmap's native format. Four
    // bytes per pixel also leave no padding at the row ends: a full 16 by 16 image gives 16 * 16 *
    // 4 = 1024 bytes.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QByteArray bits(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
    // MD5 serves only as a short fingerprint here, 32 hex digits that fit on the action's line.
    return QString::fromLatin1(QCryptographicHash::hash(bits, QCryptographicHash::Md5).toHex());
}

// Walks the menu tree depth first and appends to lines, so a submenu's own line comes directly
// before the lines of its entries. The path grows by one object name per level: an entry of
// menuImport inside menuFile is written under a path ending in "/menuFile/menuImport".
void describeMenu(const QString &path, const QList<QAction *> &entries, QStringList &lines)
{
    for (const QAction *entry : entries) {
        // Separators have no name to record, but their place counts: moving one shifts a " | -"
        // line.
        if (entry->isSeparator()) {
            lines << path + QStringLiteral(" | -");
        } else if (QMenu *menu = entry->menu()) {
            lines << path + QStringLiteral(" | ") + menu->objectName() + QStringLiteral(" \"") + menu->title()
                             + QLatin1Char('"');
            describeMenu(path + QLatin1Char('/') + menu->objectName(), menu->actions(), lines);
        } else {
            // The name is enough here, because describeForm has already written the action's text,
            // shortcut and state on a line of its own.
            lines << path + QStringLiteral(" | ") + entry->objectName();
        }
    }
}

QStringList describeForm(QMainWindow *window)
{
    QStringList lines;
    // Direct children only: a submenu's own action and the separators made by a menu belong to
    // that menu and are covered by describeMenu.
    for (const QAction *action : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        // One arg call fills %1 to %4 in a single pass, so a percent marker inside one of these
        // strings is not replaced by the next string. The later calls each take the lowest marker
        // left, starting with %5. PortableText keeps the shortcut's spelling independent of
        // platform and language.
        lines << QStringLiteral("%1 text \"%2\" tip \"%3\" key \"%4\" checkable %5 checked %6 enabled %7 icon %8")
                         .arg(action->objectName(), action->text(), action->toolTip(),
                              action->shortcut().toString(QKeySequence::PortableText))
                         .arg(int(action->isCheckable()))
                         .arg(int(action->isChecked()))
                         .arg(int(action->isEnabled()))
                         .arg(iconDigest(action->icon()));
    }
    describeMenu(window->menuBar()->objectName(), window->menuBar()->actions(), lines);
    lines << QStringLiteral("central %1 size %2x%3")
                     .arg(window->centralWidget()->objectName())
                     .arg(window->width())
                     .arg(window->height());
    return lines;
}

// Reads each action's own visible flag, which does not depend on the menu being open, so a menu
// that was never shown can be checked. Submenus count too, under their titles.
QStringList visibleTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            texts << mainwindowtest::plainText(action->text());
    }
    return texts;
}
} // namespace

// Each test function, and each data row, runs on a rig of its own. Most tests ask that rig for a
// window of one broker type; formMatchesItsRecord sets up the bare form instead.
class tst_MainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and data row. The pointer is already empty by
    // then, which matters because reset constructs the new rig before it would delete an old one.
    void init() { m_rig.reset(new mainwindowtest::MainWindowRig); }
    // Runs after a failed test as well, so a rig does not live on into the next test.
    void cleanup() { m_rig.reset(); }

    void actionsAndMenusAreTheVocabulary();
    void formMatchesItsRecord();
    void menuBarByBrokerType_data();
    void menuBarByBrokerType();
    void textsShortcutsAndStates();
    void cryptoHidesBrokerCommands();
    void languageChangeKeepsCodeState();
    void constructionConnectsEverySlot_data();
    void constructionConnectsEverySlot();

private:
    QScopedPointer<mainwindowtest::MainWindowRig> m_rig;
};

void tst_MainWindowForm::actionsAndMenusAreTheVocabulary()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    QStringList actions;
    for (QAction *action : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Leaves out unnamed actions and those with other names, so only the command vocabulary is
        // compared.
        if (action->objectName().startsWith(QLatin1String("action")))
            actions << action->objectName();
    }
    QCOMPARE(actions, kActionNames);

    QStringList menus;
    // This search is recursive, unlike the one for actions, because menus are nested below other
    // widgets. The result follows the widget tree, hence the sorting before the comparison.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        if (menu->objectName().startsWith(QLatin1String("menu")))
            menus << menu->objectName();
    }
    menus.sort();
    QStringList expected = kMenuNames;
    expected.sort();
    QCOMPARE(menus, expected);
    QCOMPARE(window->objectName(), QStringLiteral("OrvaneMainWindow"));
}

// The form alone, before the window's code adjusts it, against the record taken from the form
// when it was still written by hand: the designer file must give the same objects. Set
// ORVANE_FORM_RECORD_OUT to a file name to write the form's present description there.
void tst_MainWindowForm::formMatchesItsRecord()
{
    QMainWindow window;
    // The form holds only pointers; the objects it creates belong to the window and go with it at
    // the end of the test.
    Ui_OrvaneMainWindow form;
    form.setupUi(&window);
    const QStringList lines = describeForm(&window);
    const QString out = qEnvironmentVariable("ORVANE_FORM_RECORD_OUT");
    if (!out.isEmpty()) {
        // The block ends the file's life, which flushes and closes it before the record is opened
        // below. That order matters when the variable names the record itself.
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // QFINDTESTDATA gives an empty path when it finds nothing, so opening fails and the message
    // below names the missing record.
    QFile record(QFINDTESTDATA("data/mainwindowform.txt"));
    QVERIFY2(record.open(QIODevice::ReadOnly), "the record data/mainwindowform.txt is missing");
    // The written file ends in a newline, which would otherwise add an empty last part: three
    // lines would split into four.
    const QStringList expected = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Has to come before the loop: a failed comparison leaves the function, so expected.at(i)
    // stays in range.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
}

// The broker type travels as an int, which QTest handles without any metatype registration; the
// test casts it back to the enum.
void tst_MainWindowForm::menuBarByBrokerType_data()
{
    QTest::addColumn<int>("brokerType");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("broker") << int(BrokerType::Fxcm)
                            << QStringList{"File", "Edit", "View", "Scripts", "Chart", "Interval", "Studies",
                                           "Drawing", "Window", "Help"};
    // Nine titles against the ten above: Scripts is the one that is absent, and the others keep
    // their order.
    QTest::newRow("crypto") << int(BrokerType::Crypto)
                            << QStringList{"File", "Edit", "View", "Chart", "Interval", "Studies", "Drawing",
                                           "Window", "Help"};
}

void tst_MainWindowForm::menuBarByBrokerType()
{
    QFETCH(int, brokerType);
    QFETCH(QStringList, titles);
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType(brokerType));
    QStringList shown;
    // Visibility is not asked for, so a Scripts entry that was only hidden would still be listed
    // and fail the crypto row. The menu has to be taken off the bar.
    for (QAction *action : window->menuBar()->actions())
        shown << mainwindowtest::plainText(action->text());
    QCOMPARE(shown, titles);
}

void tst_MainWindowForm::textsShortcutsAndStates()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    Ui_OrvaneMainWindow *ui = window->form();
    // Texts are compared exactly, so the space at the end here and the two spaces in the tool tip
    // below are part of what is expected.
    QCOMPARE(mainwindowtest::plainText(ui->actionGannRetracementTool->text()), QStringLiteral("Gann Retracement "));
    QCOMPARE(ui->actionGannRetracementTool->toolTip(), QStringLiteral("Gann Retracement  Tool"));
    QCOMPARE(ui->actionNewWindow->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QCOMPARE(ui->actionMarkets->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+0")));
    QCOMPARE(ui->actionReset_Scales->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_0));
    QCOMPARE(ui->actionDuplicate->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_D));
    // With this context the key acts only while a widget holding the action has the focus, not
    // anywhere in the window.
    QCOMPARE(ui->actionClose->shortcutContext(), Qt::WidgetShortcut);
    QVERIFY(ui->actionShow_Toolbar->isCheckable() && ui->actionShow_Toolbar->isChecked());
    QVERIFY(ui->actionSnapMode->isCheckable());
    QVERIFY(!ui->actionLogout->isEnabled());
    QVERIFY(!ui->actionNewWeb->isEnabled());
    QVERIFY(!ui->actionSelectionTool->icon().isNull());
    // An icon made from a file name is not null even if the file cannot be read, so a pixmap is
    // requested as well.
    QVERIFY(!ui->actionSelectionTool->icon().pixmap(16, 16).isNull());
    QVERIFY(ui->actionHandTool->isChecked());
    QCOMPARE(visibleTexts(ui->menuShellBuiltin), (QStringList{"Ichimoku", "Pivot Points", "Volume"}));
    // These chart types keep their actions, and so their names in the vocabulary, but must not be
    // offered.
    for (QAction *action : {ui->actionEquiVolume_Chart, ui->actionKagi_Chart, ui->actionRenko_Chart})
        QVERIFY(!action->isVisible());
    QVERIFY(ui->menuFile->isTearOffEnabled());
    QVERIFY(!ui->menuImport->isTearOffEnabled());
    QCOMPARE(mainwindowtest::plainText(ui->menuTechnical_Tools->title()), QStringLiteral("Technical Tools"));
    // An action added to the window itself can answer its shortcut without relying on a menu or
    // tool bar being visible.
    QVERIFY(window->actions().contains(ui->actionFullScreen));
}

// The expected lists hold visible entries only, in menu order. A command hidden for this broker
// type stays in its menu as an action, so lookups by name still find it.
void tst_MainWindowForm::cryptoHidesBrokerCommands()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    Ui_OrvaneMainWindow *ui = window->form();
    QCOMPARE(visibleTexts(ui->menuOverlap_Trades), (QStringList{"Alarms", "Best Bid/Ask Lines"}));
    QCOMPARE(visibleTexts(ui->menuImport), (QStringList{"Workspace...", "Template..."}));
    // The history export works on every feed's history.
    QCOMPARE(visibleTexts(ui->menuExport), (QStringList{"Image...", "Workspace...", "Historical Data..."}));
    QCOMPARE(visibleTexts(ui->menuBroker), (QStringList{"Login...", "Reconnect", "Logout", "Symbols..."}));
    // The Scripts menu leaves the bar but keeps its entries.
    // With no scripts installed that is Run Script and the separator above the scripts.
    const QList<QAction *> scripts = ui->menuScripts->actions();
    // The size is checked first, so taking the first and last entries below cannot run into an
    // empty list.
    QCOMPARE(scripts.size(), 2);
    QCOMPARE(scripts.first(), ui->actionRun_Script);
    QVERIFY(scripts.last()->isSeparator());
}

// A language change makes the form write its texts again. The test alters one text to prove that
// this happened, then checks that checked, hidden and shortcut states survive it.
void tst_MainWindowForm::languageChangeKeepsCodeState()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    Ui_OrvaneMainWindow *ui = window->form();
    ui->actionLayoutLock->setChecked(true);
    // Without this altered text the comparison after the event would pass even if nothing had been
    // translated again.
    ui->actionGannRetracementTool->setText(QStringLiteral("changed"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the checks can follow at once and the event may
    // live on the stack.
    QCoreApplication::sendEvent(window, &change);
    QCOMPARE(mainwindowtest::plainText(ui->actionGannRetracementTool->text()), QStringLiteral("Gann Retracement "));
    QVERIFY(ui->actionLayoutLock->isChecked());
    QVERIFY(!ui->actionReport->isVisible());
    QVERIFY(!ui->actionRenko_Chart->isVisible());
    // Code generated from a designer form sets shortcuts in the same function as the texts, so a
    // language change can touch keys as well.
    QCOMPARE(ui->actionReset_Scales->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_0));
}

void tst_MainWindowForm::constructionConnectsEverySlot_data()
{
    QTest::addColumn<int>("brokerType");
    QTest::newRow("broker") << int(BrokerType::Fxcm);
    QTest::newRow("crypto") << int(BrokerType::Crypto);
}

void tst_MainWindowForm::constructionConnectsEverySlot()
{
    QFETCH(int, brokerType);
    // Must exist before the window is created, since the by-name connections report their warnings
    // while it is being constructed. A connection by name that fails only warns at run time; the
    // compiler does not notice it.
    mainwindowtest::ConnectionWarnings warnings;
    m_rig->createWindow(BrokerType(brokerType));
    // On failure the collected warnings are printed one per line, which names the slots concerned.
    QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.messages().join(QLatin1Char('\n'))));
}

// The test class is declared in a source file, so the moc output has to be included here, after
// the declaration.
QTEST_MAIN(tst_MainWindowForm)
#include "tst_mainwindowform.moc"
