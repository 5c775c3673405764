/*
 * Checks how a quote table fills, sorts, updates and drops its rows as simulated feeds change
 * state and deliver quotes. Quotes and state changes go into the fake handlers, pass through the
 * mediator they are registered with, and are read back from the table as cell data, row keys and
 * recorded model signals. A fresh fixture is built before each run, but the table itself is
 * created later by the test, so that feed states, snapshots and attributes can be put in place
 * first. First quotes arrive through the event loop, while live updates and state changes are
 * checked straight after they are made. The chart test sets the fixture aside and builds a
 * mediator, feeds and table of its own.
 */
#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/candlestreamrig.h"
#include "support/fakefeedhandler.h"

using namespace cxdata::marketdata;
using cxdata::session::ChartSessionState;

namespace {

using ColumnRun = QPair<int, int>;
using ColumnRuns = QVector<ColumnRun>;

// The changed set and the values are filled independently, so a test can pass values for fields it
// does not mark as changed, or mark a field that has no value.
QuoteUpdate quoteUpdate(const QString &symbol, const QVector<int> &changed, const QuoteValues &values)
{
    QuoteUpdate update;
    update.symbol = symbol;
    for (const int field : changed)
        update.changedFields.insert(QuoteFieldId(field));
    update.values = values;
    return update;
}

// The rows as "SYMBOL@FEED", top to bottom.
QStringList rowKeys(const QAbstractItemModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.index(row, 0).data().toString() + QLatin1Char('@') + model.index(row, 1).data().toString());
    return keys;
}

} // namespace

// Lets the type travel in a QVariant, which is how QtTest hands data columns to QFETCH. The macro
// specialises a template of Qt's, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ColumnRuns)

class tst_quoteboardmodel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readyFeedsFillSortedRows();
    void snapshotFillsTheRow();
    void liveUpdateAnnouncesChangedColumnRuns_data();
    void liveUpdateAnnouncesChangedColumnRuns();
    void liveUpdateWithoutRowChangesNothing();
    void feedStates_data();
    void feedStates();
    void watchlistChanges();
    void removingAnUnknownSymbolDoesNothing();
    void toolTips_data();
    void toolTips();
    void digits_data();
    void digits();
    void pricesFinerThanTheTickRaiseTheDigits();
    void chartDigitsReachTheRow_data();
    void chartDigitsReachTheRow();
    void rolesAndHeaders();
    void dragCarriesTextAndFirstChartSymbol();
    void destructionUnsubscribes();

private:
    // Makes the model and lets it load the ready feeds and their first quotes.
    void createModel();
    // Gives -1 when the row is absent. A result is good only until rows are inserted, removed or
    // reset.
    int rowOf(const QString &symbol, const QString &feed) const;

    // The fixture owns these objects; the mediator and the model are handed plain pointers to
    // them. That makes the order of destruction matter, and cleanup() spells it out.
    std::unique_ptr<PriceHistoryMediator> m_mediator;
    std::unique_ptr<FakeFeedHandler> m_gdax;
    std::unique_ptr<FakeFeedHandler> m_fxcm;
    std::unique_ptr<BestBidOfferTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// QtTest runs this once, before the first test. The type registrations last for the whole process,
// so they need no repeating in init().
void tst_quoteboardmodel::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
    qRegisterMetaType<ColumnRuns>();
}

// QtTest calls this before each test function and again for each data row, so no quote, state or
// recorded call carries over from one row to the next.
void tst_quoteboardmodel::init()
{
    m_mediator = std::make_unique<PriceHistoryMediator>();
    m_gdax = std::make_unique<FakeFeedHandler>(fx::DataFeed("GDAX"));
    m_fxcm = std::make_unique<FakeFeedHandler>(fx::DataFeed("FXCM"));
    m_mediator->registerHandler(m_gdax.get(), m_gdax->feed());
    m_mediator->registerHandler(m_fxcm.get(), m_fxcm->feed());

    // ETH-USD goes in ahead of BTC-USD on purpose: the rows must come out sorted, while the quote
    // request keeps this order. BTC-USD is on both feeds, so the feed name has to settle the order
    // of two rows and tell them apart.
    m_gdax->addToInternalWatchlist(QStringLiteral("ETH-USD"));
    m_gdax->addToInternalWatchlist(QStringLiteral("BTC-USD"));
    m_fxcm->addToInternalWatchlist(QStringLiteral("BTC-USD"));
    m_fxcm->addToInternalWatchlist(QStringLiteral("EUR/USD"));
}

