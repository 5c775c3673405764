// Live prices of the broker on their way to the charts: the demo broker moves, the session's
// distributor reads the pushed offer rows, the FXCM handler passes the subscribed symbol on and
// the market-data mediator re-emits it under the feed's name, which is all a chart listens to.

#include <QSignalSpy>
#include <QtTest>

#include "broker/session/qforexconnect.h"
#include "broker/trading/pricehistoryhandler.h"
#include "marketdata/candlestream.h"
#include "marketdata/pricehistorymediator.h"
#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/standinsession.h"
#include "broker/shippeddemo.h"

using cxdata::marketdata::PriceUpdate;
using o2gstandin::DemoBroker;

namespace {

constexpr qint64 kSecondMs = 1000;

struct DemoFeed
{
    DemoBroker *broker = nullptr;
    QForexConnect *facade = nullptr;
    corvexa::forexconnect::PriceHistoryHandler handler;
    cxdata::marketdata::PriceHistoryMediator mediator;
    const fx::DataFeed feed{QStringLiteral("FXCM")};

    DemoFeed()
    {
        o2gstandin::setBackendFactory([this] {
            auto made = std::make_unique<DemoBroker>(shippedDemoSettings(), false);
            broker = made.get();
            return made;
        });
        facade = new QForexConnect(nullptr);
        o2gstandin::setBackendFactory(nullptr);
        handler.setHistoricalOffer(facade->historicalOffer());
        mediator.registerHandler(&handler, feed);
    }
    ~DemoFeed() { delete facade; }

    // Moves the demo broker's clock on its own thread and waits until it got there.
    bool advance(qint64 ms)
    {
        const qint64 target = broker->now() + ms;
        broker->session()->post([this, target] { broker->advanceTo(target); });
        return QTest::qWaitFor([this, target] { return broker->now() == target; }, 5000);
    }
};

} // namespace

class TestBrokerLivePrices : public QObject
{
    Q_OBJECT

private slots:
    void subscribedPricesReachTheMediator_data();
    void subscribedPricesReachTheMediator();
    void aChartsLastBarFollows_data();
    void aChartsLastBarFollows();
};

void TestBrokerLivePrices::subscribedPricesReachTheMediator_data()
{
    // Charts ask for their symbol before the login as often as after it.
    QTest::addColumn<bool>("subscribeBeforeLogin");
    QTest::newRow("after login") << false;
    QTest::newRow("before login") << true;
}

void TestBrokerLivePrices::subscribedPricesReachTheMediator()
{
    QFETCH(bool, subscribeBeforeLogin);
    DemoFeed f;
    QSignalSpy prices(&f.mediator, &cxdata::IPriceHistoryMediator::priceUpdated);
    if (subscribeBeforeLogin)
        f.mediator.subscribePrices(f.feed, QStringLiteral("EUR/USD"));
    QVERIFY(logInToDemo(*f.facade));
    if (!subscribeBeforeLogin)
        f.mediator.subscribePrices(f.feed, QStringLiteral("EUR/USD"));
    prices.clear();

    QVERIFY(f.advance(3 * kSecondMs));
    QTRY_VERIFY(!prices.isEmpty());
    const auto last = [&prices] { return prices.constLast().at(1).value<PriceUpdate>(); };
    QCOMPARE(prices.constLast().at(0).value<fx::DataFeed>(), f.feed);
    QCOMPARE(last().symbol, QStringLiteral("EUR/USD"));
    QTRY_COMPARE(last().timestamp, f.broker->now());
    QCOMPARE(last().bid, f.broker->bidAt("1", f.broker->now()));
    QVERIFY(last().hasBidAsk);
    QVERIFY(last().hasLast);
    // Only the subscribed symbol comes through.
    for (const QList<QVariant> &signal : qAsConst(prices))
        QCOMPARE(signal.at(1).value<PriceUpdate>().symbol, QStringLiteral("EUR/USD"));
}

void TestBrokerLivePrices::aChartsLastBarFollows_data()
{
    // The first-start charts, made as the main window makes them: symbol first, then interval.
    QTest::addColumn<QString>("interval");
    QTest::newRow("H1") << QStringLiteral("H1");
    QTest::newRow("m5") << QStringLiteral("m5");
    QTest::newRow("m15") << QStringLiteral("m15");
}

void TestBrokerLivePrices::aChartsLastBarFollows()
{
    QFETCH(QString, interval);
    DemoFeed f;
    CandleStream stream(&f.mediator, [](cxdata::marketdata::DataIntervalType) { return 300; });
    stream.setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), f.feed));
    stream.setInterval(interval);
    QSignalSpy loaded(&stream, &CandleStream::samplesLoaded);
    QVERIFY(logInToDemo(*f.facade));
    QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
    QVERIFY(!stream.samples().isEmpty());

    QSignalSpy changed(&stream, &CandleStream::samplesChanged);
    QVERIFY(f.advance(90 * kSecondMs));
    QTRY_VERIFY(!changed.isEmpty());
    QTRY_COMPARE(stream.samples().close.constLast(), f.broker->bidAt("1", f.broker->now()));
}

QTEST_MAIN(TestBrokerLivePrices)
#include "tst_brokerliveprices.moc"
