// The main window around its form: the tables dock and size by broker type, the status bar's
// states and timed clears on a driven clock, the window's settings, the default charts and
// their links, and document plug-ins.

// The test plug-in below is linked into this program as a static plug-in.
#define QT_STATICPLUGIN

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QJSEngine>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>

#include "app/about/documentinterface.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "broker/session/qforexconnect.h"
#include "chart/qtachartchart.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/qtachartdatawindow.h"
#include "chart/outliner/chartoutlinerwidget.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindowrig.h"
#include "reports/reportdownloaderdialog.h"
#include "reports/tradeanalysismainwindow.h"
#include "scripting/qtasheetwidget.h"
#include "scripting/scripteditormainwindow.h"
#include "scripting/spreadsheet.h"
#include "trading_gui/tabwidget.h"
#include "trading_gui/tradeblotterwidget.h"
#include "broker/session/qforexconnect.h"
#include "trading_gui/basketentrydialog.h"
#include "trading_gui/watchlistwidget.h"
#include "widgets/linksymbol.h"

// Drives whole main windows through their actions, slots and settings and checks what a user would
// meet: tabs, titles, colours, charts, menus and the windows that commands open. A rig built anew
// for each test function supplies the windows, and the clock, feed, broker or stored settings a
// test needs are put in place before it creates the window that is to use them. Slots are invoked
// by name, menu commands are triggered on the form, and the results are read back from the window
// or from the application's top-level widgets. The small document plug-in defined first is linked
// into the program, so windows offer its two documents, one of which it can create and one of
// which it cannot.
class TestDocumentPlugin : public QObject, public DocumentInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DocumentInterface_iid FILE "testdocumentplugin.json")
    Q_INTERFACES(DocumentInterface)

public:
    QString name() const override { return QStringLiteral("Test"); }
    // Both keys become menu entries, but create() has a widget for "a" alone, so one plug-in
    // serves the test of a document that opens and the test of one that does not.
    QStringList keys() const override { return {QStringLiteral("a"), QStringLiteral("b")}; }
    QString text(const QString &key) const override { return key; }
    QWidget *create(const QString &key) override
    {
        // Key "b" ends here: pluginWithoutWidgetShowsNothing relies on the null result to see the
        // warning and no new window.
        if (key != QLatin1String("a"))
            return nullptr;
        // Made without a parent, so it counts as a top-level widget once created. The plug-in
        // keeps no pointer to it and does not set delete-on-close; staticPluginAddsItsDocuments
        // expects that attribute to have been set by the time the document is showing.
        auto *label = new QLabel(QStringLiteral("document a"));
        // The test has no other hold on the document: it searches the application's top-level
        // widgets for this object name, so the two strings must stay alike.
        label->setObjectName(QStringLiteral("pluginDocument"));
        return label;
    }
};

// Registers the plug-in with Qt's list of static plug-ins. The macro takes the bare class name and
// declares the plug-in's entry function, which the moc output at the end of the file defines, so
// it has to stand outside the anonymous namespace below.
Q_IMPORT_PLUGIN(TestDocumentPlugin)

namespace {
using cxdata::session::SessionState;
using mainwindowtest::charts;

// Texts come in tab order, so comparing the list checks the order of the tabs and the counts in
// their titles as well as which tabs exist.
QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Keeps the order of the given charts, so a comparison also tells which chart has which interval.
QStringList intervals(const QList<QTAChartChart *> &charts)
{
    QStringList result;
    for (QTAChartChart *chart : charts)
        result << chart->interval();
    return result;
}

// Looks at the menu's own actions, not into submenus, and gives the first match. The result is
// null when no entry has the text, so a caller that triggers it straight away relies on the entry
// being there.
QAction *actionWithText(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (mainwindowtest::plainText(action->text()) == text)
            return action;
    }
    return nullptr;
}
} // namespace

