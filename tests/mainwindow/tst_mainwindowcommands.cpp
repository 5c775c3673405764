// The main window's own commands: the slot order other code relies on, the broker session
// commands through the application's widget factory, the server time on a driven clock, the
// tools toolbar, the colour-theme menu, clean screen, full screen and the rows/columns layout.

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "broker/session/qforexconnect.h"
#include "chart/qtachartchart.h"
#include "core/chartcolorscheme.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindowrig.h"
#include "plot/candleplot.h"
#include "plot/orvane.h"
#include "plot/qtachartplot.h"
#include "trading_gui/logindialog.h"
#include "support/fakebrokerwidgetfactory.h"
#include "widgets/toolbuttonmenuaction.h"

namespace {
using cxdata::session::SessionState;
using mainwindowtest::charts;

// A broker session in whatever state a test needs; its server runs a few seconds ahead of the
// process clock.
class ScriptedBroker : public QForexConnect
{
public:
    // The base class gets a null log pointer, so a test can build this broker on its stack without
    // any log set up.
    ScriptedBroker() : QForexConnect(QSharedPointer<kestal::Log>()) {}

    // The overrides read the fields below on every call, so a test can change the session while a
    // window is watching it. Setting a field emits no signal; a test that needs tablesLoaded()
    // emits it itself.
    SessionState sessionState() const override { return state; }
    bool isTablesLoaded() const override { return tables; }
    QDateTime serverTime() const override
    {
        // Based on the process clock rather than on system time, so driving the clock moves the
        // server time with it: one second after a start at 10:00:00 the server reads 10:00:08.
        return QDateTime::fromMSecsSinceEpoch(cxdata::Clock::instance()->currentMSecsSinceEpoch() + aheadMSecs)
            .toLocalTime();
    }

    SessionState state = SessionState::Disconnected;
    bool tables = false;
    // Not zero, so a label showing the process clock instead of the server's time would fail the
    // comparisons.
    qint64 aheadMSecs = 7000;
};

// Builds the exact label text expected for a time: the local time in the locale's long format,
// then UTC in its short format. A null QDateTime gives the text the label carries before its first
// reading.
QString serverTimeText(const QDateTime &time)
{
    const QLocale locale;
    return QStringLiteral("Server Time: <u><big>%1</big></u> Local, <u>%2</u> UTC")
        .arg(locale.toString(time.toLocalTime().time(), QLocale::LongFormat),
             locale.toString(time.toUTC().time(), QLocale::ShortFormat));
}

// Finds a toolbar by its window title, or returns null when the window has none of that title.
QToolBar *toolBar(OrvaneMainWindow *window, const QString &title)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        // findChildren() searches the whole tree, so the parent check keeps out a toolbar of the
        // same title that sits inside some nested widget.
        if (bar->windowTitle() == title && bar->parentWidget() == window)
            return bar;
    }
    return nullptr;
}

// The family buttons of a toolbar, as the object name of each face.
QStringList familyFaces(QToolBar *bar)
{
    QStringList faces;
    for (QAction *action : bar->actions()) {
        if (auto *family = qobject_cast<ToolButtonMenuAction *>(action))
            faces << (family->button() && family->button()->defaultAction()
                          ? family->button()->defaultAction()->objectName()
                          : QStringLiteral("<none>"));
    }
    return faces;
}

// Answers the next modal input dialog: cancels it, or accepts it with a value.
void answerInputDialog(int value, bool accept)
{
    // The zero timer fires once an event loop runs again, which is the dialog's own loop. Call
    // this before triggering the action: the trigger does not return until the dialog is answered.
    QTimer::singleShot(0, [value, accept] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // The active modal widget may be something else or nothing, in which case the visible
        // input dialog is looked for among the top-level widgets.
        if (!dialog) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if ((dialog = qobject_cast<QInputDialog *>(widget)) && dialog->isVisible())
                    break;
                // A hidden input dialog passes the cast but is not the one to answer. Clearing the
                // pointer each round leaves it null when the loop ends without a match.
                dialog = nullptr;
            }
        }
        QVERIFY(dialog);
        if (accept) {
            dialog->setIntValue(value);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}
} // namespace

