// The demo broker behind the stand-in session, driven through the library's own calls the way
// the broker session will drive it: orders fill at the walk's prices, stops close trades, entry
// orders trigger once, and the closed trades and balances agree to the cent.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/forexconnect.h"
#include "shippeddemo.h"
#include "support/processlog.h"
#include "support/rawhttpclient.h"
#include "support/testtime.h"

using namespace o2gstandin;

namespace {

constexpr qint64 kHourMs = 3600 * 1000;

DemoSettings shippedSettings()
{
    DemoSettings settings = shippedDemoSettings();
    // The fills and balances below start from empty accounts; the starting book has a test of its own.
    settings.book.clear();
    return settings;
}

// A session on the demo broker with the shipped offers and its own, driven clock.
struct DemoFixture
{
    DemoBroker *broker = nullptr;
    O2G2Ptr<IO2GSession> session;

    DemoFixture()
    {
        setBackendFactory([this] {
            auto made = std::make_unique<DemoBroker>(shippedSettings(), false);
            broker = made.get();
            return made;
        });
        session = CO2GTransport::createSession();
        setBackendFactory(nullptr);
        session->useTableManager(UseTableManager, nullptr);
    }
    ~DemoFixture() { session.reset(); }

    // Logged in with the tables loaded: the session reads connected before the broker has
    // filled them, and a test that looked at once could find no row on a loaded machine.
    bool login(const char *connection = "Demo")
    {
        session->login("demo", "anything", "", connection);
        if (!QTest::qWaitFor([this] { return session->getSessionStatus() == IO2GSessionStatus::Connected; }, 5000))
            return false;
        return QTest::qWaitFor([this] {
            const O2G2Ptr<IO2GTableManager> tables(session->getTableManager());
            return tables && tables->getStatus() == TablesLoaded;
        }, testsupport::scaledMs(5000));
    }

    QVector<RowData> rows(O2GTableType type)
    {
        return session_()->tables()->table(type)->rows();
    }
    StandInSession *session_() { return static_cast<StandInSession *>(session.get()); }

    QByteArray send(std::initializer_list<std::pair<int, QVariant>> parameters)
    {
        O2G2Ptr<IO2GRequestFactory> factory(session->getRequestFactory());
        O2G2Ptr<IO2GValueMap> map(factory->createValueMap());
        for (const auto &parameter : parameters) {
            if (parameter.second.type() == QVariant::Double)
                map->setDouble(parameter.first, parameter.second.toDouble());
            else if (parameter.second.type() == QVariant::Int)
                map->setInt(parameter.first, parameter.second.toInt());
            else
                map->setString(parameter.first, parameter.second.toByteArray().constData());
        }
        O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(map));
        session->sendRequest(request);
        return request->getRequestID();
    }

    // Moves the walk to utcMs on the session's thread; true once the move and the table
    // updates it makes are done. The broker's clock steps second by second through the move
    // and reaches utcMs before the tables are updated, so a test that waited on it alone
    // could read the history half-way or a trade before its stop and limit.
    bool advanceTo(qint64 utcMs)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        session_()->post([this, utcMs, done] {
            broker->advanceTo(utcMs);
            done->store(true);
        });
        return QTest::qWaitFor([&] { return done->load(); }, testsupport::scaledMs(5000));
    }

    // Moves the walk an hour at a time until the condition holds or the time runs out.
    bool advanceUntil(qint64 limitMs, const std::function<bool()> &done)
    {
        for (qint64 t = broker->now() + kHourMs; t <= limitMs; t += kHourMs) {
            if (!advanceTo(t))
                return false;
            if (done())
                return true;
        }
        return done();
    }

    // Moves the walk to the highest bid of the next days, so that what follows has to fall (or
    // to the lowest, so that it has to rise).
    bool goToPeak(const QByteArray &offer, int days, bool highest = true)
    {
        qint64 peak = broker->now();
        for (qint64 t = peak; t < broker->now() + days * 24 * kHourMs; t += kHourMs / 4) {
            const double bid = broker->bidAt(offer, t);
            const double best = broker->bidAt(offer, peak);
            if (highest ? bid > best : bid < best)
                peak = t;
        }
        if (peak == broker->now())
            return true;
        return advanceTo(peak);
    }

    // A request of the demo's control, acted on by the broker on its own thread; the HTTP
    // status it answers (0 when it did not answer).
    int control(const QByteArray &target)
    {
        auto status = std::make_shared<std::atomic<int>>(0);
        session_()->post([this, target, status] {
            QByteArray body;
            status->store(broker->control(parseDemoControl("GET", target), &body));
        });
        (void)QTest::qWaitFor([&] { return status->load() != 0; }, testsupport::scaledMs(5000));
        return status->load();
    }

    double balance(const QByteArray &account)
    {
        return session_()->tables()->table(AccountsTable)->row(account).number(IO2GAccountRow::Balance);
    }
};

} // namespace

class TestDemoBroker : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_COMPARE(liveObjectCount(), 0); }
    void shippedFileDescribesADemo();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void loginLoadsTheTables();
    void onlyTheDemoConnectionLogsIn();
    void marketBuyAndStopAgreeWithTheBalance();
    void entryOrderTriggersOnce();
    void marketOrderPegsAreSignedOffsets_data();
    void entryOrderKeepsItsStopAndLimit_data();
    void entryOrderKeepsItsStopAndLimit();
    void marketOrderPegsAreSignedOffsets();
    void historyFollowsTheWalk();
    void walkKeepsItsPricesInAnyOrder();
    void clockOffsetMovesTheMarket();
    void logsWhatItReceivedWithoutPasswords();
    void summaryAndMarginAgreeWithTheTrade();
    void controlRequestsAreRead_data();
    void controlRequestsAreRead();
    void controlRefusesTheNextOrderOnce();
    void subscriptionBatchChangesEachOffer();
    void controlRejectsTheNextStop();
    void controlRejectsTheNextLimit();
    void entryOrderStopRejectedWhenItFills();
    void controlCallsMargin();
    void controlSilencesPrices();
    void controlDropsTheSession();
    void controlListensOnLoopbackWhenAsked();
    void controlAnswersNoWebPage_data();
    void controlAnswersNoWebPage();
};