class tst_OrvaneMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for the data-driven ones, before each row,
    // so no row of connectionStates or windowTitle sees a window left by another. No window is
    // made here, which leaves a test free to choose its clock, feed, broker or settings file
    // first.
    void init() { m_rig.reset(new mainwindowtest::MainWindowRig); }
    // Takes the old rig down before the next is built. With the reset in init() alone, the new rig
    // would be constructed while the old one still existed, since the argument is evaluated first.
    void cleanup() { m_rig.reset(); }

    void docksByBrokerType();
    void minimumWidthFollowsResolution();
    void windowTitle_data();
    void windowTitle();

    void connectionStates_data();
    void connectionStates();
    void alertHoldsTheBarForItsMinute();
    void quietBarClearsOnTimeAtTheTopOfTheHour();
    void messageTexts();
    void connectedBarIsBlue();

    void firstStartSettings();
    void storedStrokeKeepsItsAlpha();
    void onlyTheLastWindowWritesSettings();
    void notificationFlagGoesThroughTheShell();

    void firstStartOpensLinkedDefaultCharts();
    void symbolLinksStayOnTheirChannel();

    void windowMenuListsWindowsAndPanes();
    void dataWindowToggles();
    void chartActionsFollowTheActivePane();
    void statementWindowsOpenInTheBrokerBuild();
    void blotterOpensInTheBrokerBuild();
    void spreadsheetOpensWithTheApplicationGlobals();
    void brokerDocumentsNeedTheFacade();
    void scriptEditorOpensAWindowPerTrigger();

    void staticPluginAddsItsDocuments();
    void pluginWithoutWidgetShowsNothing();

private:
    // Owns the rig; null between cleanup() and the next init().
    QScopedPointer<mainwindowtest::MainWindowRig> m_rig;
};

void tst_OrvaneMainWindow::docksByBrokerType()
{
    OrvaneMainWindow *broker = m_rig->createWindow(BrokerType::Fxcm);
    QCOMPARE(tabTexts(broker->tablesDock()), (QStringList{"Accounts", "Orders (0)", "Trades (0)", "Closed Trades (0)",
                                                          "Summary", "Alarms", "Script", "Logs"}));
    // Counted from zero, so 4 is "Summary": Accounts is 0, Orders 1, Trades 2 and Closed Trades 3.
    // A tab added before it moves this number.
    QCOMPARE(broker->tablesDock()->currentIndex(), 4);
    OrvaneMainWindow *crypto = m_rig->createWindow(BrokerType::Crypto);
    QCOMPARE(tabTexts(crypto->tablesDock()), (QStringList{"Alarms", "Logs"}));
}

void tst_OrvaneMainWindow::minimumWidthFollowsResolution()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // Read from the screen the test runs on, so the expected width follows the machine instead of
    // being fixed.
    const double dpi = window->screen()->physicalDotsPerInchX();
    // 48/160 of an inch in pixels is taken off 800. At 160 dpi that is 48, giving 752; at 96 dpi
    // it is 28.8, rounded to 29, giving 771.
    QCOMPARE(window->minimumWidth(), 800 - qRound(dpi * 48.0 / 160.0));
    QCOMPARE(window->minimumHeight(), 600);
    // A written-out figure beside the formula, checked just where the screen reports 96 dpi; on
    // other screens the formula stands alone.
    if (qFuzzyCompare(dpi, 96.0))
        QCOMPARE(window->minimumWidth(), 771);
}

void tst_OrvaneMainWindow::windowTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("workspace") << "Daily" << "Daily - Orvane Test";
    // With no text the separator goes too, and the application title stands by itself.
    QTest::newRow("none") << QString() << "Orvane Test";
}

void tst_OrvaneMainWindow::windowTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    // The title is static and so outlives the window and the rig. It is kept here and put back at
    // the end for the tests that follow.
    const QString previous = OrvaneMainWindow::applicationTitle();
    OrvaneMainWindow::setApplicationTitle(QStringLiteral("Orvane Test"));
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // The slot is looked up by name at run time, so renaming it shows up as a failing test, not as
    // a build error. Window and test share a thread, which makes this a direct call: the title is
    // set when it returns.
    QMetaObject::invokeMethod(window, "updateWindowTitle", Q_ARG(QString, text));
    QCOMPARE(window->windowTitle(), title);
    OrvaneMainWindow::setApplicationTitle(previous);
}

void tst_OrvaneMainWindow::connectionStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("loginEnabled");
    // Several states share a code: 4 and 5 show as 1, like connecting, and 6 shows as 0, like
    // disconnected. Of the rows here, the two with code 0 are the ones that enable login.
    QTest::newRow("disconnected") << 0 << "<u>Disconnected</u>" << 0 << true;
    QTest::newRow("connecting") << 1 << "<u>Connecting</u>" << 1 << false;
    QTest::newRow("connected") << 3 << "<u>Connected</u>" << 3 << false;
    QTest::newRow("reconnecting") << 4 << "<u>Reconnecting</u>" << 1 << false;
    QTest::newRow("disconnecting") << 5 << "<u>Disconnecting</u>" << 1 << false;
    QTest::newRow("session lost") << 6 << "<u>Session lost</u>" << 0 << true;
    QTest::newRow("price session") << 7 << "<u>Price session reconnecting</u>" << 7 << false;
}