class tst_MainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so settings
    // made on one rig do not reach the next. Within a test, the rig's broker, clock, feed and
    // factory are set before createWindow().
    void init() { m_rig.reset(new mainwindowtest::MainWindowRig); }
    void cleanup() { m_rig.reset(); }

    void publicSlotsComeFirst();

    void sessionCommandsGoThroughTheFactory();
    void loginFirstOnlyWhileDisconnected_data();
    void loginFirstOnlyWhileDisconnected();

    void serverTimeFollowsTheBrokerWhileConnected();
    void serverTimeStartsWithLaterTables();

    void toolsToolBar();
    void formatBarWindowControls();
    void toolModes_data();
    void toolModes();

    void themeMenu();
    void newWindowRequest();
    void cleanScreenRoundTrip();
    void fullScreenToggles();
    void rowsOrColumnsDialog();

private:
    QScopedPointer<mainwindowtest::MainWindowRig> m_rig;
};

// Plug-ins and scripts find the window's slots by index: after the four signals come the
// eighteen public slots, and only private ones after them.
void tst_MainWindowCommands::publicSlotsComeFirst()
{
    const QMetaObject &meta = OrvaneMainWindow::staticMetaObject;
    // methodOffset() skips the methods inherited from the base classes. moc lists a class's
    // signals before its slots, so the signals take offsets 0 to 3 and the public slots start at
    // 4.
    const int first = meta.methodOffset();
    QStringList signalNames;
    for (int i = first; i < first + 4; ++i)
        signalNames << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(signalNames, (QStringList{"scriptOutput(QString)", "linkSymbolChanged(int,fx::ChartSymbol)",
                                       "linkIntervalChanged(int,QString)", "workspaceLoaded(QString)"}));
    QStringList publicSlots;
    int index = first + 4;
    // Signals count as public too, which is why the walk starts after them. It stops at the first
    // method that is not public, and index keeps that position for the checks below.
    for (; index < meta.methodCount() && meta.method(index).access() == QMetaMethod::Public; ++index)
        publicSlots << QString::fromLatin1(meta.method(index).methodSignature());
    // The order matters as much as the names. Each signature has an index of its own, so the three
    // forms of saveWorkspace take three of the eighteen places, and inserting a slot shifts every
    // one after it.
    QCOMPARE(publicSlots,
             (QStringList{"updateActions()", "loginFirst()", "delayedInitialize()", "saveWorkspaceMetadata(QString)",
                          "saveWorkspace(QString,bool)", "saveWorkspace(QString)", "saveWorkspace()",
                          "saveWorkspaceAs(QString)", "writeSettings()", "slotNewTicketSubWindow(QStringList)",
                          "slotNewTicketForSymbol(QString)", "slotNewChartSubWindow(QStringList)",
                          "slotNewChartSubWindow2(QVector<fx::ChartSymbol>)", "slotNewChartForSymbol(QString)",
                          "slotReplaceActiveChartInstrument(QString)", "slotReplaceActiveChartInterval(QString)",
                          "raiseWindow()", "createDocument()"}));
    // With eighteen public slots, index is now offset 22, the first private slot.
    QCOMPARE(QString::fromLatin1(meta.method(index).methodSignature()), QStringLiteral("on_actionLogin_triggered()"));
    // A public slot declared after the private ones escapes the list above and is caught here,
    // with its signature as the failure message.
    for (; index < meta.methodCount(); ++index)
        QVERIFY2(meta.method(index).access() == QMetaMethod::Private, meta.method(index).methodSignature());
}

void tst_MainWindowCommands::sessionCommandsGoThroughTheFactory()
{
    auto factory = std::make_shared<FakeBrokerWidgetFactory>();
    m_rig->widgetFactory = factory;
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // QAction::trigger() does nothing on a disabled action, so the commands are enabled by hand
    // whatever state the window gave them.
    window->form()->actionLogin->setEnabled(true);
    window->form()->actionLogout->setEnabled(true);
    window->form()->actionReconnect->setEnabled(true);
    window->form()->actionLogin->trigger();
    // The window passes itself as the parent, so the broker's dialogs belong to the window the
    // command came from.
    QCOMPARE(factory->lastParent(), static_cast<QWidget *>(window));
    window->form()->actionLogout->trigger();
    window->form()->actionReconnect->trigger();
    QCOMPARE(factory->calls(), (QStringList{"login", "logout", "reconnect"}));
    QCOMPARE(factory->lastParent(), static_cast<QWidget *>(window));

    // Without a factory (the application has not made one) the commands do nothing.
    m_rig->widgetFactory = nullptr;
    OrvaneMainWindow *bare = m_rig->createWindow(BrokerType::Crypto);
    bare->form()->actionLogin->setEnabled(true);
    bare->form()->actionReconnect->setEnabled(true);
    bare->form()->actionLogin->trigger();
    bare->form()->actionReconnect->trigger();
    // The test still holds the first factory, so its count can be read: it stays at the three
    // calls made through the first window.
    QCOMPARE(factory->calls().size(), 3);
}