void TestDemoBroker::shippedFileDescribesADemo()
{
    const DemoSettings settings = shippedSettings();
    QVERIFY(settings.name.contains(QStringLiteral("Demo")));
    QVERIFY(settings.accounts.size() >= 1 && settings.accounts.size() <= 2);
    QCOMPARE(settings.offers.size(), 12);
}

void TestDemoBroker::badFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not json") << QByteArray("{");
    QTest::newRow("no start") << QByteArray(R"({"accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}]})");
    QTest::newRow("book of an unknown account") << QByteArray(
        R"({"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}],)"
        R"("book":[{"kind":"open","account":"B","offer":"1","amount":1}]})");
    QTest::newRow("no offers") << QByteArray(R"({"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}]})");
    QTest::newRow("negative price") << QByteArray(
        R"({"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":-1}]})");
    // The walk sums a step per hour from its start: year 1 took seconds and gigabytes.
    QTest::newRow("start in year 1") << QByteArray(
        R"({"start":"0001-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}]})");
    // A seed no 64-bit integer holds, or a negative one, was an undefined conversion.
    QTest::newRow("seed 1e30") << QByteArray(
        R"({"seed":1e30,"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}]})");
    QTest::newRow("seed -1") << QByteArray(
        R"({"seed":-1,"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}]})");
    // 5.003 for 0.003 an hour: infinite prices a few years on.
    QTest::newRow("volatility 5.003") << QByteArray(
        R"({"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],)"
        R"("offers":[{"id":"1","instrument":"X","price":1,"volatility":5.003}]})");
    // Each offer's first price sums its walk from the start: 200 offers from 2000 took 16 s.
    QByteArray offers;
    for (int i = 1; i <= kDemoMaxOffers + 1; ++i)
        offers += (i > 1 ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i) + R"(","instrument":"X)"
            + QByteArray::number(i) + R"(","price":1})";
    QTest::newRow("one offer too many") << QByteArray(
        R"({"start":"2000-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],"offers":[)" + offers + "]}");
    QTest::newRow("clock offset of a fraction") << QByteArray(
        R"({"clockOffsetMs":0.5,"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],)"
        R"("offers":[{"id":"1","instrument":"X","price":1}]})");
    QTest::newRow("clock offset of two centuries") << QByteArray(
        R"({"clockOffsetMs":-6.4e12,"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],)"
        R"("offers":[{"id":"1","instrument":"X","price":1}]})");
    // A clock before the walk's start has no prices: every history request failed, and the
    // control's state counted the years to the start as silence nobody asked for.
    const auto clockAt = [](const QDateTime &moment) {
        return QByteArray::number(moment.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    };
    QTest::newRow("clock offset a day before the start") << QByteArray(
        R"({"clockOffsetMs":)" + clockAt(QDateTime(QDate(2023, 12, 31), QTime(0, 0), Qt::UTC))
        + R"(,"start":"2024-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],)"
          R"("offers":[{"id":"1","instrument":"X","price":1}]})");
    QTest::newRow("clock offset to 1969") << QByteArray(
        R"({"clockOffsetMs":)" + clockAt(QDateTime(QDate(1969, 12, 31), QTime(0, 0), Qt::UTC))
        + R"(,"start":"2019-01-01T00:00:00Z","accounts":[{"id":"A","balance":1}],)"
          R"("offers":[{"id":"1","instrument":"X","price":1}]})");
    QTest::newRow("start after the system clock") << QByteArray(
        R"({"start":")" + QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODate).toLatin1()
        + R"(","accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}]})");
}

void TestDemoBroker::badFilesAreRefused()
{
    QFETCH(QByteArray, json);
    DemoSettings settings;
    QString error;
    QVERIFY(!parseDemoSettings(json, &settings, &error));
    QVERIFY(!error.isEmpty());
}

void TestDemoBroker::loginLoadsTheTables()
{
    DemoFixture f;
    QVERIFY(f.login());
    // The session reads connected before the broker has filled its tables.
    QTRY_COMPARE(f.rows(OffersTable).size(), 12);
    QTRY_COMPARE(f.rows(AccountsTable).size(), 2);
    QTRY_COMPARE(f.rows(MessagesTable).size(), 1);
    QVERIFY(f.rows(MessagesTable).first().text(IO2GMessageRow::Text).contains("demo broker"));
    const RowData eurusd = f.rows(OffersTable).first();
    QCOMPARE(eurusd.text(IO2GOfferRow::Instrument), QByteArray("EUR/USD"));
    QCOMPARE(eurusd.number(IO2GOfferRow::Bid), f.broker->bidAt("1", f.broker->now()));
    QVERIFY(eurusd.number(IO2GOfferRow::Ask) > eurusd.number(IO2GOfferRow::Bid));
    QVERIFY(f.session->getServerTime() > 45000);
}

void TestDemoBroker::onlyTheDemoConnectionLogsIn()
{
    DemoFixture f;
    QVERIFY(!f.login("Real"));
    QCOMPARE(f.session->getSessionStatus(), IO2GSessionStatus::Disconnected);
}

void TestDemoBroker::marketBuyAndStopAgreeWithTheBalance()
{
    DemoFixture f;
    QVERIFY(f.login());
    QVERIFY(f.goToPeak("1", 60));
    const qint64 opened = f.broker->now();
    const double ask = f.broker->askAt("1", opened);
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    const RowData trade = f.rows(TradesTable).first();
    QCOMPARE(trade.number(IO2GTradeRow::OpenRate), ask);
    QCOMPARE(trade.text(IO2GTradeRow::BuySell), QByteArray("B"));

    const double stop = ask - 0.0030;
    f.send({{1, "CreateOrder"}, {22, "S"}, {2, "DEMO-1001"}, {3, "1"}, {4, trade.id()}, {5, "S"}, {6, 10000}, {7, stop}});
    QTRY_COMPARE(f.rows(OrdersTable).size(), 1);
    QTRY_COMPARE(f.rows(TradesTable).first().number(IO2GTradeRow::Stop), stop);

    QVERIFY(f.advanceUntil(opened + 60 * 24 * kHourMs, [&] { return !f.rows(ClosedTradesTable).isEmpty(); }));
    const RowData closed = f.rows(ClosedTradesTable).first();
    const double closeRate = closed.number(IO2GClosedTradeRow::CloseRate);
    QVERIFY(closeRate <= stop);
    // EUR/USD: 0.1 per point and 1000 units, so 10000 units earn 1.0 per point.
    const double expected = std::round((closeRate - ask) / 0.0001 * 1.0 * 100) / 100;
    QCOMPARE(closed.number(IO2GClosedTradeRow::GrossPL), expected);
    QVERIFY(f.rows(TradesTable).isEmpty());
    QVERIFY(f.rows(OrdersTable).isEmpty());
    QCOMPARE(std::round(f.balance("DEMO-1001") * 100), std::round((50000.0 + expected) * 100));
    QCOMPARE(f.balance("DEMO-1002"), 10000.0);
}

