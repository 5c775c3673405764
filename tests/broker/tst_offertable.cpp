// The broker's offers table (daily open, change and percent, the daily refresh, pip digits and
// look-ups), the offers filter and the symbol-list reader that drops and pastes share.

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>

#include "broker/session/historicaloffer.h"
#include "broker/session/offertablefilterproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "marketdata/offercolumnsproxymodel.h"
#include "marketdata/symbollist.h"

using corvexa::forexconnect::Offer;
using Traits = corvexa::forexconnect::RecordTraits<Offer>;

namespace {

// Gives the tests a complete record to start from: the ask 0.0002 above the bid, 5 digits, type 1
// and, unless a test passes another, status "T", which subscribedOnly() counts as subscribed. A
// test then overwrites just the fields it is about.
Offer offer(const QByteArray &id, const QByteArray &instrument, double bid, const QByteArray &status = "T")
{
    Offer record;
    record.offerId = id;
    record.instrument = instrument;
    record.bid = bid;
    record.ask = bid + 0.0002;
    record.digits = 5;
    record.instrumentType = 1;
    record.subscriptionStatus = status;
    return record;
}

// A facade whose tables are loaded and whose server clock the test sets.
class LoadedSession : public QForexConnect
{
public:
    LoadedSession() : QForexConnect(nullptr) {}
    bool isTablesLoaded() const override { return true; }
    QDateTime serverTime() const override { return now; }
    // Public and writable so that dailyRefresh() can move the clock by half an hour without
    // waiting. The value is in UTC, so the local zone of the test machine plays no part in the
    // comparisons.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
};

// The instruments a proxy shows, in its row order.
QStringList shown(const QAbstractItemModel &model, int column)
{
    QStringList names;
    // Reads through the model it is given, so the list follows that model's filter and row order;
    // comparing it with an expected list checks both which rows pass and where they stand.
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, column).data().toString();
    return names;
}

} // namespace

class TestOfferTable : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data before the test of the same name, which then runs once
    // for each row added there.
    void computedColumns_data();
    void computedColumns();
    void onlyBidOrOpenRecomputes();
    void opensOutliveTheRows();
    void pipDigits_data();
    void pipDigits();
    void lookups();
    void dailyRefresh();
    void splitText_data();
    void splitText();
    void filter_data();
    void filter();
    void subscribedOnly();
};

void TestOfferTable::computedColumns_data()
{
    // Open, change and percent are QVariant so that a row can expect no value at all, which is not
    // the same as expecting 0.
    QTest::addColumn<QVariant>("open");
    QTest::addColumn<double>("bid");
    QTest::addColumn<QVariant>("change");
    QTest::addColumn<QVariant>("percent");
    // The percentage is over the bid, not over the open.
    QTest::newRow("rise") << QVariant(1.1000) << 1.1050 << QVariant(0.0050) << QVariant(0.0050 / 1.1050 * 100);
    // 1.0 - 1.2 = -0.2, and -0.2 / 1.0 * 100 = -20; divided by the open it would be about -16.67.
    QTest::newRow("fall") << QVariant(1.2) << 1.0 << QVariant(-0.2) << QVariant(-20.0);
    QTest::newRow("no open yet") << QVariant() << 1.1050 << QVariant() << QVariant();
    // Without a bid there is a change but no percentage (not an infinity).
    QTest::newRow("bid of 0") << QVariant(1.1) << 0.0 << QVariant(-1.1) << QVariant();
    // An open of 0 is a value like any other, unlike a missing one: the change is 1.1 - 0 = 1.1,
    // and 1.1 / 1.1 * 100 = 100.
    QTest::newRow("failed daily (open 0)") << QVariant(0.0) << 1.1 << QVariant(1.1) << QVariant(100.0);
}

