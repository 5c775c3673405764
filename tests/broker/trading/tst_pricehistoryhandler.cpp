// The FXCM feed handler: intervals and request kinds, the refusals of the history request, the
// chart session state it derives from the facade, symbol attributes, prices and instruments from
// the offers, counted live-price subscriptions, the watch list and the forwarded quotes.

#include <QSignalSpy>
#include <QtTest>

#include "broker/session/brokerdates.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/historicaloffer.h"
#include "broker/session/priceupdateobservable.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/trading/fxcmquotemaker.h"
#include "broker/trading/pricehistoryhandler.h"
#include "broker/scriptedsession.h"

using corvexa::forexconnect::Offer;
using corvexa::forexconnect::PriceHistoryHandler;
using cxdata::marketdata::PriceUpdate;
using cxdata::session::SessionState;

namespace {

// A facade whose session state the test sets.
class Session : public QForexConnect
{
public:
    Session() : QForexConnect(nullptr) {}
    // The handler sees this value in place of a real login's state. Setting it tells nobody, so a
    // test that changes it also emits the facade's signal.
    SessionState sessionState() const override { return state; }
    SessionState state = SessionState::Disconnected;
};

// Prices and volume are the same for each offer; only what the tests tell apart is a parameter.
// The time is in milliseconds since the epoch, and the status is "T" unless given.
Offer offer(const QByteArray &id, const QByteArray &instrument, int digits, double pointSize, qint64 timeMs,
            const QByteArray &status = "T")
{
    Offer record;
    record.offerId = id;
    record.instrument = instrument;
    record.bid = 1.1;
    record.ask = 1.1002;
    record.high = 1.2;
    record.low = 1.0;
    record.volume = 7;
    record.time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    record.digits = digits;
    record.pointSize = pointSize;
    record.subscriptionStatus = status;
    return record;
}

// Three offers that differ where the tests look: digits and point size for the attributes, times
// of 1000, 2000 and 3000 ms for the price filter, and status "D" on USD/JPY for the watch list. No
// login takes place; the rows go straight into the table.
struct Fixture
{
    Session session;
    PriceHistoryHandler handler;
    // Initialised from session, so it must stay declared after it. The table belongs to the
    // session.
    OfferTableModel *offers = session.client()->tableModel()->offerTableModel();

    Fixture()
    {
        offers->slotInsert(offer("1", "EUR/USD", 5, 0.0001, 1000));
        offers->slotInsert(offer("2", "USD/JPY", 3, 0.01, 2000, "D"));
        offers->slotInsert(offer("3", "XAG/USD", 3, 0.0099999, 3000));
        // Bound after the rows are in, so the handler starts with a filled table.
        handler.setHistoricalOffer(session.historicalOffer());
    }

    // Published as the session's distributor does, on its own thread.
    void publish(const QString &symbol, double bid)
    {
        PriceUpdateObservable *observable = session.client()->priceUpdateObservable();
        const PriceUpdate update(PriceUpdate::Combined, symbol, bid, bid + 0.0002, 0, 1,
                                 cxdata::marketdata::QuoteDelayStatus::None);
        // Queued when the observable lives in another thread, so the tests wait for the price
        // rather than check at once. The update is copied into the call because the local one ends
        // with this method.
        QMetaObject::invokeMethod(observable, [observable, update] { observable->publish(update); });
    }
};

} // namespace

// The tests use three set-ups. Intervals and request translation need no session; offers,
// subscriptions and quotes use the fixture's hand-filled table; and the history test logs a real
// facade in on a scripted backend, as it needs bars to come back.
class TestPriceHistoryHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void intervals_data();
    void intervals();
    void brokerRequests_data();
    void brokerRequests();
    void refusedRequests_data();
    void refusedRequests();
    void repliesPassThrough();
    void historyFromTheSession();
    void chartSessionState_data();
    void chartSessionState();
    void symbolAttributes_data();
    void symbolAttributes();
    void pricesAndInstruments();
    void livePriceSubscriptionsAreCounted();
    void watchlistAndQuotes();
};