void TestDemoBroker::entryOrderTriggersOnce()
{
    DemoFixture f;
    QVERIFY(f.login());
    QVERIFY(f.goToPeak("1", 60));
    const double rate = f.broker->askAt("1", f.broker->now()) - 0.0020;
    f.send({{1, "CreateOrder"}, {22, "LE"}, {2, "DEMO-1002"}, {3, "1"}, {5, "B"}, {6, 1000}, {7, rate}});
    QTRY_COMPARE(f.rows(OrdersTable).size(), 1);
    const QByteArray orderId = f.rows(OrdersTable).first().id();

    QVERIFY(f.advanceUntil(f.broker->now() + 60 * 24 * kHourMs, [&] { return !f.rows(TradesTable).isEmpty(); }));
    QVERIFY(f.rows(OrdersTable).isEmpty());
    QCOMPARE(f.rows(TradesTable).size(), 1);
    QCOMPARE(f.rows(TradesTable).first().text(IO2GTradeRow::OpenOrderID), orderId);
    QVERIFY(f.rows(TradesTable).first().number(IO2GTradeRow::OpenRate) <= rate);

    // The walk goes on; the filled order is gone and fills nothing more.
    f.advanceUntil(f.broker->now() + 48 * kHourMs, [] { return false; });
    QCOMPARE(f.rows(TradesTable).size(), 1);
}

void TestDemoBroker::marketOrderPegsAreSignedOffsets_data()
{
    QTest::addColumn<QByteArray>("side");
    QTest::addColumn<int>("stopPips");
    QTest::addColumn<int>("limitPips");
    // As the mini ticket and the basket send them: the stop on the losing side of the fill.
    QTest::newRow("buy") << QByteArray("B") << -50 << 200;
    QTest::newRow("sell") << QByteArray("S") << 50 << -200;
}

void TestDemoBroker::marketOrderPegsAreSignedOffsets()
{
    QFETCH(QByteArray, side);
    QFETCH(int, stopPips);
    QFETCH(int, limitPips);
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, side}, {6, 10000},
            {17, "M"}, {15, double(stopPips)}, {18, "O"}, {16, double(limitPips)}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    QTRY_COMPARE(f.rows(OrdersTable).size(), 2);
    const RowData trade = f.rows(TradesTable).first();
    const double open = trade.number(IO2GTradeRow::OpenRate);
    QCOMPARE(trade.number(IO2GTradeRow::Stop), std::round((open + stopPips * 0.0001) * 1e5) / 1e5);
    QCOMPARE(trade.number(IO2GTradeRow::Limit), std::round((open + limitPips * 0.0001) * 1e5) / 1e5);

    // Fifty pips are far beyond what EUR/USD moves in a minute: the trade is still open.
    const qint64 later = f.broker->now() + 60 * 1000;
    QVERIFY(f.advanceTo(later));
    QCOMPARE(f.broker->now(), later);
    QCOMPARE(f.rows(TradesTable).size(), 1);
    QVERIFY(f.rows(ClosedTradesTable).isEmpty());
}

void TestDemoBroker::entryOrderKeepsItsStopAndLimit_data()
{
    QTest::addColumn<QByteArray>("side");
    QTest::addColumn<bool>("pips");
    // The stop a hundred pips on the losing side, the limit two hundred on the winning side.
    QTest::newRow("buy, rates") << QByteArray("B") << false;
    QTest::newRow("buy, pips") << QByteArray("B") << true;
    QTest::newRow("sell, rates") << QByteArray("S") << false;
    QTest::newRow("sell, pips") << QByteArray("S") << true;
}

void TestDemoBroker::entryOrderKeepsItsStopAndLimit()
{
    QFETCH(QByteArray, side);
    QFETCH(bool, pips);
    const bool buy = side == "B";
    const double point = 0.0001;
    const auto rounded = [](double rate) { return std::round(rate * 1e5) / 1e5; };
    DemoFixture f;
    QVERIFY(f.login());
    // A buy limit waits below the price, a sell limit above: the walk has to come to it.
    QVERIFY(f.goToPeak("1", 60, buy));
    const qint64 now = f.broker->now();
    const double rate = buy ? f.broker->askAt("1", now) - 20 * point : f.broker->bidAt("1", now) + 20 * point;
    const int stopPips = buy ? -100 : 100;
    const int limitPips = buy ? 200 : -200;
    if (pips)
        f.send({{1, "CreateOrder"}, {22, "LE"}, {2, "DEMO-1002"}, {3, "1"}, {5, side}, {6, 1000}, {7, rate},
                {17, "M"}, {15, double(stopPips)}, {18, "O"}, {16, double(limitPips)}});
    else
        f.send({{1, "CreateOrder"}, {22, "LE"}, {2, "DEMO-1002"}, {3, "1"}, {5, side}, {6, 1000}, {7, rate},
                {8, rounded(rate + stopPips * point)}, {9, rounded(rate + limitPips * point)}});
    QTRY_COMPARE(f.rows(OrdersTable).size(), 1);
    const RowData order = f.rows(OrdersTable).first();
    QCOMPARE(order.number(IO2GOrderRow::Stop), rounded(rate + stopPips * point));
    QCOMPARE(order.number(IO2GOrderRow::Limit), rounded(rate + limitPips * point));
    QVERIFY(f.rows(TradesTable).isEmpty());

    QVERIFY(f.advanceUntil(now + 60 * 24 * kHourMs, [&] { return !f.rows(TradesTable).isEmpty(); }));
    QCOMPARE(f.rows(TradesTable).size(), 1);
    const RowData trade = f.rows(TradesTable).first();
    const double open = trade.number(IO2GTradeRow::OpenRate);
    QVERIFY(buy ? open <= rate : open >= rate);
    // Rates stand as sent; pegs count from the fill, which may be better than the order's rate.
    const double base = pips ? open : rate;
    QCOMPARE(trade.number(IO2GTradeRow::Stop), rounded(base + stopPips * point));
    QCOMPARE(trade.number(IO2GTradeRow::Limit), rounded(base + limitPips * point));
    // Two orders wait now: the trade's stop and limit, on the other side.
    const QVector<RowData> orders = f.rows(OrdersTable);
    QCOMPARE(orders.size(), 2);
    for (const RowData &attached : orders) {
        QCOMPARE(attached.text(IO2GOrderRow::TradeID), trade.id());
        QCOMPARE(attached.text(IO2GOrderRow::BuySell), QByteArray(buy ? "S" : "B"));
    }
}