void TestOfferTable::computedColumns()
{
    QFETCH(QVariant, open);
    QFETCH(double, bid);
    QFETCH(QVariant, change);
    QFETCH(QVariant, percent);

    LoadedSession session;
    OfferTableProxyModel *model = session.offerTableModel();
    model->slotInsert(offer("1", "EUR/USD", bid));
    // The open reaches the model by signal, after the row is in. For an invalid open nothing is
    // emitted, which is how the "no open yet" case comes about.
    if (open.isValid())
        emit session.historicalOffer()->dailyOpenUpdated(QStringLiteral("EUR/USD"), open.toDouble());

    const auto near = [](const QVariant &actual, const QVariant &expected) {
        if (!expected.isValid())
            return !actual.isValid();
        return actual.isValid() && std::abs(actual.toDouble() - expected.toDouble()) < 1e-9;
    };
    const QModelIndex row = model->index(0, 0);
    QVERIFY(near(model->index(0, OfferTableProxyModel::Open).data(), open));
    QVERIFY2(near(model->index(0, OfferTableProxyModel::Change).data(), change),
             qPrintable(model->index(0, OfferTableProxyModel::Change).data().toString()));
    QVERIFY2(near(model->index(0, OfferTableProxyModel::PercentChange).data(), percent),
             qPrintable(model->index(0, OfferTableProxyModel::PercentChange).data().toString()));
    // The column roles answer the same from any column; the edit role never has a value.
    QVERIFY(near(row.data(Qt::UserRole + 1 + OfferTableProxyModel::PercentChange), percent));
    // The role is Qt::UserRole + 1 plus the column number, so the row's change can be read from
    // column 5 here, just as the percentage was read from column 0 above.
    QVERIFY(near(model->index(0, 5).data(Qt::UserRole + 1 + OfferTableProxyModel::Change), change));
    // Relies on the computed columns standing together at the end, from Open up to ColumnCount.
    for (int column = OfferTableProxyModel::Open; column < OfferTableProxyModel::ColumnCount; ++column) {
        QCOMPARE(model->index(0, column).data(Qt::EditRole), QVariant());
        QCOMPARE(model->index(0, column).data(Qt::TextAlignmentRole).toInt(), 130);
        QCOMPARE(model->index(1, column).data(), QVariant()); // no such row
    }
}

void TestOfferTable::onlyBidOrOpenRecomputes()
{
    LoadedSession session;
    OfferTableProxyModel *model = session.offerTableModel();
    model->slotInsert(offer("1", "EUR/USD", 1.1050));
    emit session.historicalOffer()->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.1000);
    // Created after the insert and the first open, so the signals of that setup are not counted.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // Counts the signals whose top-left cell is in the Change column. A range that began further
    // left and merely covered Change would not count. The spy keeps its signals until cleared, so
    // the result is a running total.
    const auto changeSignals = [&] {
        int count = 0;
        for (const QList<QVariant> &arguments : qAsConst(changed))
            count += arguments.at(0).toModelIndex().column() == OfferTableProxyModel::Change ? 1 : 0;
        return count;
    };

    // The ask alone: the change stays, nothing is recomputed.
    Offer tick = model->records().first();
    // The copy keeps the row's offer id, bid and time, so the ask is the one field that differs
    // from the stored record.
    tick.ask = 1.2;
    model->slotUpdate(tick);
    QCOMPARE(changeSignals(), 0);

    // Bid, ask and time (columns 3 to 4 and 8): the change follows the bid.
    tick.bid = 1.1100;
    tick.ask = 1.1102;
    tick.time = QDateTime(QDate(2026, 3, 2), QTime(10, 1), Qt::UTC);
    model->slotUpdate(tick);
    // Three fields moved in one update, yet Change may be signalled just once. Its new value is
    // 1.1100 - 1.1000 = 0.0100.
    QCOMPARE(changeSignals(), 1);
    QVERIFY(std::abs(model->index(0, OfferTableProxyModel::Change).data().toDouble() - 0.0100) < 1e-9);

    // The same open again changes nothing.
    changed.clear();
    emit session.historicalOffer()->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.1000);
    emit session.historicalOffer()->dailyOpenUpdated(QStringLiteral("XAU/USD"), 1800.0); // not an offer
    // Counts dataChanged for whatever column, not just Change, so a signal for Open alone would
    // fail here too. That is why the spy had to be cleared first.
    QCOMPARE(changed.count(), 0);
}