void tst_MainWindowCommands::loginFirstOnlyWhileDisconnected_data()
{
    // The state travels as an int, which needs no metatype registration, and is cast back to
    // SessionState in the test.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("logins");
    QTest::newRow("disconnected") << int(SessionState::Disconnected) << 1;
    QTest::newRow("session lost") << int(SessionState::SessionLost) << 1;
    QTest::newRow("connecting") << int(SessionState::Connecting) << 0;
    QTest::newRow("connected") << int(SessionState::Connected) << 0;
    // A session waiting for a password change is already connected, so it must not bring up a
    // login.
    QTest::newRow("password change due") << int(SessionState::ConnectedPasswordChangeDue) << 0;
}

void tst_MainWindowCommands::loginFirstOnlyWhileDisconnected()
{
    QFETCH(int, state);
    QFETCH(int, logins);
    auto factory = std::make_shared<FakeBrokerWidgetFactory>();
    m_rig->widgetFactory = factory;
    ScriptedBroker broker;
    // The state is set before the window exists, so the window sees the same session from its
    // construction through loginFirst().
    broker.state = SessionState(state);
    m_rig->broker = &broker;
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    window->loginFirst();
    // The window opens the broker login itself (no Automatic Login is remembered here).
    const QList<LoginDialog *> dialogs = window->findChildren<LoginDialog *>();
    QCOMPARE(dialogs.size(), logins);
    // loginFirst() has returned with the dialog still showing, so it does not block on it. The
    // dialog deletes itself on close, as nobody here keeps a pointer to it. For the rows that
    // expect no login the loop has nothing to check.
    for (LoginDialog *dialog : dialogs) {
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    }
    // A factory is present, yet this path must not use it, unlike the login action, which goes
    // through it.
    QCOMPARE(factory->loginDialogsShown(), 0);
    // The broker is a local of this test, so the window that uses it is destroyed first.
    delete window;
}

void tst_MainWindowCommands::serverTimeFollowsTheBrokerWhileConnected()
{
    // The driven clock is put in place before the window is made, so that the window's timer runs
    // on it and time moves only through advance().
    DrivenClock &clock = m_rig->useClock();
    ScriptedBroker broker;
    broker.state = SessionState::Connected;
    broker.tables = true;
    m_rig->broker = &broker;
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    QLabel *label = window->serverTimeLabel();
    // Tables loaded before the window: its timer runs from construction.
    clock.advance(999);
    // One millisecond short of the first tick: the label already has its wording, but no time has
    // been read from the broker.
    QCOMPARE(label->text(), serverTimeText(QDateTime()));
    clock.advance(1);
    QCOMPARE(label->text(), serverTimeText(broker.serverTime()));
    // Start 10:00:00, plus one second driven, plus the broker's seven seconds ahead. The fixed
    // text guards against the helper and the label being wrong in the same way.
    QVERIFY(label->text().contains(QLatin1String("10:00:08")));
    clock.advanceSeconds(5);
    QCOMPARE(label->text(), serverTimeText(broker.serverTime()));

    // Disconnected, the label keeps the last time read; the timer keeps running.
    const QString last = label->text();
    broker.state = SessionState::Disconnected;
    clock.advanceSeconds(3);
    QCOMPARE(label->text(), last);
    broker.state = SessionState::Connected;
    clock.advanceSeconds(1);
    // The clock has been driven 1 + 5 + 3 + 1 = 10 seconds, and seven more make 10:00:17. One
    // second is enough after reconnecting because the timer never stopped.
    QVERIFY(label->text().contains(QLatin1String("10:00:17")));
    delete window;
}