// Each state follows "Connected", so the login action shows which states hand it back.
void tst_OrvaneMainWindow::connectionStates()
{
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(int, code);
    QFETCH(bool, loginEnabled);
    m_rig->useClock();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // Q_ARG passes the type's name on as text to be matched with the slot's parameter, so it is
    // spelled with its full namespace although SessionState is imported above.
    QMetaObject::invokeMethod(window, "sessionStatusChanged", Q_ARG(cxdata::session::SessionState, SessionState::Connected));
    // Makes sure the actions really stand in the connected position first; otherwise the rows that
    // expect login enabled could pass on the window's starting state.
    QVERIFY(window->form()->actionLogout->isEnabled());
    QMetaObject::invokeMethod(window, "sessionStatusChanged", Q_ARG(cxdata::session::SessionState, SessionState(state)));
    QCOMPARE(window->statusLabel()->text(), label);
    QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), code);
    QCOMPARE(window->lastConnectionStatus(), code);
    QCOMPARE(window->form()->actionLogin->isEnabled(), loginEnabled);
    QCOMPARE(window->form()->actionLogout->isEnabled(), !loginEnabled);
}

void tst_OrvaneMainWindow::alertHoldsTheBarForItsMinute()
{
    DrivenClock &clock = m_rig->useClock(); // 10:00:00 UTC, the tests' zone
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QMetaObject::invokeMethod(window, "sessionStatusChanged", Q_ARG(cxdata::session::SessionState, SessionState::Connected));
    // Fifty seconds in, the first clear after 8 seconds still falls in the alert's minute and the
    // next one falls in the following minute. An alert at 10:00:55 would have its first clear at
    // 10:01:03, and no postponement would be seen.
    clock.advanceSeconds(50);
    QMetaObject::invokeMethod(window, "alertMessage", Q_ARG(QString, QStringLiteral("x")));
    // The alert's -1 takes the place of the connected code 3 on the bar; the last check of this
    // test expects the 3 back without another session change.
    QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), -1);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("x"));

    clock.advanceSeconds(8); // 10:00:58, still the alert's minute: the clear waits
    QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), -1);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("x"));

    clock.advanceSeconds(8); // 10:01:06: the postponed clear restores the connection state
    QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), 3);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
}

// Without an alert showing, the first minute of an hour is like any other.
void tst_OrvaneMainWindow::quietBarClearsOnTimeAtTheTopOfTheHour()
{
    DrivenClock &clock = m_rig->useClock(QDateTime(QDate(2018, 1, 15), QTime(11, 0, 5), Qt::UTC));
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // Runs what is already due from building the window, so that it does not come in between once
    // the message below is set and timed.
    clock.runDue();
    QMetaObject::invokeMethod(window, "logLabelMessageSet", Q_ARG(QString, QStringLiteral("saved")), Q_ARG(int, 3000));
    // One millisecond short of the 3000 asked for; the message must still stand here and be gone
    // after the single millisecond that follows, which pins the time exactly.
    clock.advance(2999);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("saved"));
    clock.advance(1);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());

    // Called without a time, the message gets the standard one, 8000 ms: still there after 7999,
    // gone one millisecond later. The clock stands at 11:00:08 here, so this too runs inside the
    // hour's first minute.
    QMetaObject::invokeMethod(window, "logLabelMessageSet", Q_ARG(QString, QStringLiteral("again")));
    clock.advance(7999);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("again"));
    clock.advance(1);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
}

void tst_OrvaneMainWindow::messageTexts()
{
    m_rig->useClock();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // With an empty second text the first is shown; the call after it gives both, and the second
    // is shown in place of the first.
    QMetaObject::invokeMethod(window, "addLogText", Q_ARG(QString, QStringLiteral("first")), Q_ARG(QString, QString()));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("first"));
    QMetaObject::invokeMethod(window, "addLogText", Q_ARG(QString, QStringLiteral("request 7")),
                              Q_ARG(QString, QStringLiteral("refused")));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("refused"));
}

