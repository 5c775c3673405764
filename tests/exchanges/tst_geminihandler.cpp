// The Gemini price-history handler against loopback Gemini sockets and a loopback
// Cryptowatch on a driven clock: request ids and the Cryptowatch-only history, one shared
// socket per symbol, and best bid/ask and trades into prices and quotes.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "core/log.h"
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/clients/common/feedpolicy.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gemini/geminiqt.h"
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

namespace {

const QString kBtc = QStringLiteral("BTCUSD");
constexpr qint64 kTenOClock = 1516010400000; // 2018-01-15 10:00:00 UTC

// Each frame bears the time the rig's clock starts at, so all trades of a test fall in one minute
// and their volumes add up.
QString update(const QJsonArray &events)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", "update"}, {"timestampms", double(kTenOClock)}, {"events", events}})
            .toJson(QJsonDocument::Compact));
}

// Remaining is fixed at "1", so these changes set a level and cannot remove one.
QJsonObject change(const char *side, const char *price)
{
    return QJsonObject{{"type", "change"}, {"side", side}, {"price", price}, {"remaining", "1"}};
}

// The default side is Last, the one side for which the Cryptowatch history is answered; other
// sides serve to test the failure.
cxdata::PriceHistoryRequest historyRequest(const QString &symbol, QuotationSide side = QuotationSide::Last)
{
    cxdata::PriceHistoryRequest request;
    request.symbol = symbol;
    request.interval = QStringLiteral("H1");
    request.count = 12;
    request.side = side;
    return request;
}

// Joins the handler to a loopback stream and a loopback history server. BTCUSD has a CRYPTOWATCH
// record and so a history source, ETHUSD has just a GEMINI one, and other symbols have no record.
struct Rig
{
    // First member, so it is built before the handler and destroyed after it.
    DrivenClock clock{QDateTime::fromMSecsSinceEpoch(kTenOClock, Qt::UTC)};
    LoopbackWebSocketServer stream;
    LoopbackHttpServer rest;
    QSharedPointer<FakeSymbolRecordProvider> provider{new FakeSymbolRecordProvider};
    QSharedPointer<RecordingLogHandler> logRecords;
    std::unique_ptr<gemq::GemPriceHistoryHandler> handler;
    QList<PriceUpdate> prices;
    QList<QuoteUpdate> quotes;
    // Two separate lists could not show whether a price came before a quote; this one records both
    // signals in a single sequence.
    QStringList order; // "price" and "quote", as they came

    Rig()
    {
        handler = std::make_unique<gemq::GemPriceHistoryHandler>(recordingLog(&logRecords), QStringLiteral("GEMINI"),
                                                                 provider);
        // Both addresses are replaced before anything is subscribed or requested, so no connection
        // goes to the public services.
        handler->gemini()->setUrl(stream.url(QStringLiteral("/")));
        handler->cryptowatch()->setBaseUrl(rest.url(QString()).toString());
        rest.setRoute(QStringLiteral("/markets/gemini/btcusd/ohlc"), candleanswers::cryptowatchOhlc);
        provider->addRecord(QStringLiteral("GEMINI"), kBtc, {{"CRYPTOWATCH", "gemini", "btcusd"}});
        provider->addRecord(QStringLiteral("GEMINI"), QStringLiteral("ETHUSD"), {{"GEMINI", "gemini", "ethusd"}});
        // Hears each price once, including those that come in a batch, so a batch of three adds
        // three "price" entries.
        onEachPrice(handler.get(), [this](const PriceUpdate &u) {
            prices.append(u);
            order.append(QStringLiteral("price"));
        });
        QObject::connect(handler.get(), &IPriceHistoryHandler::quoteUpdated, [this](IPriceHistoryHandler *, const QuoteUpdate &u) {
            quotes.append(u);
            order.append(QStringLiteral("quote"));
        });
    }