void TestPriceHistoryHandler::initTestCase()
{
    // The handler interface's signals name these types relative to its namespace.
    qRegisterMetaType<cxdata::session::ChartSessionState>("session::ChartSessionState");
    qRegisterMetaType<PriceUpdate>("marketdata::PriceUpdate");
    qRegisterMetaType<cxdata::marketdata::QuoteUpdate>("marketdata::QuoteUpdate");
    qRegisterMetaType<cxdata::PriceHistoryResponse>();
}

void TestPriceHistoryHandler::intervals_data()
{
    // Intervals are given in seconds, with 0 for ticks. A month counts as 30 days, 30 * 86400 =
    // 2592000. The refused values are lengths without a timeframe of their own: 5400 is not
    // rounded to an hour or two, and 31536000 is 365 days.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("supported");
    QTest::newRow("ticks") << 0 << true;
    QTest::newRow("m1") << 60 << true;
    QTest::newRow("H2") << 7200 << true;
    QTest::newRow("M1") << 2592000 << true;
    QTest::newRow("1 second") << 1 << false;
    QTest::newRow("90 minutes") << 5400 << false;
    QTest::newRow("a year") << 31536000 << false;
}

void TestPriceHistoryHandler::intervals()
{
    QFETCH(int, seconds);
    QFETCH(bool, supported);
    // No session is bound, so these answers must not depend on a login.
    PriceHistoryHandler handler;
    QCOMPARE(handler.isIntervalSupported(seconds), supported);
    QVERIFY(handler.supportsRequestKind(0));
    QVERIFY(!handler.supportsRequestKind(1));
    QVERIFY(handler.isBrokerFeed());
}

void TestPriceHistoryHandler::brokerRequests_data()
{
    // The first two columns are the chart's values, the last two what the broker's request must
    // hold. The open mode is turned round on the way: the chart's 0 becomes 1 and its 1 becomes 0,
    // so passing the number straight through would fail each row.
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("openMode");
    QTest::addColumn<int>("brokerSide");
    QTest::addColumn<int>("brokerOpenMode");
    QTest::newRow("bid, first price") << 0 << 0 << int(HistoricalOffer::Bid) << 1;
    QTest::newRow("ask, previous close") << 1 << 1 << int(HistoricalOffer::Ask) << 0;
    QTest::newRow("mid") << 2 << 1 << int(HistoricalOffer::Mid) << 0;
    // The broker keeps no trade prices: a last-price chart is drawn from the bids.
    QTest::newRow("last is asked as bid") << 3 << 1 << int(HistoricalOffer::Bid) << 0;
}

void TestPriceHistoryHandler::brokerRequests()
{
    QFETCH(int, side);
    QFETCH(int, openMode);
    QFETCH(int, brokerSide);
    QFETCH(int, brokerOpenMode);
    // The remaining fields get distinct values, with the weekend flag switched on, so that one
    // left out or swapped in the translation shows below.
    cxdata::PriceHistoryRequest request;
    request.symbol = QStringLiteral("EUR/USD");
    request.interval = QStringLiteral("m15");
    request.firstDate = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
    request.lastDate = QDateTime(QDate(2026, 3, 3), QTime(0, 0), Qt::UTC);
    request.count = 250;
    request.includeWeekends = true;
    request.side = static_cast<QuotationSide>(side);
    request.openPriceCandlesMode = static_cast<cxdata::marketdata::OpenPriceCandlesMode>(openMode);
    fxc::HistoricalPriceRequest broker;
    // The translation is static and reports by its return value whether the request could be
    // expressed. The output is read only after it returned true.
    QVERIFY(PriceHistoryHandler::toBrokerRequest(request, &broker));
    QCOMPARE(int(broker.side), brokerSide);
    QCOMPARE(broker.openMode, brokerOpenMode);
    QCOMPARE(broker.symbol, request.symbol);
    QCOMPARE(broker.timeFrame, request.interval);
    QCOMPARE(broker.from, request.firstDate);
    QCOMPARE(broker.to, request.lastDate);
    QCOMPARE(broker.count, 250);
    QVERIFY(broker.includeWeekends);
}

