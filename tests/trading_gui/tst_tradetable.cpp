// The open trades table: the pip submenus whose labels show the rate the trade manager will
// set (and the wrong-side rule that disables some), what their actions send, Close Partial,
// and the one-click Close cell.

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <memory>

#include "broker/session/offertableproxymodel.h"
#include "broker/session/tradetableproxymodel.h"
#include "trading_gui/tradetablewidget.h"
#include "wrongsideanswers.h"
#include "tradingrig.h"
#include "widgets/tableview.h"

using namespace tradingrig;

namespace {

// The entries of a submenu as "text" with " (off)" for a disabled one; separators as "-".
QStringList entries(const QMenu *menu)
{
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            lines << QStringLiteral("-");
        else
            lines << action->text().remove(QLatin1Char('&')) + (action->isEnabled() ? "" : " (off)");
    }
    return lines;
}

// Finds a submenu by its title without the mnemonic mark. An action with that text but no submenu
// is passed over; null means there is none.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return action->menu();
    }
    return nullptr;
}

// The text must match in full, rate included, and null comes back when nothing does. Tests trigger
// the result directly, so a label in a test has to be exactly what the menu shows.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text().remove(QLatin1Char('&')) == text)
            return action;
    }
    return nullptr;
}

// A shown trade table on its own rig. Members are destroyed in reverse order, so the widget goes
// first, while the facade it points to still exists; keep rig declared before widget.
struct TradeTable
{
    Rig rig;
    std::unique_ptr<TradeTableWidget> widget;

    explicit TradeTable(const QVector<RowData> &rows) : rig(rows)
    {
        widget = std::make_unique<TradeTableWidget>(rig.facade.get(), nullptr);
        widget->resize(900, 300);
        widget->show();
    }
    // Where the trade's row shows in the viewport.
    QPoint rowPoint(const QString &tradeId, int column = 0) const
    {
        // Searches the view's own model by trade id in column 0, since sorting decides the row.
        const QAbstractItemModel *proxy = widget->tableView()->model();
        for (int row = 0; row < proxy->rowCount(); ++row) {
            if (proxy->index(row, 0).data().toString() == tradeId) {
                // Scrolling comes first, because visualRect is measured in the viewport and
                // changes with the scroll position. It also means that asking for a point can move
                // the view.
                widget->tableView()->scrollTo(proxy->index(row, column));
                return widget->tableView()->visualRect(proxy->index(row, column)).center();
            }
        }
        // Outside the viewport, so no cell can be hit by mistake when the trade is not shown.
        return QPoint(-1, -1);
    }
    // Opens the menu at the trade's first cell. The caller owns it and has to keep it alive while
    // using its actions.
    std::unique_ptr<QMenu> menuOf(const QString &tradeId) const
    {
        return std::unique_ptr<QMenu>(widget->createContextMenu(rowPoint(tradeId)));
    }
};

// The smallest book that gives a pip menu: one offer with pip size 0.0001 and five digits, one
// account, and trade T1 of 1000 opened at 1.1. Bid, ask and side are what the rows vary.
QVector<RowData> book(double bid, double ask, const QByteArray &side = "B")
{
    return {offer("1", "EUR/USD", bid, ask, 0.0001, 5), account("A1"), trade("T1", "1", side, 1000, 1.1)};
}

} // namespace

// Lets a vector of rows be a test data column. The macro specialises a template in the global
// namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(QVector<o2gstandin::RowData>)

