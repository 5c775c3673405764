/*
 * Checks a mediator that routes price history, quote and subscription calls to the handler
 * registered for a data feed, and sends the handlers' signals on with the feed's name attached. A
 * fake handler records the calls it gets and lets a test push prices or answer a request by its
 * id, so both directions can be followed. Each test starts with one handler registered as GDAX,
 * which is also the default for calls that name no feed. The mediator holds plain pointers to
 * handlers owned by the tests, so tests with handlers of their own mostly drop the mediator before
 * those go out of scope. The last tests cover a handler or mediator that is destroyed early.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/priceupdatesubscriber.h"
#include "support/fakefeedhandler.h"

using namespace cxdata;
using namespace cxdata::marketdata;

namespace {

TACandles oneBar(double time)
{
    // Seven arrays make up one bar and must stay the same length. One value in each gives the
    // sample count of 1 that the answer tests check.
    TACandles bars;
    bars.open.append(1.0);
    bars.high.append(2.0);
    bars.low.append(0.5);
    bars.close.append(1.5);
    bars.volume.append(10.0);
    bars.openInterest.append(0.0);
    bars.timestamp.append(time);
    return bars;
}

PriceHistoryRequest someRequest()
{
    // lastDate is left unset on purpose of comparison: an unset date has to arrive at the handler
    // just as unset.
    PriceHistoryRequest request;
    request.symbol = QStringLiteral("BTC-USD");
    request.interval = QStringLiteral("m5");
    request.count = 300;
    request.firstDate = QDateTime::fromMSecsSinceEpoch(1500000000000, Qt::UTC);
    request.includeWeekends = true;
    request.openPriceCandlesMode = OpenPriceCandlesMode::FirstPrice;
    request.side = QuotationSide::Last;
    return request;
}

} // namespace

class tst_pricehistorymediator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dataFeedsInNameOrder_data();
    void dataFeedsInNameOrder();
    void unknownFeedAnswersAtOnce_data();
    void unknownFeedAnswersAtOnce();
    void forwardsToTheFeedsHandler();
    void requestReachesHandlerUnchanged();
    void answersFollowTheRequestMap_data();
    void answersFollowTheRequestMap();
    void quotesOfUnknownFeedFinishLater();
    void quotesOfKnownFeedComeFromHandler();
    void requestIdsCount();
    void handlerSignalsReemittedWithFeed_data();
    void handlerSignalsReemittedWithFeed();
    void handlerRegisteredTwiceReemitsOnce();
    void pricesGoOutAsBatchThenOneByOne();
    void destroyedHandlerIsForgotten();
    void subscriberHoldsSubscriptions();
    void subscriberOutlivesMediator();

private:
    std::unique_ptr<PriceHistoryMediator> m_mediator;
    // The test owns the handler; the mediator is given the bare pointer.
    std::unique_ptr<FakeFeedHandler> m_gdax;
};

void tst_pricehistorymediator::initTestCase()
{
    // QSignalSpy can store arguments of the project's own types, and QVariant can give them back,
    // once these types are registered with Qt.
    registerMarketDataMetaTypes();
}

void tst_pricehistorymediator::init()
{
    m_mediator = std::make_unique<PriceHistoryMediator>();
    m_gdax = std::make_unique<FakeFeedHandler>(fx::DataFeed("GDAX"));
    m_mediator->registerHandler(m_gdax.get(), fx::DataFeed("GDAX"));
    m_mediator->setDefaultDataFeed(fx::DataFeed("GDAX"));
}

void tst_pricehistorymediator::cleanup()
{
    // The mediator goes first, so it is not left holding a pointer to a handler that is already
    // gone.
    m_mediator.reset();
    m_gdax.reset();
}

void tst_pricehistorymediator::dataFeedsInNameOrder_data()
{
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QStringList>("listed");

    // GDAX comes from init(), which is why it is listed without being in the first column.
    QTest::newRow("two") << QStringList{"BINANCE"} << QStringList{"BINANCE", "GDAX"};
    // The second OKEX is a separate handler object under a name already taken, and the name must
    // still be listed once.
    QTest::newRow("many, one twice") << QStringList{"OKEX", "FXCM", "BINANCE", "OKEX"}
                                     << QStringList{"BINANCE", "FXCM", "GDAX", "OKEX"};
}

void tst_pricehistorymediator::dataFeedsInNameOrder()
{
    QFETCH(QStringList, registered);
    QFETCH(QStringList, listed);

    // Owns the handlers for the length of the test, since the mediator does not take them over.
    std::vector<std::unique_ptr<FakeFeedHandler>> handlers;
    for (const QString &feed : registered) {
        handlers.push_back(std::make_unique<FakeFeedHandler>(feed));
        m_mediator->registerHandler(handlers.back().get(), feed);
    }
    QStringList names;
    const QVector<fx::DataFeed> feeds = m_mediator->dataFeeds();
    for (const fx::DataFeed &feed : feeds)
        names << feed.name();
    QCOMPARE(names, listed);
    m_mediator.reset(); // before the handlers of this test go
}

void tst_pricehistorymediator::unknownFeedAnswersAtOnce_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("defaultFeedSet");

    QTest::newRow("unregistered feed") << "OKEX" << true;
    QTest::newRow("empty feed") << "" << true;
    // With no default set, the calls that name no feed have nowhere to go either.
    QTest::newRow("feed-less before a default is set") << "OKEX" << false;
}

void tst_pricehistorymediator::unknownFeedAnswersAtOnce()
{
    QFETCH(QString, feed);
    QFETCH(bool, defaultFeedSet);

    // Uses a mediator of its own, because the one from init() already has GDAX as its default.
    PriceHistoryMediator mediator;
    mediator.registerHandler(m_gdax.get(), fx::DataFeed("GDAX"));
    // The default becomes the same unknown feed, so the calls without a feed must also miss the
    // GDAX handler, although it is registered.
    if (defaultFeedSet)
        mediator.setDefaultDataFeed(feed);
    QSignalSpy finished(&mediator, &IPriceHistoryMediator::requestFinished);
    QSignalSpy failed(&mediator, &IPriceHistoryMediator::requestFailed);

    // An empty id is how the caller learns that no request was started. No failure signal follows
    // it.
    QVERIFY(mediator.requestPriceHistory(feed, someRequest()).isEmpty());
    QVERIFY(mediator.requestPriceHistory(someRequest()).isEmpty());
    SymbolAttributes attributes;
    QVERIFY(!mediator.getSymbolAttributes(feed, QStringLiteral("BTC-USD"), attributes));
    QVERIFY(!mediator.isBrokerFeed(feed));
    QCOMPARE(mediator.chartSessionState(feed), session::ChartSessionState::Disconnected);
    QVERIFY(mediator.internalWatchlist(feed).isEmpty());
    QVERIFY(mediator.getPrices(QStringList(), 0).isEmpty());
    QVERIFY(mediator.getInstruments(QStringList()).isEmpty());
    // These calls return nothing, so the handler's empty call record at the end is the proof that
    // they were dropped.
    mediator.subscribePrices(feed, QStringLiteral("BTC-USD"));
    mediator.subscribeQuotes(feed, QStringLiteral("BTC-USD"), 1);
    mediator.addToInternalWatchlist(feed, QStringLiteral("BTC-USD"));
    mediator.cancelRequest(QStringLiteral("gdax_1"));

    // Lets a queued signal arrive if there were one. The counts then show that nothing is reported
    // during the calls or later.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(failed.count(), 0);
    QVERIFY2(m_gdax->calls().isEmpty(), qPrintable(m_gdax->calls().join(QLatin1String("; "))));
}

void tst_pricehistorymediator::forwardsToTheFeedsHandler()
{
    // BINANCE is registered but is not the default, so the two call records tell named calls from
    // calls that went to the default feed.
    FakeFeedHandler binance(fx::DataFeed("BINANCE"));
    binance.setBrokerFeed(true);
    SymbolAttributes known;
    known.priceScale = 100;
    binance.setSymbolAttributes(QStringLiteral("ETHBTC"), known);
    m_mediator->registerHandler(&binance, fx::DataFeed("BINANCE"));
    const fx::DataFeed feed("BINANCE");

    SymbolAttributes attributes;
    QVERIFY(m_mediator->getSymbolAttributes(feed, QStringLiteral("ETHBTC"), attributes));
    QVERIFY(attributes == known);
    // The handler knows ETHBTC alone, and its refusal must come back as false.
    QVERIFY(!m_mediator->getSymbolAttributes(feed, QStringLiteral("XRPBTC"), attributes));
    QVERIFY(m_mediator->isBrokerFeed(feed));
    QVERIFY(!m_mediator->isBrokerFeed(fx::DataFeed("GDAX")));
    binance.setChartSessionState(session::ChartSessionState::Reconnecting);
    QCOMPARE(m_mediator->chartSessionState(feed), session::ChartSessionState::Reconnecting);

    // The questions above were recorded too; clearing them lets the expected list start at the
    // first subscription.
    binance.clearCalls();
    m_mediator->subscribePrices(feed, QStringLiteral("ETHBTC"));
    m_mediator->unsubscribePrices(feed, QStringLiteral("ETHBTC"));
    m_mediator->subscribeQuotes(feed, QStringLiteral("ETHBTC"), 7);
    m_mediator->unsubscribeQuotes(feed, QStringLiteral("ETHBTC"), 7);
    m_mediator->unsubscribeAllQuotes(feed, 7);
    m_mediator->addToInternalWatchlist(feed, QStringLiteral("ETHBTC"));
    // Reading the list is itself a recorded call, so it has an entry in the expected list between
    // the add and the remove.
    QCOMPARE(m_mediator->internalWatchlist(feed), QStringList{QStringLiteral("ETHBTC")});
    m_mediator->removeFromInternalWatchlist(feed, QStringLiteral("ETHBTC"));
    // The feed-less operations go to the default feed, GDAX.
    m_mediator->getPrices(QStringList{QStringLiteral("ETHBTC")}, 5);
    // An empty symbol list is recorded as the call name and a trailing space, which the expected
    // text below keeps.
    m_mediator->getInstruments(QStringList());

    const QStringList expected{
        "subscribePrices ETHBTC",     "unsubscribePrices ETHBTC",      "subscribeQuotes ETHBTC 7",
        "unsubscribeQuotes ETHBTC 7", "unsubscribeAllQuotes 7",        "addToInternalWatchlist ETHBTC",
        "internalWatchlist",          "removeFromInternalWatchlist ETHBTC",
    };
    // Compares the whole record, so a call made twice, out of order or with another subscriber
    // number than 7 would fail.
    QCOMPARE(binance.calls(), expected);
    // GDAX saw the broker question asked of it above and the two calls that name no feed, and none
    // of the BINANCE calls.
    QCOMPARE(m_gdax->calls(), (QStringList{"isBrokerFeed", "getPrices ETHBTC 5", "getInstruments "}));
    // The handler on the stack is destroyed when the test returns, so the mediator has to go
    // before it.
    m_mediator.reset();
}

void tst_pricehistorymediator::requestReachesHandlerUnchanged()
{
    const PriceHistoryRequest request = someRequest();
    const QString id = m_mediator->requestPriceHistory(request); // default feed
    // The handler is new for each test, so its first id has a known number.
    QCOMPARE(id, QStringLiteral("gdax_1"));
    QCOMPARE(m_gdax->requests().size(), 1);
    // The fields are compared one by one, so a failure names the value that was changed on the
    // way.
    const PriceHistoryRequest seen = m_gdax->requests().first().request;
    QCOMPARE(seen.symbol, request.symbol);
    QCOMPARE(seen.interval, request.interval);
    QCOMPARE(seen.count, request.count);
    QCOMPARE(seen.firstDate, request.firstDate);
    QCOMPARE(seen.lastDate, request.lastDate);
    QCOMPARE(seen.includeWeekends, request.includeWeekends);
    QCOMPARE(seen.openPriceCandlesMode, request.openPriceCandlesMode);
    QCOMPARE(seen.side, request.side);

    // A refused request leaves nothing behind to cancel.
    m_gdax->setRefuseRequests(true);
    QVERIFY(m_mediator->requestPriceHistory(fx::DataFeed("GDAX"), request).isEmpty());
    // Had the refused request been stored under its empty id, this cancel would find it and reach
    // the handler.
    m_mediator->cancelRequest(QString());
    QVERIFY(m_gdax->cancelledIds().isEmpty());
}

void tst_pricehistorymediator::answersFollowTheRequestMap_data()
{
    // Steps act on the handler (finish, fail) or the mediator (cancel); "R" stands for the
    // id the request returned. A step "finish ID CONT" answers with a continuation id.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("cancelled");

    // The first answer uses up the id, so the second finds nothing and is dropped.
    QTest::newRow("answer passed on once")
        << QStringList{"finish R", "finish R"} << QStringList{"finished R"} << QStringList{};
    QTest::newRow("id never returned through the mediator")
        << QStringList{"finish gdax_99", "fail gdax_98"} << QStringList{} << QStringList{};
    // The cancel reaches the handler and also forgets the id, so neither a late answer nor a late
    // failure gets out.
    QTest::newRow("answer after cancel dropped")
        << QStringList{"cancel R", "finish R", "fail R"} << QStringList{} << QStringList{"R"};
    // Answering R with C1 puts C1 in the place of R. C1 can then be answered, while another answer
    // to R is stale.
    QTest::newRow("continuation passed on, stale third dropped")
        << QStringList{"finish R C1", "finish C1", "finish R"} << QStringList{"finished R", "finished C1"}
        << QStringList{};
    QTest::newRow("chain of continuations")
        << QStringList{"finish R C1", "finish C1 C2", "finish C2"}
        << QStringList{"finished R", "finished C1", "finished C2"} << QStringList{};
    // After the first answer the continuation is the open request, so C1 is the id the handler is
    // told to cancel.
    QTest::newRow("cancel the continuation")
        << QStringList{"finish R C1", "cancel C1", "finish C1"} << QStringList{"finished R"} << QStringList{"C1"};
    // A failure ends the request just as a final answer does: the second failure and the late
    // answer are both dropped.
    QTest::newRow("failure passed on once, then nothing")
        << QStringList{"fail R", "fail R", "finish R"} << QStringList{"failed R GDAX: broken"} << QStringList{};
    // The unknown id is not forwarded, and the open request R is unaffected and still gets its
    // answer.
    QTest::newRow("cancel of an unknown id reaches no handler")
        << QStringList{"cancel gdax_42", "finish R"} << QStringList{"finished R"} << QStringList{};
}

void tst_pricehistorymediator::answersFollowTheRequestMap()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, cancelled);

    QStringList seen;
    // Answers and failures go into one list, so their order relative to each other is checked as
    // well.
    connect(m_mediator.get(), &IPriceHistoryMediator::requestFinished, this,
            [&seen](const PriceHistoryResponse &response) {
                seen << QStringLiteral("finished ") + response.requestId;
                QCOMPARE(response.samples.size(), 1);
            });
    connect(m_mediator.get(), &IPriceHistoryMediator::requestFailed, this,
            [&seen](const QString &id, const QString &error) { seen << QStringLiteral("failed %1 %2").arg(id, error); });

    const QString id = m_mediator->requestPriceHistory(fx::DataFeed("GDAX"), someRequest());
    QVERIFY(!id.isEmpty());
    // The real id is known once the request has been made, so the rows write R, and other tokens
    // such as C1 are used as they are.
    const auto resolve = [&id](const QString &token) { return token == QLatin1String("R") ? id : token; };

    for (const QString &step : qAsConst(steps)) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString target = resolve(parts.at(1));
        // "finish R C1" splits into three parts and passes C1 as the continuation; "finish R" has
        // two and passes an empty string, which means that nothing follows.
        if (parts.at(0) == QLatin1String("finish"))
            m_gdax->finishRequest(target, oneBar(1000.0), parts.size() > 2 ? parts.at(2) : QString());
        else if (parts.at(0) == QLatin1String("fail"))
            m_gdax->failRequest(target, QStringLiteral("GDAX: broken"));
        else
            m_mediator->cancelRequest(target);
    }

    QStringList expected;
    // Turns "finished R" into "finished gdax_1". The space in the pattern ties it to the start of
    // a word, and lines such as "finished C1" stay as they are.
    for (const QString &line : qAsConst(emitted))
        expected << QString(line).replace(QLatin1String(" R"), QLatin1Char(' ') + id);
    QCOMPARE(seen, expected);
    QStringList expectedCancels;
    for (const QString &token : qAsConst(cancelled))
        expectedCancels << resolve(token);
    QCOMPARE(m_gdax->cancelledIds(), expectedCancels);
    // The lambdas write to the local list, but the mediator lives on until cleanup(), so the
    // connections must end here.
    disconnect(m_mediator.get(), nullptr, this, nullptr);
}

void tst_pricehistorymediator::quotesOfUnknownFeedFinishLater()
{
    QuotesRequest request;
    request.symbols = QStringList{QStringLiteral("BTC-USD")};
    request.fields = QVector<QuoteFieldId>{QuoteField::Bid, QuoteField::Ask};

    // The reply has no parent, as checked below, so the caller must delete it.
    std::unique_ptr<GetQuotesReply> reply(m_mediator->getQuotes(fx::DataFeed("OKEX"), request));
    QVERIFY(reply);
    // Connecting after the call still catches the signal, because the reply is finished from the
    // event loop.
    QSignalSpy finished(reply.get(), &GetQuotesReply::finished);
    // Never within the call: the asker connects after it returns.
    QVERIFY(!reply->finishedFlag);
    QCOMPARE(reply->symbols, request.symbols);
    QCOMPARE(reply->fields, request.fields);
    QVERIFY(!reply->parent());

    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    QVERIFY(reply->finishedFlag);
    QCOMPARE(reply->error, QStringLiteral("Handler/provider not found"));
    QVERIFY(reply->quotes.isEmpty());

    // A reply deleted before its turn comes is simply never finished.
    GetQuotesReply *dropped = m_mediator->getQuotes(fx::DataFeed("OKEX"), request);
    delete dropped;
    // Runs the events after the deletion, so a finish still queued for the dropped reply would be
    // delivered now.
    QCoreApplication::processEvents();
}

void tst_pricehistorymediator::quotesOfKnownFeedComeFromHandler()
{
    Quote quote;
    quote.symbol = QStringLiteral("BTC-USD");
    quote.values.insert(QuoteField::Last, 4200.0);
    m_gdax->setQuote(quote);

    QuotesRequest request;
    // The handler has no quote for ETH-USD. It is left out of the reply, and that is not an error:
    // one quote comes back and the error text is empty.
    request.symbols = QStringList{QStringLiteral("BTC-USD"), QStringLiteral("ETH-USD")};
    std::unique_ptr<GetQuotesReply> reply(m_mediator->getQuotes(fx::DataFeed("GDAX"), request));
    QSignalSpy finished(reply.get(), &GetQuotesReply::finished);
    // Runs the event loop for up to a second. A reply finished before the spy was connected would
    // fail here.
    QVERIFY(finished.wait(1000));
    QVERIFY(reply->error.isEmpty());
    QCOMPARE(reply->quotes.size(), 1);
    QVERIFY(reply->quotes.first() == quote);
}

void tst_pricehistorymediator::requestIdsCount()
{
    QCOMPARE(m_mediator->createRequestId(), 1);
    QCOMPARE(m_mediator->createRequestId(), 2);
    QCOMPARE(m_mediator->createRequestId(), 3);
    // The count belongs to one mediator, so a second one starts at 1 again.
    PriceHistoryMediator other;
    QCOMPARE(other.createRequestId(), 1);
}

void tst_pricehistorymediator::handlerSignalsReemittedWithFeed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("registered");

    // Four kinds, each from a registered handler and from a stranger, give eight rows.
    for (const char *kind : {"price", "quote", "session", "watchlist"}) {
        QTest::addRow("%s from a registered handler", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s from a stranger", kind) << QString::fromLatin1(kind) << false;
    }
}

void tst_pricehistorymediator::handlerSignalsReemittedWithFeed()
{
    QFETCH(QString, kind);
    QFETCH(bool, registered);

    // Is not registered anywhere, so nothing it emits may come out of the mediator.
    FakeFeedHandler stranger(fx::DataFeed("HUOBI"));
    FakeFeedHandler *source = registered ? m_gdax.get() : &stranger;

    QSignalSpy prices(m_mediator.get(), &IPriceHistoryMediator::priceUpdated);
    QSignalSpy quotes(m_mediator.get(), &IPriceHistoryMediator::quoteUpdated);
    QSignalSpy states(m_mediator.get(), &IPriceHistoryMediator::chartSessionStateChanged);
    QSignalSpy watchlist(m_mediator.get(), &IPriceHistoryMediator::internalWatchlistChanged);

    const PriceUpdate price(QStringLiteral("BTC-USD"), 4200.5, 0.25, 1500000000123, QuoteDelayStatus::RealTime);
    QuoteUpdate quote;
    quote.symbol = QStringLiteral("BTC-USD");
    quote.changedFields.insert(QuoteField::Last);
    quote.values.insert(QuoteField::Last, 4200.5);

    // The chosen branch sets the spy that should have fired and the value it should carry, so the
    // checks below can be shared.
    QSignalSpy *spy = nullptr;
    QVariant payload;
    if (kind == QLatin1String("price")) {
        source->pushPrice(price);
        spy = &prices;
        payload = QVariant::fromValue(price);
    } else if (kind == QLatin1String("quote")) {
        source->pushQuote(quote);
        spy = &quotes;
        payload = QVariant::fromValue(quote);
    } else if (kind == QLatin1String("session")) {
        source->setChartSessionState(session::ChartSessionState::SessionLost);
        spy = &states;
        payload = QVariant::fromValue(session::ChartSessionState::SessionLost);
    } else {
        // Changes the list on the handler directly, so the signal is not the result of a call
        // through the mediator.
        source->addToInternalWatchlist(QStringLiteral("BTC-USD"));
        spy = &watchlist;
        payload = QStringLiteral("BTC-USD");
    }

    // The sum over the four spies also catches a signal of the wrong kind.
    const int total = prices.count() + quotes.count() + states.count() + watchlist.count();
    QCOMPARE(total, registered ? 1 : 0);
    // A stranger leaves the spies empty, and taking a first entry from an empty spy is not
    // allowed.
    if (!registered)
        return;
    QCOMPARE(spy->count(), 1);
    const QList<QVariant> args = spy->takeFirst();
    QVERIFY(args.at(0).value<fx::DataFeed>() == fx::DataFeed("GDAX"));
    // The watchlist signal has two values after the feed, the symbol and true for an added one, so
    // the last branch compares them as a list.
    if (kind == QLatin1String("price"))
        QVERIFY(args.at(1).value<PriceUpdate>() == price);
    else if (kind == QLatin1String("quote"))
        QVERIFY(args.at(1).value<QuoteUpdate>() == quote);
    else if (kind == QLatin1String("session"))
        QCOMPARE(args.at(1).value<session::ChartSessionState>(), session::ChartSessionState::SessionLost);
    else
        QCOMPARE(args.mid(1), (QList<QVariant>{payload, true}));
}

void tst_pricehistorymediator::handlerRegisteredTwiceReemitsOnce()
{
    // Under a second name the handler's signals carry the latest name, once.
    m_mediator->registerHandler(m_gdax.get(), fx::DataFeed("GDAX"));
    // Counting init(), this is the third registration of the same object. A connection added by
    // each would send a price out three times.
    m_mediator->registerHandler(m_gdax.get(), fx::DataFeed("COINBASE"));
    QSignalSpy prices(m_mediator.get(), &IPriceHistoryMediator::priceUpdated);
    m_gdax->pushPrice(PriceUpdate(QStringLiteral("BTC-USD"), 1.0, 1.0, 1, QuoteDelayStatus::RealTime));
    QCOMPARE(prices.count(), 1);
    QVERIFY(prices.first().at(0).value<fx::DataFeed>() == fx::DataFeed("COINBASE"));

    // Requests must work under the new name too, and the answer must come out once like the price.
    const QString id = m_mediator->requestPriceHistory(fx::DataFeed("COINBASE"), someRequest());
    QSignalSpy finished(m_mediator.get(), &IPriceHistoryMediator::requestFinished);
    m_gdax->finishRequest(id, oneBar(1.0));
    QCOMPARE(finished.count(), 1);
}

// A handler's batch goes out as one batch and then price by price; a single price as a batch
// of one and then itself. A reader's slot that leads to another price mid-delivery does not
// change the batch the later readers of the first are given.
void tst_pricehistorymediator::pricesGoOutAsBatchThenOneByOne()
{
    // Both signals write to one list, so the batch is seen to go out before its single prices.
    QStringList order;
    QVector<QVector<PriceUpdate>> batches;
    connect(m_mediator.get(), &IPriceHistoryMediator::pricesUpdated, this,
            [&](const fx::DataFeed &feed, const QVector<PriceUpdate> &updates) {
                QCOMPARE(feed, fx::DataFeed("GDAX"));
                order.append(QStringLiteral("batch %1").arg(updates.size()));
                batches.append(updates);
            });
    connect(m_mediator.get(), &IPriceHistoryMediator::priceUpdated, this,
            [&](const fx::DataFeed &, const PriceUpdate &update) { order.append(QString::number(update.bid)); });

    // The two updates use different constructors. The expected "1" and "2" are their bids, so the
    // single price given here must fill the bid.
    const PriceUpdate a(QStringLiteral("BTC-USD"), 1.0, 0.25, 1500000000123, QuoteDelayStatus::RealTime);
    const PriceUpdate b(QStringLiteral("ETH-USD"), 2.0, 2.5, 0.5, 1500000000124, QuoteDelayStatus::None);
    m_gdax->pushPrices({a, b});
    m_gdax->pushPrice(b);
    // An empty batch sends nothing: the five entries expected below all come from the two pushes
    // before it.
    m_gdax->pushPrices({});
    QCOMPARE(order, (QStringList{"batch 2", "1", "2", "batch 1", "2"}));
    QCOMPARE(batches.at(0), (QVector<PriceUpdate>{a, b}));
    QCOMPARE(batches.at(1), QVector<PriceUpdate>{b});

    // A stranger's batch goes nowhere.
    FakeFeedHandler stranger(fx::DataFeed("HUOBI"));
    stranger.pushPrices({a});
    QCOMPARE(order.size(), 5);

    // A price pushed while a single price is being delivered.
    order.clear();
    QVector<PriceUpdate> seenLater;
    // Pushing from the slot calls the same slot again; the flag stops this after one nested push.
    bool pushed = false;
    connect(m_mediator.get(), &IPriceHistoryMediator::pricesUpdated, this,
            [&](const fx::DataFeed &, const QVector<PriceUpdate> &) {
                if (!pushed) {
                    pushed = true;
                    m_gdax->pushPrice(b);
                }
            });
    // Connected after the pushing slot, and Qt runs slots in the order of their connection, so
    // this reader gets the nested price first.
    connect(m_mediator.get(), &IPriceHistoryMediator::pricesUpdated, this,
            [&](const fx::DataFeed &, const QVector<PriceUpdate> &updates) { seenLater += updates; });
    m_gdax->pushPrice(a);
    // b was pushed and fully delivered while a was still on its way. The reader must then get a
    // itself, not a second b, so the outer batch may not be overwritten by the inner one.
    QCOMPARE(seenLater, (QVector<PriceUpdate>{b, a}));
}

void tst_pricehistorymediator::destroyedHandlerIsForgotten()
{
    // Created with a bare new because the test deletes it while the mediator is still alive and a
    // request is open.
    auto *okex = new FakeFeedHandler(fx::DataFeed("OKEX"));
    m_mediator->registerHandler(okex, fx::DataFeed("OKEX"));
    const QString pending = m_mediator->requestPriceHistory(fx::DataFeed("OKEX"), someRequest());
    QVERIFY(!pending.isEmpty());
    delete okex;

    // The feed leaves the list together with its handler, and from then on it is treated like one
    // that was not registered.
    QCOMPARE(m_mediator->dataFeeds(), QVector<fx::DataFeed>{fx::DataFeed("GDAX")});
    QVERIFY(m_mediator->requestPriceHistory(fx::DataFeed("OKEX"), someRequest()).isEmpty());
    m_mediator->cancelRequest(pending); // must not reach the deleted handler
    m_mediator->subscribePrices(fx::DataFeed("OKEX"), QStringLiteral("BTC-USDT"));
    QCOMPARE(m_mediator->chartSessionState(fx::DataFeed("OKEX")), session::ChartSessionState::Disconnected);
}

void tst_pricehistorymediator::subscriberHoldsSubscriptions()
{
    QObject owner;
    // QPointer turns null when the subscriber is deleted, whether by the test or by its owner.
    QPointer<PriceUpdateSubscriber> subscriber = m_mediator->createPriceUpdateSubscriber(
        &owner, QStringList{QStringLiteral("BTC-USD"), QStringLiteral("ETH-USD")});
    QVERIFY(subscriber);
    QCOMPARE(subscriber->parent(), &owner);
    QVERIFY(subscriber->dataFeed() == fx::DataFeed("GDAX"));
    QCOMPARE(m_gdax->calls(), (QStringList{"subscribePrices BTC-USD", "subscribePrices ETH-USD"}));

    // The feed was fixed at creation.
    FakeFeedHandler other(fx::DataFeed("BINANCE"));
    // A new default must not move existing subscriptions, so the calls below are still expected at
    // GDAX and none at BINANCE.
    m_mediator->registerHandler(&other, fx::DataFeed("BINANCE"));
    m_mediator->setDefaultDataFeed(fx::DataFeed("BINANCE"));

    m_gdax->clearCalls();
    subscriber->setSymbols(QStringList{QStringLiteral("LTC-USD")});
    // The whole old list is dropped before the new one is subscribed, so the handler's count goes
    // from 2 to 0 and then to 1.
    QCOMPARE(m_gdax->calls(), (QStringList{"unsubscribePrices BTC-USD", "unsubscribePrices ETH-USD",
                                           "subscribePrices LTC-USD"}));
    QCOMPARE(m_gdax->totalPriceSubscriptions(), 1);

    m_gdax->clearCalls();
    subscriber->unsubscribeAll();
    QCOMPARE(m_gdax->calls(), QStringList{"unsubscribePrices LTC-USD"});
    // The subscriber can be used again after unsubscribeAll(). With nothing left to drop, this
    // adds two subscriptions for the deletion to release.
    subscriber->setSymbols(QStringList{QStringLiteral("LTC-USD"), QStringLiteral("XRP-USD")});

    m_gdax->clearCalls();
    // Deleting the subscriber gives back what it still holds, so its owner does not need to
    // unsubscribe first.
    delete subscriber.data();
    QCOMPARE(m_gdax->calls(), (QStringList{"unsubscribePrices LTC-USD", "unsubscribePrices XRP-USD"}));
    QCOMPARE(m_gdax->totalPriceSubscriptions(), 0);
    QVERIFY(other.calls().isEmpty());
    m_mediator.reset();
}

void tst_pricehistorymediator::subscriberOutlivesMediator()
{
    QObject owner;
    PriceUpdateSubscriber *subscriber =
        m_mediator->createPriceUpdateSubscriber(&owner, QStringList{QStringLiteral("BTC-USD")});
    // The subscriber belongs to owner, not to the mediator, so it is still alive after this and
    // must notice that the mediator is gone.
    m_mediator.reset();
    m_gdax->clearCalls();

    // Without a mediator the subscriber neither calls out nor keeps a new list.
    subscriber->setSymbols(QStringList{QStringLiteral("ETH-USD")});
    // The old list stays because the new one could not be subscribed.
    QCOMPARE(subscriber->symbols(), QStringList{QStringLiteral("BTC-USD")});
    // The destructor normally unsubscribes; without a mediator it must skip that, and the
    // handler's record stays empty.
    delete subscriber;
    QVERIFY(m_gdax->calls().isEmpty());
}

// No widgets are used here, so an application object without a GUI is enough; the queued replies
// need its event loop.
QTEST_GUILESS_MAIN(tst_pricehistorymediator)
#include "tst_pricehistorymediator.moc"