void tst_OrvaneMainWindow::connectedBarIsBlue()
{
    m_rig->useClock();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->resize(1200, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QMetaObject::invokeMethod(window, "sessionStatusChanged", Q_ARG(cxdata::session::SessionState, SessionState::Connected));
    const QImage bar = window->statusBar()->grab().toImage();
    // Samples near the left edge at mid height, where the bar's plain background is expected. The
    // middle comes from the image's height and not the widget's, because the two differ on a
    // screen with a scale factor.
    QCOMPARE(bar.pixelColor(2, bar.height() / 2), QColor(QStringLiteral("#007ACC")));
    QMetaObject::invokeMethod(window, "sessionStatusChanged",
                              Q_ARG(cxdata::session::SessionState, SessionState::PriceSessionReconnecting));
    // A second picture, taken after the state has changed, shows that the bar is restyled while
    // the window is open and does not keep the colour of its first state.
    const QImage other = window->statusBar()->grab().toImage();
    QCOMPARE(other.pixelColor(2, other.height() / 2), QColor(QStringLiteral("#535353")));
}

void tst_OrvaneMainWindow::firstStartSettings()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    Ui_OrvaneMainWindow *ui = window->form();
    QVERIFY(ui->actionStatusBar->isChecked());
    // The window is never shown in this test, so isVisible() would be false for all its children.
    // isHidden() tells whether the widget itself was hidden, which is what the setting decides.
    QVERIFY(!window->statusBar()->isHidden());
    QVERIFY(!ui->actionTables->isChecked());
    QVERIFY(window->tablesDock()->isHidden());
    QVERIFY(ui->actionMarkets->isChecked());
    QVERIFY(!window->marketsPanel()->isHidden());
    QVERIFY(!ui->actionLayoutLock->isChecked());
    QCOMPARE(window->drawingPen().color(), QColor(0, 132, 209, 200));
    QCOMPARE(window->drawingBrush().color(), QColor(131, 202, 255, 100));
}

void tst_OrvaneMainWindow::storedStrokeKeepsItsAlpha()
{
    {
        // The enclosing braces matter: the object is destroyed at their end, which writes the
        // values to the file before the window is created and reads them.
        QSettings settings(m_rig->folders().settingsFile(), QSettings::IniFormat);
        // The value is alpha, red, green, blue, a byte each: 0x64 is 100 and 0xFF is 255, hence
        // the QColor(255, 0, 0, 100) expected below. Building a QColor directly from such a number
        // drops the alpha and gives 255; QColor::fromRgba keeps it.
        settings.setValue(QStringLiteral("drawings/stroke/color"), 0x64FF0000u);
        settings.setValue(QStringLiteral("drawings/stroke/width"), 5);
        // The opposite of the first-start state, where the tables are hidden, so the later checks
        // can pass only if the stored value was read.
        settings.setValue(QStringLiteral("widgets/tables"), true);
    }
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QCOMPARE(window->drawingPen().color(), QColor(255, 0, 0, 100));
    QCOMPARE(window->drawingPen().width(), 5);
    QVERIFY(window->form()->actionTables->isChecked());
    QVERIFY(!window->tablesDock()->isHidden());
}

void tst_OrvaneMainWindow::onlyTheLastWindowWritesSettings()
{
    OrvaneMainWindow *first = m_rig->createWindow(BrokerType::Crypto);
    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    const QString file = m_rig->folders().settingsFile();
    // Opens the settings anew at each call, so it answers for the file as it stands then: first
    // after one window has closed, later after both have.
    const auto stored = [file] {
        return QSettings(file, QSettings::IniFormat).contains(QStringLiteral("window/geometry"));
    };
    QVERIFY(first->close());
    // The closed window is deleted from the event loop, some time after close() returns. Waiting
    // for that also covers anything its destructor might write before the file is looked at.
    QTRY_VERIFY(m_rig->windows.first().isNull());
    QVERIFY(!stored());
    second->form()->actionLayoutLock->setChecked(true);
    QVERIFY(second->close());
    // Checked without waiting: the last window has to write its settings before close() returns.
    QVERIFY(stored());
    QVERIFY(QSettings(file, QSettings::IniFormat).value(QStringLiteral("widgets/layout/locked")).toBool());
}

// The notification flag is the application's: the window reads the stored one into the shell
// it was handed and writes the shell's back.
void tst_OrvaneMainWindow::notificationFlagGoesThroughTheShell()
{
    const QString file = m_rig->folders().settingsFile();
    // The temporary QSettings lives to the end of the statement and writes the file then, so the
    // value is stored before the window starts.
    QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("widgets/notifications"), false);
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QVERIFY(!m_rig->shell.notifications);
    // Changed in the shell behind the window's back. Finding true in the file afterwards shows
    // that writeSettings() takes the flag from the shell and not from the false it read at start.
    m_rig->shell.notifications = true;
    window->writeSettings();
    QVERIFY(QSettings(file, QSettings::IniFormat).value(QStringLiteral("widgets/notifications")).toBool());
}

