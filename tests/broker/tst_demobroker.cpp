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

    bool login(const char *connection = "Demo")
    {
        session->login("demo", "anything", "", connection);
        return QTest::qWaitFor([this] { return session->getSessionStatus() == IO2GSessionStatus::Connected; }, 5000);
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

    double balance(const QByteArray &account)
    {
        return session_()->tables()->table(AccountsTable)->row(account).number(IO2GAccountRow::Balance);
    }
};

// The messages of the process while it lives (the broker writes from its own thread), passed on
// to the handler before it.
class MessageLog
{
public:
    MessageLog() { s_previous = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog() { qInstallMessageHandler(s_previous); }

    static QString text()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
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
    void logsWhatItReceivedWithoutPasswords();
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
void TestDemoBroker::logsWhatItReceivedWithoutPasswords()
{
    MessageLog log;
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

QTEST_GUILESS_MAIN(TestDemoBroker)
#include "tst_demobroker.moc"