class tst_tradetable : public QObject
{
    Q_OBJECT

private slots:
    void pipMenus_data();
    void pipMenus();
    void pipEntrySendsItsLabel();
    void marketEntrySendsTheRateItShowed();
    void menuCommands();
    void closeCell();
    void refusalIsSaidUnderTheRows();
    void layoutAndTitle();
    void editEntriesAskTheFactory();
    // Checked once after all tests: every broker object handed out must have been released by
    // then.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

// Each row gives a book, a submenu and its full list of entries. Labels to the entry rate use "="
// and start from the open rate; labels to the market use "~" and start from the current price.
// Lists to the entry end with a separator, those to the market have none.
void tst_tradetable::pipMenus_data()
{
    QTest::addColumn<QVector<RowData>>("rows");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("expected");
    // The open rate is 1.1 and a pip 0.0001, so 25 pips give 1.1 + 0.0025 = 1.1025; trailing zeros
    // are dropped, as in 1.102. The highest of these is below the ask of 1.103, so all are
    // enabled.
    QTest::newRow("buy stop to entry, ask 1.10300")
        << book(1.1029, 1.103) << "Change Stop to Entry"
        << QStringList{"Plus 25 Pips = 1.1025", "Plus 20 Pips = 1.102", "Plus 15 Pips = 1.1015",
                       "Plus 10 Pips = 1.101", "Plus 5 Pips = 1.1005", "-", "Minus 5 Pips = 1.0995",
                       "Minus 10 Pips = 1.099", "Minus 15 Pips = 1.0985", "Minus 20 Pips = 1.098",
                       "Minus 25 Pips = 1.0975", "-"};
    // A stop of a buy may not lie above the market; one at the market is offered (and asked
    // about when it goes).
    QTest::newRow("buy stop to entry, ask 1.10100")
        << book(1.1009, 1.101) << "Change Stop to Entry"
        << QStringList{"Plus 25 Pips = 1.1025 (off)", "Plus 20 Pips = 1.102 (off)", "Plus 15 Pips = 1.1015 (off)",
                       "Plus 10 Pips = 1.101", "Plus 5 Pips = 1.1005", "-", "Minus 5 Pips = 1.0995",
                       "Minus 10 Pips = 1.099", "Minus 15 Pips = 1.0985", "Minus 20 Pips = 1.098",
                       "Minus 25 Pips = 1.0975", "-"};
    // The rule is mirrored for a limit: below the ask of 1.103 it is off. Plus 20 gives 1.102 and
    // is disabled, Plus 30 gives exactly 1.103 and stays enabled.
    QTest::newRow("buy limit to entry, ask 1.10300")
        << book(1.1029, 1.103) << "Change Limit to Entry"
        << QStringList{"Minus 50 Pips = 1.095 (off)", "Minus 40 Pips = 1.096 (off)", "Minus 30 Pips = 1.097 (off)",
                       "Minus 20 Pips = 1.098 (off)", "Minus 10 Pips = 1.099 (off)", "-",
                       "Plus 10 Pips = 1.101 (off)", "Plus 20 Pips = 1.102 (off)", "Plus 30 Pips = 1.103",
                       "Plus 40 Pips = 1.104", "Plus 50 Pips = 1.105", "-"};
    // A sell's market is its bid, and the prefixes swap.
    QTest::newRow("sell stop to market") << book(1.099, 1.0993, "S") << "Change Stop to Market"
                                         << QStringList{"Plus 5 Pips ~ 1.0995", "Plus 10 Pips ~ 1.1",
                                                        "Plus 15 Pips ~ 1.1005", "Plus 20 Pips ~ 1.101",
                                                        "Plus 25 Pips ~ 1.1015", "Plus 30 Pips ~ 1.102",
                                                        "Plus 35 Pips ~ 1.1025", "Plus 40 Pips ~ 1.103",
                                                        "Plus 45 Pips ~ 1.1035", "Plus 50 Pips ~ 1.104"};
    // Counted down from the bid: 1.099 - 0.0010 = 1.098 for 10 pips. A limit has steps of 10 pips,
    // a stop steps of 5.
    QTest::newRow("sell limit to market") << book(1.099, 1.0993, "S") << "Change Limit to Market"
                                          << QStringList{"Minus 10 Pips ~ 1.098", "Minus 20 Pips ~ 1.097",
                                                         "Minus 30 Pips ~ 1.096", "Minus 40 Pips ~ 1.095",
                                                         "Minus 50 Pips ~ 1.094", "Minus 60 Pips ~ 1.093",
                                                         "Minus 70 Pips ~ 1.092", "Minus 80 Pips ~ 1.091",
                                                         "Minus 90 Pips ~ 1.09", "Minus 100 Pips ~ 1.089"};
    // A sell's stop must not lie below the bid of 1.099: Minus 15 gives 1.0985 and is off, Minus
    // 10 gives 1.099 and is on.
    QTest::newRow("sell stop to entry, bid 1.09900")
        << book(1.099, 1.0993, "S") << "Change Stop to Entry"
        << QStringList{"Minus 25 Pips = 1.0975 (off)", "Minus 20 Pips = 1.098 (off)", "Minus 15 Pips = 1.0985 (off)",
                       "Minus 10 Pips = 1.099", "Minus 5 Pips = 1.0995", "-", "Plus 5 Pips = 1.1005",
                       "Plus 10 Pips = 1.101", "Plus 15 Pips = 1.1015", "Plus 20 Pips = 1.102",
                       "Plus 25 Pips = 1.1025", "-"};
    // Without the offer there is no pip size: no rate is shown and nothing can be sent.
    QTest::newRow("offer missing") << QVector<RowData>{account("A1"), trade("T1", "9", "B", 1000, 1.1)}
                                   << "Change Stop to Entry"
                                   << QStringList{"Plus 25 Pips (off)", "Plus 20 Pips (off)", "Plus 15 Pips (off)",
                                                  "Plus 10 Pips (off)", "Plus 5 Pips (off)", "-",
                                                  "Minus 5 Pips (off)", "Minus 10 Pips (off)", "Minus 15 Pips (off)",
                                                  "Minus 20 Pips (off)", "Minus 25 Pips (off)", "-"};
    // Here the offer exists but its pip size is 0. Without special handling all ten entries would
    // show the same rate, so the menu has to treat this like an absent offer.
    QTest::newRow("pip size 0") << QVector<RowData>{offer("1", "EUR/USD", 1.1, 1.1, 0.0, 5), account("A1"),
                                                    trade("T1", "1", "B", 1000, 1.1)}
                                << "Change Limit to Market"
                                << QStringList{"Plus 10 Pips (off)", "Plus 20 Pips (off)", "Plus 30 Pips (off)",
                                               "Plus 40 Pips (off)", "Plus 50 Pips (off)", "Plus 60 Pips (off)",
                                               "Plus 70 Pips (off)", "Plus 80 Pips (off)", "Plus 90 Pips (off)",
                                               "Plus 100 Pips (off)"};
}

void tst_tradetable::pipMenus()
{
    QFETCH(QVector<RowData>, rows);
    QFETCH(QString, title);
    QFETCH(QStringList, expected);
    TradeTable table(rows);
    // The menu is built from the row under a point, so the row has to be in the view first.
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    const std::unique_ptr<QMenu> menu = table.menuOf("T1");
    QVERIFY(menu);
    QMenu *pips = submenu(menu.get(), title);
    QVERIFY(pips);
    // One comparison covers the order, the rates, the separators and which entries are disabled.
    QCOMPARE(entries(pips), expected);
}

// The market moves between the menu's opening and the click: the rate sent is still the one
// the label showed. One the market has passed by then is asked about first.
void tst_tradetable::marketEntrySendsTheRateItShowed()
{
    // Collects the wrong-side questions so that no dialog blocks the test. Left without a call to
    // answer(), it refuses them.
    WrongSideAnswers answers;
    TradeTable table(book(1.1029, 1.103));
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    // The labels are fixed here, with the ask at 1.103: Minus 10 Pips reads 1.102 and Plus 10 Pips
    // reads 1.104.
    const std::unique_ptr<QMenu> menu = table.menuOf("T1");
    table.rig.push(OffersTable, UpdateChange, offer("1", "EUR/USD", 1.1039, 1.104, 0.0001, 5));
    // Column 4 is the ask. The new price has to be in the model before the clicks, or the test
    // would pass without the market having moved.
    QTRY_COMPARE(table.rig.facade->offerTableModel()->index(0, 4).data().toDouble(), 1.104);
    // Worked out afresh from the new ask of 1.104, the stop would be 1.103 and the limit 1.105;
    // the commands below must carry the label's 1.102 and 1.104 instead.
    entry(submenu(menu.get(), "Change Stop to Market"), "Minus 10 Pips ~ 1.102")->trigger();
    entry(submenu(menu.get(), "Change Limit to Market"), "Plus 10 Pips ~ 1.104")->trigger();
    QCOMPARE(table.rig.commands(2), (QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.102",
                                                 "1=CreateOrder 22=L 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.104"}));
    // No question, as the bid is now 1.1039: the stop 1.102 is below it and the limit 1.104 above
    // it.
    QCOMPARE(answers.takeQuestions(), QStringList());

