// The GDAX price-history handler against a loopback GDAX websocket, loopback GDAX and
// Cryptowatch REST services and a driven clock: counted channel subscriptions, the wait for
// the catalogue, the chart-session state, tickers into prices and quotes, quotes requests,
// history requests through either source, and the re-subscription after a drop.

#include <QAbstractEventDispatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "marketdata/marketdatametatypes.h"
#include "support/handlerprices.h"
#include "support/candleanswers.h"
#include "support/drivenclock.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"
#include "support/recordinglog.h"

using cxdata::IPriceHistoryHandler;
using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteUpdate;
using cxdata::session::ChartSessionState;
using Source = FakeSymbolRecordProvider::Source;

// Declaring the element type is enough: Qt derives the meta-type of the QList<Source> column from
// it.
Q_DECLARE_METATYPE(FakeSymbolRecordProvider::Source)

namespace {

const QString kBtc = QStringLiteral("BTC-USD");
// Monday 2018-01-15 10:00:30 UTC.
constexpr qint64 kNow = 1516010430;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The tests compare frames as text, so the key order counts as well as the content: subscribe and
// ticker give {"type":"subscribe","product_ids":["BTC-USD"],"channels":["ticker"]}.
QString frame(const char *type, const char *channel, const QString &product = kBtc)
{
    return QStringLiteral(R"({"type":"%1","product_ids":["%2"],"channels":["%3"]})")
        .arg(QLatin1String(type), product, QLatin1String(channel));
}

// A null string leaves its field out of the ticker altogether, whereas an empty one would still be
// sent. The fixed time, 10:00:10.246, lies about 20 s before the clock's now.
QJsonObject ticker(const QString &product, const QString &price, const QString &bid, const QString &ask)
{
    QJsonObject o{{"type", "ticker"}, {"product_id", product}, {"time", "2018-01-15T10:00:10.246000Z"},
                  {"last_size", "0.5"}};
    if (!price.isNull())
        o.insert("price", price);
    if (!bid.isNull())
        o.insert("best_bid", bid);
    if (!ask.isNull())
        o.insert("best_ask", ask);
    return o;
}

// The 24 hourly bars asked for here are the number historyRequests() expects back.
cxdata::PriceHistoryRequest historyRequest(const QString &symbol = kBtc, QuotationSide side = QuotationSide::Last)
{
    cxdata::PriceHistoryRequest request;
    request.symbol = symbol;
    request.interval = QStringLiteral("H1");
    request.count = 24;
    request.side = side;
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::FirstPrice;
    return request;
}

// A GDAX handler wired as the start-up does, pointed at loopback services.
struct Rig
{
    // Member order is part of the design: the clock and servers are built before the client and
    // the client before the handler, so each exists before whatever uses it.
    DrivenClock clock{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};
    LoopbackWebSocketServer stream;
    LoopbackHttpServer rest;
    QSharedPointer<FakeSymbolRecordProvider> provider{new FakeSymbolRecordProvider};
    QSharedPointer<RecordingLogHandler> logRecords;
    std::unique_ptr<gdax::Client> client;
    std::unique_ptr<gdax::GdaxPriceHistoryHandler> handler;
    // These lists record every signal since the rig was built. Tests that look at a single frame
    // clear prices first, or compare only the last quote.
    QList<PriceUpdate> prices;
    QList<QuoteUpdate> quotes;
    QList<ChartSessionState> states;