void TestDemoBroker::historyFollowsTheWalk()
{
    DemoFixture f;
    QVERIFY(f.login());
    O2G2Ptr<IO2GRequestFactory> factory(f.session->getRequestFactory());
    O2G2Ptr<IO2GTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    O2G2Ptr<IO2GTimeframe> minute(timeframes->get("m1"));
    SnapshotParameters parameters;
    parameters.instrument = "EUR/USD";
    parameters.timeframe = "m1";
    parameters.maxRows = 30;
    QVector<SnapshotBar> bars;
    QByteArray error;
    // The walk starts at the settings' start, so a fresh broker has no history before it.
    QVERIFY(f.advanceTo(f.broker->now() + kHourMs));
    QVERIFY(f.broker->now() > shippedSettings().startMs);
    QVERIFY(f.broker->history(parameters, &bars, &error));
    QCOMPARE(bars.size(), 30);
    for (int i = 1; i < bars.size(); ++i)
        QVERIFY(bars[i].date > bars[i - 1].date);
    const SnapshotBar &last = bars.last();
    QVERIFY(last.bidLow <= last.bidOpen && last.bidOpen <= last.bidHigh);
    QVERIFY(last.bidLow <= last.bidClose && last.bidClose <= last.bidHigh);
    QVERIFY(last.askClose > last.bidClose);
    // The newest bar closes at the price the offers table shows.
    QTRY_COMPARE(f.rows(OffersTable).first().number(IO2GOfferRow::Bid), last.bidClose);

    parameters.instrument = "NOT/THERE";
    QVERIFY(!f.broker->history(parameters, &bars, &error));
    QVERIFY(error.contains("NOT/THERE"));
}

// One line per command received, refused, and per trade opened or closed, for the tests that
// watch the whole program from outside; a new password never reaches the log.
// The walk of a description from 2000 gives the prices it always gave, asked in time order or
// out of it (the levels between the hours it keeps are summed again when asked).
void TestDemoBroker::walkKeepsItsPricesInAnyOrder()
{
    DemoSettings settings = shippedSettings();
    settings.startMs = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 start = settings.startMs;
    struct Price
    {
        QByteArray offer;
        qint64 at;
        double bid;
    };
    const QVector<Price> prices{
        {"1", start + kHourMs + 30 * 60 * 1000, 1.14652},
        {"1", start + 100000 * kHourMs + 17 * 1000, 1.36849},
        {"1", start + 236000 * kHourMs + 5 * 60 * 1000, 0.84809},
        {"3", start + 255 * kHourMs + 59 * 60 * 1000, 1.24191},
        {"3", start + 236000 * kHourMs, 3.9655},
    };
    for (const QVector<int> &order : {QVector<int>{0, 1, 2, 3, 4}, QVector<int>{2, 4, 0, 3, 1}}) {
        const DemoBroker walk(settings, false);
        for (const int i : order)
            QCOMPARE(walk.bidAt(prices[i].offer, prices[i].at), prices[i].bid);
    }
}

// The description's clock offset moves the whole market of a demo on its own clock: its time
// at the login, its server time, its prices and its history stand that far from the system
// clock. Here the last Wednesday noon (UTC), as the end-to-end tests put it off the weekend.
void TestDemoBroker::clockOffsetMovesTheMarket()
{
    DemoSettings settings;
    QString error;
    QVERIFY2(parseDemoSettings(R"({"clockOffsetMs":-259200000,"start":"2024-01-01T00:00:00Z",)"
                               R"("accounts":[{"id":"A","balance":1}],"offers":[{"id":"1","instrument":"X","price":1}]})",
                               &settings, &error),
             qPrintable(error));
    QCOMPARE(settings.clockOffsetMs, -259200000);

    const QDateTime wall = QDateTime::currentDateTimeUtc();
    QDateTime noon(wall.date(), QTime(12, 0), Qt::UTC);
    while (noon.date().dayOfWeek() != Qt::Wednesday || noon > wall)
        noon = noon.addDays(-1);
    settings = shippedSettings();
    settings.clockOffsetMs = noon.toMSecsSinceEpoch() - wall.toMSecsSinceEpoch();
    settings.startMs = noon.toMSecsSinceEpoch() - 24 * kHourMs;
    DemoBroker *broker = nullptr;
    setBackendFactory([&] {
        auto made = std::make_unique<DemoBroker>(settings, true);
        broker = made.get();
        return made;
    });
    O2G2Ptr<IO2GSession> session(CO2GTransport::createSession());
    setBackendFactory(nullptr);
    session->useTableManager(UseTableManager, nullptr);
    session->login("demo", "x", "", "Demo");
    QTRY_COMPARE(session->getSessionStatus(), IO2GSessionStatus::Connected);

    // A Wednesday a little after noon: the seconds the test took so far.
    const auto isNoonOnWednesday = [&](qint64 utcMs) {
        return utcMs >= noon.toMSecsSinceEpoch() && utcMs < noon.toMSecsSinceEpoch() + testsupport::scaledMs(60000);
    };
    QVERIFY2(isNoonOnWednesday(broker->now()), qPrintable(QDateTime::fromMSecsSinceEpoch(broker->now(), Qt::UTC).toString()));
    QVERIFY(isNoonOnWednesday(broker->clockMs()));
    const qint64 server = std::llround((session->getServerTime() - 25569.0) * 24 * kHourMs); // OLE days from 1899-12-30
    QVERIFY2(isNoonOnWednesday(server), qPrintable(QDateTime::fromMSecsSinceEpoch(server, Qt::UTC).toString()));
    // The offers move with that clock, and the history ends there.
    auto *standIn = static_cast<StandInSession *>(session.get());
    QTRY_COMPARE(standIn->tables()->table(OffersTable)->rows().size(), 12);
    const RowData eurusd = standIn->tables()->table(OffersTable)->rows().first();
    const qint64 quoted = std::llround((eurusd.number(IO2GOfferRow::Time) - 25569.0) * 24 * kHourMs);
    QVERIFY(isNoonOnWednesday(quoted));
    QCOMPARE(eurusd.number(IO2GOfferRow::Bid), broker->bidAt("1", quoted));
    SnapshotParameters parameters;
    parameters.instrument = "EUR/USD";
    parameters.timeframe = "m1";
    parameters.maxRows = 5;
    QVector<SnapshotBar> bars;
    QByteArray historyError;
    QVERIFY(broker->history(parameters, &bars, &historyError));
    const qint64 newest = std::llround((bars.last().date - 25569.0) * 24 * kHourMs);
    QVERIFY2(isNoonOnWednesday(newest),
             qPrintable(QDateTime::fromMSecsSinceEpoch(newest, Qt::UTC).toString()));
    session.reset();
}