    // The price falls below the stop of the label: No sends nothing.
    table.rig.push(OffersTable, UpdateChange, offer("1", "EUR/USD", 1.1015, 1.1016, 0.0001, 5));
    // Column 3 is the bid, the price the question compares a buy's stop with.
    QTRY_COMPARE(table.rig.facade->offerTableModel()->index(0, 3).data().toDouble(), 1.1015);
    // The label still counts from the old ask: 1.103 - 0.0005 = 1.1025, which is now above the bid
    // of 1.1015.
    entry(submenu(menu.get(), "Change Stop to Market"), "Minus 5 Pips ~ 1.1025")->trigger();
    QCOMPARE(answers.takeQuestions(),
             QStringList{"The stop 1.10250 is above the bid 1.10150: the trade would close at once. Send anyway?"});
    // Still the two commands from before, so the refused stop sent nothing.
    QCOMPARE(table.rig.commands(0).size(), 2);
}

void tst_tradetable::pipEntrySendsItsLabel()
{
    TradeTable table(book(1.1029, 1.103));
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    const std::unique_ptr<QMenu> menu = table.menuOf("T1");
    // The bid is 1.1029, so none of the three rates is on the wrong side and no question comes up:
    // the stops 1.0995 and 1.101 lie below it, the limit 1.104 above it.
    entry(submenu(menu.get(), "Change Stop to Entry"), "Minus 5 Pips = 1.0995")->trigger();
    entry(submenu(menu.get(), "Change Limit to Entry"), "Plus 40 Pips = 1.104")->trigger();
    // To the market, so it counts from the ask: 1.103 - 0.0020 = 1.101.
    entry(submenu(menu.get(), "Change Stop to Market"), "Minus 20 Pips ~ 1.101")->trigger();
    QCOMPARE(table.rig.commands(3), (QStringList{"1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.0995",
                                                 "1=CreateOrder 22=L 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.104",
                                                 "1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i1000 7=d1.101"}));
}