void TestPriceHistoryHandler::refusedRequests_data()
{
    // Each row goes one past the highest value that the translation test accepts, side 3 and open
    // mode 1, and keeps the other value at 0.
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("openMode");
    QTest::newRow("side 4") << 4 << 0;
    QTest::newRow("open-price mode 2") << 0 << 2;
}

void TestPriceHistoryHandler::refusedRequests()
{
    QFETCH(int, side);
    QFETCH(int, openMode);
    Fixture f;
    QSignalSpy failed(&f.handler, &PriceHistoryHandler::requestFailed);
    QSignalSpy finished(&f.handler, &PriceHistoryHandler::requestFinished);
    cxdata::PriceHistoryRequest request;
    request.symbol = QStringLiteral("EUR/USD");
    request.interval = QStringLiteral("H1");
    request.count = 100;
    request.side = static_cast<QuotationSide>(side);
    request.openPriceCandlesMode = static_cast<cxdata::marketdata::OpenPriceCandlesMode>(openMode);
    // The empty id is the whole answer to the caller; there is no request to wait for or cancel.
    QVERIFY(f.handler.requestPriceHistory(request).isEmpty());
    // Gives a signal sent from the event loop the time to arrive, so the count of 0 also covers a
    // late one.
    QTest::qWait(20);
    QCOMPARE(failed.count() + finished.count(), 0);
}

void TestPriceHistoryHandler::repliesPassThrough()
{
    Fixture f;
    QSignalSpy finished(&f.handler, &PriceHistoryHandler::requestFinished);
    QSignalSpy failed(&f.handler, &PriceHistoryHandler::requestFailed);
    // The last bar's time lies 30000 ms after the sample's own and its volume differs too, so
    // values taken from the sample by mistake would not match.
    fxc::HistoricalPriceResponse reply;
    reply.requestId = QStringLiteral("r1");
    reply.samples.append(TACandle{1.1, 1.2, 1.0, 1.15, 5, 0, 1.7e12});
    reply.continuationId = QStringLiteral("r2");
    reply.lastBarTime = 1.7e12 + 30000;
    reply.lastBarVolume = 3;
    // Emitted by hand in place of the session. The handler never asked for r1 or r3 but passes
    // both on, and it does so within the call, so the counts are checked without a wait.
    emit f.session.historicalOffer()->requestFinished(reply);
    emit f.session.historicalOffer()->requestFailed(QStringLiteral("r3"), QStringLiteral("No data found for specified range."));

    QCOMPARE(finished.count(), 1);
    const auto response = finished.first().first().value<cxdata::PriceHistoryResponse>();
    QCOMPARE(response.requestId, QStringLiteral("r1"));
    QCOMPARE(response.continuationId, QStringLiteral("r2"));
    QCOMPARE(response.samples.size(), 1);
    QCOMPARE(response.lastBarTime, 1.7e12 + 30000);
    QCOMPARE(response.lastBarVolume, 3.0);
    QCOMPARE(int(response.delayStatus), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("No data found for specified range."));
}