void TestDemoBroker::logsWhatItReceivedWithoutPasswords()
{
    ProcessLog log;
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    const RowData trade = f.rows(TradesTable).first();
    f.send({{1, "CreateOrder"}, {22, "CM"}, {2, "DEMO-1001"}, {3, "1"}, {4, trade.id()}, {5, "S"}, {6, 10000}});
    f.send({{1, "DeleteOrder"}, {2, "DEMO-1001"}, {14, "no-such-order"}});
    f.send({{1, "ChangePassword"}, {39, "s3cret-Pass"}});
    QTRY_VERIFY(log.text().contains(QStringLiteral("Demo broker: received ChangePassword")));

    const QString text = log.text();
    QVERIFY2(text.contains(QStringLiteral("Demo broker: received CreateOrder type OM account DEMO-1001 offer 1 side B amount 10000\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Demo broker: opened trade %1, B 10000 of offer 1 at ").arg(QString::fromLatin1(trade.id()))));
    QVERIFY(text.contains(QStringLiteral("Demo broker: received CreateOrder type CM account DEMO-1001 offer 1 trade %1 side S amount 10000")
                              .arg(QString::fromLatin1(trade.id()))));
    QVERIFY(text.contains(QStringLiteral("Demo broker: closed trade %1 at ").arg(QString::fromLatin1(trade.id()))));
    QVERIFY(text.contains(QStringLiteral("Demo broker: refused DeleteOrder: Unknown order")));
    QVERIFY(!text.contains(QStringLiteral("s3cret-Pass")));
}

// The summary's closing prices are those a click on them closes at (longs sell at the bid,
// shorts buy at the ask), and the margin the trading settings quote per base unit is the one
// the trades are charged.
void TestDemoBroker::summaryAndMarginAgreeWithTheTrade()
{
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "3"}, {5, "B"}, {6, 5000}});
    QTRY_COMPARE(f.rows(SummaryTable).size(), 1);
    const RowData summary = f.rows(SummaryTable).first();
    QCOMPARE(summary.number(IO2GSummaryRow::SellClose), f.broker->bidAt("3", f.broker->now()));
    QCOMPARE(summary.number(IO2GSummaryRow::BuyClose), f.broker->askAt("3", f.broker->now()));

    O2G2Ptr<IO2GLoginRules> rules(f.session->getLoginRules());
    O2G2Ptr<IO2GTradingSettingsProvider> settings(rules->getTradingSettingsProvider());
    const double perUnit = settings->getMarginRequirement("GBP/USD", nullptr);
    const int baseUnit = settings->getBaseUnitSize("GBP/USD", nullptr);
    const RowData trade = f.rows(TradesTable).first();
    QCOMPARE(trade.number(IO2GTradeRow::UsedMargin), 5000.0 / baseUnit * perUnit);
    QCOMPARE(perUnit, 40.0); // GBP/USD of the shipped description
    QCOMPARE(settings->getMarginRequirement("EUR/USD", nullptr), 33.0);
}

void TestDemoBroker::controlRequestsAreRead_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("argument");
    using R = DemoControlRequest;
    QTest::newRow("drop") << QByteArray("GET") << QByteArray("/control/drop") << int(R::Drop) << 200 << QByteArray();
    QTest::newRow("drop lost a while") << QByteArray("GET") << QByteArray("/control/drop?ms=30000") << int(R::Drop) << 200
                                       << QByteArray("30000");
    QTest::newRow("refuse with a text") << QByteArray("GET") << QByteArray("/control/refuse?text=Market%20closed")
                                        << int(R::Refuse) << 200 << QByteArray("Market closed");
    QTest::newRow("reject a stop") << QByteArray("GET") << QByteArray("/control/rejectstop") << int(R::RejectStop) << 200
                                   << QByteArray();
    QTest::newRow("reject a limit") << QByteArray("GET") << QByteArray("/control/rejectlimit?text=No%20limits")
                                    << int(R::RejectLimit) << 200 << QByteArray("No limits");
    QTest::newRow("trade first") << QByteArray("GET") << QByteArray("/control/tradefirst") << int(R::TradeFirst) << 200
                                 << QByteArray();
    QTest::newRow("margin call") << QByteArray("GET") << QByteArray("/control/margincall?account=DEMO-1001")
                                 << int(R::MarginCall) << 200 << QByteArray("DEMO-1001");
    QTest::newRow("silent") << QByteArray("GET") << QByteArray("/control/silent?ms=60000") << int(R::Silent) << 200
                            << QByteArray("60000");
    QTest::newRow("state") << QByteArray("GET") << QByteArray("/control/state") << int(R::State) << 200 << QByteArray();
    QTest::newRow("margin call without account") << QByteArray("GET") << QByteArray("/control/margincall")
                                                 << int(R::Invalid) << 400 << QByteArray();
    QTest::newRow("silent without ms") << QByteArray("GET") << QByteArray("/control/silent") << int(R::Invalid) << 400
                                       << QByteArray();
    QTest::newRow("silent negative") << QByteArray("GET") << QByteArray("/control/silent?ms=-1") << int(R::Invalid) << 400
                                     << QByteArray();
    QTest::newRow("silent over an hour") << QByteArray("GET") << QByteArray("/control/silent?ms=3600001")
                                         << int(R::Invalid) << 400 << QByteArray();
    // A text becomes a log line: a line break in it could forge another.
    QTest::newRow("text of two lines") << QByteArray("GET") << QByteArray("/control/refuse?text=a%0ADemo%20broker")
                                       << int(R::Invalid) << 400 << QByteArray();
    QTest::newRow("text too long") << QByteArray("GET") << QByteArray("/control/refuse?text=" + QByteArray(201, 'x'))
                                   << int(R::Invalid) << 400 << QByteArray();
    QTest::newRow("unknown control") << QByteArray("GET") << QByteArray("/control/explode") << int(R::Invalid) << 404
                                     << QByteArray();
    QTest::newRow("other path") << QByteArray("GET") << QByteArray("/statement/drop") << int(R::Invalid) << 404
                                << QByteArray();
    QTest::newRow("post") << QByteArray("POST") << QByteArray("/control/drop") << int(R::Invalid) << 405 << QByteArray();
}