void tst_tradetable::menuCommands()
{
    WrongSideAnswers answers;
    // Yes to every question, so that the break-even stop below is really sent.
    answers.answer(true);
    // An amount of 15 does not divide evenly by ten, which makes the rounding of Close Partial
    // visible.
    TradeTable table({offer("1", "SPX500", 4000, 4001, 0.1, 1, 2), account("A1"), trade("T1", "1", "B", 15, 4000)});
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    const std::unique_ptr<QMenu> menu = table.menuOf("T1");
    QStringList top = entries(menu.get());
    // Keeps the entries up to and including the break-even one; the + 1 is for that entry itself.
    // If it were absent, indexOf would give -1 and the list would be empty, failing the
    // comparison.
    top = top.mid(0, top.indexOf("Change Stop to Break Even") + 1);
    QCOMPARE(top, (QStringList{"Edit Stop Order...", "Edit Limit Order...", "-", "Close Partial", "Close Trade",
                               "Close All SPX500 Trades", "Flatten Everything", "-", "Change Stop to Break Even"}));
    QMenu *partial = submenu(menu.get(), "Close Partial");
    QCOMPARE(entries(partial).first(), QStringLiteral("100 %"));
    QCOMPARE(entries(partial).last(), QStringLiteral("10 %"));
    // 10 % of 15 is 1.5, which goes out as the whole amount 2 in the first command below.
    entry(partial, "10 %")->trigger();
    // The bid stands at the open rate: break even there would close the trade at once.
    entry(menu.get(), "Change Stop to Break Even")->trigger();
    QCOMPARE(answers.takeQuestions(),
             QStringList{"The stop 4,000.0 is at the bid 4,000.0: the trade would close at once. Send anyway?"});
    // The partial close carries amount 2 and the side S that closes a buy; the stop covers the
    // full 15 at the open rate 4000.
    QCOMPARE(table.rig.commands(2), (QStringList{"1=CreateOrder 22=CM 2=A1 3=1 4=T1 6=i2 5=S",
                                                 "1=CreateOrder 22=S 2=A1 3=1 4=T1 5=S 6=i15 7=d4000"}));
    // Below the last row there is no menu.
    QVERIFY(!table.widget->createContextMenu(QPoint(5, table.widget->tableView()->viewport()->height() - 2)));
}