// Runs after each test, also after a failed one. Users go before what they use: the tester watches
// the model, the model works with the mediator, and the mediator was given the addresses of both
// handlers. Resetting a pointer that a test has already emptied does nothing.
void tst_quoteboardmodel::cleanup()
{
    m_tester.reset();
    m_model.reset();
    m_mediator.reset();
    m_gdax.reset();
    m_fxcm.reset();
}

void tst_quoteboardmodel::createModel()
{
    m_model = std::make_unique<BestBidOfferTableModel>(m_mediator.get());
    // The tester listens to the model's signals and reports a test failure when they break the
    // rules of Qt's item models, so the tests that use this fixture model also check its inserts,
    // removals and resets.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get());
    // One turn loads the ready feeds, the next delivers their quote snapshots.
    QCoreApplication::processEvents();
    // With a single turn the rows would be there but their snapshot values could still be missing.
    QCoreApplication::processEvents();
}

// Searches by the same "SYMBOL@FEED" text that rowKeys() builds, because a symbol alone can match
// two rows.
int tst_quoteboardmodel::rowOf(const QString &symbol, const QString &feed) const
{
    return rowKeys(*m_model).indexOf(symbol + QLatin1Char('@') + feed);
}

void tst_quoteboardmodel::readyFeedsFillSortedRows()
{
    // Set before the model exists, so the model never sees this feed as ready while it loads.
    m_fxcm->setChartSessionState(ChartSessionState::Connecting);
    createModel();
    // FXCM is not ready yet: only GDAX's watchlist shows.
    QCOMPARE(rowKeys(*m_model), (QStringList{"BTC-USD@GDAX", "ETH-USD@GDAX"}));

    m_fxcm->setChartSessionState(ChartSessionState::Connected);
    // No event turn lies between the state change and this check, so the rows must be in place
    // when the call returns. The late feed's rows are merged by symbol and then by feed:
    // BTC-USD@FXCM lands above the BTC-USD@GDAX that was there first.
    QCOMPARE(rowKeys(*m_model), (QStringList{"BTC-USD@FXCM", "BTC-USD@GDAX", "ETH-USD@GDAX", "EUR/USD@FXCM"}));
}

void tst_quoteboardmodel::snapshotFillsTheRow()
{
    // Has to come before createModel(), whose second event turn delivers the snapshot. Last is
    // left out to show what a missing price looks like.
    m_gdax->setQuote(Quote{QStringLiteral("BTC-USD"),
                           QuoteValues{{QuoteField::Bid, 100.5},
                                       {QuoteField::Ask, 101.0},
                                       {QuoteField::Delayed, QuoteDelayStatus::RealTime}}});
    createModel();

    const int row = rowOf(QStringLiteral("BTC-USD"), QStringLiteral("GDAX"));
    QVERIFY(row >= 0);
    QCOMPARE(m_model->index(row, BestBidOfferTableModel::BidColumn).data(), QVariant(100.5));
    QCOMPARE(m_model->index(row, BestBidOfferTableModel::AskColumn).data(), QVariant(101.0));
    // A field the snapshot lacks gives an invalid QVariant, not 0, so a view can tell "no price"
    // from a price of zero.
    QVERIFY(!m_model->index(row, BestBidOfferTableModel::LastColumn).data().isValid());
    // The delay status has no column of its own; it belongs to the row and is read through a role.
    QCOMPARE(m_model->index(row, 0).data(BestBidOfferTableModel::DelayStatusRole).value<QuoteDelayStatus>(),
             QuoteDelayStatus::RealTime);
    // Both symbols travel in one request, in watchlist order and not in row order.
    QVERIFY(m_gdax->calls().contains(QStringLiteral("getQuotes ETH-USD,BTC-USD")));
}