void TestDemoBroker::controlRequestsAreRead()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, argument);
    const DemoControlRequest request = parseDemoControl(method, target);
    QCOMPARE(int(request.kind), kind);
    QCOMPARE(request.status, status);
    QCOMPARE(request.error.isEmpty(), status == 200);
    if (kind == DemoControlRequest::Refuse || kind == DemoControlRequest::RejectLimit)
        QCOMPARE(request.text, argument);
    if (kind == DemoControlRequest::MarginCall)
        QCOMPARE(request.account, argument);
    if (!argument.isEmpty() && (kind == DemoControlRequest::Drop || kind == DemoControlRequest::Silent))
        QCOMPARE(request.ms, argument.toLongLong());
}

// The next order is refused with the control's text, once: the one after it fills.
void TestDemoBroker::controlRefusesTheNextOrderOnce()
{
    ProcessLog log;
    DemoFixture f;
    QVERIFY(f.login());
    QCOMPARE(f.control("/control/refuse?text=Market%20closed"), 200);
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_VERIFY(log.text().contains(QStringLiteral("Demo broker: refused CreateOrder: Market closed")));
    QVERIFY(f.rows(TradesTable).isEmpty());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    QCOMPARE(log.text().count(QStringLiteral("refused CreateOrder")), 1);
}

// The subscription list sends its changes as one batch whose parts each name an offer: each part
// is applied or refused on its own, and the control's refusal takes the whole batch.
void TestDemoBroker::subscriptionBatchChangesEachOffer()
{
    ProcessLog log;
    DemoFixture f;
    QVERIFY(f.login());
    const auto sendBatch = [&f](const QList<QByteArray> &offers) {
        O2G2Ptr<IO2GRequestFactory> factory(f.session->getRequestFactory());
        O2G2Ptr<IO2GValueMap> parent(factory->createValueMap());
        parent->setString(1, "SetSubscriptionStatus");
        for (const QByteArray &offer : offers) {
            O2G2Ptr<IO2GValueMap> child(factory->createValueMap());
            child->setString(1, "SetSubscriptionStatus");
            child->setString(26, "D");
            child->setString(3, offer.constData());
            parent->appendChild(child);
        }
        O2G2Ptr<IO2GRequest> request(factory->createOrderRequest(parent));
        f.session->sendRequest(request);
    };
    const auto status = [&f](const QByteArray &offer) {
        return f.session_()->tables()->table(OffersTable)->row(offer).text(IO2GOfferRow::SubscriptionStatus);
    };
    QCOMPARE(status("1"), QByteArray("T"));

    sendBatch({"1", "999"});
    QTRY_COMPARE(status("1"), QByteArray("D"));
    QTRY_COMPARE(log.text().count(QStringLiteral("refused SetSubscriptionStatus: Unknown offer")), 1);

    QCOMPARE(f.control("/control/refuse?text=Subscriptions%20closed"), 200);
    sendBatch({"2"});
    QTRY_VERIFY(log.text().contains(QStringLiteral("refused SetSubscriptionStatus: Subscriptions closed")));
    QCOMPARE(status("2"), QByteArray("T"));
}

// The next stop is rejected: a stop order fails with the text; a stop sent with a market order
// is left off the trade it opens, and a message says so.
void TestDemoBroker::controlRejectsTheNextStop()
{
    ProcessLog log;
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    const RowData trade = f.rows(TradesTable).first();
    const double stop = trade.number(IO2GTradeRow::OpenRate) - 0.0050;

    QCOMPARE(f.control("/control/rejectstop?text=Stop%20too%20close"), 200);
    f.send({{1, "CreateOrder"}, {22, "S"}, {2, "DEMO-1001"}, {3, "1"}, {4, trade.id()}, {5, "S"}, {6, 10000}, {7, stop}});
    QTRY_VERIFY(log.text().contains(QStringLiteral("Demo broker: refused CreateOrder: Stop too close")));
    QVERIFY(f.rows(OrdersTable).isEmpty());

    QCOMPARE(f.control("/control/rejectstop?text=No%20stops%20today"), 200);
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 1000}, {15, -50.0}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 2);
    QVERIFY(f.rows(OrdersTable).isEmpty());
    QTRY_VERIFY(std::any_of(f.rows(MessagesTable).cbegin(), f.rows(MessagesTable).cend(), [](const RowData &row) {
        return row.text(IO2GMessageRow::Text) == "Stop rejected: No stops today";
    }));

    // Only the next one: the stop asked for again is placed.
    f.send({{1, "CreateOrder"}, {22, "S"}, {2, "DEMO-1001"}, {3, "1"}, {4, trade.id()}, {5, "S"}, {6, 10000}, {7, stop}});
    QTRY_COMPARE(f.rows(OrdersTable).size(), 1);
}

