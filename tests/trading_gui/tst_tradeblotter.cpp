// The blotter and the tables it gathers: the six tabs with their counts, which follow the
// broker's tables; the order table's filter; the account, message and closed-trade layouts;
// the summary's one-click closes and its menu.

#include <QHeaderView>
#include <QMenu>
#include <QTabBar>
#include <QtTest>

#include <memory>

#include "trading_gui/accounttablewidget.h"
#include "trading_gui/closedtradetablewidget.h"
#include "trading_gui/messagetablewidget.h"
#include "trading_gui/ordertablewidget.h"
#include "trading_gui/summarytablewidget.h"
#include "trading_gui/tabwidget.h"
#include "trading_gui/tradeblotterwidget.h"
#include "tradingrig.h"
#include "widgets/tableview.h"

using namespace tradingrig;

namespace {

const QChar kMarker(0x2731);

// Reads the texts in index order, so a comparison checks the order of the tabs as well as their
// titles and counts.
QStringList tabTexts(const TabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Reads through the model it is given: with a view's proxy the values come filtered and in the
// order shown, not in the broker's order.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values;
}

// The logical column at each visual position.
QVector<int> visualOrder(const QHeaderView *header)
{
    // Index is the visual position, value the logical column, so two equal lists mean that no
    // column has moved.
    QVector<int> order;
    for (int visual = 0; visual < header->count(); ++visual)
        order << header->logicalIndex(visual);
    return order;
}

// Only the id varies; account, offer and side are fixed and the remaining fields stay unset, as
// the tests that use it look at the count alone.
RowData closedTrade(const QByteArray &id)
{
    return RowData(ClosedTradesTable, {{IO2GClosedTradeRow::TradeID, id},
                                       {IO2GClosedTradeRow::AccountID, "A1"},
                                       {IO2GClosedTradeRow::OfferID, "1"},
                                       {IO2GClosedTradeRow::BuySell, "B"}});
}

RowData summary(const QByteArray &offerId, const QByteArray &instrument)
{
    return RowData(SummaryTable, {{IO2GSummaryRow::OfferID, offerId}, {IO2GSummaryRow::Instrument, instrument}});
}

// One buy and one sell of the same offer, and five orders. Only O1 (LE) and O5 (SE) are entry
// orders; O2 to O4 name a trade and must be filtered out, which is why titles start at "Orders
// (2)" and "Trades (2)".
const QVector<RowData> kBook{offer("1", "EUR/USD", 1.1, 1.1002, 0.0001, 5), account("A1"),
                             trade("T1", "1", "B", 1000, 1.1), trade("T2", "1", "S", 1000, 1.1),
                             order("O1", "LE"), order("O2", "S", "1", "T1"), order("O3", "L", "1", "T1"),
                             order("O4", "ST", "1", "T2"), order("O5", "SE")};

} // namespace