    // Members are destroyed in reverse order, so the lists would go before the handler whose slots
    // write to them. Resetting the handler first ends it while lists, servers and clock still
    // exist.
    ~Rig() { handler.reset(); }

    // Announces the symbol records before subscribing, but does not wait: the socket is still
    // connecting on return, and tests follow up with waitReady().
    void ready()
    {
        provider->announce({QStringLiteral("GEMINI")});
        handler->subscribePrices(kBtc);
    }

    // Handles events for up to 5 seconds of real time, since the connection is made over a real
    // loopback socket that the driven clock does not control.
    bool waitReady()
    {
        return QTest::qWaitFor([&] { return handler->chartSessionState() == ChartSessionState::Connected; }, 5000);
    }

    // A frame on the symbol's socket, through its worker's next batch.
    bool deliver(const QString &frame, int count)
    {
        if (!stream.sendText(frame))
            return false;
        // Advances the clock on each poll because the frame's arrival time is unknown. The count
        // is the total length of order since the rig was made, not the number of new entries, so a
        // second delivery has to add what was there before.
        return QTest::qWaitFor([&] {
            clock.advance(cxfeed::family::FlushIntervalMs);
            return order.size() >= count;
        }, 5000);
    }
};

} // namespace

class tst_geminihandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void notReadyWithoutSockets();
    void requestIdsAndHistorySource();
    void symbolsShareOneSocket();
    void bidAskAndTradesGivePricesThenQuotes();
    void tradesAndBookChangeGiveOneBatchOfPrices();
};

// Needed once before any test: signal arguments of these types are stored in QVariant by
// QSignalSpy and read back with value().
void tst_geminihandler::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

// Announced records alone do not make the handler ready: with no subscription there is no socket,
// and a history request returns an empty id. Interval and attribute questions are answered without
// a connection.
void tst_geminihandler::notReadyWithoutSockets()
{
    Rig rig;
    rig.provider->announce({QStringLiteral("GEMINI")});
    QCOMPARE(rig.handler->chartSessionState(), ChartSessionState::Disconnected);
    QVERIFY(rig.handler->requestPriceHistory(historyRequest(kBtc)).isEmpty());
    QVERIFY(!rig.handler->supportsRequestKind(0));
    QVERIFY(!rig.handler->supportsRequestKind(1));
    QVERIFY(rig.handler->isIntervalSupported(604800));
    QVERIFY(!rig.handler->isIntervalSupported(0));

    cxdata::marketdata::SymbolAttributes attributes;
    QVERIFY(rig.handler->getSymbolAttributes(kBtc, attributes));
    QVERIFY(attributes.supportedSides.isEmpty());
    QCOMPARE(attributes.timeZoneId, QByteArray("UTC"));
}

void tst_geminihandler::requestIdsAndHistorySource()
{
    Rig rig;
    rig.ready();
    QVERIFY(rig.waitReady());
    QVERIFY(rig.logRecords->messages().contains(QStringLiteral("GEMINI: WebSocket: BTCUSD: Active")));

    // Both spies are in place before the first request, so no answer can slip past them.
    QSignalSpy finished(rig.handler.get(), &IPriceHistoryHandler::requestFinished);
    QSignalSpy failed(rig.handler.get(), &IPriceHistoryHandler::requestFailed);
    // Refusals take no id.
    QVERIFY(rig.handler->requestPriceHistory(historyRequest(QStringLiteral("ETHUSD"))).isEmpty());
    // ETHUSD has a record but no CRYPTOWATCH source, and LTCUSD has no record at all. Both return
    // an empty id, and the next request still gets gem_1.
    QVERIFY(rig.handler->requestPriceHistory(historyRequest(QStringLiteral("LTCUSD"))).isEmpty());

    // A Bid request is not refused up front: it takes an id and then fails through the signal.
    // That is why the next one is gem_2.
    QCOMPARE(rig.handler->requestPriceHistory(historyRequest(kBtc, QuotationSide::Bid)), QStringLiteral("gem_1"));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("CRYPTOWATCH has support for Last history only"));

    QCOMPARE(rig.handler->requestPriceHistory(historyRequest(kBtc)), QStringLiteral("gem_2"));
    QTRY_COMPARE(finished.count(), 1);
    const auto response = finished.at(0).at(0).value<cxdata::PriceHistoryResponse>();
    QCOMPARE(response.requestId, QStringLiteral("gem_2"));
    QVERIFY(!response.samples.isEmpty());
    // History counts as Delayed, whereas prices from the stream are marked RealTime.
    QCOMPARE(response.delayStatus, cxdata::marketdata::QuoteDelayStatus::Delayed);
    // The failed request must leave nothing pending either, not just the finished one.
    QCOMPARE(rig.handler->pendingDownloadCount(), 0);
}