void tst_MainWindowCommands::serverTimeStartsWithLaterTables()
{
    DrivenClock &clock = m_rig->useClock();
    ScriptedBroker broker;
    broker.state = SessionState::Connected;
    m_rig->broker = &broker;
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QLabel *label = window->serverTimeLabel();
    clock.advanceSeconds(3);
    // Connected but without tables, the label has no text at all, not even the wording with an
    // empty time.
    QVERIFY(label->text().isEmpty());
    broker.tables = true;
    // The flag is raised before the signal, so a handler that asks isTablesLoaded() gets an answer
    // that agrees with it. The signal puts the wording in the label at once; the first time
    // follows a full second later.
    emit broker.tablesLoaded();
    QCOMPARE(label->text(), serverTimeText(QDateTime()));
    clock.advance(1000);
    QCOMPARE(label->text(), serverTimeText(broker.serverTime()));
    delete window;
}

void tst_MainWindowCommands::toolsToolBar()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    Ui_OrvaneMainWindow *ui = window->form();
    QToolBar *tools = toolBar(window, QStringLiteral("Tools"));
    QVERIFY(tools);
    QCOMPARE(window->toolBarArea(tools), Qt::LeftToolBarArea);
    const QList<QAction *> actions = tools->actions();
    QCOMPARE(actions.mid(0, 2), (QList<QAction *>{ui->actionSelectionTool, ui->actionEraserTool}));
    QCOMPARE(familyFaces(tools),
             (QStringList{"actionFibTool", "actionChannelTool", "actionTypeTool", "actionLineTool",
                          "actionRectangleTool", "actionXabcdPatternTool", "actionSymbolTool",
                          "actionRiskRewardCaliper", "actionCandlestick_Chart"}));
    QVERIFY(actions.contains(ui->actionMeasureTool) && actions.contains(ui->actionHandTool)
            && actions.contains(ui->actionSnapMode));
    auto *zoom = tools->findChild<QToolButton *>(QStringLiteral("zoomToolButton"));
    QVERIFY(zoom && zoom->menu());
    QCOMPARE(zoom->defaultAction(), ui->actionZoomTool);
    QCOMPARE(zoom->menu()->actions().last(), ui->actionReset_Scales);
    // The families' menus hold the tools in order, separators where the family splits.
    auto *fib = qobject_cast<ToolButtonMenuAction *>(actions.at(3));
    QVERIFY(fib && fib->menu());
    // Four tools, the separator at index 4, and the Gann tool behind it at index 5.
    QCOMPARE(fib->menu()->actions().size(), 6);
    QVERIFY(fib->menu()->actions().at(4)->isSeparator());
    QCOMPARE(fib->menu()->actions().at(5), ui->actionGannRetracementTool);

    // The Commands toolbar is there, empty and hidden; every window starts with the hand tool.
    QToolBar *commands = toolBar(window, QStringLiteral("Commands"));
    // The window has not been shown, so isVisible() would be false for every toolbar. isHidden()
    // is true only for one that is itself hidden.
    QVERIFY(commands && commands->isHidden() && commands->actions().isEmpty());
    QVERIFY(ui->actionHandTool->isChecked());
    // The charts arrive through the event loop, so the check is repeated until all three are
    // there. Without this wait the loops below could pass over an empty list.
    QTRY_COMPARE(charts(window).size(), 3);
    for (QTAChartChart *chart : charts(window))
        QCOMPARE(chart->pricePlot()->chartAction(), Orvane::Hand);
    // Choosing a tool changes every open chart of the window, not just the active one.
    ui->actionLineTool->trigger();
    for (QTAChartChart *chart : charts(window))
        QCOMPARE(chart->pricePlot()->chartAction(), Orvane::DrawingTool);
}

void tst_MainWindowCommands::formatBarWindowControls()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    Ui_OrvaneMainWindow *ui = window->form();
    QToolBar *format = toolBar(window, QStringLiteral("Options"));
    QVERIFY(format);
    const QList<QAction *> actions = format->actions();
    QVERIFY(actions.size() >= 5);
    // Counted from the end, so actions added at the front of the bar do not disturb the check.
    const QList<QAction *> tail = actions.mid(actions.size() - 4);
    QCOMPARE(tail.at(0), ui->actionTables);
    QCOMPARE(tail.at(1), ui->actionMarkets);
    QVERIFY(tail.at(2)->isSeparator());
    // A widget placed in a toolbar is represented there by an action, so the button itself has to
    // be fetched through widgetForAction().
    auto *button = qobject_cast<QPushButton *>(format->widgetForAction(tail.at(3)));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("View another workspace"));
    QCOMPARE(button->menu(), ui->menuWorkspaces);
    // The first start makes and opens the default workspace; the button names it.
    QTRY_COMPARE(button->text(), QStringLiteral("Wistle"));
}