// Each test builds its own Rig, which stands for the broker: rows go in through push, widgets read
// them through the facade, and orders sent come back as text from commands. Pushed rows may reach
// a widget only once events run, so the tests wait with QTRY_COMPARE before they rely on them.
class tst_tradeblotter : public QObject
{
    Q_OBJECT

private slots:
    void blotterTabsFollowTheTables();
    void blotterClosesPagesAndMarksTabs();
    void orderTableListsEntryOrdersOnly();
    void orderMenu();
    void layouts_data();
    void layouts();
    void summaryClosesOneSide();
    // Runs after the last test, when the rigs and widgets are gone: a count above 0 means that
    // some code kept a reference to a broker object. It retries because a release may still be
    // pending.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void tst_tradeblotter::blotterTabsFollowTheTables()
{
    Rig rig(kBook + QVector<RowData>{closedTrade("C1")});
    // On the heap, because the widget deletes itself when closed; a blotter on the stack would be
    // destroyed twice.
    auto *blotter = new TradeBlotterWidget(nullptr, rig.facade.get(), nullptr);
    QPointer<TradeBlotterWidget> guard(blotter);
    QCOMPARE(blotter->sizeHint(), QSize(800, 552));
    QCOMPARE(blotter->windowTitle(), QStringLiteral("Blotter"));
    QVERIFY(blotter->testAttribute(Qt::WA_DeleteOnClose));
    // Accounts, Messages and Summary carry no count. Indexes used below follow this order: Trades
    // is 2, Closed Trades is 3.
    QCOMPARE(tabTexts(blotter->tabWidget()), (QStringList{"Accounts", "Orders (2)", "Trades (2)",
                                                          "Closed Trades (1)", "Messages", "Summary"}));
    rig.push(TradesTable, UpdateInsert, trade("T3", "1", "B", 1000, 1.1));
    QTRY_COMPARE(blotter->tabWidget()->tabText(2), QStringLiteral("Trades (3)"));
    // A close at the broker is two updates: the trade leaves one table and turns up in the other.
    // Trades goes from 3 to 2, Closed Trades from 1 to 2.
    rig.push(TradesTable, UpdateDelete, trade("T1", "1", "B", 1000, 1.1));
    rig.push(ClosedTradesTable, UpdateInsert, closedTrade("T1"));
    QTRY_COMPARE(blotter->tabWidget()->tabText(3), QStringLiteral("Closed Trades (2)"));
    // No retry here: the delete was pushed before the insert, so once the insert shows, the delete
    // must have been handled too.
    QCOMPARE(blotter->tabWidget()->tabText(2), QStringLiteral("Trades (2)"));
    blotter->close();
    // Qt deletes a widget closed this way through the event loop, not inside close(), so the guard
    // turns null a little later.
    QTRY_VERIFY(!guard);
}

void tst_tradeblotter::blotterClosesPagesAndMarksTabs()
{
    Rig rig(kBook);
    TradeBlotterWidget blotter(nullptr, rig.facade.get(), nullptr);
    // This blotter lives on the stack, so closing it must not delete it.
    blotter.setAttribute(Qt::WA_DeleteOnClose, false);
    blotter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&blotter));
    TabWidget *tabs = blotter.tabWidget();
    QVERIFY(tabs->tabsClosable());
    QVERIFY(tabs->isMovable());

    // Double clicks on the current tab toggle its marker.
    tabs->setCurrentIndex(2);
    QTabBar *bar = tabs->tabBar();
    // The tab was made current first, since a double click toggles the current tab only. The
    // window has to be up for tabRect to give a real position.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    QCOMPARE(tabs->tabText(2), QStringLiteral("Trades (2)") + kMarker);
    // A new title drops it.
    rig.push(TradesTable, UpdateInsert, trade("T3", "1", "B", 1000, 1.1));
    QTRY_COMPARE(tabs->tabText(2), QStringLiteral("Trades (3)"));

    // Watches the page itself: taking a tab out of a QTabWidget does not delete its page, so the
    // blotter has to do that.
    QPointer<QWidget> trades = tabs->widget(2);
    // The signal a tab's close button would send. After it the later tabs move down by one, so
    // Closed Trades takes index 2.
    emit tabs->tabCloseRequested(2);
    QCOMPARE(tabTexts(tabs), (QStringList{"Accounts", "Orders (2)", "Closed Trades (0)", "Messages", "Summary"}));
    QTRY_VERIFY(!trades);
    // The remaining pages must go on following their tables after one is closed: O1, O5 and O6
    // make 3.
    rig.push(OrdersTable, UpdateInsert, order("O6", "LE"));
    QTRY_COMPARE(tabs->tabText(1), QStringLiteral("Orders (3)"));
}

