// The FXCM quote maker: quote fields from live prices and daily opens, the change and its
// percentage, quotes requests answered from the cache and the offers, and the registration of
// subscribed symbols with the session's live prices.

#include <QSignalSpy>
#include <QtTest>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/historicaloffer.h"
#include "broker/session/priceupdateobservable.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/trading/fxcmquotemaker.h"

using corvexa::forexconnect::FxcmQuoteMaker;
using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteFieldId;
using cxdata::marketdata::QuoteFieldSet;
using cxdata::marketdata::QuoteUpdate;

namespace {

// A facade whose tables the test declares loaded or not.
class Session : public QForexConnect
{
public:
    Session() : QForexConnect(nullptr) {}
    // Replaces the facade's own answer, so the tests need no login to have quotes requests
    // answered.
    bool isTablesLoaded() const override { return loaded; }
    // True unless a test says otherwise; the quotes request rows set it before they ask.
    bool loaded = true;
};

// The maker with the daily bar the test stores.
class Maker : public FxcmQuoteMaker
{
public:
    Maker() : FxcmQuoteMaker(nullptr) {}
    TACandle bar;

protected:
    // The same bar answers for any symbol, without a history request. Tests that leave bar as it
    // was built are the cases without a daily bar.
    TACandle dailyBar(const QString &) const override { return bar; }
};

// Bid and ask travel in one combined update, so a single call can fill fields 0, 1 and 2 together.
PriceUpdate price(const QString &symbol, double bid, double ask)
{
    return PriceUpdate(PriceUpdate::Combined, symbol, bid, ask, 0, 1, cxdata::marketdata::QuoteDelayStatus::None);
}

// Members are destroyed in reverse order, so the spy goes first, then the maker, and the session
// whose offers the maker reads goes last. Keep the session declared ahead of the maker.
struct Fixture
{
    Session session;
    Maker maker;
    QSignalSpy quotes{&maker, &FxcmQuoteMaker::quoteUpdated};

    Fixture()
    {
        // EUR/USD is the only instrument with an offer row. A test that uses another symbol gets
        // its figures from the updates it sends and not from this row.
        corvexa::forexconnect::Offer offer;
        offer.offerId = "1";
        offer.instrument = "EUR/USD";
        offer.bid = 1.25;
        offer.ask = 1.2502;
        session.client()->tableModel()->offerTableModel()->slotInsert(offer);
        maker.setHistoricalOffer(session.historicalOffer());
    }

    // Needs at least one recorded quote, because taking the last element of an empty spy is not
    // allowed.
    QuoteUpdate last() const { return quotes.last().first().value<QuoteUpdate>(); }
    double field(QuoteFieldId id) const { return last().value(id).toDouble(-1.0); }
};

} // namespace

// Each test builds its own fixture, so no subscription or cached quote carries over. Most call the
// maker's slots directly and can check the result at once; the last one goes through the session's
// observable and has to wait.
class TestFxcmQuoteMaker : public QObject
{
    Q_OBJECT

private slots:
    void livePricesChangeFields();
    void changeAgainstDailyOpen_data();
    void changeAgainstDailyOpen();
    void dailyOpenWithoutCacheTakesOfferRow();
    void initialDailyOpenFollowsFirstSubscription();
    void quotesRequests_data();
    void quotesRequests();
    void subscriptionsRegisterLivePrices();
};

void TestFxcmQuoteMaker::livePricesChangeFields()
{
    Fixture f;
    // Nobody subscribed: nothing happens.
    f.maker.onPriceUpdated(price(QStringLiteral("EUR/USD"), 1.1, 1.2));
    QCOMPARE(f.quotes.count(), 0);

    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 1);
    f.maker.onPriceUpdated(price(QStringLiteral("EUR/USD"), 1.1, 1.2));
    QCOMPARE(f.quotes.count(), 1);
    // One price fills three fields: 0 with the bid, 1 with the ask and 2 with the bid again, which
    // is why 1.1 is expected twice below.
    QCOMPARE(f.last().changedFields, (QuoteFieldSet{0, 1, 2}));
    QCOMPARE(f.field(0), 1.1);
    QCOMPARE(f.field(1), 1.2);
    QCOMPARE(f.field(2), 1.1);

    // The same price again still tells, with nothing changed.
    f.maker.onPriceUpdated(price(QStringLiteral("EUR/USD"), 1.1, 1.2));
    QCOMPARE(f.quotes.count(), 2);
    QCOMPARE(f.last().changedFields, QuoteFieldSet());
    // An update carries all the values held for the symbol, not just the changed ones, so three
    // remain although the changed set is empty.
    QCOMPARE(f.last().values.size(), 3);

    // The last owner leaving drops the cache: the next subscription starts afresh.
    f.maker.unsubscribeQuotes(QStringLiteral("EUR/USD"), 1);
    f.maker.onPriceUpdated(price(QStringLiteral("EUR/USD"), 1.1, 1.2));
    QCOMPARE(f.quotes.count(), 2);
    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 2);
    f.maker.onPriceUpdated(price(QStringLiteral("EUR/USD"), 1.1, 1.2));
    // With the old cache still there, this identical price would have given an empty changed set,
    // as the repeated one did above.
    QCOMPARE(f.last().changedFields, (QuoteFieldSet{0, 1, 2}));
}