// The numbers in "changed" are field ids, and each run is a first and last column, both inclusive.
// Fields 0 to 3 sit in columns 2 to 5, field 11 shows up as column 0, and 4 and 5 have no column.
// Neighbouring columns merge into one run: fields 0 and 1 give {2, 3}, while 0 and 2 leave column
// 3 out and give two runs.
void tst_quoteboardmodel::liveUpdateAnnouncesChangedColumnRuns_data()
{
    QTest::addColumn<QVector<int>>("changed");
    QTest::addColumn<ColumnRuns>("runs");

    QTest::newRow("bid and ask") << QVector<int>{0, 1} << ColumnRuns{{2, 3}};
    QTest::newRow("bid and last") << QVector<int>{0, 2} << ColumnRuns{{2, 2}, {4, 4}};
    QTest::newRow("delay status only") << QVector<int>{11} << ColumnRuns{{0, 0}};
    // The ids are listed backwards to show that the runs do not depend on the order of the changed
    // fields.
    QTest::newRow("all prices") << QVector<int>{3, 2, 1, 0} << ColumnRuns{{2, 5}};
    QTest::newRow("delay status and bid") << QVector<int>{11, 0} << ColumnRuns{{0, 0}, {2, 2}};
    QTest::newRow("fields without a column") << QVector<int>{4, 5} << ColumnRuns{};
}

void tst_quoteboardmodel::liveUpdateAnnouncesChangedColumnRuns()
{
    QFETCH(QVector<int>, changed);
    QFETCH(ColumnRuns, runs);

    createModel();
    const int row = rowOf(QStringLiteral("ETH-USD"), QStringLiteral("GDAX"));
    // Created after the model has loaded, so signals from the first fill are not counted.
    QSignalSpy changes(m_model.get(), &QAbstractItemModel::dataChanged);

    // The same full set of values goes along in every case. Whatever differs between the cases
    // therefore comes from the changed fields alone.
    const QuoteValues values{{QuoteField::Bid, 1.0},  {QuoteField::Ask, 2.0},    {QuoteField::Last, 3.0},
                             {QuoteField::ChangePercent, 4.0}, {QuoteField::Change, 5.0},
                             {QuoteField::Delayed, QuoteDelayStatus::Delayed}};
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("ETH-USD"), changed, values));

    ColumnRuns announced;
    for (const QList<QVariant> &change : qAsConst(changes)) {
        const QModelIndex first = change.at(0).toModelIndex();
        const QModelIndex last = change.at(1).toModelIndex();
        QCOMPARE(first.row(), row);
        QCOMPARE(last.row(), row);
        // An empty role list is Qt's way of saying that any role may have changed, so views
        // refresh digits and tool tips along with the text.
        QVERIFY(change.at(2).value<QVector<int>>().isEmpty());
        announced.append({first.column(), last.column()});
    }
    QCOMPARE(announced, runs);

    // Only the changed fields are taken over.
    for (int column = BestBidOfferTableModel::BidColumn; column <= BestBidOfferTableModel::ChangePercentColumn;
         ++column) {
        const QVariant shown = m_model->index(row, column).data();
        // Column minus 2 is the field id and column minus 1 the value sent for it: column 4 is
        // field 2, Last, with 3.0. Columns whose field was not marked must stay empty although the
        // update carried a value for them.
        if (changed.contains(column - 2))
            QCOMPARE(shown, QVariant(double(column - 1)));
        else
            QVERIFY(!shown.isValid());
    }
}

void tst_quoteboardmodel::liveUpdateWithoutRowChangesNothing()
{
    m_fxcm->setChartSessionState(ChartSessionState::Connecting);
    createModel();
    QSignalSpy changes(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(m_model.get(), &QAbstractItemModel::rowsInserted);

    const QuoteValues values{{QuoteField::Bid, 1.0}};
    m_fxcm->pushQuote(quoteUpdate(QStringLiteral("EUR/USD"), {0}, values)); // feed not ready, no row
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("LTC-USD"), {0}, values)); // never subscribed

    QCOMPARE(changes.count(), 0);
    QCOMPARE(inserts.count(), 0);
    // The two rows are GDAX's own. An update for a symbol without a row must not create one.
    QCOMPARE(m_model->rowCount(), 2);
}

// States 1 and 4 keep the feed's rows and cause no reset; 0, 5 and 6 take them out with exactly
// one. This is about a feed that was ready before: one that is still connecting when the model is
// made has no rows yet, as readyFeedsFillSortedRows() shows.
void tst_quoteboardmodel::feedStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("resets");

    const QStringList all{"BTC-USD@FXCM", "BTC-USD@GDAX", "ETH-USD@GDAX", "EUR/USD@FXCM"};
    const QStringList withoutFxcm{"BTC-USD@GDAX", "ETH-USD@GDAX"};
    QTest::newRow("0 disconnected") << 0 << withoutFxcm << 1;
    QTest::newRow("1 connecting") << 1 << all << 0;
    QTest::newRow("4 reconnecting") << 4 << all << 0;
    QTest::newRow("5 disconnecting") << 5 << withoutFxcm << 1;
    QTest::newRow("6 session lost") << 6 << withoutFxcm << 1;
}