void tst_MainWindowCommands::toolModes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("rubberBand");
    QTest::addColumn<int>("mode");
    // The drawing tools from "horizontal line" down share mode 8 and are told apart by their
    // rubberBand value, while selection, measure, hand and pen each have a mode of their own.
    QTest::newRow("selection") << "actionSelectionTool" << 0 << 0;
    QTest::newRow("measure") << "actionMeasureTool" << 101 << 4;
    QTest::newRow("hand") << "actionHandTool" << 0 << 5;
    QTest::newRow("pen") << "actionPenTool" << 0 << 6;
    QTest::newRow("horizontal line") << "actionHorizontalLineTool" << 1 << 8;
    QTest::newRow("vertical line") << "actionVerticalLineTool" << 2 << 8;
    QTest::newRow("rectangle") << "actionRectangleTool" << 4 << 8;
    QTest::newRow("polygon") << "actionPolygonTool" << 6 << 8;
    QTest::newRow("fibonacci") << "actionFibTool" << 104 << 8;
    QTest::newRow("head and shoulders") << "actionHeadAndShouldersPatternTool" << 109 << 8;
    QTest::newRow("risk reward") << "actionRiskRewardCaliper" << 111 << 8;
    QTest::newRow("vertical zone") << "actionVerticalZoneTool" << 114 << 8;
}

void tst_MainWindowCommands::toolModes()
{
    QFETCH(QString, action);
    QFETCH(int, rubberBand);
    QFETCH(int, mode);
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    auto *tool = window->findChild<QAction *>(action);
    QVERIFY(tool);
    // A missing property also converts to 0, so a row with rubberBand 0 fits a tool that does not
    // set one.
    QCOMPARE(tool->property("rubberBand").toInt(), rubberBand);
    QCOMPARE(tool->data().toInt(), mode);
}

void tst_MainWindowCommands::themeMenu()
{
    // Starting from scheme 1 makes both choices below, 2 and then 0, real changes that have to be
    // announced.
    m_rig->shell.scheme = ChartColorScheme(1);
    QList<int> told;
    FakeApplicationShell *shell = &m_rig->shell;
    // The scheme is read while the signal is being handled, so this also checks that the shell
    // already holds the new scheme when it announces it.
    QObject::connect(shell, &IApplicationShell::themeChanged, shell, [&told, shell] { told << shell->scheme.scheme(); });
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QMenu *menu = window->form()->menuColorScheme;
    const QList<QAction *> entries = menu->actions();
    QStringList texts;
    // The mnemonic ampersands are taken from a copy of the text; the menu entry keeps its own.
    for (QAction *entry : entries)
        texts << entry->text().remove(QLatin1Char('&'));
    QCOMPARE(texts, ChartColorScheme::schemeNames());
    // Each entry carries its scheme number in "style", equal to its position, so the menu has to
    // keep the order of schemeNames().
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(entries.at(i)->property("style").toInt(), i);

    entries.at(2)->trigger();
    entries.at(0)->trigger();
    QCOMPARE(told, (QList<int>{2, 0}));
    // The scheme in use again tells nobody; a "style" that is no number is ignored.
    entries.at(0)->trigger();
    entries.at(1)->setProperty("style", QStringLiteral("dark"));
    entries.at(1)->trigger();
    QCOMPARE(told, (QList<int>{2, 0}));
    QCOMPARE(shell->scheme.scheme(), 0);
}

// "New Window" asks the application for a window once; the application answers it when the
// action has returned (the facade's side is the composition root's test).
void tst_MainWindowCommands::newWindowRequest()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->form()->actionNewWindow->trigger();
    QCOMPARE(m_rig->shell.newWindowRequests, 1);
}

