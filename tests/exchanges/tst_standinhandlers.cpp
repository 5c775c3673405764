// The exchange handlers as the start-up wiring uses them: every feed's handler registers with
// the mediator and behaves as a feed that is not ready.

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "exchanges/adapters/huobi/huobiapiclient.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"

using Log = QSharedPointer<kestal::Log>;
using Provider = QSharedPointer<rp::RpSymbolRecordProvider>;
// Builds the feed's client (when it has one) and handler as the start-up wiring does, all
// children of `owner`, and returns the handler.
using HandlerMaker = std::function<cxdata::IPriceHistoryHandler *(const QString &, const Provider &, QObject *)>;

template<typename Client, typename Handler>
HandlerMaker withClient()
{
    return [](const QString &feed, const Provider &provider, QObject *owner) {
        auto *client = new Client(Log(), owner);
        return new Handler(Log(), client, feed, provider, owner);
    };
}

Q_DECLARE_METATYPE(HandlerMaker)

class tst_standinhandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handlerRegistersAndIsNotReady_data();
    void handlerRegistersAndIsNotReady();
};

void tst_standinhandlers::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_standinhandlers::handlerRegistersAndIsNotReady_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<HandlerMaker>("make");

    QTest::newRow("HUOBI") << "HUOBI" << withClient<huobi::HuobiApiClient, huobi::HuobiPriceHistoryHandler>();
}

void tst_standinhandlers::handlerRegistersAndIsNotReady()
{
    QFETCH(QString, feed);
    QFETCH(HandlerMaker, make);

    QObject owner;
    Provider provider(new rp::RpSymbolRecordProvider, &QObject::deleteLater);
    cxdata::marketdata::PriceHistoryMediator mediator;
    cxdata::IPriceHistoryHandler *handler = make(feed, provider, &owner);
    mediator.registerHandler(handler, feed);

    QCOMPARE(mediator.dataFeeds(), QVector<fx::DataFeed>{fx::DataFeed(feed)});
    QCOMPARE(mediator.chartSessionState(feed), cxdata::session::ChartSessionState::Disconnected);
    QVERIFY(!mediator.isBrokerFeed(feed));
    cxdata::marketdata::SymbolAttributes attributes;
    QVERIFY(!mediator.getSymbolAttributes(feed, QStringLiteral("BTC-USD"), attributes));

    // Refused at once, and no answer follows a refusal.
    QSignalSpy finished(&mediator, &cxdata::IPriceHistoryMediator::requestFinished);
    QSignalSpy failed(&mediator, &cxdata::IPriceHistoryMediator::requestFailed);
    cxdata::PriceHistoryRequest request;
    request.symbol = QStringLiteral("BTC-USD");
    request.interval = QStringLiteral("m5");
    request.count = 100;
    request.side = QuotationSide::Last;
    QVERIFY(mediator.requestPriceHistory(feed, request).isEmpty());

    // Quotes come back through the event loop, never within the call, and tell the feed.
    std::unique_ptr<cxdata::GetQuotesReply> reply(
        mediator.getQuotes(feed, cxdata::QuotesRequest{{QStringLiteral("BTC-USD")}, {}}));
    QVERIFY(reply);
    QVERIFY(!reply->isFinished());
    QSignalSpy replyFinished(reply.get(), &cxdata::GetQuotesReply::finished);
    QVERIFY(replyFinished.wait(1000));
    QVERIFY(reply->quotes.isEmpty());
    QVERIFY2(reply->error.startsWith(feed), qPrintable(reply->error));
    QCOMPARE(finished.count() + failed.count(), 0);

    // Subscriptions are counted and a surplus unsubscribe is harmless.
    auto *standIn = qobject_cast<cxdata::StandInPriceHistoryHandler *>(handler);
    QVERIFY(standIn);
    mediator.subscribePrices(feed, QStringLiteral("BTC-USD"));
    mediator.subscribePrices(feed, QStringLiteral("BTC-USD"));
    mediator.unsubscribePrices(feed, QStringLiteral("BTC-USD"));
    QCOMPARE(standIn->priceSubscriptionCount(QStringLiteral("BTC-USD")), 1);
    mediator.unsubscribePrices(feed, QStringLiteral("BTC-USD"));
    mediator.unsubscribePrices(feed, QStringLiteral("BTC-USD"));
    QCOMPARE(standIn->priceSubscriptionCount(QStringLiteral("BTC-USD")), 0);
    mediator.subscribePrices(feed, QStringLiteral("BTC-USD"));
    QCOMPARE(standIn->priceSubscriptionCount(QStringLiteral("BTC-USD")), 1);
}

QTEST_GUILESS_MAIN(tst_standinhandlers)
#include "tst_standinhandlers.moc"