void tst_tradetable::closeCell()
{
    TradeTable table(book(1.1029, 1.103));
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    TableView *view = table.widget->tableView();
    // Column 7 is an ordinary cell: a click there must not close anything. Column 21 is the Close
    // cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, table.rowPoint("T1", 7));
    QCOMPARE(table.rig.commands(0), QStringList{});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, table.rowPoint("T1", 21));
    QCOMPARE(table.rig.commands(1), QStringList{"1=CreateOrder 22=CM 2=A1 3=1 4=T1 6=i1000 5=S"});

    // A trade the broker has closed while the table still shows it: nothing is sent.
    corvexa::forexconnect::Trade gone;
    // Put straight into the facade's model, past the broker's tables, so the view shows T9 while
    // the broker does not have it.
    gone.tradeId = "T9";
    gone.accountId = "A1";
    gone.offerId = "1";
    gone.buySell = "B";
    table.rig.facade->tradeModel()->slotInsert(gone);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, table.rowPoint("T9", 21));
    QCOMPARE(table.rig.commands(1).size(), 1);
    // A command could still leave a moment after the click, so the count is checked again after a
    // pause; it stays at the one for T1.
    QTest::qWait(50);
    QCOMPARE(table.rig.commands(1).size(), 1);
}

// The broker's refusal of what the table sent is said in the table's own window, in a bar
// under the rows (which stay where they are), and goes with the next command that leaves.
void tst_tradetable::refusalIsSaidUnderTheRows()
{
    TradeTable table(book(1.1029, 1.103));
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    // Remembered before any refusal, to check later that the bar does not push the rows, and to
    // click the Close cell again.
    const QPoint row = table.rowPoint("T1", 21);
    QCOMPARE(table.widget->refusalText(), QString());

    // Each command from here on is refused with this text, until the reply is set back to
    // Complete.
    table.rig.backend->setReply(ScriptedBackend::Reply::Fail, "Market closed");
    // The temporary menu lives until the end of the statement, so it is still there while its
    // action runs.
    entry(table.menuOf("T1").get(), "Close Trade")->trigger();
    // Named as the log names it: a table's command may send several orders.
    const QString said = QStringLiteral("Close of trade T1, Sell 1000 EUR/USD refused by the broker: Market closed");
    // The refusal arrives as an answer to the command, after trigger() has returned, hence the
    // wait.
    QTRY_COMPARE(table.widget->refusalText(), said);
    QVERIFY(table.widget->findChild<QWidget *>(QStringLiteral("refusalBar"))->isVisible());
    QCOMPARE(table.rowPoint("T1", 21), row);

    // The one-click Close cell is heard the same way; its refusal replaces the one before.
    QTest::mouseClick(table.widget->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    // The second refusal reads just like the first, so the count of 2 is what shows that the click
    // sent a command of its own.
    QCOMPARE(table.rig.commands(2).size(), 2);
    QTRY_COMPARE(table.widget->refusalText(), said);
    table.rig.backend->setReply(ScriptedBackend::Reply::Complete);
    // The open rate 1.1 is below the bid of 1.1029, so this stop raises no question and is sent at
    // once.
    entry(table.menuOf("T1").get(), "Change Stop to Break Even")->trigger();
    QCOMPARE(table.rig.commands(3).size(), 3);
    QCOMPARE(table.widget->refusalText(), QString());
}

void tst_tradetable::layoutAndTitle()
{
    // The second argument holds the login back: the widget is made while no table is loaded and
    // has to set up its columns when they arrive.
    Rig rig({offer("1", "EUR/USD", 1.1, 1.1002, 0.0001, 5), account("A1")}, false);
    TradeTableWidget widget(rig.facade.get(), nullptr);
    QCOMPARE(widget.windowTitle(), QStringLiteral("Trades (0)"));
    QCOMPARE(widget.tableView()->placeholderText(), QStringLiteral("<big>No open trades</big>"));
    rig.login();
    rig.push(TradesTable, UpdateInsert, trade("T1", "1", "B", 1000, 1.1));
    rig.push(TradesTable, UpdateInsert, trade("T2", "1", "S", 1000, 1.1));
    QTRY_COMPARE(widget.windowTitle(), QStringLiteral("Trades (2)"));
    const TableView *view = widget.tableView();
    // Both lists together name each column from 0 to 24 once, so any column that changes between
    // hidden and shown fails here.
    for (int column : {2, 3, 4, 9, 10, 11, 12, 15, 16, 17, 18, 19})
        QVERIFY2(view->isColumnHidden(column), qPrintable(QString::number(column)));
    for (int column : {0, 1, 5, 6, 7, 8, 13, 14, 20, 21, 22, 23, 24})
        QVERIFY2(!view->isColumnHidden(column), qPrintable(QString::number(column)));
    // Newest id first; the instrument where the offer id would be.
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("T2"));
    // Only the relative position is checked: the instrument, column 24, has to stand left of
    // column 5, though its logical number is higher.
    QVERIFY(view->horizontalHeader()->visualIndex(24) < view->horizontalHeader()->visualIndex(5));
    rig.push(TradesTable, UpdateDelete, trade("T1", "1", "B", 1000, 1.1));
    QTRY_COMPARE(widget.windowTitle(), QStringLiteral("Trades (1)"));
}