void TestOfferTable::opensOutliveTheRows()
{
    LoadedSession session;
    OfferTableProxyModel *model = session.offerTableModel();
    model->slotInsert(offer("1", "EUR/USD", 1.1050));
    model->slotInsert(offer("2", "USD/JPY", 150.0));
    emit session.historicalOffer()->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.1000);

    // A disconnection empties the table; the offer that comes back shows its last open and change.
    model->reset();
    QCOMPARE(model->rowCount(), 0);
    // No open is sent after the reset, so the 1.1000 and the change of 0.0050 checked below must
    // come from what the model kept when its rows went.
    model->slotInsert(offer("1", "EUR/USD", 1.1050));
    QCOMPARE(model->index(0, OfferTableProxyModel::Open).data().toDouble(), 1.1000);
    QVERIFY(std::abs(model->index(0, OfferTableProxyModel::Change).data().toDouble() - 0.0050) < 1e-9);
    // With EUR/USD deleted, USD/JPY becomes row 0, where EUR/USD stood. Its open must be empty: a
    // kept open belongs to its instrument, not to the row position.
    model->slotDelete("1");
    model->slotInsert(offer("2", "USD/JPY", 150.0));
    QCOMPARE(model->index(0, OfferTableProxyModel::Open).data(), QVariant()); // never had one
}

void TestOfferTable::pipDigits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("pipDigits");
    // For type 1 an odd number of digits gives one pip digit fewer (5 gives 4, 3 gives 2) and an
    // even number stays as it is (2, 4). The other types tested, 2 and 4, keep even an odd number.
    QTest::newRow("forex 5") << 1 << 5 << 4;
    QTest::newRow("forex 3") << 1 << 3 << 2;
    QTest::newRow("forex 2") << 1 << 2 << 2;
    QTest::newRow("forex 4") << 1 << 4 << 4;
    QTest::newRow("index 5") << 2 << 5 << 5;
    QTest::newRow("metal 3") << 4 << 3 << 3;
}

void TestOfferTable::pipDigits()
{
    QFETCH(int, type);
    QFETCH(int, digits);
    QFETCH(int, pipDigits);
    OfferTableProxyModel model;
    Offer record = offer("1", "X", 1.0);
    record.instrumentType = type;
    record.digits = digits;
    model.slotInsert(record);
    // Any column of the row, the computed ones too.
    QCOMPARE(model.pipDigits(model.index(0, 1)), pipDigits);
    QCOMPARE(model.pipDigits(model.index(0, OfferTableProxyModel::PercentChange)), pipDigits);
    // The static function must give the same answer from the bare digits and type as the model
    // gives from a row, so a change to the rule in one has to be made in the other.
    QCOMPARE(OfferColumnsProxyModel::pipDigitsOf(digits, type), pipDigits);
}

void TestOfferTable::lookups()
{
    OfferTableProxyModel model;
    model.slotInsert(offer("2", "USD/JPY", 150.0));
    model.slotInsert(offer("10", "EUR/USD", 1.1));

    const QPersistentModelIndex eur = model.findRowByInstrument(QStringLiteral("EUR/USD"));
    QVERIFY(eur.isValid());
    // The index returned stands in the column that was searched: 1 for the instrument, 0 for the
    // offer id further down. offerId() and instrument() are then handed an index in the other's
    // column, so they have to go by its row and not by its cell.
    QCOMPARE(eur.column(), 1);
    QCOMPARE(model.offerId(QVariant::fromValue(eur)), QStringLiteral("10"));
    QVERIFY(!model.findRowByInstrument(QStringLiteral("eur/usd")).isValid()); // case counts
    QVERIFY(model.hasInstrument(QStringLiteral("USD/JPY")));
    QVERIFY(!model.hasInstrument(QStringLiteral("USD/JP")));

    const QPersistentModelIndex jpy = model.findRowByOfferId(QStringLiteral("2"));
    QCOMPARE(jpy.column(), 0);
    QCOMPARE(model.instrument(QVariant::fromValue(jpy)), QStringLiteral("USD/JPY"));
    QCOMPARE(model.instrumentForOfferId(QStringLiteral("10")), QStringLiteral("EUR/USD"));
    // "1" is a valid row number here and also the beginning of "10", but no offer has it as its
    // id, so the answer must be empty.
    QCOMPARE(model.instrumentForOfferId(QStringLiteral("1")), QString());

    // Scripts reach the look-ups through the meta-object and pass the answer back as a row.
    QPersistentModelIndex found;
    // invokeMethod() finds the method by its name and the type names given, and returns false if
    // none fits, so this also fails when the method is no longer invokable or its signature
    // changes.
    QVERIFY(QMetaObject::invokeMethod(&model, "findRowByInstrument", Q_RETURN_ARG(QPersistentModelIndex, found),
                                      Q_ARG(QString, QStringLiteral("USD/JPY"))));
    double bid = 0;
    QVERIFY(QMetaObject::invokeMethod(&model, "bid", Q_RETURN_ARG(double, bid), Q_ARG(QVariant, QVariant::fromValue(found))));
    QCOMPARE(bid, 150.0);
}