    // The services are addressed and the signals connected before any test can subscribe, so
    // neither the first connection nor the first state change is missed.
    Rig()
    {
        const QSharedPointer<kestal::Log> log = recordingLog(&logRecords);
        client = std::make_unique<gdax::Client>(log);
        client->setRestBaseUrl(rest.url(QString()).toString());
        handler = std::make_unique<gdax::GdaxPriceHistoryHandler>(log, client.get(), QStringLiteral("GDAX"), provider);
        handler->webSocketFeed()->setUrl(stream.url());
        handler->cryptowatch()->setBaseUrl(rest.url(QString()).toString());
        rest.setRoute(QStringLiteral("/products/BTC-USD/candles"), candleanswers::gdaxCandles);
        rest.setRoute(QStringLiteral("/markets/coinbase/btcusd/ohlc"), candleanswers::cryptowatchOhlc);
        onEachPrice(handler.get(), [this](const PriceUpdate &update) { prices.append(update); });
        QObject::connect(handler.get(), &IPriceHistoryHandler::quoteUpdated,
                         [this](IPriceHistoryHandler *, const QuoteUpdate &update) { quotes.append(update); });
        QObject::connect(handler.get(), &IPriceHistoryHandler::chartSessionStateChanged,
                         [this](IPriceHistoryHandler *, ChartSessionState state) { states.append(state); });
    }

    // The lists are declared after the handler and would be destroyed before it. Releasing the
    // handler first means that a signal emitted during its teardown still finds them alive, since
    // the connected lambdas hold a bare this.
    ~Rig() { handler.reset(); }

    // The default history source stays BTC-USD even if another product is named, so pass a history
    // of its own where that matters.
    void know(const QString &product, const QList<Source> &history = {{"GDAX", "gdax", kBtc}})
    {
        provider->addRecord(QStringLiteral("GDAX"), product, history);
    }
    // The record goes in before the announcement, because the announcement is what makes the
    // handler consult the catalogue.
    void catalogueLoaded()
    {
        know(kBtc);
        provider->announce({QStringLiteral("GDAX")});
    }

    QWebSocket *socket() const { return handler->webSocketFeed()->findChild<QWebSocket *>(); }

    // The blocking call returns only after the worker has handled the events queued before it; the
    // results it posted back are then delivered here. It must be called from outside the worker's
    // thread, or the blocking call would deadlock.
    void syncWorker()
    {
        QThread *thread = handler->webSocketFeed()->findChild<QThread *>();
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(thread), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // Connections are numbered from 0, so 1 is the first reconnect. The server's number and the
    // feed's own state must both agree, because after a drop either of them can lag behind the
    // other.
    bool waitActive(int connection)
    {
        if (!QTest::qWaitFor([&] { return stream.currentConnectionId() == connection
                                          && handler->webSocketFeed()->connectionState() == gdax::WebSocketFeed::Active; }, 5000))
            return false;
        syncWorker();
        return true;
    }

    // The count covers all frames since that connection opened, not those since the last call,
    // which is why the tests wait for 2, then 4, then 6.
    bool waitFrames(int count, int connection = 0)
    {
        return QTest::qWaitFor([&] { return stream.textFrames(connection).size() >= count; }, 5000);
    }

    // One frame to the handler, through the feed's worker and its next batch.
    bool deliver(const QString &text)
    {
        // The spy is attached before the frame is sent, so the arrival cannot slip past it.
        QSignalSpy received(socket(), &QWebSocket::textMessageReceived);
        if (!stream.sendText(text) || !QTest::qWaitFor([&] { return received.count() == 1; }, 5000))
            return false;
        syncWorker();
        // The feed passes tickers on in batches timed by the driven clock; without this step
        // nothing would reach the recorded lists.
        clock.advance(250);
        return true;
    }

    // Lets a little time pass for frames that should not come.
    QStringList framesAfterQuiet(int connection = 0)
    {
        QTest::qWait(50);
        return stream.textFrames(connection);
    }

    // Sends what the REST client queued and lets the answers in until the condition holds.
    bool pumpUntil(const std::function<bool()> &condition)
    {
        // At least 2.5 s of real time in all. Driven time stands still, so only work that is
        // already due gets run.
        for (int i = 0; i < 500; ++i) {
            clock.runDue();
            if (condition())
                return true;
            QTest::qWait(5);
        }
        return condition();
    }
};

} // namespace

// Each test builds a Rig of its own, so subscriptions, counters and connections never carry over.
class tst_gdaxhandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void channelsAreCountedPerProduct();
    void catalogueReleasesWaitingSubscriptions();
    void watchListOpensAndCounts();
    void tickersGivePricesThenQuotes();
    void quotesRequestAnsweredLater();
    void historyRequests_data();
    void historyRequests();
    void historyRefusedUntilReady();
    void cancelDeliversEmptyAnswer();
    void clientGoesFirstAtShutdown();
    void resubscribesAfterDrop_data();
    void resubscribesAfterDrop();
};