void tst_quoteboardmodel::feedStates()
{
    QFETCH(int, state);
    QFETCH(QStringList, rows);
    QFETCH(int, resets);

    createModel();
    // Gives the other feed a value to lose, so the check after the reset proves that its rows were
    // kept and not rebuilt empty.
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("ETH-USD"), {0}, QuoteValues{{QuoteField::Bid, 7.0}}));
    QSignalSpy resetSpy(m_model.get(), &QAbstractItemModel::modelReset);

    m_fxcm->setChartSessionState(ChartSessionState(state));
    QCOMPARE(rowKeys(*m_model), rows);
    QCOMPARE(resetSpy.count(), resets);
    // The other feed's rows keep their values.
    QCOMPARE(m_model->index(rowOf(QStringLiteral("ETH-USD"), QStringLiteral("GDAX")), 2).data(), QVariant(7.0));

    // The subscriptions survive: back to ready, the rows return and take live quotes again.
    m_fxcm->setChartSessionState(ChartSessionState::Connected);
    // For states 1 and 4 the rows never left, so this also shows that becoming ready again does
    // not add them twice.
    QCOMPARE(rowKeys(*m_model).size(), 4);
    m_fxcm->pushQuote(quoteUpdate(QStringLiteral("EUR/USD"), {0}, QuoteValues{{QuoteField::Bid, 1.1}}));
    QCOMPARE(m_model->index(rowOf(QStringLiteral("EUR/USD"), QStringLiteral("FXCM")), 2).data(), QVariant(1.1));
}

void tst_quoteboardmodel::watchlistChanges()
{
    createModel();
    // Drops the calls recorded while the model loaded, so the counts below cover only the symbol
    // added here.
    m_gdax->clearCalls();
    QSignalSpy inserts(m_model.get(), &QAbstractItemModel::rowsInserted);

    // The feed announces an addition; the model then adds it once more by hand.
    m_gdax->addToInternalWatchlist(QStringLiteral("AAA-USD"));
    // A repeated addition must not insert a second row or subscribe again, but it does ask for the
    // quote again: one insert, one subscribeQuotes and two getQuotes.
    m_model->onSymbolSubscriptionChanged(fx::DataFeed("GDAX"), QStringLiteral("AAA-USD"), true);

    QCOMPARE(inserts.count(), 1);
    QCOMPARE(rowKeys(*m_model).first(), QStringLiteral("AAA-USD@GDAX"));
    // Taken before the removal further down, because filter() matches parts of a string and
    // "subscribeQuotes AAA-USD" is also found inside "unsubscribeQuotes AAA-USD".
    const QStringList calls = m_gdax->calls();
    QCOMPARE(calls.filter(QStringLiteral("subscribeQuotes AAA-USD")).size(), 1);
    QCOMPARE(calls.filter(QStringLiteral("getQuotes AAA-USD")).size(), 2);

    // A snapshot arriving for it fills the row.
    m_gdax->setQuote(Quote{QStringLiteral("AAA-USD"), QuoteValues{{QuoteField::Last, 3.5}}});
    m_model->onSymbolSubscriptionChanged(fx::DataFeed("GDAX"), QStringLiteral("AAA-USD"), true);
    // The snapshot comes through the event loop, so the check polls until it is there. Row 0 is
    // right because AAA-USD sorts first.
    QTRY_COMPARE(m_model->index(0, BestBidOfferTableModel::LastColumn).data(), QVariant(3.5));

    QSignalSpy removals(m_model.get(), &QAbstractItemModel::rowsRemoved);
    m_gdax->removeFromInternalWatchlist(QStringLiteral("AAA-USD"));
    QCOMPARE(removals.count(), 1);
    QCOMPARE(rowKeys(*m_model).indexOf(QStringLiteral("AAA-USD@GDAX")), -1);
    QCOMPARE(m_gdax->calls().filter(QStringLiteral("unsubscribeQuotes AAA-USD")).size(), 1);
    // Live quotes for it are no longer taken.
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("AAA-USD"), {0}, QuoteValues{{QuoteField::Bid, 1.0}}));
    // Back to the four rows of the start: the late quote did not bring the removed row back.
    QCOMPARE(m_model->rowCount(), 4);
}