void TestPriceHistoryHandler::historyFromTheSession()
{
    // Bars whose bid and ask differ, from a logged-in session.
    o2gstandin::ScriptedBackend *backend = nullptr;
    const std::unique_ptr<QForexConnect> facade(
        madeOnBackend(&backend, [] { return std::make_unique<QForexConnect>(nullptr); }));
    QForexConnect &session = *facade;
    QVector<o2gstandin::SnapshotBar> bars;
    const QDateTime first(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    // Three bars a minute apart with bids of 1.1, 1.101 and 1.102 and asks 0.1 higher. The gap is
    // far wider than a real spread, so closes taken from the ask, or from the middle at 1.15,
    // cannot pass for bids.
    for (int i = 0; i < 3; ++i) {
        o2gstandin::SnapshotBar bar;
        bar.date = corvexa::forexconnect::dateTimeToOleTime(first.addSecs(60 * i));
        bar.bidOpen = bar.bidHigh = bar.bidLow = bar.bidClose = 1.1 + i * 0.001;
        bar.askOpen = bar.askHigh = bar.askLow = bar.askClose = 1.2 + i * 0.001;
        bar.volume = 1;
        bars.append(bar);
    }
    backend->setHistory(bars);
    PriceHistoryHandler handler;
    // Bound before the login, because the handler counts the tables as loaded only from an
    // announcement it hears itself. Bound afterwards, it could wait for state 3 in vain.
    handler.setHistoricalOffer(session.historicalOffer());
    session.login();
    QTRY_COMPARE(int(handler.chartSessionState()), 3);

    QSignalSpy finished(&handler, &PriceHistoryHandler::requestFinished);
    QSignalSpy failed(&handler, &PriceHistoryHandler::requestFailed);
    cxdata::PriceHistoryRequest request;
    request.symbol = QStringLiteral("EUR/USD");
    request.interval = QStringLiteral("m1");
    request.count = 3;
    // A last-price request, which has to come back with the bid closes checked below.
    request.side = QuotationSide::Last;
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::FirstPrice;
    const QString id = handler.requestPriceHistory(request);
    QVERIFY(!id.isEmpty());
    // Waiting for either signal lets a failure end the test at once instead of after the full
    // timeout; the next check tells which one came.
    QTRY_VERIFY(finished.count() + failed.count() > 0);
    QCOMPARE(failed.count(), 0);
    const auto response = finished.first().first().value<cxdata::PriceHistoryResponse>();
    QCOMPARE(response.requestId, id);
    QCOMPARE(response.samples.close, (QVector<double>{1.1, 1.101, 1.102}));
    // The bar's date went in as an OLE date and comes out as milliseconds since the epoch, so this
    // covers the conversion both ways.
    QCOMPARE(response.samples.timestamp.first(), double(first.toMSecsSinceEpoch()));
    QCOMPARE(int(response.delayStatus), 0);
    // The request is already answered, so this cancels an id that is no longer pending. Nothing is
    // checked after it beyond the call returning.
    handler.cancelRequest(id);
}

void TestPriceHistoryHandler::chartSessionState_data()
{
    // Events: "sN" the facade reports session state N, "t" its tables loaded.
    QTest::addColumn<int>("initial");
    // The events are played in order. The emitted column lists just the states the handler
    // announces, so an event that changes nothing leaves no entry there.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("emitted");
    QTest::addColumn<int>("final");

    // "s1" gives 1, "s3" gives nothing as the tables are still to come, and "t" then gives 3.
    QTest::newRow("connected only once the tables are loaded")
        << 0 << QStringList{"s1", "s3", "t"} << QList<int>{1, 3} << 3;
    // The facade's state 7 becomes 4 for the chart, while 6 is passed on as it is.
    QTest::newRow("price session reconnecting, then lost")
        << 0 << QStringList{"s1", "s3", "t", "s7", "s6"} << QList<int>{1, 3, 4, 6} << 6;
    QTest::newRow("2 and 8 leave it") << 0 << QStringList{"s1", "s2", "s8"} << QList<int>{1} << 1;
    // The second "s3" is silent: state 4 made the earlier table announcement void, and without a
    // new "t" the chart goes from 4 straight to 5.
    QTest::newRow("a reconnection waits for the tables again")
        << 0 << QStringList{"s1", "s3", "t", "s4", "s3", "s5", "s0"} << QList<int>{1, 3, 4, 5, 0} << 0;
    // Bound while connected: the tables count only from their next announcement.
    QTest::newRow("bound while connected") << 3 << QStringList{"t"} << QList<int>{3} << 3;
}

void TestPriceHistoryHandler::chartSessionState()
{
    QFETCH(int, initial);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, emitted);
    QFETCH(int, final);
    Session session;
    // Set before binding, so the handler meets a facade that may already be connected.
    session.state = static_cast<SessionState>(initial);
    PriceHistoryHandler handler;
    QSignalSpy changes(&handler, &PriceHistoryHandler::chartSessionStateChanged);
    handler.setHistoricalOffer(session.historicalOffer());
    // Binding alone announces nothing and leaves the state at 0, even in the row where the facade
    // already reports 3.
    QCOMPARE(int(handler.chartSessionState()), 0);
    for (const QString &event : events) {
        if (event == QLatin1String("t")) {
            emit session.tablesLoaded();
        } else {
            // The stored state changes before the signal goes out, so a listener that asks the
            // facade and one that reads the argument get the same value.
            session.state = static_cast<SessionState>(event.mid(1).toInt());
            emit session.updateSessionStatusChanged(session.state);
        }
    }
    QList<int> states;
    for (const QList<QVariant> &arguments : qAsConst(changes)) {
        // The handler sends itself along as the first argument, which lets a listener on several
        // feeds tell them apart.
        QCOMPARE(arguments.at(0).value<cxdata::IPriceHistoryHandler *>(), &handler);
        states << int(arguments.at(1).value<cxdata::session::ChartSessionState>());
    }
    // Compares the whole sequence, so a state announced twice fails as surely as one left out.
    QCOMPARE(states, emitted);
    QCOMPARE(int(handler.chartSessionState()), final);
}