void tst_MainWindowCommands::cleanScreenRoundTrip()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    Ui_OrvaneMainWindow *ui = window->form();
    window->resize(1200, 800);
    window->show();
    // isVisible() on a child is true only while its window is shown, so the window has to be on
    // screen before panels and toolbars are checked.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QToolBar *tools = toolBar(window, QStringLiteral("Tools"));
    QToolBar *format = toolBar(window, QStringLiteral("Options"));
    // One panel on and one off, so the round trip has both a state to bring back and a state to
    // leave alone.
    ui->actionMarkets->setChecked(true);
    ui->actionTables->setChecked(false);
    QVERIFY(tools->isVisible() && format->isVisible() && window->marketsPanel()->isVisible());

    ui->actionScreenMode->trigger();
    QVERIFY(!tools->isVisible() && !format->isVisible());
    QVERIFY(!ui->actionMarkets->isChecked() && !window->marketsPanel()->isVisible());
    QVERIFY(!ui->actionTables->isChecked() && !window->tablesDock()->isVisible());
    // The toggles follow the toolbars, so the menu does not show a tick for a bar that clean
    // screen has hidden.
    QVERIFY(!ui->actionShow_Toolbar->isChecked() && !ui->actionShow_Format_Bar->isChecked());

    // Back: what was showing shows again, what was hidden stays hidden.
    ui->actionScreenMode->trigger();
    QVERIFY(tools->isVisible() && format->isVisible());
    QVERIFY(ui->actionMarkets->isChecked() && window->marketsPanel()->isVisible());
    QVERIFY(!ui->actionTables->isChecked() && !window->tablesDock()->isVisible());

    // A second round with the tables on shows that the state is recorded anew on each entry, not
    // kept from the first round.
    ui->actionTables->setChecked(true);
    ui->actionScreenMode->trigger();
    ui->actionScreenMode->trigger();
    QVERIFY(ui->actionTables->isChecked() && window->tablesDock()->isVisible());
}

void tst_MainWindowCommands::fullScreenToggles()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QAction *action = window->form()->actionFullScreen;
    // The text names what the next trigger will do, so it changes together with the window state.
    QCOMPARE(mainwindowtest::plainText(action->text()), QStringLiteral("Enter Full Screen"));
    action->trigger();
    QVERIFY(window->windowState() & Qt::WindowFullScreen);
    QCOMPARE(action->text(), QStringLiteral("Exit Full Screen"));
    QCOMPARE(action->toolTip(), QStringLiteral("Exit Full Screen"));
    action->trigger();
    QVERIFY(!(window->windowState() & Qt::WindowFullScreen));
    QCOMPARE(mainwindowtest::plainText(action->text()), QStringLiteral("Enter Full Screen"));
    QCOMPARE(action->toolTip(), QStringLiteral("Enter Full Screen"));
}

void tst_MainWindowCommands::rowsOrColumnsDialog()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->resize(1200, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(charts(window).size(), 3);
    QTest::qWait(100); // the area's queued rescaling settles first
    // Reads the panes afresh on each call, in the order panes() gives them, so two lists can be
    // compared position by position.
    const auto geometries = [window] {
        QList<QRect> rects;
        for (WorkspacePane *pane : window->workspaceWidget()->panes())
            rects << pane->geometry();
        return rects;
    };
    const QList<QRect> before = geometries();

    // The answer is queued before the trigger, which blocks until the dialog closes. The value is
    // not used when cancelling, and no pane may move.
    answerInputDialog(0, false);
    window->form()->actionLayoutInRows->trigger();
    QCOMPARE(geometries(), before);
    answerInputDialog(0, false);
    window->form()->actionLayoutInColumns->trigger();
    QCOMPARE(geometries(), before);

    // Accepted with one row: the three panes side by side at one height.
    answerInputDialog(1, true);
    window->form()->actionLayoutInRows->trigger();
    const QList<QRect> row = geometries();
    QCOMPARE(row.size(), 3);
    // Equal top edges put the three panes in one row. The comparison with the earlier geometry
    // then shows that the command moved them and that they were not in this layout already.
    QVERIFY(row.at(0).top() == row.at(1).top() && row.at(1).top() == row.at(2).top());
    QVERIFY(row != before);
}

// The test class is declared in a .cpp file, so moc's output for it has to be included at the end
// of the same file.
QTEST_MAIN(tst_MainWindowCommands)
#include "tst_mainwindowcommands.moc"
