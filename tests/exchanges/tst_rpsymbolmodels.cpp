// The crypto symbol models over one small catalogue: the shared table's finds, inserts and
// reloads, the search filter, the pending check boxes of a subscription dialog, and the
// lookup and subscription objects the broker widget factory hands to the symbol dialogs.

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolfiltertablemodel.h"
#include "exchanges/clients/rp/rpsymbollookup.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "exchanges/clients/rp/rpsymbolsubscription.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionedittablemodel.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "marketdata/marketdatametatypes.h"

using Manager = rp::RpSymbolSubscriptionManager;

namespace {

// The display text joins exchange and symbol with a colon, or is the bare symbol when the exchange
// is empty. Feed and exchange are separate fields and may be spelled differently: the OKEX row has
// the exchange "OKEx", so its display text is "OKEx:btc_usdt" while its chart symbol prints as
// "OKEX:btc_usdt".
rp::RpCatalogueRow row(const QString &feed, const QString &symbol, const QString &exchange,
                       const QString &description, const QStringList &aliases = {})
{
    rp::RpCatalogueRow result;
    result.symbol = symbol;
    result.dataFeed = feed;
    result.exchange = exchange;
    result.description = description;
    result.displayText = exchange.isEmpty() ? symbol : exchange + QLatin1Char(':') + symbol;
    result.aliases = aliases;
    return result;
}

// Given out of order on purpose: the table sorts by symbol, then by feed.
QVector<rp::RpCatalogueRow> catalogue()
{
    // BTC-USD appears under two feeds to exercise the tie on the symbol, and the Bitcoin symbols
    // use a hyphen, a slash, an underscore or no separator for the filter's sake. Adding or
    // renaming a row shifts the row numbers and expected lists in the tests below.
    return {
        row("GDAX", "ZRX-ETH", "GDAX", "0x / Ether"),
        row("GDAX", "BTC-USD", "GDAX", "Bitcoin / US Dollar", {"XBT-USD"}),
        row("WEX", "BTC/USD", "WEX", "Bitcoin / US Dollar"),
        row("OKEX", "btc_usdt", "OKEx", "Bitcoin / Tether"),
        row("BINANCE", "BTCUSDT", "Binance", "Bitcoin / Tether"),
        row("GDAX", "ETH-EUR", "GDAX", "Ether / Euro"),
        row("HUOBI", "XETH", "Huobi", "Wrapped coin", {"ETH", "xeth"}),
        row("HITBTC", "BTC-USD", "HitBTC", "Bitcoin / US Dollar"),
    };
}

// Takes the feed first, the way the expected "FEED:SYMBOL" strings read, and swaps the two for the
// ChartSymbol constructor, which wants the symbol first.
fx::ChartSymbol cs(const char *feed, const char *symbol)
{
    return fx::ChartSymbol(QString::fromLatin1(symbol), fx::DataFeed(feed));
}

// One symbolSubscriptionChanged emission as "FEED:SYMBOL=1" or "=0".
QString announced(const QList<QVariant> &arguments)
{
    return arguments.at(0).value<fx::ChartSymbol>().toString() + QLatin1Char('=')
           + QString::number(arguments.at(1).toBool());
}

// Reads column 0 through ChartSymbolRole, so one helper serves both the shared table and the
// models stacked on it. It depends on those models passing the role through and on their row order
// being the order under test.
QStringList shown(const QAbstractItemModel *model)
{
    QStringList result;
    for (int i = 0; i < model->rowCount(); ++i)
        result.append(model->index(i, 0).data(Manager::ChartSymbolRole).value<fx::ChartSymbol>().toString());
    return result;
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of filter, so
// a subscription made in one case cannot show up in the next.
class tst_rpsymbolmodels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tableOrderAndRoles();
    void subscribeAndUnsubscribe();
    void reloadKeepsListedSubscriptions();
    void filter_data();
    void filter();
    void pendingChecks();
    void applyChanges();
    void lookup();

private:
    std::unique_ptr<rp::RpClient> m_client;
    // Borrowed from m_client and fetched again by each init. It dangles between cleanup and the
    // next init, so nothing may use it there.
    Manager *m_manager = nullptr;
};

void tst_rpsymbolmodels::initTestCase()
{
    // Signal spies keep the arguments of a signal as QVariants, which needs the argument types
    // registered first; hence once, ahead of every test.
    cxdata::registerMarketDataMetaTypes();
}

void tst_rpsymbolmodels::init()
{
    m_client.reset(new rp::RpClient({}, nullptr, {}));
    m_manager = m_client->subscriptionManager();
    m_manager->setRows(catalogue());
}

void tst_rpsymbolmodels::cleanup()
{
    m_client.reset();
}

// Rows compare by character code: '-' (0x2D) comes before '/' (0x2F), both come before letters,
// and lower case comes after upper case, which puts btc_usdt last. The two BTC-USD rows fall back
// on the feed, GDAX before HITBTC.
void tst_rpsymbolmodels::tableOrderAndRoles()
{
    QCOMPARE(shown(m_manager), (QStringList{"GDAX:BTC-USD", "HITBTC:BTC-USD", "WEX:BTC/USD", "BINANCE:BTCUSDT",
                                            "GDAX:ETH-EUR", "HUOBI:XETH", "GDAX:ZRX-ETH", "OKEX:btc_usdt"}));
    QCOMPARE(m_manager->columnCount(), 5);
    const QModelIndex first = m_manager->index(0, Manager::SubscribedColumn);
    QCOMPARE(first.data().toString(), QString());
    QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(first.data(Qt::ToolTipRole).toString(), QStringLiteral("BTC-USD - Bitcoin / US Dollar"));
    QCOMPARE(first.data(Manager::AliasesRole).toStringList(), QStringList{"XBT-USD"});
    QCOMPARE(m_manager->index(0, Manager::DisplayTextColumn).data().toString(), QStringLiteral("GDAX:BTC-USD"));
    QVERIFY(!m_manager->data(m_manager->index(0, 0).sibling(99, 0)).isValid());
    // The shared table reports the subscription state but offers no box to click; the checkable
    // flag comes from the edit model, as pendingChecks shows.
    QVERIFY(!(m_manager->flags(first) & Qt::ItemIsUserCheckable));

    // A chart symbol is matched on feed and symbol, whatever the start row.
    const QModelIndexList found = m_manager->match(m_manager->index(5, 0), Qt::DisplayRole,
                                                   QVariant::fromValue(cs("HITBTC", "BTC-USD")));
    QCOMPARE(found.size(), 1);
    // Row 1 lies above the start row 5, so it is reached because match wraps round by default.
    QCOMPARE(found.first().row(), 1);
    // The symbol is compared with its case, so "btc-usd" does not find BTC-USD.
    QVERIFY(m_manager->match(m_manager->index(0, 0), Qt::DisplayRole, QVariant::fromValue(cs("GDAX", "btc-usd")))
                .isEmpty());
}

// Each spy watches a different promise: dataChanged for the repainted cell,
// symbolSubscriptionChanged for a real change of state, rowsInserted for a symbol the catalogue
// lacks.
void tst_rpsymbolmodels::subscribeAndUnsubscribe()
{
    QSignalSpy changed(m_manager, &Manager::symbolSubscriptionChanged);
    QSignalSpy dataChanged(m_manager, &Manager::dataChanged);
    QSignalSpy inserted(m_manager, &Manager::rowsInserted);

    // Twice: the cell is refreshed both times, the change announced once.
    m_manager->subscribe({cs("GDAX", "ETH-EUR")});
    m_manager->subscribe({cs("GDAX", "ETH-EUR")});
    QCOMPARE(dataChanged.count(), 2);
    QCOMPARE(changed.count(), 1);

    // A symbol the table does not know yet comes in as a bare subscribed row, in order.
    m_manager->subscribe({cs("GDAX", "BTC-GBP")});
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. BTC-GBP sorts before BTC-USD because G
    // comes before U, so it lands at row 0.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    const QModelIndex added = m_manager->index(0, 0);
    QCOMPARE(added.data().toString(), QStringLiteral("BTC-GBP"));
    QCOMPARE(m_manager->index(0, Manager::DescriptionColumn).data().toString(), QString());
    QCOMPARE(m_manager->index(0, Manager::SubscribedColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(changed.count(), 2);

    // Unknown symbols are never added by an unsubscribe.
    m_manager->unsubscribe({cs("GDAX", "DOGE-USD"), cs("GDAX", "ETH-EUR")});
    // Eight catalogue rows plus BTC-GBP make nine: DOGE-USD was not added, and ETH-EUR keeps its
    // row although it is no longer subscribed.
    QCOMPARE(m_manager->rowCount(), 9);
    QCOMPARE(announced(changed.last()), QStringLiteral("GDAX:ETH-EUR=0"));
    QCOMPARE(m_manager->currentSubscriptions(), QVector<fx::ChartSymbol>{cs("GDAX", "BTC-GBP")});
}

void tst_rpsymbolmodels::reloadKeepsListedSubscriptions()
{
    m_manager->subscribe({cs("GDAX", "ETH-EUR"), cs("GDAX", "BTC-USD"), cs("OKEX", "btc_usdt")});
    // The spies are created after the subscriptions, so the three announcements made there are not
    // counted with those of the reload.
    QSignalSpy changed(m_manager, &Manager::symbolSubscriptionChanged);
    QSignalSpy reset(m_manager, &Manager::modelReset);

    QVector<rp::RpCatalogueRow> rows = catalogue();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const rp::RpCatalogueRow &r) { return r.symbol == QLatin1String("btc_usdt"); }),
               rows.end());
    // The new catalogue lacks btc_usdt, which is subscribed. The reload has to carry the other two
    // subscriptions over to the new rows and drop this one, announcing it as unsubscribed.
    m_manager->setRows(rows);