void tst_gdaxhandler::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_gdaxhandler::channelsAreCountedPerProduct()
{
    Rig rig;
    rig.catalogueLoaded();
    rig.handler->subscribePrices(kBtc);
    rig.handler->subscribePrices(kBtc);
    QVERIFY(rig.waitActive(0));
    QVERIFY(rig.waitFrames(2));
    // Two subscriptions to one product give one pair of frames. The quiet wait is needed because
    // waitFrames() would also be content with more than two.
    QCOMPARE(rig.framesAfterQuiet(), (QStringList{frame("subscribe", "ticker"), frame("subscribe", "heartbeat")}));

    rig.handler->unsubscribePrices(kBtc);
    // The first release only lowers the count from 2 to 1; the unsubscribe frames go out when it
    // reaches 0.
    QCOMPARE(rig.framesAfterQuiet().size(), 2);
    QCOMPARE(rig.handler->channelCount(QStringLiteral("ticker"), kBtc), 1);

    rig.handler->unsubscribePrices(kBtc);
    QVERIFY(rig.waitFrames(4));
    QCOMPARE(rig.stream.textFrames(0).mid(2),
             (QStringList{frame("unsubscribe", "ticker"), frame("unsubscribe", "heartbeat")}));
    QCOMPARE(rig.handler->channelCount(QStringLiteral("ticker"), kBtc), 0);

    // Only what was subscribed is unsubscribed: not a surplus release, not products the
    // catalogue does not know (a price stream may name a thousand of them).
    rig.handler->unsubscribePrices(kBtc);
    // Neither call may push a count below zero or send a frame: BTC-USD is already at 0 and
    // ETH-USD was never subscribed.
    rig.handler->unsubscribePrices(QStringLiteral("ETH-USD"));
    for (int i = 0; i < 50; ++i)
        rig.handler->subscribePrices(QStringLiteral("NOPE-%1").arg(i));
    for (int i = 0; i < 50; ++i)
        rig.handler->unsubscribePrices(QStringLiteral("NOPE-%1").arg(i));
    // Still the four frames from before, after a surplus release and a hundred calls for unknown
    // products.
    QCOMPARE(rig.framesAfterQuiet().size(), 4);

    // A product subscribed again goes out once more.
    rig.handler->subscribePrices(kBtc);
    QVERIFY(rig.waitFrames(6));
    // Having gone down to 0, the count starts afresh, so the first new subscription sends both
    // channels again.
    QCOMPARE(rig.framesAfterQuiet().mid(4), (QStringList{frame("subscribe", "ticker"), frame("subscribe", "heartbeat")}));
}

void tst_gdaxhandler::catalogueReleasesWaitingSubscriptions()
{
    Rig rig;
    rig.handler->subscribePrices(kBtc);
    QTest::qWait(50);
    // The subscription is kept, but it does not open the socket as long as the catalogue has not
    // been announced.
    QCOMPARE(rig.stream.connectionCount(), 0);

    // The socket comes up before the catalogue: the feed stays unready, silently.
    rig.handler->webSocketFeed()->open();
    QVERIFY(rig.waitActive(0));
    QVERIFY(rig.states.isEmpty());
    QCOMPARE(rig.handler->chartSessionState(), ChartSessionState::Disconnected);
    QVERIFY(rig.logRecords->messages().contains(QStringLiteral("GDAX: WebSocket: Active")));

    rig.know(kBtc);
    // The record is already in the provider, but this announcement does not name GDAX, so nothing
    // may be released.
    rig.provider->announce({QStringLiteral("BITSTAMP")});
    QCOMPARE(rig.framesAfterQuiet().size(), 0);
    QVERIFY(rig.states.isEmpty());

    rig.provider->announce({QStringLiteral("BITSTAMP"), QStringLiteral("GDAX")});
    // The state goes straight to Connected inside announce(), without Connecting, because the
    // socket was up before. historyRefusedUntilReady() shows the other order, where both states
    // appear.
    QCOMPARE(rig.states, QList<ChartSessionState>{ChartSessionState::Connected});
    QVERIFY(rig.waitFrames(2));
    QCOMPARE(rig.framesAfterQuiet(), (QStringList{frame("subscribe", "ticker"), frame("subscribe", "heartbeat")}));
}