void tst_quoteboardmodel::removingAnUnknownSymbolDoesNothing()
{
    createModel();
    m_gdax->clearCalls();
    QSignalSpy removals(m_model.get(), &QAbstractItemModel::rowsRemoved);

    // Two ways to miss: a symbol the known feed never had, and a symbol that does have rows but
    // under a feed name that is not registered. The second shows that a removal must match the
    // feed as well as the symbol.
    m_model->onSymbolSubscriptionChanged(fx::DataFeed("GDAX"), QStringLiteral("NEVER-ADDED"), false);
    m_model->onSymbolSubscriptionChanged(fx::DataFeed("NOFEED"), QStringLiteral("BTC-USD"), false);

    QCOMPARE(removals.count(), 0);
    QCOMPARE(m_model->rowCount(), 4);
    QVERIFY(m_gdax->calls().filter(QStringLiteral("unsubscribe")).isEmpty());
}

// Statuses 0 and 1 put the feed's name into the text, while 2 to 4 use fixed wording. Status 5 and
// a missing status both mean no tool tip, written here as an empty string.
void tst_quoteboardmodel::toolTips_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("status"); // -1: no field 11
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("real time") << "FXCM" << "EUR/USD" << 0 << "Latest Source: FXCM real time price";
    QTest::newRow("GDAX delayed") << "GDAX" << "BTC-USD" << 1 << "Latest Source: GDAX delayed price";
    QTest::newRow("15 minutes") << "GDAX" << "BTC-USD" << 2 << "Latest Source: 15 minute delayed price";
    QTest::newRow("close") << "GDAX" << "BTC-USD" << 3 << "Latest Source: Close price";
    QTest::newRow("previous close") << "GDAX" << "BTC-USD" << 4 << "Latest Source: Previous close price";
    QTest::newRow("none") << "GDAX" << "BTC-USD" << 5 << QString();
    QTest::newRow("missing") << "GDAX" << "BTC-USD" << -1 << QString();
}

void tst_quoteboardmodel::toolTips()
{
    QFETCH(QString, feed);
    QFETCH(QString, symbol);
    QFETCH(int, status);
    QFETCH(QString, toolTip);

    createModel();
    QuoteValues values{{QuoteField::Bid, 1.0}};
    if (status >= 0)
        values.insert(QuoteField::Delayed, QuoteDelayStatus(status));
    FakeFeedHandler *handler = feed == QLatin1String("GDAX") ? m_gdax.get() : m_fxcm.get();
    // Field 11 is marked as changed even when no value was put in for it, so the "missing" case
    // covers an update that names the field without carrying it.
    handler->pushQuote(quoteUpdate(symbol, {0, 11}, values));

    const int row = rowOf(symbol, feed);
    for (int column = 0; column < BestBidOfferTableModel::ColumnCount; ++column) {
        const QVariant tip = m_model->index(row, column).data(Qt::ToolTipRole);
        // Without a text the model must return an invalid QVariant, not an empty string. The tip
        // is the same in all columns of the row.
        QCOMPARE(tip.isValid(), !toolTip.isEmpty());
        QCOMPARE(tip.toString(), toolTip);
    }
}

// The digits are the decimals needed to write one price step, tickValue / priceScale: 1 / 100000
// needs 5, 25 / 100 = 0.25 needs 2, and 1 / 1 needs 0. Without attributes, or with a scale or step
// that makes no usable price step, there is no answer, which differs from an answer of 0.
void tst_quoteboardmodel::digits_data()
{
    QTest::addColumn<bool>("hasAttributes");
    QTest::addColumn<int>("tickValue");
    QTest::addColumn<int>("priceScale");
    QTest::addColumn<QVariant>("digits");

    QTest::newRow("five places") << true << 1 << 100000 << QVariant(5);
    QTest::newRow("quarter steps") << true << 25 << 100 << QVariant(2);
    QTest::newRow("whole units") << true << 1 << 1 << QVariant(0);
    QTest::newRow("no attributes") << false << 1 << 100 << QVariant();
    QTest::newRow("zero scale") << true << 1 << 0 << QVariant();
    QTest::newRow("zero move") << true << 0 << 100 << QVariant();
    QTest::newRow("negative move") << true << -1 << 100 << QVariant();
}