void tst_OrvaneMainWindow::firstStartOpensLinkedDefaultCharts()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    // The charts may open after the constructor has returned, so the count is polled; taking the
    // list at once could find fewer than three.
    QTRY_COMPARE(charts(window).size(), 3);
    const QList<QTAChartChart *> opened = charts(window);
    QCOMPARE(intervals(opened), (QStringList{"H1", "m5", "m15"}));
    for (QTAChartChart *chart : opened) {
        QCOMPARE(chart->symbol(), QStringLiteral("BTC-USD"));
        QCOMPARE(chart->linkSymbol()->channel(), 1);
    }
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), QStringLiteral("Wistle"));

    // Set on one chart alone; the other two are on channel 1 as well and must follow it.
    opened.at(0)->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX")));
    streamtest::spin();
    for (QTAChartChart *chart : opened)
        QCOMPARE(chart->symbol(), QStringLiteral("ETH-USD"));

    // Intervals are not linked: only the second chart goes from m5 to H4, and the first and third
    // keep H1 and m15.
    opened.at(1)->setInterval(QStringLiteral("H4"));
    streamtest::spin();
    QCOMPARE(intervals(opened), (QStringList{"H1", "H4", "m15"}));
}

void tst_OrvaneMainWindow::symbolLinksStayOnTheirChannel()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QTRY_COMPARE(charts(window).size(), 3);
    const QString gdax = QStringLiteral("GDAX");
    // The third argument is the link channel. With the three default charts on channel 1, this one
    // on 2 and the next on 0, there are three groups, and 0 means linked to nothing.
    QTAChartChart *onTwo = window->createChartSubWindow(fx::ChartSymbol("BTC-USD", gdax), "m5", 2, 0);
    QTAChartChart *unlinked = window->createChartSubWindow(fx::ChartSymbol("BTC-USD", gdax), "m5", 0, 0);
    // Sent to channel 2 by the window itself, so just one of the five charts may change. That the
    // unlinked chart stays put shows 0 is not taken as "every channel".
    QMetaObject::invokeMethod(window, "linkSymbol", Q_ARG(int, 2),
                              Q_ARG(fx::ChartSymbol, fx::ChartSymbol(QStringLiteral("LTC-USD"), gdax)));
    streamtest::spin();
    QCOMPARE(onTwo->symbol(), QStringLiteral("LTC-USD"));
    QCOMPARE(unlinked->symbol(), QStringLiteral("BTC-USD"));
    // The first three in the list are the default charts; the two made above were added after
    // them.
    for (QTAChartChart *chart : charts(window).mid(0, 3))
        QCOMPARE(chart->symbol(), QStringLiteral("BTC-USD"));
}

void tst_OrvaneMainWindow::windowMenuListsWindowsAndPanes()
{
    m_rig->useFeed();
    OrvaneMainWindow *first = m_rig->createWindow(BrokerType::Crypto);
    QTRY_COMPARE(charts(first).size(), 3);
    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    first->setWindowTitle(QStringLiteral("First"));
    second->setWindowTitle(QStringLiteral("Second"));
    QMenu *menu = first->form()->menuWindow;
    // Collects what follows the menu's last separator, where the changing entries are. It walks
    // back from the end and prepends, so the result has the menu's own order.
    const auto entries = [menu] {
        QList<QAction *> actions = menu->actions();
        QList<QAction *> tail;
        while (!actions.isEmpty() && !actions.last()->isSeparator())
            tail.prepend(actions.takeLast());
        return tail;
    };
    for (int showing = 0; showing < 2; ++showing) { // a second showing replaces the first's entries
        // Emitting the signal makes the menu refresh its entries as opening it would, without a
        // popup on the screen.
        emit menu->aboutToShow();
        const QList<QAction *> listed = entries();
        // Two windows and the three chart panes of the first. Entries left over from an earlier
        // showing would raise the count in the second round.
        QCOMPARE(listed.size(), 5);
        // Newest window first; only this window's entry is followed by its panes.
        QCOMPARE(listed.at(0)->text().remove(QLatin1Char('&')), QStringLiteral("Second"));
        QVERIFY(!listed.at(0)->isChecked());
        QCOMPARE(listed.at(1)->text().remove(QLatin1Char('&')), QStringLiteral("First"));
        QVERIFY(listed.at(1)->isChecked());
        for (int i = 2; i <= 4; ++i)
            QVERIFY2(listed.at(i)->text().startsWith(QLatin1String("    ")), qPrintable(listed.at(i)->text()));
    }

    // An entry whose pane has closed since the menu was built does nothing.
    WorkspacePane *pane = first->workspaceWidget()->panes().first();
    // Entry 2 follows the two window entries and is the first pane's. It is fetched before the
    // pane closes, and the menu is not shown again afterwards, so the entry is deliberately out of
    // date.
    QAction *paneEntry = entries().at(2);
    pane->close();
    QTRY_COMPARE(charts(first).size(), 2);
    // Nothing is compared after this: the test passes if triggering the entry does not reach the
    // deleted pane.
    paneEntry->trigger();
}