void tst_tradeblotter::orderTableListsEntryOrdersOnly()
{
    Rig rig(kBook);
    OrderTableWidget widget(rig.facade.get(), nullptr);
    QCOMPARE(widget.windowTitle(), QStringLiteral("Orders (2)"));
    QCOMPARE(widget.tableView()->placeholderText(), QStringLiteral("<big>No entry orders</big>"));
    const QAbstractItemModel *shown = widget.tableView()->model();
    // Column 13 holds the order type. SE comes first because O5 sorts above O1.
    QCOMPARE(column(shown, 13), (QStringList{"SE", "LE"}));
    // Pushed before O8 on purpose: when the title reaches 3, this stop order has already been
    // handled and was not counted. Had it passed the filter, the title would go on to 4.
    rig.push(OrdersTable, UpdateInsert, order("O7", "S", "1", "T2"));
    rig.push(OrdersTable, UpdateInsert, order("O8", "LE"));
    QTRY_COMPARE(widget.windowTitle(), QStringLiteral("Orders (3)"));
    // Ids in descending order, so a new order appears at the top wherever it was inserted in the
    // source.
    QCOMPARE(column(shown, 0), (QStringList{"O8", "O5", "O1"}));
    const QHeaderView *header = widget.tableView()->horizontalHeader();
    // The rate right after the side, the instrument where the offer id would be.
    QCOMPARE(header->visualIndex(2), header->visualIndex(11) + 1);
    QVERIFY(header->visualIndex(39) < header->visualIndex(11));
    // The two lists do not cover every column: 18 to 24, for example, are in neither and are not
    // checked. On failure the message gives the column's number.
    for (int hidden : {1, 3, 4, 5, 6, 8, 9, 10, 12, 15, 17, 25, 31, 33, 34, 37, 38})
        QVERIFY2(widget.tableView()->isColumnHidden(hidden), qPrintable(QString::number(hidden)));
    for (int shownColumn : {0, 2, 7, 11, 13, 14, 16, 32, 35, 36, 39})
        QVERIFY2(!widget.tableView()->isColumnHidden(shownColumn), qPrintable(QString::number(shownColumn)));

    // The tables load again at each login: the columns stand where they stood.
    const QVector<int> before = visualOrder(header);
    // Emitted by hand to stand for a second login. Section moves work on visual positions, so
    // applying them a second time without care would shift columns; the whole order is compared to
    // catch that.
    emit rig.facade->tablesLoaded();
    QCOMPARE(visualOrder(header), before);
    QCOMPARE(header->visualIndex(2), header->visualIndex(11) + 1);
}

void tst_tradeblotter::orderMenu()
{
    // O9 belongs to offer 7, while the book holds offer 1 only.
    Rig rig(kBook + QVector<RowData>{order("O9", "LE", "7")});
    OrderTableWidget widget(rig.facade.get(), nullptr);
    widget.resize(1600, 300);
    widget.show();
    const QAbstractItemModel *shown = widget.tableView()->model();
    const auto menuOf = [&](const QString &orderId) {
        // Looked up by id in the shown model, as the row depends on the sort order. The menu
        // belongs to the caller, hence the unique_ptr.
        const int row = column(shown, 0).indexOf(orderId);
        return std::unique_ptr<QMenu>(
            widget.createContextMenu(widget.tableView()->visualRect(shown->index(row, 0)).center()));
    };
    std::unique_ptr<QMenu> menu = menuOf("O1");
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&')));
    // The separator takes index 3, so the actions triggered below are 4 (Cancel Order), 5 (Cancel
    // All Orders) and 6 (the instrument's orders).
    QCOMPARE(texts, (QStringList{"Edit Entry Order...", "Edit Stop Order...", "Edit Limit Order...", "-",
                                 "Cancel Order", "Cancel All Orders", "Cancel All EUR/USD Orders",
                                 "Flatten Everything"}));
    menu->actions().at(4)->trigger();
    menu->actions().at(5)->trigger();
    // An order of an offer the offers do not know: no name, still its offer id.
    menu = menuOf("O9");
    // The empty instrument name leaves two spaces in the text.
    QCOMPARE(menu->actions().at(6)->text().remove(QLatin1Char('&')), QStringLiteral("Cancel All  Orders"));
    menu->actions().at(6)->trigger();
    // One delete for O1, then three for the entry orders O1, O5 and O9, then one for offer 7: 1 +
    // 3 + 1 = 5. O1 is sent twice because it is still listed when the second action runs. The
    // trades' orders O2 to O4 are left alone.
    QCOMPARE(rig.commands(5), (QStringList{"1=DeleteOrder 14=O1 2=A1", "1=DeleteOrder 14=O1 2=A1",
                                           "1=DeleteOrder 14=O5 2=A1", "1=DeleteOrder 14=O9 2=A1",
                                           "1=DeleteOrder 14=O9 2=A1"}));
}