    QCOMPARE(reset.count(), 1);
    // Kept ones first, in table order, then the lost ones.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(announced(changed.at(0)), QStringLiteral("GDAX:BTC-USD=1"));
    QCOMPARE(announced(changed.at(1)), QStringLiteral("GDAX:ETH-EUR=1"));
    QCOMPARE(announced(changed.at(2)), QStringLiteral("OKEX:btc_usdt=0"));
    // The list follows the table's order, not the order of subscribing: ETH-EUR was subscribed
    // first but comes second.
    QCOMPARE(m_manager->currentSubscriptions(),
             (QVector<fx::ChartSymbol>{cs("GDAX", "BTC-USD"), cs("GDAX", "ETH-EUR")}));
}

void tst_rpsymbolmodels::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subscribedOnly");
    QTest::addColumn<QStringList>("expected");

    const QStringList all{"GDAX:BTC-USD", "HITBTC:BTC-USD", "WEX:BTC/USD", "BINANCE:BTCUSDT",
                          "GDAX:ETH-EUR", "HUOBI:XETH",     "GDAX:ZRX-ETH", "OKEX:btc_usdt"};
    QTest::newRow("empty") << QString() << false << all;
    QTest::newRow("btcu: separators left out")
        << "btcu" << false
        << QStringList{"GDAX:BTC-USD", "HITBTC:BTC-USD", "WEX:BTC/USD", "BINANCE:BTCUSDT", "OKEX:btc_usdt"};
    QTest::newRow("BTCUSD: hyphen and slash")
        << "BTCUSD" << false
        << QStringList{"GDAX:BTC-USD", "HITBTC:BTC-USD", "WEX:BTC/USD", "BINANCE:BTCUSDT", "OKEX:btc_usdt"};
    // ETH-EUR matches at its start, ZRX-ETH through the description word "Ether", and XETH through
    // its alias "ETH". The Tether rows stay out although "Tether" contains "eth", since the text
    // has to begin a word.
    QTest::newRow("eth: prefix, description word, alias")
        << "eth" << false << QStringList{"GDAX:ETH-EUR", "HUOBI:XETH", "GDAX:ZRX-ETH"};
    QTest::newRow("ther: only inside words") << "ther" << false << QStringList();
    QTest::newRow("xbt: alias without separators") << "xbt" << false << QStringList{"GDAX:BTC-USD"};
    QTest::newRow("tether: description in any case")
        << "TETHER" << false << QStringList{"BINANCE:BTCUSDT", "OKEX:btc_usdt"};
    // The colon makes the text match the display text, here "OKEx:btc_usdt", so it picks out an
    // exchange.
    QTest::newRow("okex: exchange in any case") << "okex:" << false << QStringList{"OKEX:btc_usdt"};
    QTest::newRow("gdax: exchange") << "gdax:" << false
                                    << QStringList{"GDAX:BTC-USD", "GDAX:ETH-EUR", "GDAX:ZRX-ETH"};
    // The unclosed bracket is no valid regular expression; such a text hides every row instead of
    // showing them all.
    QTest::newRow("invalid pattern") << "btc(" << false << QStringList();
    // The dot stands for the T and the hyphen is taken literally, so BTC/USD and BTCUSDT drop out.
    // Separators are not skipped here as they are for plain text.
    QTest::newRow("pattern as typed") << "B.C-U" << false << QStringList{"GDAX:BTC-USD", "HITBTC:BTC-USD"};
    // The expected rows are the two that filter() subscribes before it builds the model.
    QTest::newRow("subscribed only") << QString() << true << QStringList{"GDAX:ETH-EUR", "OKEX:btc_usdt"};
    QTest::newRow("subscribed only and text") << "btc" << true << QStringList{"OKEX:btc_usdt"};
}