void tst_OrvaneMainWindow::dataWindowToggles()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Ui_OrvaneMainWindow *ui = window->form();
    // Searches afresh at each call, because the window is deleted on closing and a kept pointer
    // would dangle.
    const auto dataWindows = [window] { return window->findChildren<QtaChartDataWindow *>(); };
    ui->actionShowDataWindow->trigger();
    QCOMPARE(dataWindows().size(), 1);
    QVERIFY(dataWindows().first()->isVisible());
    ui->actionShowDataWindow->trigger();
    QTRY_VERIFY(dataWindows().isEmpty());
    // The check mark is brought up to date when the menu is about to show, so it is read after
    // that signal.
    emit ui->menuWindow->aboutToShow();
    QVERIFY(!ui->actionShowDataWindow->isChecked());

    // Closed by the user, it is forgotten as well.
    ui->actionShowDataWindow->trigger();
    QCOMPARE(dataWindows().size(), 1);
    // Closes it as a dialog is dismissed, past the menu command. If the main window still counted
    // it as open, the next trigger would close instead of opening a new one.
    dataWindows().first()->reject();
    QTRY_VERIFY(dataWindows().isEmpty());
    ui->actionShowDataWindow->trigger();
    QCOMPARE(dataWindows().size(), 1);
}

void tst_OrvaneMainWindow::chartActionsFollowTheActivePane()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Ui_OrvaneMainWindow *ui = window->form();
    QTRY_COMPARE(charts(window).size(), 3);
    // Makes one pane active explicitly, so that the checks do not depend on which pane the start
    // left active.
    window->workspaceWidget()->setActiveSubWindow(window->workspaceWidget()->panes().first());
    window->updateActions();
    QVERIFY(ui->actionClose->isEnabled());
    QVERIFY(ui->actionChartEdit->isEnabled());
    QVERIFY(ui->actionCandlestick_Chart->isEnabled());
    // The broker widget factory's symbol search serves the active chart.
    QVERIFY(ui->actionChangeChartSymbol->isEnabled());
    // The outliner follows the active chart; the command shows it, then closes it.
    QVERIFY(ui->actionShowOutliner->isEnabled());
    ui->actionShowOutliner->trigger();
    auto *outliner = window->findChild<ChartOutlinerWidget *>();
    QVERIFY(outliner);
    QTRY_COMPARE(outliner->chart(), window->activeChart());
    QPointer<ChartOutlinerWidget> shown(outliner);
    ui->actionShowOutliner->trigger();
    QTRY_VERIFY(!shown);
    // "Chart Properties" opens the active chart's properties dialog, bound to that chart.
    QTAChartChart *active = window->activeChart();
    QVERIFY(active);
    // None may exist beforehand, so the single dialog found after the trigger is the one it
    // opened.
    QVERIFY(active->findChildren<QtaChartEditDialog *>().isEmpty());
    ui->actionChartEdit->trigger();
    const QList<QtaChartEditDialog *> dialogs = active->findChildren<QtaChartEditDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QVERIFY(dialogs.first()->testAttribute(Qt::WA_DeleteOnClose));
    dialogs.first()->close();


    // A second window opens the first workspace, one without documents: no pane.
    QVERIFY(QDir().mkpath(m_rig->folders().settingsPath(QStringLiteral("workspaces")) + QStringLiteral("/Empty")));
    // Created after the folder has been made, as it picks its workspace while starting.
    OrvaneMainWindow *empty = m_rig->createWindow(BrokerType::Crypto);
    QTRY_COMPARE(empty->workspaceModel()->activeWorkspaceName(), QStringLiteral("Empty"));
    empty->updateActions();
    QVERIFY(!empty->form()->actionClose->isEnabled());
    QVERIFY(!empty->form()->actionChartEdit->isEnabled());
    QVERIFY(!empty->form()->actionCandlestick_Chart->isEnabled());
}