void tst_tradeblotter::layouts_data()
{
    // Picks the widget class in the switch of layouts(). The column lists are logical numbers,
    // unaffected by moved columns.
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("shown");
    // Together the two lists name each column from 0 to 19 once, so a column that changes sides is
    // noticed. The messages row covers 0 to 7 and the closed trades row 0 to 28 in the same way.
    QTest::newRow("accounts") << 0 << "Accounts" << QList<int>{1, 2, 4, 5, 7, 9, 11, 12, 13, 14, 15}
                              << QList<int>{0, 3, 6, 8, 10, 16, 17, 18, 19};
    QTest::newRow("messages") << 1 << "Messages" << QList<int>{0, 3, 4, 6, 7} << QList<int>{1, 2, 5};
    QTest::newRow("closed trades") << 2 << "Closed Trades (0)"
                                   << QList<int>{2, 3, 4, 11, 13, 14, 15, 16, 18, 20, 21, 22, 23, 24, 25, 26}
                                   << QList<int>{0, 1, 5, 6, 7, 8, 9, 10, 12, 17, 19, 27, 28};
    // Only some columns are listed here; 4, 5 and 8 to 11 are not checked.
    QTest::newRow("summary") << 3 << "Summary" << QList<int>{0, 1} << QList<int>{2, 3, 6, 7, 12, 13};
}

void tst_tradeblotter::layouts()
{
    QFETCH(int, table);
    QFETCH(QString, title);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, shown);
    // Made before the login: the layout comes with the tables' load.
    Rig rig({account("A1")}, false);
    std::unique_ptr<BrokerTableWidget> widget;
    switch (table) {
    case 0: widget = std::make_unique<AccountTableWidget>(rig.facade.get(), nullptr); break;
    case 1: widget = std::make_unique<MessageTableWidget>(rig.facade.get(), nullptr); break;
    case 2: widget = std::make_unique<ClosedTradeTableWidget>(rig.facade.get(), nullptr); break;
    default: widget = std::make_unique<SummaryTableWidget>(rig.facade.get(), nullptr); break;
    }
    // The title has to be there before the login, when no table has been loaded.
    QCOMPARE(widget->windowTitle(), title);
    rig.login();
    QVERIFY(widget->tableView()->verticalHeader()->isHidden());
    for (int column : hidden)
        QVERIFY2(widget->tableView()->isColumnHidden(column), qPrintable(QString::number(column)));
    for (int column : shown)
        QVERIFY2(!widget->tableView()->isColumnHidden(column), qPrintable(QString::number(column)));
    QCOMPARE(widget->proxyModel()->sourceModel() != nullptr, true);
}

void tst_tradeblotter::summaryClosesOneSide()
{
    Rig rig(kBook + QVector<RowData>{summary("1", "EUR/USD")});
    SummaryTableWidget widget(rig.facade.get(), nullptr);
    widget.resize(1600, 300);
    widget.show();
    TableView *view = widget.tableView();
    QTRY_COMPARE(view->model()->rowCount(), 1);
    // Scrolls before asking for the rectangle: visualRect is in viewport coordinates, and a click
    // on a cell scrolled out of view would miss it.
    const auto click = [&](int column) {
        const QModelIndex index = view->model()->index(0, column);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    };
    click(2); // the instrument: nothing
    click(7); // the sell close: the longs
    click(6); // the buy close: the shorts
    // The list is compared whole, so it also shows that the click on the instrument sent nothing.
    // Longs are closed by a sell (5=S), shorts by a buy (5=B).
    QCOMPARE(rig.commands(2), (QStringList{"1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=S]",
                                           "1=CreateOrder [1=CreateOrder 21=Y 22=CM 2=A1 3=1 5=B]"}));
    const std::unique_ptr<QMenu> menu(widget.createContextMenu(view->visualRect(view->model()->index(0, 2)).center()));
    QStringList texts;
    // Separators get no special treatment here; one would show up as an extra entry and fail the
    // comparison.
    for (QAction *action : menu->actions())
        texts << action->text().remove(QLatin1Char('&'));
    QCOMPARE(texts, (QStringList{"Close All EUR/USD Trades", "Close All EUR/USD Short", "Close All EUR/USD Long",
                                 "Flatten Everything"}));
    // Two pixels above the bottom edge, well below the single row: with no row under the point
    // there is no menu.
    QVERIFY(!widget.createContextMenu(QPoint(5, view->viewport()->height() - 2)));
}

QTEST_MAIN(tst_tradeblotter)
#include "tst_tradeblotter.moc"