void tst_gdaxhandler::watchListOpensAndCounts()
{
    Rig rig;
    QSignalSpy changed(rig.handler.get(), &IPriceHistoryHandler::internalWatchlistChanged);
    rig.handler->addToInternalWatchlist(kBtc);
    rig.handler->addToInternalWatchlist(kBtc);
    // The second add leaves the list and the signal count alone: the watch list is a set of
    // symbols, not a counter like the channels.
    QCOMPARE(rig.handler->internalWatchlist(), QStringList{kBtc});
    QCOMPARE(changed.count(), 1);
    // Opened even though nothing can be subscribed before the catalogue.
    QVERIFY(rig.waitActive(0));
    // The heartbeat is counted at once although no frame can go out yet, and the repeated add does
    // not raise it to 2.
    QCOMPARE(rig.handler->channelCount(QStringLiteral("heartbeat"), kBtc), 1);

    rig.handler->removeFromInternalWatchlist(kBtc);
    rig.handler->removeFromInternalWatchlist(kBtc);
    QCOMPARE(changed.count(), 2);
    // The third signal argument is false for a removal. The second removal emits nothing, so the
    // total stays at one signal each way.
    QCOMPARE(changed.at(1).at(2).toBool(), false);
    QCOMPARE(rig.handler->channelCount(QStringLiteral("heartbeat"), kBtc), 0);
}

