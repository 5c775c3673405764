// The panels the main window builds around its documents: the price-alert table on the
// tables dock's "Alarms" page, the script console on its "Script" page, and the markets panel
// over the quote board, with its column switches kept in the settings file.

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "mainwindowrig.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "scripting/scriptengineconsole.h"
#include "studies/pricealertmodel.h"
#include "studies/pricealertproxymodel.h"
#include "studies/pricealerttablewidget.h"
#include "trading_gui/offerwidget.h"
#include "widgets/linksymbol.h"
#include "widgets/tableview.h"

using mainwindowtest::MainWindowRig;

namespace {

// Gives the first page whose tab text equals the text exactly, or null when no tab has it, so
// callers check the result before using it.
QWidget *pageWithText(QTabWidget *tabs, const QString &text)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == text)
            return tabs->widget(i);
    }
    return nullptr;
}

} // namespace

// Each test builds its own rig and window, so nothing carries over between them. The alarms test
// runs once for each row of its _data function.
class tst_MainWindowDocks : public QObject
{
    Q_OBJECT

private slots:
    void alarmsPageShowsTheAlertTable_data();
    void alarmsPageShowsTheAlertTable();
    void scriptPageHoldsTheConsole();
    void marketsPanelShowsTheQuoteBoard();
    void marketsColumnsFollowTheSettings();
};

void tst_MainWindowDocks::alarmsPageShowsTheAlertTable_data()
{
    // The enum travels as an int and is cast back in the test, so the column needs no metatype for
    // BrokerType.
    QTest::addColumn<int>("type");
    QTest::newRow("broker") << int(BrokerType::Fxcm);
    QTest::newRow("crypto") << int(BrokerType::Crypto);
}

void tst_MainWindowDocks::alarmsPageShowsTheAlertTable()
{
    QFETCH(int, type);
    MainWindowRig rig;
    PriceAlertModel alerts(nullptr);
    // The model is handed to the rig before createWindow, so that the window is built around it.
    rig.priceAlerts = &alerts;
    auto *item = new PriceAlertItem;
    item->id = createPriceAlertId();
    item->symbol = QStringLiteral("BTC-USD");
    item->dataFeed = QStringLiteral("GDAX");
    alerts.addAlarm(item);

    OrvaneMainWindow *window = rig.createWindow(BrokerType(type));
    QWidget *page = pageWithText(window->tablesDock(), QStringLiteral("Alarms"));
    QVERIFY(page);
    // The table is reached through the page's focus proxy, which also proves that giving the page
    // focus puts it in the table.
    auto *table = qobject_cast<PriceAlertTableWidget *>(page->focusProxy());
    QVERIFY(table);
    QCOMPARE(table->parentWidget(), page);
    // The proxy must sit on this very model, so the single alert added above gives exactly one
    // row.
    QCOMPARE(table->proxyModel()->sourceModel(), &alerts);
    QCOMPARE(table->proxyModel()->rowCount(), 1);
    // The model is declared after the rig and so is destroyed before it. Deleting the window here
    // keeps its table from outliving the model it shows.
    delete window;
}

void tst_MainWindowDocks::scriptPageHoldsTheConsole()
{
    MainWindowRig rig;
    OrvaneMainWindow *window = rig.createWindow(BrokerType::Fxcm);
    QWidget *page = pageWithText(window->tablesDock(), QStringLiteral("Script"));
    QVERIFY(page);
    auto *console = page->findChild<ScriptEngineConsole *>();
    QVERIFY(console);
    // No session is attached in the rig, so nothing may run.
    QVERIFY(!console->executeAction()->isEnabled());
}

void tst_MainWindowDocks::marketsPanelShowsTheQuoteBoard()
{
    MainWindowRig rig;
    streamtest::CandleStreamRig &feeds = rig.useFeed();
    // The watch list is filled before the window exists, so both symbols must come from what the
    // feed already holds.
    feeds.feed.addToInternalWatchlist(QStringLiteral("BTC-USD"));
    feeds.feed.addToInternalWatchlist(QStringLiteral("ETH-USD"));
    OrvaneMainWindow *window = rig.createWindow(BrokerType::Crypto);
    auto *panel = qobject_cast<OfferWidget *>(window->marketsPanel());
    QVERIFY(panel);
    auto *board = panel->findChild<BestBidOfferTableModel *>();
    QVERIFY(board);
    // The rows may arrive through the event loop, so the count is polled rather than read once.
    QTRY_COMPARE(board->rowCount(), 2);
    QCOMPARE(panel->tableView()->model()->rowCount(), 2);

    // Removing a symbol takes it off the feed's watch list and off the board.
    emit panel->unsubscribeSymbolRequested(fx::DataFeed("GDAX"), QStringLiteral("ETH-USD"));
    // There is no waiting here: the list and the board must both have changed by the time the emit
    // returns.
    QCOMPARE(feeds.feed.internalWatchlist(), QStringList{"BTC-USD"});
    QCOMPARE(board->rowCount(), 1);
    QCOMPARE(board->index(0, 0).data().toString(), QStringLiteral("BTC-USD"));

    // Symbol links reach the panel's link, and its announcements reach the window's.
    QSignalSpy links(window, &OrvaneMainWindow::linkSymbolChanged);
    // The channel is set before the symbol, and the two calls together may announce just one link,
    // carrying channel 2.
    panel->linkSymbol()->setChannel(2);
    panel->linkSymbol()->setSymbol(fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX")));
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.at(0).at(0).toInt(), 2);
}

void tst_MainWindowDocks::marketsColumnsFollowTheSettings()
{
    MainWindowRig rig;
    {
        // The inner scope destroys this QSettings, which writes the values to the file before the
        // window is created and reads them.
        QSettings settings(rig.folders().settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("OffersTableSettings/ShowLast"), false);
        settings.setValue(QStringLiteral("OffersTableSettings/ShowDataFeed"), true);
    }
    OrvaneMainWindow *window = rig.createWindow(BrokerType::Crypto);
    auto *panel = qobject_cast<OfferWidget *>(window->marketsPanel());
    QVERIFY(panel);
    // Column 4 follows ShowLast, the one switch stored as false. ShowBidAsk and ShowChangePercent
    // are not in the file, so the columns left showing also prove that a missing switch counts as
    // on.
    QCOMPARE(panel->isColumnHidden(1), false);
    QCOMPARE(panel->isColumnHidden(2), false);
    QCOMPARE(panel->isColumnHidden(3), false);
    QCOMPARE(panel->isColumnHidden(4), true);
    QCOMPARE(panel->isColumnHidden(5), false);

    // Bid/Ask stays on while either of its columns shows.
    panel->setColumnHidden(2, true);
    // This hides one column of the Bid/Ask pair and the change-percent column. The first switch
    // must still be saved as true, the second as false.
    panel->setColumnHidden(5, true);
    window->writeSettings();
    QSettings settings(rig.folders().settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
    QCOMPARE(settings.value(QStringLiteral("ShowBidAsk")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("ShowLast")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("ShowChangePercent")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("ShowDataFeed")).toBool(), true);
}

QTEST_MAIN(tst_MainWindowDocks)
#include "tst_mainwindowdocks.moc"