// The next limit is rejected as the next stop is: a limit order of a trade fails with the text;
// a limit sent with a market order is left off the trade it opens (its stop goes on), and a
// message says so.
void TestDemoBroker::controlRejectsTheNextLimit()
{
    ProcessLog log;
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    const RowData trade = f.rows(TradesTable).first();
    const double limit = trade.number(IO2GTradeRow::OpenRate) + 0.0100;

    QCOMPARE(f.control("/control/rejectlimit?text=Limit%20too%20far"), 200);
    f.send({{1, "CreateOrder"}, {22, "L"}, {2, "DEMO-1001"}, {3, "1"}, {4, trade.id()}, {5, "S"}, {6, 10000},
            {7, limit}});
    QTRY_VERIFY(log.text().contains(QStringLiteral("Demo broker: refused CreateOrder: Limit too far")));
    QVERIFY(f.rows(OrdersTable).isEmpty());

    QCOMPARE(f.control("/control/rejectlimit?text=No%20limits%20today"), 200);
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 1000}, {15, -50.0}, {16, 200.0}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 2);
    QTRY_COMPARE(f.rows(OrdersTable).size(), 1);
    QCOMPARE(f.rows(OrdersTable).first().text(IO2GOrderRow::Type), QByteArray("S"));
    QTRY_VERIFY(std::any_of(f.rows(MessagesTable).cbegin(), f.rows(MessagesTable).cend(), [](const RowData &row) {
        return row.text(IO2GMessageRow::Text) == "Limit rejected: No limits today";
    }));
    QVERIFY(log.text().contains(
        QRegularExpression(QStringLiteral("Demo broker: rejected the limit of trade \\d+: No limits today"))));
}

// An entry order keeps its stop while it waits; when it fills, the broker checks the stop again:
// rejected then, the trade opens with its limit only, and a message says why.
void TestDemoBroker::entryOrderStopRejectedWhenItFills()
{
    ProcessLog log;
    DemoFixture f;
    QVERIFY(f.login());
    QVERIFY(f.goToPeak("1", 60, true));
    const qint64 now = f.broker->now();
    const double rate = std::round((f.broker->askAt("1", now) - 0.0020) * 1e5) / 1e5;
    f.send({{1, "CreateOrder"}, {22, "LE"}, {2, "DEMO-1002"}, {3, "1"}, {5, "B"}, {6, 1000}, {7, rate},
            {8, rate - 0.0100}, {9, rate + 0.0200}});
    QTRY_COMPARE(f.rows(OrdersTable).size(), 1);
    QVERIFY(f.rows(OrdersTable).first().number(IO2GOrderRow::Stop) > 0);
    QCOMPARE(f.control("/control/rejectstop?text=Stop%20too%20close%20to%20market"), 200);

    QVERIFY(f.advanceUntil(now + 60 * 24 * kHourMs, [&] { return !f.rows(TradesTable).isEmpty(); }));
    const RowData trade = f.rows(TradesTable).first();
    QCOMPARE(trade.number(IO2GTradeRow::Stop), 0.0);
    QVERIFY(trade.number(IO2GTradeRow::Limit) > 0);
    // The message names the trade in its subject.
    QVERIFY(std::any_of(f.rows(MessagesTable).cbegin(), f.rows(MessagesTable).cend(), [&](const RowData &row) {
        return row.text(IO2GMessageRow::Text) == "Stop rejected: Stop too close to market"
            && row.text(IO2GMessageRow::Subject) == "trade " + trade.id();
    }));
    QVERIFY(log.text().contains(QStringLiteral("Demo broker: rejected the stop of trade %1: Stop too close to market")
                                    .arg(QString::fromLatin1(trade.id()))));
}

// A margin call closes the account's positions at market (the other account keeps its own),
// flags the account and leaves a message.
void TestDemoBroker::controlCallsMargin()
{
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "3"}, {5, "S"}, {6, 5000}});
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1002"}, {3, "1"}, {5, "B"}, {6, 1000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 3);
    QCOMPARE(f.control("/control/margincall?account=NO-SUCH"), 404);
    QCOMPARE(f.control("/control/margincall?account=DEMO-1001"), 200);

    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    QCOMPARE(f.rows(TradesTable).first().text(IO2GTradeRow::AccountID), QByteArray("DEMO-1002"));
    QCOMPARE(f.rows(ClosedTradesTable).size(), 2);
    double pl = 0.0;
    for (const RowData &closed : f.rows(ClosedTradesTable))
        pl += closed.number(IO2GClosedTradeRow::GrossPL);
    QCOMPARE(std::round(f.balance("DEMO-1001") * 100), std::round((50000.0 + pl) * 100));
    const RowData account = f.session_()->tables()->table(AccountsTable)->row("DEMO-1001");
    QCOMPARE(account.text(IO2GAccountRow::MarginCallFlag), QByteArray("Y"));
    QVERIFY(account.number(IO2GAccountRow::LastMarginCallDate) > 0);
    QCOMPARE(f.session_()->tables()->table(AccountsTable)->row("DEMO-1002").text(IO2GAccountRow::MarginCallFlag),
             QByteArray("N"));
    QVERIFY(std::any_of(f.rows(MessagesTable).cbegin(), f.rows(MessagesTable).cend(), [](const RowData &row) {
        return row.text(IO2GMessageRow::Text).startsWith("Margin call on account DEMO-1001: 2 open positions");
    }));
}

// Silent prices stand still while the server's clock goes on; then they follow the walk again.
void TestDemoBroker::controlSilencesPrices()
{
    DemoFixture f;
    QVERIFY(f.login());
    const qint64 start = f.broker->now();
    const double bid = f.rows(OffersTable).first().number(IO2GOfferRow::Bid);
    QCOMPARE(f.control("/control/silent?ms=3600000"), 200);
    QVERIFY(f.advanceTo(start + kHourMs / 2));
    QCOMPARE(f.rows(OffersTable).first().number(IO2GOfferRow::Bid), bid);
    QCOMPARE(f.broker->now(), start);
    QTRY_VERIFY(f.session->getServerTime() > 0 && utcMsFromOle(f.session->getServerTime()) >= start + kHourMs / 2 - 1000);

    QVERIFY(f.advanceTo(start + 3 * kHourMs));
    QCOMPARE(f.broker->now(), start + 3 * kHourMs);
    QCOMPARE(f.rows(OffersTable).first().number(IO2GOfferRow::Bid), f.broker->bidAt("1", start + 3 * kHourMs));
}