void tst_gdaxhandler::tickersGivePricesThenQuotes()
{
    Rig rig;
    rig.catalogueLoaded();
    rig.handler->subscribePrices(kBtc);
    rig.handler->subscribeQuotes(kBtc, 7);
    // The same subscriber id twice must not double the updates: one ticker gives a single entry in
    // quotes below.
    rig.handler->subscribeQuotes(kBtc, 7);
    QVERIFY(rig.waitActive(0));

    const QJsonObject full = ticker(kBtc, "13560.01", "13560.00", "13560.02");
    QVERIFY(rig.deliver(compact(full)));
    // One ticker becomes two price updates, first the trade and then the bid and ask.
    QCOMPARE(rig.prices.size(), 2);
    const PriceUpdate trade = rig.prices.at(0);
    QVERIFY(trade.hasLast && !trade.hasBidAsk);
    // A trade update carries its price in bid, with hasLast telling how to read it.
    QCOMPARE(trade.bid, 13560.01);
    QCOMPARE(trade.volume, 0.5);
    // 10:00:10.246 UTC in milliseconds: the ticker's own time, not the clock's 10:00:30.
    QCOMPARE(trade.timestamp, qint64(1516010410246));
    QCOMPARE(trade.delayStatus, cxdata::marketdata::QuoteDelayStatus::RealTime);
    const PriceUpdate quote = rig.prices.at(1);
    QVERIFY(quote.hasBidAsk && !quote.hasLast);
    QCOMPARE(quote.ask, 13560.02);
    // The traded size belongs to the trade alone, so the bid/ask update has volume 0 and a delay
    // status of None.
    QCOMPARE(quote.volume, 0.0);
    QCOMPARE(quote.delayStatus, cxdata::marketdata::QuoteDelayStatus::None);

    QCOMPARE(rig.quotes.size(), 1);
    // Field 0 is the bid, 1 the ask, 2 the last price and 11 the delay status. On the first ticker
    // all four count as changed.
    QCOMPARE(rig.quotes.at(0).changedFields, (cxdata::marketdata::QuoteFieldSet{2, 0, 1, 11}));
    QCOMPARE(rig.quotes.at(0).value(0).toDouble(), 13560.00);
    QCOMPARE(rig.quotes.at(0).value(11).toDelayStatus(), cxdata::marketdata::QuoteDelayStatus::RealTime);

    // The same ticker again: an update that changes nothing, with the same values.
    QVERIFY(rig.deliver(compact(full)));
    QCOMPARE(rig.quotes.size(), 2);
    // An update is still emitted, but with an empty change set, so receivers must not take each
    // update as a change.
    QVERIFY(rig.quotes.at(1).changedFields.isEmpty());
    QCOMPARE(rig.quotes.at(1).values, rig.quotes.at(0).values);

    // Without a best ask only the trade is a price; the quote keeps its ask.
    rig.prices.clear();
    QVERIFY(rig.deliver(compact(ticker(kBtc, "13561", "13559", QString()))));
    QCOMPARE(rig.prices.size(), 1);
    QVERIFY(rig.prices.at(0).hasLast);
    // The change set names only last and bid, while the ask of 13560.02 from the first ticker
    // remains readable in the values.
    QCOMPARE(rig.quotes.constLast().changedFields, (cxdata::marketdata::QuoteFieldSet{2, 0}));
    QCOMPARE(rig.quotes.constLast().value(1).toDouble(), 13560.02);

    // An unusable trade price costs only the trade: the bid and ask still reach the prices
    // and the quote board.
    rig.prices.clear();
    QVERIFY(rig.deliver(compact(ticker(kBtc, "nan", "13558", "13562"))));
    QCOMPARE(rig.prices.size(), 1);
    QVERIFY(rig.prices.at(0).hasBidAsk && !rig.prices.at(0).hasLast);
    QCOMPARE(rig.prices.at(0).bid, 13558.0);
    // Field 2 is missing from the set: a price of "nan" is no change to the last trade.
    QCOMPARE(rig.quotes.constLast().changedFields, (cxdata::marketdata::QuoteFieldSet{0, 1}));

    // Without a usable time no price update can be stamped; the quote board still follows.
    rig.prices.clear();
    QJsonObject timeless = ticker(kBtc, "13563", "13557", "13564");
    timeless.insert(QStringLiteral("time"), QStringLiteral("not a time"));
    QVERIFY(rig.deliver(compact(timeless)));
    QVERIFY(rig.prices.isEmpty());
    QCOMPARE(rig.quotes.constLast().changedFields, (cxdata::marketdata::QuoteFieldSet{2, 0, 1}));
    QCOMPARE(rig.quotes.constLast().value(0).toDouble(), 13557.0);
    // A date that parses but lies before 1970 (found by fuzzing) is no usable time either.
    timeless.insert(QStringLiteral("time"), QStringLiteral("0670-01-15T10:00:10.246000Z"));
    // A new bid separates this frame from the one before; with 13557 again the check below could
    // not tell whether the board had followed.
    timeless.insert(QStringLiteral("best_bid"), QStringLiteral("13556"));
    QVERIFY(rig.deliver(compact(timeless)));
    QVERIFY(rig.prices.isEmpty());
    QCOMPARE(rig.quotes.constLast().value(0).toDouble(), 13556.0);

    // Nobody follows ETH-USD.
    const int quotesBefore = rig.quotes.size();
    QVERIFY(rig.deliver(compact(ticker(QStringLiteral("ETH-USD"), "900", "899", "901"))));
    QVERIFY(rig.prices.isEmpty());
    // The frame does arrive, since deliver() waits for it, but a product without subscribers gives
    // neither a price nor a quote.
    QCOMPARE(rig.quotes.size(), quotesBefore);
}