void tst_OrvaneMainWindow::statementWindowsOpenInTheBrokerBuild()
{
    OrvaneMainWindow *crypto = m_rig->createWindow(BrokerType::Crypto);
    // For an action this is its own property, so it can be checked although the window has not
    // been shown.
    QVERIFY(!crypto->form()->actionTradeAnalysis->isVisible());
    QVERIFY(!crypto->form()->actionReport->isVisible());

    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    Ui_OrvaneMainWindow *ui = window->form();
    QVERIFY(ui->actionTradeAnalysis->isEnabled());
    QVERIFY(ui->actionReport->isEnabled());

    ui->actionTradeAnalysis->trigger();
    TradeAnalysisMainWindow *analysis = nullptr;
    // The analysis window has no parent, so searching the main window's children would miss it; it
    // is found among the application's top-level widgets, and the first match is kept.
    for (QWidget *widget : QApplication::topLevelWidgets())
        analysis = analysis ? analysis : qobject_cast<TradeAnalysisMainWindow *>(widget);
    QVERIFY(analysis);
    QVERIFY(analysis->isVisible());
    QVERIFY(!analysis->parentWidget());
    QVERIFY(analysis->testAttribute(Qt::WA_DeleteOnClose));
    QPointer<TradeAnalysisMainWindow> guard(analysis);
    analysis->close();
    QTRY_VERIFY(!guard);

    ui->actionReport->trigger();
    // Unlike the analysis window, this dialog is a child of the main window and is found through
    // it.
    const QList<ReportDownloaderDialog *> dialogs = window->findChildren<ReportDownloaderDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QVERIFY(dialogs.first()->testAttribute(Qt::WA_DeleteOnClose));
    dialogs.first()->close();
}

void tst_OrvaneMainWindow::blotterOpensInTheBrokerBuild()
{
    OrvaneMainWindow *crypto = m_rig->createWindow(BrokerType::Crypto);
    QVERIFY(!crypto->form()->actionTradeBlotter->isVisible());

    // Without a broker there is nothing to gather.
    OrvaneMainWindow *alone = m_rig->createWindow(BrokerType::Fxcm);
    QVERIFY(!alone->form()->actionTradeBlotter->isEnabled());
    QForexConnect broker{QSharedPointer<kestal::Log>()};
    m_rig->broker = &broker;
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    // The window has taken the broker at its creation. Clearing the rig's pointer keeps the local
    // object from being handed to a window created later.
    m_rig->broker = nullptr;
    Ui_OrvaneMainWindow *ui = window->form();
    QVERIFY(ui->actionTradeBlotter->isEnabled());
    // A new blotter each time, a window of its own.
    ui->actionTradeBlotter->trigger();
    ui->actionTradeBlotter->trigger();
    QList<TradeBlotterWidget *> blotters;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *blotter = qobject_cast<TradeBlotterWidget *>(widget))
            blotters << blotter;
    }
    QCOMPARE(blotters.size(), 2);
    QVERIFY(blotters.first()->isVisible());
    QVERIFY(blotters.first()->isWindow());
    QCOMPARE(blotters.first()->tabWidget()->count(), 6);
    QPointer<TradeBlotterWidget> guard(blotters.first());
    blotters.first()->close();
    QTRY_VERIFY(!guard);
    // Removed at once and not through close(), whose deletion would wait for the event loop and
    // could come after the window and the broker are gone.
    delete blotters.last();
    // Deleted by hand so that the window goes before the broker, a local of this function that is
    // destroyed at its end. The rig's list holds guarded pointers and sees null afterwards.
    delete window;
}

void tst_OrvaneMainWindow::brokerDocumentsNeedTheFacade()
{
    OrvaneMainWindow *without = m_rig->createWindow(BrokerType::Fxcm);
    QVERIFY(!without->form()->actionNew_Watch_List->isEnabled());
    QVERIFY(!without->form()->actionBasketEntry->isEnabled());
    delete without;

    QForexConnect broker{QSharedPointer<kestal::Log>()};
    // Set before the window is created: the same actions were disabled in the window made without
    // a broker.
    m_rig->broker = &broker;
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    Ui_OrvaneMainWindow *ui = window->form();
    QVERIFY(ui->actionNew_Watch_List->isEnabled());
    QVERIFY(ui->actionBasketEntry->isEnabled());

    ui->actionBasketEntry->trigger();
    const QList<BasketEntryDialog *> dialogs = window->findChildren<BasketEntryDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QVERIFY(dialogs.first()->testAttribute(Qt::WA_DeleteOnClose));

    // A watch list is a pane of the workspace that asks the window for charts.
    const int panes = window->workspaceWidget()->panes().size();
    ui->actionNew_Watch_List->trigger();
    QCOMPARE(window->workspaceWidget()->panes().size(), panes + 1);
    auto *watchList = qobject_cast<WatchListWidget *>(window->workspaceWidget()->panes().last()->widget());
    QVERIFY(watchList);
    QVERIFY(!watchList->parentWidget()->isHidden());
    emit watchList->showChartForSymbolsRequested({QStringLiteral("EUR/USD"), QStringLiteral("GBP/USD")});
    // One pane for the watch list and one chart for each of the two symbols: panes + 1 + 2.
    QCOMPARE(window->workspaceWidget()->panes().size(), panes + 3);
    delete window;
}