// Prices are subscribed twice and quotes once, all over one connection. The handler counts price
// subscriptions, so the socket stays until the second unsubscribePrices.
void tst_geminihandler::symbolsShareOneSocket()
{
    Rig rig;
    rig.provider->announce({QStringLiteral("GEMINI")});
    rig.handler->subscribePrices(kBtc);
    rig.handler->subscribePrices(kBtc);
    rig.handler->subscribeQuotes(kBtc, 3);
    QVERIFY(rig.waitReady());
    QCOMPARE(rig.stream.connectionCount(), 1);
    QCOMPARE(rig.stream.connection(0).requestUrl.path(), QStringLiteral("/v1/marketdata/BTCUSD"));
    // This number equals neither the three subscriptions nor the single connection, so it cannot
    // stand in for either.
    QCOMPARE(rig.handler->socketCount(kBtc), 2);

    rig.handler->unsubscribePrices(kBtc);
    rig.handler->unsubscribeAllQuotes(3);
    // Gives a wrongly closed socket time to show at the server; a check made at once would pass
    // even then.
    QTest::qWait(50);
    QCOMPARE(rig.stream.openConnectionCount(), 1);
    QCOMPARE(rig.handler->chartSessionState(), ChartSessionState::Connected);

    rig.handler->unsubscribePrices(kBtc);
    // The last holder is gone, so the socket closes. With no socket left the session is
    // Disconnected and history is refused as at the start.
    QTRY_COMPARE(rig.stream.openConnectionCount(), 0);
    QCOMPARE(rig.handler->chartSessionState(), ChartSessionState::Disconnected);
    QVERIFY(rig.handler->requestPriceHistory(historyRequest(kBtc)).isEmpty());
}

void tst_geminihandler::bidAskAndTradesGivePricesThenQuotes()
{
    Rig rig;
    rig.ready();
    rig.handler->subscribeQuotes(kBtc, 1);
    QVERIFY(rig.waitReady());

    // Waits for two entries: bid and ask together make one price and one quote.
    QVERIFY(rig.deliver(update({change("bid", "100"), change("ask", "101")}), 2));
    QCOMPARE(rig.order.mid(0, 2), (QStringList{"price", "quote"}));
    const PriceUpdate quote = rig.prices.at(0);
    QVERIFY(quote.hasBidAsk && !quote.hasLast);
    QCOMPARE(quote.bid, 100.0);
    QCOMPARE(quote.ask, 101.0);
    QCOMPARE(quote.volume, 0.0);
    QCOMPARE(quote.delayStatus, cxdata::marketdata::QuoteDelayStatus::RealTime);
    // Asks that no field other than 0 and 1 changed, without demanding both. The set is copied
    // first because subtract() alters the set it is called on.
    QVERIFY(cxdata::marketdata::QuoteFieldSet(rig.quotes.at(0).changedFields).subtract({0, 1}).isEmpty());
    QCOMPARE(rig.quotes.at(0).value(1).toDouble(), 101.0);

    // deliver() counts from the start of the rig, so the entries so far are added to the two
    // expected ones.
    const int before = rig.order.size();
    QVERIFY(rig.deliver(update({QJsonObject{{"type", "trade"}, {"price", "100.5"}, {"amount", "0.5"}}}), before + 2));
    QCOMPARE(rig.order.mid(before, 2), (QStringList{"price", "quote"}));
    const PriceUpdate trade = rig.prices.constLast();
    QVERIFY(trade.hasLast && !trade.hasBidAsk);
    // A trade's price is also found in the bid member, so hasLast and hasBidAsk have to be checked
    // before bid is read as a bid.
    QCOMPARE(trade.bid, 100.5);
    QCOMPARE(trade.volume, 0.5);
    QCOMPARE(trade.timestamp, kTenOClock);
    QCOMPARE(rig.quotes.constLast().changedFields, (cxdata::marketdata::QuoteFieldSet{2, 11}));
}