void tst_gdaxhandler::quotesRequestAnsweredLater()
{
    Rig rig;
    rig.catalogueLoaded();
    rig.handler->subscribeQuotes(kBtc, 1);
    QVERIFY(rig.waitActive(0));
    // getQuotes() answers from cached tickers, so one has to be in place before the request.
    QVERIFY(rig.deliver(compact(ticker(kBtc, "100", "99", "101"))));

    // The asker owns the reply. The list names BTC-USD twice and ETH-USD, which has no ticker, to
    // show how duplicates and gaps are treated.
    std::unique_ptr<cxdata::GetQuotesReply> reply(
        rig.handler->getQuotes(cxdata::QuotesRequest{{kBtc, QStringLiteral("ETH-USD"), kBtc}, {0}}));
    // The reply comes back unfinished so that the caller has time to connect to its finished
    // signal.
    QVERIFY(!reply->isFinished());
    QSignalSpy finished(reply.get(), &cxdata::GetQuotesReply::finished);
    // A reply its asker deleted is skipped.
    delete rig.handler->getQuotes(cxdata::QuotesRequest{{kBtc}, {}});
    QVERIFY(finished.wait(1000));
    // The duplicate is answered once and ETH-USD is left out without an error, so the caller has
    // to match quotes by symbol, not by position.
    QCOMPARE(reply->quotes.size(), 1);
    QCOMPARE(reply->quotes.at(0).symbol, kBtc);
    QCOMPARE(reply->quotes.at(0).value(2).toDouble(), 100.0); // every cached field, not only Bid
    QVERIFY(reply->error.isEmpty());
}

void tst_gdaxhandler::historyRequests_data()
{
    QTest::addColumn<QList<Source>>("history");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("path"); // empty: refused
    QTest::addColumn<QString>("error");

    const Source gdax{"GDAX", "gdax", kBtc};
    const Source cryptowatch{"CRYPTOWATCH", "coinbase", "btcusd"};
    QTest::newRow("GDAX") << QList<Source>{gdax} << 3 << "/products/BTC-USD/candles" << QString();
    // The order of the sources decides: Cryptowatch stands first here and must be asked even
    // though GDAX could answer too.
    QTest::newRow("Cryptowatch named first") << QList<Source>{cryptowatch, gdax} << 3 << "/markets/coinbase/btcusd/ohlc"
                                             << QString();
    // With both path and error empty, the request is turned down at once through an empty id.
    QTest::newRow("no usable source") << QList<Source>{{"BITSTAMP", "bitstamp", "btcusd"}} << 3 << QString() << QString();
    // An error text without a path means the request gets an id first and then fails through the
    // signal.
    QTest::newRow("bid side") << QList<Source>{gdax} << 0 << QString() << "GDAX has support for Last history only";
}

void tst_gdaxhandler::historyRequests()
{
    QFETCH(QList<Source>, history);
    QFETCH(int, side);
    QFETCH(QString, path);
    QFETCH(QString, error);

    Rig rig;
    rig.know(kBtc, history);
    rig.provider->announce({QStringLiteral("GDAX")});
    // The watch list alone opens the socket, so the handler gets ready without a price
    // subscription.
    rig.handler->addToInternalWatchlist(kBtc);
    QVERIFY(rig.waitActive(0));
    QCOMPARE(rig.handler->chartSessionState(), ChartSessionState::Connected);

    QSignalSpy finished(rig.handler.get(), &IPriceHistoryHandler::requestFinished);
    QSignalSpy failed(rig.handler.get(), &IPriceHistoryHandler::requestFailed);
    const QString id = rig.handler->requestPriceHistory(historyRequest(kBtc, QuotationSide(side)));
    if (path.isEmpty() && error.isEmpty()) {
        QVERIFY(id.isEmpty());
        QTest::qWait(50);
        // An empty id is the whole answer: neither signal may follow for a request that was never
        // accepted.
        QCOMPARE(finished.count() + failed.count(), 0);
        return;
    }
    QVERIFY(id.startsWith(QLatin1String("gdax_")));
    QCOMPARE(finished.count() + failed.count(), 0); // never inside the call
    // Either outcome ends the wait, so an unexpected failure shows up in the checks below and not
    // as a timeout.
    QVERIFY(rig.pumpUntil([&] { return finished.count() + failed.count() == 1; }));
    // The download is dropped from the pending ones on success and on failure alike.
    QCOMPARE(rig.handler->pendingDownloadCount(), 0);
    if (!error.isEmpty()) {
        QCOMPARE(failed.at(0).at(0).toString(), id);
        QCOMPARE(failed.at(0).at(1).toString(), error);
        return;
    }
    const auto response = finished.at(0).at(0).value<cxdata::PriceHistoryResponse>();
    QCOMPARE(response.requestId, id);
    QCOMPARE(response.samples.size(), 24);
    QVERIFY(rig.rest.requestCount(path) >= 1);
    // Both services have routes in every row, so an equal total proves that the other source was
    // not asked.
    QCOMPARE(rig.rest.requestCount(), rig.rest.requestCount(path));
}