void tst_OrvaneMainWindow::spreadsheetOpensWithTheApplicationGlobals()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    QAction *action = window->form()->actionNew_Spreadsheet;
    QVERIFY(action->isEnabled());
    // Each trigger opens a window of its own.
    action->trigger();
    action->trigger();
    QList<QTASheetWidget *> sheets;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *sheet = qobject_cast<QTASheetWidget *>(widget))
            sheets << sheet;
    }
    QCOMPARE(sheets.size(), 2);
    QTASheetWidget *sheet = sheets.first();
    QVERIFY(sheet->isVisible());
    QVERIFY(!sheet->parentWidget());
    QVERIFY(sheet->testAttribute(Qt::WA_DeleteOnClose));
    QJSEngine *engine = sheet->sheet()->engine();
    // The script engine of the sheet must carry the application's own globals: an object wrapped
    // from C++ and, checked next, a debug function, neither of which the bare engine defines.
    QVERIFY(engine->globalObject().property(QStringLiteral("Orvane")).isQObject());
    QCOMPARE(engine->evaluate(QStringLiteral("typeof debug")).toString(), QStringLiteral("function"));
    QPointer<QTASheetWidget> guard(sheet);
    for (QTASheetWidget *open : sheets)
        open->close();
    // Only the first sheet is guarded, but the loop has closed both; waiting runs the events in
    // which they are deleted.
    QTRY_VERIFY(!guard);
}

void tst_OrvaneMainWindow::scriptEditorOpensAWindowPerTrigger()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Fxcm);
    QAction *action = window->form()->actionNew_Script;
    QVERIFY(action->isEnabled());
    action->trigger();
    action->trigger();
    QList<ScriptEditorMainWindow *> editors;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<ScriptEditorMainWindow *>(widget))
            editors << editor;
    }
    QCOMPARE(editors.size(), 2);
    for (ScriptEditorMainWindow *editor : editors) {
        // Each editor is checked, so the second trigger must have made a complete window and not
        // merely raised the first.
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->parentWidget());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Script Editor"));
    }
    QPointer<ScriptEditorMainWindow> guard(editors.first());
    for (ScriptEditorMainWindow *editor : editors)
        editor->close();
    QTRY_VERIFY(!guard);
}

void tst_OrvaneMainWindow::staticPluginAddsItsDocuments()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QMenu *extensions = window->form()->menuExtensions;
    QAction *a = actionWithText(extensions, QStringLiteral("A"));
    QAction *b = actionWithText(extensions, QStringLiteral("Test (b)"));
    QVERIFY(a);
    QVERIFY(b);
    // The entries stand side by side in the order of the plug-in's keys, with nothing sorted in
    // between.
    QCOMPARE(extensions->actions().indexOf(b), extensions->actions().indexOf(a) + 1);
    // The action carries the bare key, whatever its text says; this is the string create()
    // compares.
    QCOMPARE(b->data().toString(), QStringLiteral("b"));

    a->trigger();
    QWidget *document = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("pluginDocument"))
            document = widget;
    }
    QVERIFY(document);
    QVERIFY(document->isVisible());
    QVERIFY(document->testAttribute(Qt::WA_DeleteOnClose));
    document->close();
}

void tst_OrvaneMainWindow::pluginWithoutWidgetShowsNothing()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    const int before = QApplication::topLevelWidgets().size();
    // Has to come before the trigger. It also works as a check, since Qt Test fails the function
    // if the announced warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, "Plugin failed to create: \"b\"");
    actionWithText(window->form()->menuExtensions, QStringLiteral("Test (b)"))->trigger();
    QCOMPARE(QApplication::topLevelWidgets().size(), before);

    // A plug-in with no keys adds nothing; an object that is no document plug-in is ignored.
    const int entries = window->form()->menuExtensions->actions().size();
    // Its keys() still returns "a" and "b", while the map passed next has an empty list. That no
    // entry is added shows the map's keys decide, not the object's.
    TestDocumentPlugin empty;
    window->createPluginActions(&empty, QVariantMap{{"name", "Empty"}, {"keys", QStringList()}});
    QObject stranger;
    // The map does name a key, so the object's missing DocumentInterface is the one reason for
    // adding nothing here.
    window->createPluginActions(&stranger, QVariantMap{{"name", "X"}, {"keys", QStringList{"x"}}});
    QCOMPARE(window->form()->menuExtensions->actions().size(), entries);
}

// Supplies main() with a QApplication. The moc output included after it is needed because the
// classes with Q_OBJECT are defined in this source file, and it also holds the static plug-in's
// entry function.
QTEST_MAIN(tst_OrvaneMainWindow)
#include "tst_orvanemainwindow.moc"
