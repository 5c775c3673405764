// The tab area of the blotter and the main window: tab texts follow the pages' titles, and a
// double click on the current tab toggles its marker. Also the logout dialog's title.

#include <QTabBar>
#include <QtTest>

#include "app/facade/applicationtitle.h"
#include "trading_gui/logoutdialog.h"
#include "trading_gui/tabwidget.h"

namespace {
// Tests append this single character straight to an expected title, with no space between.
const QChar kMarker(0x2731);
} // namespace

// Apart from the logout test, every test drives a fresh TabWidget. The application title outlives
// a test, so the test that sets it also clears it.
class tst_tabwidget : public QObject
{
    Q_OBJECT

private slots:
    void doubleClickTogglesTheCurrentTabsMarker();
    void setTabMarked_data();
    void setTabMarked();
    void titleChangeDropsTheMarker();
    void logoutDialogCarriesTheApplicationTitle();
};

void tst_tabwidget::doubleClickTogglesTheCurrentTabsMarker()
{
    TabWidget tabs;
    // Qt makes the first page added to an empty tab widget the current one, so Orders at index 0
    // is current throughout.
    tabs.addTab(new QWidget, QStringLiteral("Orders"));
    tabs.addTab(new QWidget, QStringLiteral("Trades"));
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QTabBar *bar = tabs.tabBar();

    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    QVERIFY(tabs.isTabMarked(0));
    QCOMPARE(tabs.tabText(0), QStringLiteral("Orders") + kMarker);

    // A double click that reaches a tab other than the current one changes nothing.
    const QPoint other = bar->tabRect(1).center();
    // Sent by hand as a bare double click, without a separate press that would first make tab 1
    // current.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, other, bar->mapToGlobal(other), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &doubleClick);
    QCOMPARE(tabs.currentIndex(), 0);
    QVERIFY(!tabs.isTabMarked(1));
    QVERIFY(tabs.isTabMarked(0));

    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    QCOMPARE(tabs.tabText(0), QStringLiteral("Orders"));
}

void tst_tabwidget::setTabMarked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("expected");
    const QString marker(kMarker);
    QTest::newRow("mark") << "Trades" << true << QString("Trades" + marker);
    QTest::newRow("unmark") << QString("Trades" + marker) << false << "Trades";
    // Guards the last letter: switching off must not simply cut one character, or this would give
    // "Trade".
    QTest::newRow("unmark unmarked") << "Trades" << false << "Trades";
    // Off takes only a trailing marker away.
    QTest::newRow("marker inside") << QString(marker + "Trades") << false << QString(marker + "Trades");
}

void tst_tabwidget::setTabMarked()
{
    QFETCH(QString, text);
    QFETCH(bool, on);
    QFETCH(QString, expected);
    TabWidget tabs;
    tabs.addTab(new QWidget, text);
    tabs.setTabMarked(0, on);
    QCOMPARE(tabs.tabText(0), expected);
    // In the "marker inside" row the leading marker stays, so isTabMarked must answer true there
    // even after switching off.
    QCOMPARE(tabs.isTabMarked(0), expected.contains(kMarker));
    tabs.setTabMarked(5, true); // no such tab: nothing happens
    QCOMPARE(tabs.count(), 1);
}

void tst_tabwidget::titleChangeDropsTheMarker()
{
    TabWidget tabs;
    auto *page = new QWidget;
    page->setWindowTitle(QStringLiteral("Trades (0)"));
    // The empty label leaves the tab's text to come from the page's window title.
    tabs.addTab(page, QString());
    QCOMPARE(tabs.tabText(0), QStringLiteral("Trades (0)"));
    tabs.setTabMarked(0, true);
    page->setWindowTitle(QStringLiteral("Trades (1)"));
    // Compared without waiting: the tab's text has to be up to date as soon as setWindowTitle
    // returns.
    QCOMPARE(tabs.tabText(0), QStringLiteral("Trades (1)"));
    QVERIFY(!tabs.isTabMarked(0));
}

void tst_tabwidget::logoutDialogCarriesTheApplicationTitle()
{
    applicationtitle::setTitle(QStringLiteral("Maker Product"));
    LogoutDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Maker Product"));
    // An empty title again, so that "Maker Product" does not leak into whatever runs next in this
    // process.
    applicationtitle::setTitle(QString());
}

QTEST_MAIN(tst_tabwidget)
#include "tst_tabwidget.moc"