void tst_gdaxhandler::historyRefusedUntilReady()
{
    Rig rig;
    rig.know(kBtc);
    QVERIFY(rig.handler->requestPriceHistory(historyRequest()).isEmpty()); // no catalogue, no socket
    rig.provider->announce({QStringLiteral("GDAX")});
    QVERIFY(rig.handler->requestPriceHistory(historyRequest()).isEmpty()); // catalogue, socket closed
    rig.handler->subscribePrices(kBtc);
    QVERIFY(rig.waitActive(0));
    // The handler is ready by now, so the empty id is due to the symbol alone.
    QVERIFY(rig.handler->requestPriceHistory(historyRequest(QStringLiteral("ETH-USD"))).isEmpty()); // unknown
    QVERIFY(!rig.handler->requestPriceHistory(historyRequest()).isEmpty());
    // Neither the refused requests nor the announcement changed the state; only opening the socket
    // for the subscription did.
    QCOMPARE(rig.states, (QList<ChartSessionState>{ChartSessionState::Connecting, ChartSessionState::Connected}));

    cxdata::marketdata::SymbolAttributes attributes;
    // The false returned for ETH-USD at the end is the caller's only sign that a symbol is
    // unknown.
    QVERIFY(rig.handler->getSymbolAttributes(kBtc, attributes));
    QCOMPARE(attributes.timeZoneId, QByteArray("UTC"));
    QCOMPARE(attributes.supportedSides, QVector<QuotationSide>{QuotationSide::Last});
    QCOMPARE(attributes.priceScale, 100);
    QVERIFY(attributes.tradesOnWeekends);
    QVERIFY(!rig.handler->getSymbolAttributes(QStringLiteral("ETH-USD"), attributes));
}

void tst_gdaxhandler::cancelDeliversEmptyAnswer()
{
    Rig rig;
    // The slower answer keeps the download outstanding long enough to be cancelled after its
    // request has reached the server.
    rig.rest.setRoute(QStringLiteral("/products/BTC-USD/candles"),
                      [](const LoopbackHttpServer::Request &request) { return candleanswers::gdaxCandles(request).delayedBy(100); });
    rig.catalogueLoaded();
    rig.handler->subscribePrices(kBtc);
    QVERIFY(rig.waitActive(0));

    QSignalSpy finished(rig.handler.get(), &IPriceHistoryHandler::requestFinished);
    QSignalSpy failed(rig.handler.get(), &IPriceHistoryHandler::requestFailed);
    const QString id = rig.handler->requestPriceHistory(historyRequest());
    QVERIFY(rig.pumpUntil([&] { return rig.rest.requestCount() == 1; }));
    rig.handler->cancelRequest(id);
    // cancelRequest() delivers the answer before it returns: a normal finish with the request's
    // own id and no bars, not a failure.
    QCOMPARE(finished.count(), 1);
    const auto response = finished.at(0).at(0).value<cxdata::PriceHistoryResponse>();
    QCOMPARE(response.requestId, id);
    QCOMPARE(response.samples.size(), 0);
    QCOMPARE(rig.handler->pendingDownloadCount(), 0);

    // The wait outlasts the 100 ms delay, so the late answer has had its chance to cause a second
    // signal or a top-up request.
    QTest::qWait(200);
    rig.clock.runDue();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(rig.rest.requestCount(), 1);
}