void tst_quoteboardmodel::digits()
{
    QFETCH(bool, hasAttributes);
    QFETCH(int, tickValue);
    QFETCH(int, priceScale);
    QFETCH(QVariant, digits);

    if (hasAttributes) {
        SymbolAttributes attributes;
        attributes.tickValue = tickValue;
        attributes.priceScale = priceScale;
        m_gdax->setSymbolAttributes(QStringLiteral("BTC-USD"), attributes);
    }
    // No quote is set in this test, so the digits can come only from the attributes and not from a
    // price.
    createModel();

    const QVariant shown =
        m_model->index(rowOf(QStringLiteral("BTC-USD"), QStringLiteral("GDAX")), 3).data(BestBidOfferTableModel::DigitsRole);
    // Validity is compared first because toInt() on an invalid QVariant gives 0, which would pass
    // for the "whole units" answer.
    QCOMPARE(shown.isValid(), digits.isValid());
    if (digits.isValid())
        QCOMPARE(shown.toInt(), digits.toInt());
}

// The board writes a symbol's prices as its chart does: a pair at 0.25 with a cent tick shows
// its ten-thousandths, and every price of the row is rewritten when they first come.
void tst_quoteboardmodel::pricesFinerThanTheTickRaiseTheDigits()
{
    SymbolAttributes attributes;
    attributes.tickValue = 1;
    attributes.priceScale = 100;
    m_gdax->setSymbolAttributes(QStringLiteral("BTC-USD"), attributes);
    m_gdax->setQuote(Quote{QStringLiteral("BTC-USD"), QuoteValues{{QuoteField::Last, 0.25}}});
    createModel();
    const int row = rowOf(QStringLiteral("BTC-USD"), QStringLiteral("GDAX"));
    const auto digits = [&] { return m_model->index(row, 2).data(BestBidOfferTableModel::DigitsRole); };
    // 0.25 needs two decimals, no more than the 1 / 100 step already gives.
    QCOMPARE(digits(), QVariant(2));

    QSignalSpy changes(m_model.get(), &QAbstractItemModel::dataChanged);
    // 0.2512 needs four decimals, so the digits of the whole row rise from 2 to 4.
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("BTC-USD"), {QuoteField::Bid}, {{QuoteField::Bid, 0.2512}}));
    QCOMPARE(digits(), QVariant(4));
    ColumnRuns announced;
    for (const QList<QVariant> &change : qAsConst(changes))
        announced.append({change.at(0).toModelIndex().column(), change.at(1).toModelIndex().column()});
    // Only the bid was sent, yet column 4 is announced too, since Last must now be written as
    // 0.2500. Column 3 is skipped because the row has no ask, which splits the announcement into
    // two runs.
    QCOMPARE(announced, (ColumnRuns{{2, 2}, {4, 4}}));

    // Coarser prices later do not take the digits back.
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("BTC-USD"), {QuoteField::Bid}, {{QuoteField::Bid, 0.26}}));
    QCOMPARE(digits(), QVariant(4));
}

void tst_quoteboardmodel::chartDigitsReachTheRow_data()
{
    QTest::addColumn<QString>("chartFeed");
    QTest::addColumn<QString>("chartSymbol");
    QTest::addColumn<double>("quote");   // the row's bid, ask and last
    QTest::addColumn<double>("history"); // every price of the chart's bars
    QTest::addColumn<int>("quoteDigits");
    QTest::addColumn<int>("digits");

    // GDAX's BTC-USD on a cent tick; the markets panel writes its row with the digits.
    QTest::newRow("a quarter, history finer") << "GDAX" << "BTC-USD" << 0.25 << 0.255547 << 2 << 6;
    QTest::newRow("cents, history in thousandths") << "GDAX" << "BTC-USD" << 142.18 << 142.185 << 2 << 3;
    QTest::newRow("history no finer than the quotes") << "GDAX" << "BTC-USD" << 0.2555 << 0.25 << 4 << 4;
    QTest::newRow("a chart of another symbol") << "GDAX" << "ETH-USD" << 0.25 << 0.255547 << 2 << 2;
    QTest::newRow("the symbol on another feed") << "BITFINEX" << "BTC-USD" << 0.25 << 0.255547 << 2 << 2;
}