namespace {
// Records which edit dialog was asked for, with which ids and rate.
class RecordingFactory : public IBrokerWidgetFactory
{
public:
    // One line per dialog asked for, in order, as "kind account id rate". Methods that return null
    // without calling made() leave no trace here.
    QStringList calls;
    cxgui::ISymbolSubscription *createSymbolSubscription(QObject *) override { return nullptr; }
    cxgui::ISymbolLookup *createSymbolLookup(QObject *) override { return nullptr; }
    void showLoginDialog(QWidget *) override {}
    void logout(QWidget *) override {}
    void reconnect(QWidget *) override {}
    Capabilities capabilities() override { return {}; }
    QDialog *createSymbolDialog(QWidget *) override { return nullptr; }
    QDialog *createSymbolSubscriptionDialog(QWidget *) override { return nullptr; }
    QDialog *createEditEntryOrderDialog(const QString &a, const QString &o, double r, QWidget *p) override
    {
        return made("entry", a, o, r, p);
    }
    QDialog *createEditLimitOrderDialog(const QString &a, const QString &o, double r, QWidget *p) override
    {
        return made("limit", a, o, r, p);
    }
    QDialog *createEditStopOrderDialog(const QString &a, const QString &o, double r, QWidget *p) override
    {
        return made("stop", a, o, r, p);
    }
    QDialog *createEditEntryOrderDialogNoRate(const QString &a, const QString &o, QWidget *p) override
    {
        // There is no rate to record, so 0 is written and the kind tells this call from one with a
        // rate of 0.
        return made("entry, no rate", a, o, 0, p);
    }
    // Here the second id is that of the trade, where the plain stop and limit dialogs get an
    // order's.
    QDialog *createEditPositionStopOrderDialog(const QString &a, const QString &t, double r, QWidget *p) override
    {
        return made("position stop", a, t, r, p);
    }
    QDialog *createEditPositionLimitOrderDialog(const QString &a, const QString &t, double r, QWidget *p) override
    {
        return made("position limit", a, t, r, p);
    }
    QDialog *createTradeStopLimitDialog(const QString &, const QString &, QWidget *) override { return nullptr; }
    Capabilities extraCapabilities() override { return {}; }

private:
    // Notes the request and returns a real, empty dialog, so that the caller's handling of it can
    // be tested. As a child of the parent it was given, it is found below the table and deleted
    // with it at the latest.
    QDialog *made(const char *kind, const QString &account, const QString &id, double rate, QWidget *parent)
    {
        calls << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(kind), account, id).arg(rate);
        return new QDialog(parent);
    }
};
} // namespace

void tst_tradetable::editEntriesAskTheFactory()
{
    TradeTable table(book(1.1029, 1.103));
    QTRY_COMPARE(table.widget->tableView()->model()->rowCount(), 1);
    // Shared, so the test can still read the calls after handing the factory to the widget.
    auto factory = std::make_shared<RecordingFactory>();
    table.widget->setBrokerWidgetFactory(factory);
    const std::unique_ptr<QMenu> menu = table.menuOf("T1");
    entry(menu.get(), "Edit Stop Order...")->trigger();
    entry(menu.get(), "Edit Limit Order...")->trigger();
    // The book has no stop or limit order for T1, and both requests pass a rate of 0.
    QCOMPARE(factory->calls, (QStringList{"position stop A1 T1 0", "position limit A1 T1 0"}));
    // Both are still open: the first trigger returned without waiting for its dialog to close, so
    // the two stand side by side.
    const QList<QDialog *> dialogs = table.widget->findChildren<QDialog *>();
    QCOMPARE(dialogs.size(), 2);
    QVERIFY(dialogs.first()->isVisible());
    // made() neither shows the dialog nor sets this attribute, so both come from the table;
    // without the attribute closed dialogs would pile up as its children.
    QVERIFY(dialogs.first()->testAttribute(Qt::WA_DeleteOnClose));
}

QTEST_MAIN(tst_tradetable)
#include "tst_tradetable.moc"