void TestFxcmQuoteMaker::changeAgainstDailyOpen_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("bid");
    QTest::addColumn<bool>("openFirst");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("percentEmpty");

    // The percentage is of the bid, not of the open: 0.25 / 1.25.
    QTest::newRow("open, then bid") << 1.0 << 1.25 << true << 0.25 << 20.0 << false;
    // The same figures in the other order: whichever of bid and open arrives second must complete
    // the change and the percentage.
    QTest::newRow("bid, then open") << 1.0 << 1.25 << false << 0.25 << 20.0 << false;
    // No bid, no percentage: no infinity reaches a quote panel.
    QTest::newRow("bid 0 after the open") << 1.0 << 0.0 << true << -1.0 << 0.0 << true;
}

void TestFxcmQuoteMaker::changeAgainstDailyOpen()
{
    QFETCH(double, open);
    QFETCH(double, bid);
    QFETCH(bool, openFirst);
    QFETCH(double, change);
    QFETCH(double, percent);
    QFETCH(bool, percentEmpty);
    Fixture f;
    // GBP/USD has no offer row in the fixture, so the result depends on the two calls below alone.
    f.maker.subscribeQuotes(QStringLiteral("GBP/USD"), 1);
    if (openFirst) {
        f.maker.onDailyOpenUpdated(QStringLiteral("GBP/USD"), open);
        f.maker.onPriceUpdated(price(QStringLiteral("GBP/USD"), bid, bid + 0.0002));
    } else {
        f.maker.onPriceUpdated(price(QStringLiteral("GBP/USD"), bid, bid + 0.0002));
        f.maker.onDailyOpenUpdated(QStringLiteral("GBP/USD"), open);
    }
    // Field 5 is the open, 4 the bid less the open, and 3 that change as a percentage of the bid.
    // With an open of 1.0 and a bid of 1.25 this gives 0.25 and 0.25 / 1.25 * 100 = 20. With a bid
    // of 0 the change is -1 and field 3 stays empty.
    QCOMPARE(f.field(5), open);
    QCOMPARE(f.field(4), change);
    QCOMPARE(f.last().value(3).isEmpty(), percentEmpty);
    if (!percentEmpty)
        QCOMPARE(f.field(3), percent);
    // Holds for both orders, since the last update is the first one for which bid and open are
    // both known.
    QVERIFY(f.last().changedFields.contains(4));
}

void TestFxcmQuoteMaker::dailyOpenWithoutCacheTakesOfferRow()
{
    Fixture f;
    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 1);
    // No live price has come yet, so bid and ask are taken from the offer row, 1.25 and 1.2502.
    // All six fields are new at once, and the percentage is again 0.25 / 1.25.
    f.maker.onDailyOpenUpdated(QStringLiteral("EUR/USD"), 1.0);
    QCOMPARE(f.last().changedFields, (QuoteFieldSet{0, 1, 2, 3, 4, 5}));
    QCOMPARE(f.field(0), 1.25);
    QCOMPARE(f.field(1), 1.2502);
    QCOMPARE(f.field(3), 20.0);
    // A failed daily request reads as an open of 0: the open goes, the change stays.
    f.maker.onDailyOpenUpdated(QStringLiteral("EUR/USD"), 0.0);
    // Only the open is reported as changed; the 0.25 worked out from the earlier open is still
    // held.
    QCOMPARE(f.last().changedFields, QuoteFieldSet{5});
    QCOMPARE(f.field(4), 0.25);
}

void TestFxcmQuoteMaker::initialDailyOpenFollowsFirstSubscription()
{
    Fixture f;
    // The bar must be in place before the event loop runs, because that is when the first
    // subscription's daily open is published.
    f.maker.bar.open = 1.0;
    f.maker.bar.timestamp = 1.7e12;
    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 1);
    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 2);
    // Published from the event loop, once: only the first owner starts it.
    QCOMPARE(f.quotes.count(), 0);
    QTRY_COMPARE(f.quotes.count(), 1);
    QCOMPARE(f.field(5), 1.0);
    // The wait above ends with the first quote, so a second one started by owner 2 needs this
    // extra time to show itself.
    QTest::qWait(20);
    QCOMPARE(f.quotes.count(), 1);
}