void TestPriceHistoryHandler::symbolAttributes_data()
{
    // The price scale is 10 to the number of digits, and the point value is the point size times
    // that scale: 0.01 * 1000 = 10 for USD/JPY and 0.0001 * 100000 = 10 for EUR/USD. For XAG/USD,
    // 0.0099999 * 1000 = 9.9999 is cut to 9.
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("priceScale");
    QTest::addColumn<int>("pointValue");
    QTest::newRow("3 digits, point 0.01") << "USD/JPY" << 1000 << 10;
    QTest::newRow("5 digits, point 0.0001") << "EUR/USD" << 100000 << 10;
    // Truncated, not rounded.
    QTest::newRow("point stored as 0.0099999") << "XAG/USD" << 1000 << 9;
}

void TestPriceHistoryHandler::symbolAttributes()
{
    QFETCH(QString, symbol);
    QFETCH(int, priceScale);
    QFETCH(int, pointValue);
    Fixture f;
    cxdata::marketdata::SymbolAttributes attributes;
    QVERIFY(f.handler.getSymbolAttributes(symbol, attributes));
    QCOMPARE(attributes.priceScale, priceScale);
    QCOMPARE(attributes.pointValue, pointValue);
    QCOMPARE(attributes.tickValue, 1);
    QCOMPARE(attributes.timeZoneId, QByteArray("America/New_York"));
    QCOMPARE(attributes.supportedSides,
             (QVector<QuotationSide>{QuotationSide::Bid, QuotationSide::Ask, QuotationSide::Mid, QuotationSide::Last}));
    // In milliseconds: 17 hours after midnight in the time zone above. As the day starts on the
    // previous date, the offset below is 17 - 24 = -7 hours, or -25200 seconds.
    QCOMPARE(attributes.dayStart, 61200000);
    QVERIFY(attributes.dayStartsPreviousDay);
    QCOMPARE(attributes.weekStartDay, 7);
    QVERIFY(!attributes.tradesOnWeekends);
    QCOMPARE(attributes.tradingDayOffsetSeconds(), -25200);

    cxdata::marketdata::SymbolAttributes untouched;
    // No offer has this symbol, so the call returns false; a caller has to look at the result
    // before using the attributes.
    QVERIFY(!f.handler.getSymbolAttributes(QStringLiteral("ETH/BTC"), untouched));
}

void TestPriceHistoryHandler::pricesAndInstruments()
{
    Fixture f;
    QStringList names;
    // An empty symbol list asks for all offers, and a time of 0 lets each of them through. USD/JPY
    // is among them although its status is "D", so the status does not filter prices.
    for (const cxdata::InstrumentPrice &price : f.handler.getPrices({}, 0))
        names << price.symbol;
    QCOMPARE(names, (QStringList{"EUR/USD", "USD/JPY", "XAG/USD"}));
    // Strictly later than since.
    const QVector<cxdata::InstrumentPrice> later = f.handler.getPrices({}, 2000);
    // USD/JPY's time is exactly 2000 and stays out; only XAG/USD at 3000 is later.
    QCOMPARE(later.size(), 1);
    QCOMPARE(later.first().symbol, QStringLiteral("XAG/USD"));
    const QVector<cxdata::InstrumentPrice> named = f.handler.getPrices({QStringLiteral("EUR/USD")}, 0);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.first().time, qint64(1000));
    QCOMPARE(named.first().bid, 1.1);
    QCOMPARE(named.first().high, 1.2);
    QCOMPARE(named.first().volume, 7);

    const QVector<cxdata::InstrumentInfo> instruments = f.handler.getInstruments({QStringLiteral("EUR/USD")});
    QCOMPARE(instruments.size(), 1);
    QCOMPARE(instruments.first().displayName, QStringLiteral("EUR/USD"));
    // The pip is the offer's point size, while the precision is one unit of its last digit, 10 to
    // the power of -5 for 5 digits.
    QCOMPARE(instruments.first().pip, 0.0001);
    QCOMPARE(instruments.first().precision, 0.00001);
}