void tst_gdaxhandler::clientGoesFirstAtShutdown()
{
    // The start-up wiring creates the client before the handler, so the client is deleted
    // first; a download still pending must not reach it afterwards.
    Rig rig;
    rig.rest.setRoute(QStringLiteral("/products/BTC-USD/candles"),
                      [](const LoopbackHttpServer::Request &request) { return candleanswers::gdaxCandles(request).delayedBy(100); });
    rig.catalogueLoaded();
    rig.handler->subscribePrices(kBtc);
    QVERIFY(rig.waitActive(0));
    QVERIFY(!rig.handler->requestPriceHistory(historyRequest()).isEmpty());
    QVERIFY(rig.pumpUntil([&] { return rig.rest.requestCount() == 1; }));
    // This makes sure the download is still outstanding; otherwise deleting the client below would
    // prove nothing.
    QCOMPARE(rig.handler->pendingDownloadCount(), 1);
    // This reverses the order the rig's members would be destroyed in. The test passes if the
    // handler's teardown gets through with its download's client gone; the rig's destructor then
    // meets an empty pointer, which is harmless.
    rig.client.reset();
    rig.handler.reset();
}

void tst_gdaxhandler::resubscribesAfterDrop_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<QString>("resubscription");

    // Each reply is the server's own list of what is subscribed. After a drop the feed sends it
    // back in the same form, objects for objects and names for names.
    const QJsonArray btc{kBtc};
    QTest::newRow("channels as objects")
        << QJsonObject{{"type", "subscriptions"},
                       {"channels", QJsonArray{QJsonObject{{"name", "ticker"}, {"product_ids", btc}},
                                               QJsonObject{{"name", "heartbeat"}, {"product_ids", btc}}}}}
        << true
        << R"({"type":"subscribe","channels":[{"name":"ticker","product_ids":["BTC-USD"]},{"name":"heartbeat","product_ids":["BTC-USD"]}]})";
    QTest::newRow("channels as names")
        << QJsonObject{{"type", "subscriptions"}, {"product_ids", btc}, {"channels", QJsonArray{"ticker", "heartbeat"}}}
        << true << R"({"type":"subscribe","product_ids":["BTC-USD"],"channels":["ticker","heartbeat"]})";
    // A list without any product leaves nothing to restore, so the feed is expected not to
    // reconnect at all.
    QTest::newRow("channels without products")
        << QJsonObject{{"type", "subscriptions"},
                       {"channels", QJsonArray{QJsonObject{{"name", "ticker"}, {"product_ids", QJsonArray()}}}}}
        << false << QString();
}

void tst_gdaxhandler::resubscribesAfterDrop()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, reconnects);
    QFETCH(QString, resubscription);

    Rig rig;
    rig.catalogueLoaded();
    rig.handler->subscribePrices(kBtc);
    QVERIFY(rig.waitActive(0));
    QVERIFY(rig.waitFrames(2));
    QVERIFY(rig.deliver(compact(reply)));
    // The reply comes a second time because a newer list must replace the older one; if they added
    // up, the expected frame would name each channel twice.
    QVERIFY(rig.deliver(compact(reply)));

    rig.stream.abortConnection(0);
    // The client has to notice the drop before the clock moves: until then no reconnect is
    // scheduled, and the 5 s would pass without effect.
    QVERIFY(QTest::qWaitFor([&] { return rig.socket()->state() == QAbstractSocket::UnconnectedState; }, 5000));
    rig.clock.advance(5000);
    if (!reconnects) {
        QTest::qWait(100);
        // The server still counts only the original connection, after the 5 s and a further 100 ms
        // of real time.
        QCOMPARE(rig.stream.connectionCount(), 1);
        return;
    }
    QVERIFY(rig.waitActive(1));
    QVERIFY(rig.waitFrames(1, 1));
    // The first frame on the new connection restores everything at once, unlike the two separate
    // frames of the first subscription, and it is compared as exact text.
    QCOMPARE(rig.stream.textFrames(1).at(0), resubscription);
    QCOMPARE(rig.handler->chartSessionState(), ChartSessionState::Connected);
}

// A core application without a GUI is enough, and the moc output is included here because the test
// class is declared in this source file.
QTEST_GUILESS_MAIN(tst_gdaxhandler)
#include "tst_gdaxhandler.moc"