// The charts of a symbol have seen its history, which the board's quotes do not hold: the
// symbol's row writes its prices with the chart's digits (0.250000 beside a chart's 0.255547),
// and only that symbol's row on that feed.
void tst_quoteboardmodel::chartDigitsReachTheRow()
{
    QFETCH(QString, chartFeed);
    QFETCH(QString, chartSymbol);
    QFETCH(double, quote);
    QFETCH(double, history);
    QFETCH(int, quoteDigits);
    QFETCH(int, digits);

    // The rig brings its own mediator and feed, so the model under test here is a local one and
    // the fixture's objects stay unused.
    streamtest::CandleStreamRig rig;
    FakeFeedHandler other(fx::DataFeed("BITFINEX"));
    rig.mediator.registerHandler(&other, other.feed());
    for (FakeFeedHandler *feed : {&rig.feed, &other}) {
        feed->setSymbolAttributes(chartSymbol, streamtest::exchangeAttributes());
        feed->addToInternalWatchlist(streamtest::kSymbol);
        feed->setQuote(Quote{streamtest::kSymbol, QuoteValues{{QuoteField::Bid, quote}, {QuoteField::Ask, quote},
                                                              {QuoteField::Last, quote}}});
    }
    // Declared after the rig and the second feed, so it is destroyed before them. The two event
    // turns below do the same work as in createModel().
    BestBidOfferTableModel model(&rig.mediator);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int row = rowKeys(model).indexOf(streamtest::kSymbol + QStringLiteral("@GDAX"));
    QVERIFY(row >= 0);
    const auto shown = [&] { return model.index(row, BestBidOfferTableModel::BidColumn).data(BestBidOfferTableModel::DigitsRole); };
    QCOMPARE(shown(), QVariant(quoteDigits));

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    FakeFeedHandler &chartFeedHandler = chartFeed == QLatin1String("GDAX") ? rig.feed : other;
    std::unique_ptr<CandleStream> chart = rig.newStream();
    chart->setInterval(QStringLiteral("m5"));
    chart->setChartSymbol(fx::ChartSymbol(chartSymbol, chartFeedHandler.feed()));
    streamtest::spin();
    // The chart must have sent exactly one history request, to its own feed. It stays open until
    // the test answers it, so the digits checked above cannot have come from history.
    QCOMPARE(chartFeedHandler.pendingRequestIds().size(), 1);
    TACandles bars = streamtest::makeBars(streamtest::kBase - 10 * streamtest::kM5, 10);
    // Overwrites the generated prices so that the finest price in the history is known exactly.
    for (QVector<double> *prices : {&bars.open, &bars.high, &bars.low, &bars.close})
        prices->fill(history);
    chartFeedHandler.finishRequest(chartFeedHandler.pendingRequestIds().constFirst(), bars);
    streamtest::spin();
    // Proves that the history arrived. Without it, the cases that expect no change could pass
    // simply because nothing had been loaded.
    QCOMPARE(chart->samples().size(), 10);

    QCOMPARE(shown(), QVariant(digits));
    // New digits rewrite the row's prices; none, no repaint.
    ColumnRuns announced;
    for (const QList<QVariant> &change : qAsConst(changes)) {
        // The other feed has a row for the same symbol, and in the last case that is the one being
        // charted, so changes on other rows are left out.
        if (change.at(0).toModelIndex().row() == row)
            announced.append({change.at(0).toModelIndex().column(), change.at(1).toModelIndex().column()});
    }
    // Bid, ask and last all hold a price here, so they form the single run 2 to 4. Column 5 is a
    // percentage and is not part of it.
    const ColumnRuns rewritten = digits != quoteDigits ? ColumnRuns{{2, 4}} : ColumnRuns{};
    QCOMPARE(announced, rewritten);
}