void TestPriceHistoryHandler::livePriceSubscriptionsAreCounted()
{
    Fixture f;
    QSignalSpy prices(&f.handler, &PriceHistoryHandler::priceUpdated);
    // Never subscribed: nothing changes here, and the distributor is still told.
    f.handler.unsubscribePrices(QStringLiteral("EUR/USD"));
    // Two subscriptions and one withdrawal leave one, so the price still comes. Had the withdrawal
    // before them counted as -1, the sum would be 0 and the price would stay away.
    f.handler.subscribePrices(QStringLiteral("EUR/USD"));
    f.handler.subscribePrices(QStringLiteral("EUR/USD"));
    f.handler.unsubscribePrices(QStringLiteral("EUR/USD"));
    f.publish(QStringLiteral("EUR/USD"), 1.3);
    QTRY_COMPARE(prices.count(), 1);
    QCOMPARE(prices.first().at(1).value<PriceUpdate>().bid, 1.3);

    // This withdraws the last subscription to EUR/USD. Its price is then published ahead of the
    // USD/JPY one, so if it still got through it would be counted first.
    f.handler.unsubscribePrices(QStringLiteral("EUR/USD"));
    f.handler.subscribePrices(QStringLiteral("USD/JPY"));
    f.publish(QStringLiteral("EUR/USD"), 1.4);
    f.publish(QStringLiteral("USD/JPY"), 150.0);
    QTRY_COMPARE(prices.count(), 2);
    QCOMPARE(prices.last().at(1).value<PriceUpdate>().symbol, QStringLiteral("USD/JPY"));
}

void TestPriceHistoryHandler::watchlistAndQuotes()
{
    Fixture f;
    // USD/JPY is left out for its status "D"; the other two have "T".
    QCOMPARE(f.handler.internalWatchlist(), (QStringList{"EUR/USD", "XAG/USD"}));
    QSignalSpy watchlist(&f.handler, &PriceHistoryHandler::internalWatchlistChanged);
    // No offer has this symbol, so the request must end without a change to the list. The short
    // wait covers an announcement sent later from the event loop.
    f.handler.addToInternalWatchlist(QStringLiteral("ETH/BTC"));
    QTest::qWait(20);
    QCOMPARE(watchlist.count(), 0);

    // The offers table reporting a new status changes the list.
    emit f.offers->subscriptionStatusChanged("USD/JPY", "T");
    QCOMPARE(watchlist.count(), 1);
    QCOMPARE(watchlist.first().at(1).toString(), QStringLiteral("USD/JPY"));
    // The third argument says whether the symbol is now in the list; status "T" means that it is.
    QVERIFY(watchlist.first().at(2).toBool());

    QSignalSpy quotes(&f.handler, &PriceHistoryHandler::quoteUpdated);
    f.handler.subscribeQuotes(QStringLiteral("EUR/USD"), 1);
    // Called on the handler's own quote maker, so the quote has to pass through the handler to
    // reach the spy. It arrives within the call, and the event loop does not run in between, so
    // the daily open put off by the subscription cannot add a second one.
    f.handler.quoteMaker()->onDailyOpenUpdated(QStringLiteral("EUR/USD"), 1.0);
    QCOMPARE(quotes.count(), 1);
    QCOMPARE(quotes.first().at(0).value<cxdata::IPriceHistoryHandler *>(), &f.handler);
    QCOMPARE(quotes.first().at(1).value<cxdata::marketdata::QuoteUpdate>().value(5).toDouble(), 1.0);
}

QTEST_MAIN(TestPriceHistoryHandler)
#include "tst_pricehistoryhandler.moc"