// A dropped session is lost (status 6), then given up (status 0) after the pause asked for;
// the next login finds every table as it was.
void TestDemoBroker::controlDropsTheSession()
{
    DemoFixture f;
    QVERIFY(f.login());
    f.send({{1, "CreateOrder"}, {22, "OM"}, {2, "DEMO-1001"}, {3, "1"}, {5, "B"}, {6, 10000}});
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    const RowData trade = f.rows(TradesTable).first();
    const double balance = f.balance("DEMO-1001");

    QCOMPARE(f.control("/control/drop?ms=300"), 200);
    QCOMPARE(f.session->getSessionStatus(), IO2GSessionStatus::SessionLost);
    QTRY_COMPARE(f.session->getSessionStatus(), IO2GSessionStatus::Disconnected);
    QVERIFY(f.rows(TradesTable).isEmpty());
    QCOMPARE(f.control("/control/drop"), 409);

    QVERIFY(f.login());
    QTRY_COMPARE(f.rows(TradesTable).size(), 1);
    QCOMPARE(f.rows(TradesTable).first().id(), trade.id());
    QCOMPARE(f.rows(TradesTable).first().number(IO2GTradeRow::OpenRate), trade.number(IO2GTradeRow::OpenRate));
    QCOMPARE(f.balance("DEMO-1001"), balance);
    QCOMPARE(f.rows(ClosedTradesTable).size(), 0);

    // A login while the session is lost connects, and the pause's end then changes nothing.
    QCOMPARE(f.control("/control/drop?ms=300"), 200);
    QVERIFY(f.login());
    QTest::qWait(600);
    QCOMPARE(f.session->getSessionStatus(), IO2GSessionStatus::Connected);
}

// The control listens on 127.0.0.1 only when the description asks, says where, and answers
// its requests over HTTP.
void TestDemoBroker::controlListensOnLoopbackWhenAsked()
{
    ProcessLog log;
    {
        DemoFixture f;
        QVERIFY(f.login());
        QVERIFY(!log.text().contains(QStringLiteral("Demo broker: control at")));
    }
    DemoSettings settings = shippedSettings();
    settings.controlPort = 0;
    setBackendFactory([&] { return std::make_unique<DemoBroker>(settings, false); });
    O2G2Ptr<IO2GSession> session(CO2GTransport::createSession());
    setBackendFactory(nullptr);
    session->login("demo", "x", "", "Demo");
    QTRY_COMPARE(session->getSessionStatus(), IO2GSessionStatus::Connected);
    const QRegularExpression address(QStringLiteral("Demo broker: control at http://127\\.0\\.0\\.1:(\\d+)/control/"));
    QRegularExpressionMatch match;
    QTRY_VERIFY((match = address.match(log.text())).hasMatch());

    RawHttpClient client;
    QVERIFY(client.connectTo(quint16(match.captured(1).toUInt())));
    client.get("/control/state");
    QVERIFY(client.waitForReplies(1));
    QCOMPARE(client.replies().first().status, 200);
    QVERIFY2(client.replies().first().body.contains("\"connected\":true"), client.replies().first().body.constData());
    client.get("/control/margincall?account=NO-SUCH");
    QVERIFY(client.waitForReplies(2));
    QCOMPARE(client.replies().at(1).status, 404);
    session.reset();
}

void TestDemoBroker::controlAnswersNoWebPage_data()
{
    // The request's header lines; %1 stands for the control's port.
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    const QByteArray host("Host: 127.0.0.1:%1\r\n");
    QTest::newRow("a name made to resolve here") << QByteArray("Host: attacker.example:%1\r\n") << 403;
    QTest::newRow("another port") << QByteArray("Host: 127.0.0.1:1\r\n") << 403;
    QTest::newRow("a page's script") << host + "Origin: http://attacker.example\r\n" << 403;
    QTest::newRow("a page's image") << host + "Referer: http://attacker.example/page.html\r\n" << 403;
    QTest::newRow("a fetch from another site") << host + "Sec-Fetch-Site: cross-site\r\n" << 403;
    QTest::newRow("a fetch from this site") << host + "Sec-Fetch-Site: same-site\r\n" << 403;
    // A person at the browser or a terminal.
    QTest::newRow("an address typed into a browser") << host + "Sec-Fetch-Site: none\r\n" << 200;
    QTest::newRow("localhost") << QByteArray("Host: localhost:%1\r\n") << 200;
    QTest::newRow("a tool that names no host") << QByteArray() << 200;
}

// The control drops the session on a plain GET: what a web page can send must change nothing.
void TestDemoBroker::controlAnswersNoWebPage()
{
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    ProcessLog log;
    // The log holds the addresses of the rows before: this session's control is the last.
    const QString announced = QStringLiteral("Demo broker: control at");
    const int before = log.text().count(announced);
    DemoSettings settings = shippedSettings();
    settings.controlPort = 0;
    setBackendFactory([&] { return std::make_unique<DemoBroker>(settings, false); });
    O2G2Ptr<IO2GSession> session(CO2GTransport::createSession());
    setBackendFactory(nullptr);
    session->login("demo", "x", "", "Demo");
    QTRY_COMPARE(session->getSessionStatus(), IO2GSessionStatus::Connected);
    QTRY_VERIFY(log.text().count(announced) > before);
    const QRegularExpression address(QStringLiteral("Demo broker: control at http://127\\.0\\.0\\.1:(\\d+)/control/"));
    QString port;
    for (auto it = address.globalMatch(log.text()); it.hasNext();)
        port = it.next().captured(1);

    RawHttpClient client;
    QVERIFY(client.connectTo(quint16(port.toUInt())));
    client.send("GET /control/drop HTTP/1.1\r\n" + headers.replace("%1", port.toLatin1()) + "\r\n");
    QVERIFY(client.waitForReplies(1));
    QCOMPARE(client.replies().first().status, status);
    if (status == 403) {
        QVERIFY(client.replies().first().body.contains("web pages"));
        // The control answers in turn: the state after the refusal is still connected.
        client.get("/control/state");
        QVERIFY(client.waitForReplies(2));
        QVERIFY2(client.replies().at(1).body.contains("\"connected\":true"), client.replies().at(1).body.constData());
        QCOMPARE(session->getSessionStatus(), IO2GSessionStatus::Connected);
    } else {
        QTRY_VERIFY(session->getSessionStatus() != IO2GSessionStatus::Connected);
    }
    session.reset();
}

QTEST_GUILESS_MAIN(TestDemoBroker)
#include "tst_demobroker.moc"