void TestFxcmQuoteMaker::quotesRequests_data()
{
    // The last two columns are the symbols expected in the answer, in order, and the field ids
    // held by its first quote, in ascending order.
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QVector<QuoteFieldId>>("fields");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("dailyBar");
    QTest::addColumn<QStringList>("answered");
    QTest::addColumn<QList<int>>("eurUsdFields");

    // The repeated symbol is answered once and the empty one dropped. Asking for fields 0 and 1
    // brings field 2 along, since the three are filled together.
    QTest::newRow("duplicates and an empty symbol")
        << QStringList{"EUR/USD", "EUR/USD", ""} << QVector<QuoteFieldId>{0, 1} << true << false
        << QStringList{"EUR/USD"} << QList<int>{0, 1, 2};
    // The request still finishes, without an error and without quotes.
    QTest::newRow("tables not loaded") << QStringList{"EUR/USD"} << QVector<QuoteFieldId>{0} << false << false
                                       << QStringList() << QList<int>();
    // Asking for the open alone adds field 5 to the prices but leaves out the change and
    // percentage, fields 3 and 4.
    QTest::newRow("open only, with a daily bar") << QStringList{"EUR/USD"} << QVector<QuoteFieldId>{5} << true
                                                 << true << QStringList{"EUR/USD"} << QList<int>{0, 1, 2, 5};
    // A percentage needs the change and the open, so asking for field 3 brings 4 and 5 as well.
    QTest::newRow("change, with a daily bar") << QStringList{"EUR/USD"} << QVector<QuoteFieldId>{3} << true << true
                                              << QStringList{"EUR/USD"} << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("unknown instrument: a quote without fields")
        << QStringList{"XAU/JPY"} << QVector<QuoteFieldId>{0} << true << false << QStringList{"XAU/JPY"}
        << QList<int>();
}

void TestFxcmQuoteMaker::quotesRequests()
{
    QFETCH(QStringList, symbols);
    QFETCH(QVector<QuoteFieldId>, fields);
    QFETCH(bool, loaded);
    QFETCH(bool, dailyBar);
    QFETCH(QStringList, answered);
    QFETCH(QList<int>, eurUsdFields);
    Fixture f;
    f.session.loaded = loaded;
    if (dailyBar) {
        f.maker.bar.open = 1.0;
        f.maker.bar.timestamp = 1.7e12;
    }

    // The caller owns the reply. It comes back unfinished even when nothing has to be fetched,
    // which leaves time to connect to its finished signal.
    QScopedPointer<cxdata::GetQuotesReply> reply(f.maker.getQuotes(cxdata::QuotesRequest{symbols, fields}));
    QVERIFY(!reply->isFinished());
    QSignalSpy finished(reply.data(), &cxdata::GetQuotesReply::finished);
    QVERIFY(finished.wait(1000));
    QVERIFY(reply->error.isEmpty());
    QStringList names;
    for (const cxdata::marketdata::Quote &quote : reply->quotes)
        names << quote.symbol;
    QCOMPARE(names, answered);
    // The comparison of names has already settled the case without quotes, where first() must not
    // be called.
    if (!reply->quotes.isEmpty()) {
        QList<int> held;
        for (QuoteFieldId id : reply->quotes.first().values.keys())
            held << id;
        // Sorted so that the comparison does not depend on the order in which the container
        // returns its keys.
        std::sort(held.begin(), held.end());
        QCOMPARE(held, eurUsdFields);
    }
}

void TestFxcmQuoteMaker::subscriptionsRegisterLivePrices()
{
    Fixture f;
    PriceUpdateObservable *observable = f.session.client()->priceUpdateObservable();
    // Invoking with the observable as context runs the call on the thread it lives in. The update
    // is captured by value because the caller's temporary may be gone by the time the call runs.
    const auto publishOnItsThread = [observable](const PriceUpdate &update) {
        QMetaObject::invokeMethod(observable, [observable, update] { observable->publish(update); });
    };
    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 1);
    f.maker.subscribeQuotes(QStringLiteral("EUR/USD"), 2);
    f.maker.unsubscribeAllQuotes(1);
    // Owner 2 still holds the symbol, so the session's live prices still reach the maker.
    publishOnItsThread(price(QStringLiteral("EUR/USD"), 1.3, 1.3002));
    // Two owners subscribed, yet one price gives one quote: owners are counted per symbol and do
    // not each get a quote of their own.
    QTRY_COMPARE(f.quotes.count(), 1);
    QCOMPARE(f.field(0), 1.3);

    f.maker.unsubscribeAllQuotes(2);
    f.maker.subscribeQuotes(QStringLiteral("USD/JPY"), 3);
    // EUR/USD is published first on purpose. Calls queued to one object run in order, so once the
    // USD/JPY quote is here a EUR/USD quote would have come before it and spoilt the count or the
    // last symbol. No wait for something not to happen is needed.
    publishOnItsThread(price(QStringLiteral("EUR/USD"), 1.4, 1.4002));
    publishOnItsThread(price(QStringLiteral("USD/JPY"), 150.0, 150.02));
    QTRY_COMPARE(f.quotes.count(), 2);
    QCOMPARE(f.last().symbol, QStringLiteral("USD/JPY"));
}

QTEST_MAIN(TestFxcmQuoteMaker)
#include "tst_fxcmquotemaker.moc"