void tst_geminihandler::tradesAndBookChangeGiveOneBatchOfPrices()
{
    Rig rig;
    rig.ready();
    rig.handler->subscribeQuotes(kBtc, 1);
    QVERIFY(rig.waitReady());
    QList<QVector<PriceUpdate>> batches;
    // Watches the signal for single prices, which must stay silent when the prices go out as a
    // batch.
    QSignalSpy single(rig.handler.get(), &IPriceHistoryHandler::priceUpdated);
    QObject::connect(rig.handler.get(), &IPriceHistoryHandler::pricesUpdated,
                     [&](IPriceHistoryHandler *, const QVector<PriceUpdate> &batch) { batches.append(batch); });

    // Two trades and a book change in one update: the trades' prices and the bid/ask go out in
    // one batch, in that order, before the quotes (trade by trade, the bid/ask last).
    QVERIFY(rig.deliver(update({QJsonObject{{"type", "trade"}, {"price", "100.5"}, {"amount", "0.5"}},
                                change("bid", "100"), change("ask", "101"),
                                QJsonObject{{"type", "trade"}, {"price", "100.25"}, {"amount", "0.25"}}}),
                        6));
    // All three prices precede the first quote, so a receiver of quotes can rely on the whole
    // batch of prices having been sent.
    QCOMPARE(rig.order, (QStringList{"price", "price", "price", "quote", "quote", "quote"}));
    QCOMPARE(single.count(), 0);
    QCOMPARE(batches.size(), 1);
    const QVector<PriceUpdate> &prices = batches.at(0);
    QCOMPARE(prices.size(), 3);
    QCOMPARE(prices.at(0), PriceUpdate(kBtc, 100.5, 0.5, kTenOClock, cxdata::marketdata::QuoteDelayStatus::RealTime));
    // The volume is the minute's running total, 0.5 + 0.25 = 0.75, and not this trade's own 0.25.
    // The trade stands second although the book changes came between the two in the frame.
    QCOMPARE(prices.at(1), PriceUpdate(kBtc, 100.25, 0.75, kTenOClock, cxdata::marketdata::QuoteDelayStatus::RealTime));
    // The bid/ask price comes last and has volume 0, so the trades' volume is not counted a second
    // time.
    QCOMPARE(prices.at(2),
             PriceUpdate(kBtc, 100.0, 101.0, 0.0, kTenOClock, cxdata::marketdata::QuoteDelayStatus::RealTime));
    QCOMPARE(rig.quotes.at(0).changedFields, (cxdata::marketdata::QuoteFieldSet{2, 11}));
    // Field 2 holds the trade's price; 100.25 in the second quote shows that each trade gets its
    // own quote and that they keep their order.
    QCOMPARE(rig.quotes.at(1).value(2).toDouble(), 100.25);
    QCOMPARE(rig.quotes.at(2).changedFields, (cxdata::marketdata::QuoteFieldSet{0, 1}));
}

// Runs the tests under a QCoreApplication: sockets and queued signals need its event loop, but no
// display is required.
QTEST_GUILESS_MAIN(tst_geminihandler)
#include "tst_geminihandler.moc"