void TestOfferTable::dailyRefresh()
{
    LoadedSession session;
    OfferTableProxyModel *model = session.offerTableModel();
    model->slotInsert(offer("1", "EUR/USD", 1.1050));
    QVERIFY(model->lastDailyRefresh().isNull());

    // The loaded tables bring the first refresh, on the next turn of the event loop.
    emit session.tablesLoaded();
    // Checked before the event loop has run: the refresh must not happen inside the signal itself.
    // QTRY_COMPARE then keeps the loop turning until it does.
    QVERIFY(model->lastDailyRefresh().isNull());
    QTRY_COMPARE(model->lastDailyRefresh(), session.now);
    // A copy, because tickAt() moves session.now and the later times are all reckoned from this
    // one.
    const QDateTime first = session.now;
    QCOMPARE(model->nextDailyRefresh(), first.addSecs(1800));

    // A tick before the next refresh is due asks for nothing.
    const auto tickAt = [&](const QDateTime &time, double bid) {
        session.now = time;
        Offer tick = model->records().first();
        tick.bid = bid;
        model->slotUpdate(tick);
        QCoreApplication::processEvents();
    };
    tickAt(first.addSecs(1799), 1.1060);
    QCOMPARE(model->lastDailyRefresh(), first);
    // A tick after it is due refreshes; a tick that moves no bid does not notice.
    session.now = first.addSecs(1900);
    Offer still = model->records().first();
    still.ask = 2.0;
    model->slotUpdate(still);
    QCoreApplication::processEvents();
    QCOMPARE(model->lastDailyRefresh(), first);
    // Same clock time as the tick before, so the moved bid alone makes the difference.
    tickAt(first.addSecs(1900), 1.1070);
    QCOMPARE(model->lastDailyRefresh(), first.addSecs(1900));
    // The next refresh is counted from the one that took place, 1900 + 1800 = 3700, not from the
    // time it was due, which would give 3600.
    QCOMPARE(model->nextDailyRefresh(), first.addSecs(3700));

    // Outside a facade the table never refreshes.
    OfferTableProxyModel alone;
    alone.slotInsert(offer("1", "EUR/USD", 1.1));
    // Gives a queued refresh the chance to run, without which the check below would prove nothing.
    QCoreApplication::processEvents();
    QVERIFY(alone.lastDailyRefresh().isNull());
}

void TestOfferTable::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QStringList>("lines");
    // A space is no separator and is not trimmed, so the second symbol keeps its leading one. The
    // trailing comma adds no empty symbol, but it stays in the line, as splitLines() cuts at line
    // breaks alone.
    QTest::newRow("comma and space, trailing comma")
        << "EUR/USD, GBP/USD," << QStringList{"EUR/USD", " GBP/USD"} << QStringList{"EUR/USD, GBP/USD,"};
    QTest::newRow("dragged rows") << "1\tEUR/USD\r\n2\tUSD/JPY\n\r" << QStringList{"1", "EUR/USD", "2", "USD/JPY"}
                                  << QStringList{"1\tEUR/USD", "2\tUSD/JPY"};
    QTest::newRow("bars and old Mac breaks") << "A|B\r\rC" << QStringList{"A", "B", "C"} << QStringList{"A|B", "C"};
    // Text without a single symbol can still hold a line: the comma, bar and tab separate symbols
    // but are ordinary characters to splitLines().
    QTest::newRow("separators only") << ",|\t\n" << QStringList{} << QStringList{",|\t"};
    QTest::newRow("empty") << "" << QStringList{} << QStringList{};
}