void tst_rpsymbolmodels::filter()
{
    QFETCH(QString, text);
    QFETCH(bool, subscribedOnly);
    QFETCH(QStringList, expected);

    m_manager->subscribe({cs("GDAX", "ETH-EUR"), cs("OKEX", "btc_usdt")});
    rp::RpSymbolFilterTableModel model;
    model.setSourceModel(m_manager);
    // Every row is filtered out first, so the next text has to bring rows back; the empty text
    // must restore the whole table.
    model.setFilterString(QStringLiteral("no such thing"));
    model.setFilterString(text);
    model.setSubscribedOnly(subscribedOnly);
    QCOMPARE(model.isSubscribedOnly(), subscribedOnly);
    QCOMPARE(shown(&model), expected);
}

// Checks made in the edit model are held there until applyChanges. The test follows one box from
// refused input through a pending check and back, while the shared table stays as it was.
void tst_rpsymbolmodels::pendingChecks()
{
    rp::RpSymbolSubscription subscription(m_client.get());
    rp::RpSymbolSubscriptionEditTableModel *edit = subscription.editModel();
    const QModelIndex box = edit->index(0, Manager::SubscribedColumn);
    QVERIFY(edit->flags(box) & Qt::ItemIsUserCheckable);
    QVERIFY(!(edit->flags(edit->index(0, 0)) & Qt::ItemIsUserCheckable));
    QCOMPARE(box.data().toString(), QString());

    // Refused: a state that is no number, and any other column or role.
    QVERIFY(!edit->setData(box, QStringLiteral("checked"), Qt::CheckStateRole));
    QVERIFY(!edit->setData(edit->index(0, 0), QStringLiteral("X"), Qt::EditRole));
    QVERIFY(!subscription.hasChanges());

    // Checked but not applied: shown checked, counted by the subscribed-only filter.
    QVERIFY(edit->setData(box, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(subscription.hasChanges());
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The pending check is not written through to the shared table, so other users of the table do
    // not see it yet.
    QCOMPARE(m_manager->index(0, Manager::SubscribedColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    subscription.filterModel()->setSubscribedOnly(true);
    QCOMPARE(shown(subscription.model()), QStringList{"GDAX:BTC-USD"});

    // Unchecked again before applying: nothing pending.
    QVERIFY(edit->setData(box, Qt::Unchecked, Qt::CheckStateRole));
    // Going back to the state the table has removes the pending entry, so hasChanges compares with
    // the table and does not just record that a box was touched.
    QVERIFY(!subscription.hasChanges());
    QVERIFY(m_manager->currentSubscriptions().isEmpty());
}

void tst_rpsymbolmodels::applyChanges()
{
    m_manager->subscribe({cs("GDAX", "ETH-EUR")});
    rp::RpSymbolSubscription subscription(m_client.get());
    QSignalSpy finished(&subscription, &cxgui::ISymbolSubscription::finished);
    QSignalSpy changed(m_manager, &Manager::symbolSubscriptionChanged);

    // With nothing pending, applying still emits finished but announces no subscription change.
    subscription.applyChanges();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(changed.count(), 0);

    // The dialog sees four columns: symbol, description, exchange and the check box.
    QAbstractItemModel *model = subscription.model();
    QCOMPARE(model->columnCount(), 4);
    subscription.setFilterString(QStringLiteral("gdax:"));
    QCOMPARE(shown(model), (QStringList{"GDAX:BTC-USD", "GDAX:ETH-EUR", "GDAX:ZRX-ETH"}));
    QVERIFY(model->setData(model->index(0, 3), Qt::Checked, Qt::CheckStateRole));
    // ETH-EUR was subscribed before the dialog's model existed, so unchecking it is a change too.
    // With the check on BTC-USD, that makes the two announcements counted below.
    QVERIFY(model->setData(model->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
    subscription.applyChanges();

    QCOMPARE(finished.count(), 2);
    QCOMPARE(m_manager->currentSubscriptions(), QVector<fx::ChartSymbol>{cs("GDAX", "BTC-USD")});
    QCOMPARE(changed.count(), 2);
    // The pending changes stay, and agree with the table now.
    QVERIFY(subscription.hasChanges());
    QCOMPARE(model->index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(1, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void tst_rpsymbolmodels::lookup()
{
    m_manager->subscribe({cs("HUOBI", "XETH")});
    rp::RpSymbolLookup lookup(m_client.get());
    cxgui::ISymbolLookup *search = &lookup;
    QCOMPARE(search->model()->columnCount(), 3);
    QCOMPARE(search->model()->index(0, 2).data().toString(), QStringLiteral("GDAX"));

    search->setFilterString(QStringLiteral("eth"));
    // The row counts in the filtered view: "eth" leaves ETH-EUR, XETH and ZRX-ETH at rows 0 to 2.
    // Rows 3 and -1 lie outside it and give an empty symbol.
    QCOMPARE(search->symbolAt(1), cs("HUOBI", "XETH"));
    QVERIFY(search->symbolAt(3).isEmpty());
    QVERIFY(search->symbolAt(-1).isEmpty());

    search->setSubscribedOnly(true);
    QVERIFY(search->isSubscribedOnly());
    // The text filter is still set, so both conditions apply together; XETH is the one subscribed
    // row that also matches "eth".
    QCOMPARE(search->model()->rowCount(), 1);
    QCOMPARE(search->symbolAt(0), cs("HUOBI", "XETH"));
}

// Runs with a core application and no GUI, so the models under test must not create widgets.
QTEST_GUILESS_MAIN(tst_rpsymbolmodels)
#include "tst_rpsymbolmodels.moc"