void tst_quoteboardmodel::rolesAndHeaders()
{
    createModel();
    const int row = rowOf(QStringLiteral("EUR/USD"), QStringLiteral("FXCM"));

    QCOMPARE(m_model->columnCount(), 6);
    QStringList headers;
    for (int column = 0; column < m_model->columnCount(); ++column)
        headers.append(m_model->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"Symbol", "Data Feed", "Bid", "Ask", "Last", "%Chg"}));
    // The base class numbers vertical sections from 1, so section 0 reads 1.
    QCOMPARE(m_model->headerData(0, Qt::Vertical).toInt(), 1); // left to the base

    QVERIFY(!m_model->index(row, 1).data(Qt::TextAlignmentRole).isValid());
    // 130 is Qt::AlignRight (2) plus Qt::AlignVCenter (128). Number columns have it; the feed
    // column leaves the alignment to the view.
    QCOMPARE(m_model->index(row, 2).data(Qt::TextAlignmentRole).toInt(), 130);
    QCOMPARE(m_model->index(row, 5).data(Qt::TextAlignmentRole).toInt(), 130);
    // Symbol and feed can be read by role from a price column as well, so a caller need not go
    // back to columns 0 and 1.
    QCOMPARE(m_model->index(row, 4).data(BestBidOfferTableModel::SymbolRole).toString(), QStringLiteral("EUR/USD"));
    QCOMPARE(m_model->index(row, 4).data(BestBidOfferTableModel::DataFeedRole).toString(), QStringLiteral("FXCM"));
    QVERIFY(!m_model->index(row, 4).data(BestBidOfferTableModel::DelayStatusRole).isValid());
    QVERIFY(m_model->flags(m_model->index(row, 0)).testFlag(Qt::ItemIsDragEnabled));
}

void tst_quoteboardmodel::dragCarriesTextAndFirstChartSymbol()
{
    createModel();
    const int eth = rowOf(QStringLiteral("ETH-USD"), QStringLiteral("GDAX"));
    const int eur = rowOf(QStringLiteral("EUR/USD"), QStringLiteral("FXCM"));
    m_gdax->pushQuote(quoteUpdate(QStringLiteral("ETH-USD"), {0}, QuoteValues{{QuoteField::Bid, 2.5}}));

    // With nothing selected there is no mime object at all, rather than an empty one.
    QVERIFY(!m_model->mimeData({}));

    const QModelIndexList indexes{m_model->index(eth, 0), m_model->index(eth, 2), m_model->index(eur, 0),
                                  m_model->index(eur, 2)};
    // mimeData() passes ownership to its caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(m_model->mimeData(indexes));
    QVERIFY(mime);
    // One line per row, with the selected cells separated by tabs. EUR/USD has no bid, so its line
    // ends in a tab with nothing behind it.
    QCOMPARE(mime->text(), QStringLiteral("ETH-USD\t2.5\nEUR/USD\t"));

    const QByteArray bytes = mime->data(QStringLiteral("application/x-orvane-chartsymbol"));
    QDataStream stream(bytes);
    // The payload is two strings, the feed before the symbol, with nothing after them. Only the
    // first selected row is in it, although the text lists both.
    QString feed;
    QString symbol;
    stream >> feed >> symbol;
    QCOMPARE(feed, QStringLiteral("GDAX"));
    QCOMPARE(symbol, QStringLiteral("ETH-USD"));
    QVERIFY(stream.atEnd());

    fx::ChartSymbol chartSymbol;
    // Reads the same bytes through ChartSymbol's own operator, which ties the model's output to
    // the format that type reads. A change to the order of the fields on one side alone fails
    // here.
    QDataStream again(bytes);
    again >> chartSymbol;
    QCOMPARE(chartSymbol, fx::ChartSymbol(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX")));
}

void tst_quoteboardmodel::destructionUnsubscribes()
{
    createModel();
    m_gdax->clearCalls();
    m_fxcm->clearCalls();
    // The tester still refers to the model, so it goes first. The mediator and the feeds stay
    // alive, as the calls made by the model's destructor are read from them.
    m_tester.reset();
    m_model.reset();

    // Each feed gets a single call that covers its symbols, not one call per symbol.
    QCOMPARE(m_gdax->calls().filter(QStringLiteral("unsubscribeAllQuotes")).size(), 1);
    QCOMPARE(m_fxcm->calls().filter(QStringLiteral("unsubscribeAllQuotes")).size(), 1);
    QVERIFY(m_gdax->quoteOwners(QStringLiteral("BTC-USD")).isEmpty());
}

// Supplies main() with an application object, which the event processing in these tests relies on.
// The moc output is included below because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(tst_quoteboardmodel)
#include "tst_quoteboardmodel.moc"