void TestOfferTable::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, symbols);
    QFETCH(QStringList, lines);
    QCOMPARE(fx::splitSymbolList(text), symbols);
    QCOMPARE(fx::splitLines(text), lines);
}

void TestOfferTable::filter_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no filter") << "" << QStringList{"EUR/USD", "USD_JPY", "GER|30", "US-30", "XAUUSD"};
    QTest::newRow("codes written together") << "EURUSD" << QStringList{"EUR/USD"};
    QTest::newRow("lower case") << "usdjpy" << QStringList{"USD_JPY"};
    // The same name answers to EURUSD and to EUR/USD, so the separator may be typed or left out.
    QTest::newRow("with its slash") << "EUR/USD" << QStringList{"EUR/USD"};
    QTest::newRow("bar and hyphen") << "30" << QStringList{"GER|30", "US-30"};
    QTest::newRow("across the separator") << "GER30" << QStringList{"GER|30"};
    QTest::newRow("part") << "USD" << QStringList{"EUR/USD", "USD_JPY", "XAUUSD"};
    QTest::newRow("nothing") << "GBP" << QStringList{};
}

void TestOfferTable::filter()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    // A quote board without a status column: the initial status filter lets every row through.
    QStandardItemModel board;
    for (const char *symbol : {"EUR/USD", "USD_JPY", "GER|30", "US-30", "XAUUSD"})
        board.appendRow(new QStandardItem(QString::fromLatin1(symbol)));
    OfferTableFilterProxyModel proxy;
    proxy.setSourceModel(&board);
    proxy.setFilterKeyColumn(0);
    // The "lower case" row depends on this.
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterRegExp(pattern);
    QCOMPARE(shown(proxy, 0), expected);
}

void TestOfferTable::subscribedOnly()
{
    OfferTableProxyModel offers;
    offers.slotInsert(offer("1", "EUR/USD", 1.1, "T"));
    offers.slotInsert(offer("2", "USD/JPY", 150.0, "D"));
    offers.slotInsert(offer("3", "GBP/USD", 1.3, "V"));
    OfferTableFilterProxyModel proxy;
    proxy.setSourceModel(&offers);
    // Column 1 holds the instrument, so the text pattern is matched there, while the status filter
    // works on its own beside it.
    proxy.setFilterKeyColumn(1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QVERIFY(!proxy.isSubscribedOnly());
    QCOMPARE(shown(proxy, 1).size(), 3);

    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
    proxy.setSubscribedOnly(true);
    QVERIFY(proxy.isSubscribedOnly());
    QCOMPARE(shown(proxy, 1), QStringList{"EUR/USD"});
    const int removals = removed.count();
    proxy.setSubscribedOnly(true); // the same pattern: the filter does not run again
    QCOMPARE(removed.count(), removals);
    // A row has to pass both filters: the text pattern narrows what the status filter lets through
    // and does not replace it.
    proxy.setFilterRegExp(QStringLiteral("eurusd"));
    QCOMPARE(shown(proxy, 1), QStringList{"EUR/USD"});

    proxy.setFilterRegExp(QString());
    proxy.setSubscribedOnly(false);
    QCOMPARE(shown(proxy, 1).size(), 3);
    proxy.setProperty("filterSubscriptionStatus", QRegExp(QStringLiteral("[TV]")));
    // "[TV]" lets the subscribed offers through but also those with status "V", so the proxy must
    // not report itself as showing subscribed ones only.
    QVERIFY(!proxy.isSubscribedOnly());
    QCOMPARE(shown(proxy, 1), (QStringList{"EUR/USD", "GBP/USD"}));
    // A pattern that does not compile turns the status filter off.
    proxy.setFilterSubscriptionStatus(QRegExp(QStringLiteral("(")));
    QCOMPARE(shown(proxy, 1).size(), 3);
}

// Creates the application object that dailyRefresh() needs to have its queued calls delivered.
QTEST_MAIN(TestOfferTable)
#include "tst_offertable.moc"
