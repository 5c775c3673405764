// The Bitfinex/Ethfinex and Binance adapters against loopback REST and stream services on a
// driven clock: the stages and requests of their candle downloads, their failures, the
// readers of both answers, and the handlers' channels, quotes, prices and request ids.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

#include <memory>

#include "core/log.h"
#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancecandledownloader.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexcandledownloader.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/bitfinex/bitfinexwebsocketworker.h"
#include "exchanges/clients/bitfinex/websocketfeed.h"
#include "marketdata/marketdatametatypes.h"
#include "support/handlerprices.h"
#include "support/candleanswers.h"
#include "support/drivenclock.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/loopbackhttpserver.h"
#include "support/loopbackwebsocketserver.h"

using cxdata::AbstractCandleDownloader;
using cxdata::IPriceHistoryHandler;
using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteUpdate;
using cxdata::session::ChartSessionState;
namespace QuoteField = cxdata::marketdata::QuoteField;

namespace {

// Monday 2018-01-15 10:20:30 UTC.
constexpr qint64 kNow = 1516010400 + 20 * 60 + 30;
// Besides naming the symbol, this is the default in bitfinexPath(), so the rig's routes and the
// requests of these tests meet on one path without repeating it.
const QString kBtc = QStringLiteral("tBTCUSD");

// Builds the time in UTC, so the expected bar borders do not depend on the time zone of the
// machine that runs the tests.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Left out, lastDate is an invalid QDateTime, which asks for history up to now; a valid one ends
// the history there. That choice decides whether top-up stages follow the main request, so a test
// that wants a single request passes a past date.
cxdata::PriceHistoryRequest historyRequest(const QString &symbol, const QString &interval, int count,
                                           const QDateTime &lastDate = QDateTime(),
                                           QuotationSide side = QuotationSide::Last)
{
    cxdata::PriceHistoryRequest request;
    request.symbol = symbol;
    request.interval = interval;
    request.count = count;
    request.lastDate = lastDate;
    request.side = side;
    // Every downloaded bar counts; the mode's own rule is the shared assembly's.
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::FirstPrice;
    return request;
}

// Runs a downloader to its end; false when it did not finish exactly once.
bool runToEnd(AbstractCandleDownloader &downloader)
{
    // The spy has to be in place before run(): a request that is refused without any network
    // traffic may finish inside run() itself, and that signal must be counted too.
    QSignalSpy finished(&downloader, &AbstractCandleDownloader::finished);
    downloader.run();
    if (!QTest::qWaitFor([&] { return finished.count() >= 1; }, 5000))
        return false;
    // Reaching one signal is not enough. The extra 20 ms let a second finished() arrive, which the
    // comparison below then turns into a failure.
    QTest::qWait(20);
    return finished.count() == 1;
}

// "<code>|<limit>" of each candle request, in order.
QStringList stagesAsked(const LoopbackHttpServer &rest)
{
    // For "/v2/candles/trade:1h:tBTCUSD/hist" the section before the last is "trade:1h:tBTCUSD",
    // whose second part is "1h". With limit=400 the entry is "1h|400"; a request without a limit
    // gives an empty value and so "1h|".
    QStringList stages;
    for (const LoopbackHttpServer::Request &request : rest.requests())
        stages.append(request.path.section('/', -2, -2).section(':', 1, 1) + '|'
                      + request.query.queryItemValue("limit"));
    return stages;
}

// Serves both for setting routes and for counting requests. The path carries no query, since start
// and limit are looked at separately.
QString bitfinexPath(const QString &code, const QString &symbol = kBtc)
{
    return QStringLiteral("/v2/candles/trade:%1:%2/hist").arg(code, symbol);
}

// Member order matters here: the client is built from the addresses of both servers, so they have
// to be declared before it. The reverse order of destruction also keeps the servers alive until
// the client is gone.
struct BitfinexRig
{
    DrivenClock clock{at(kNow)};
    LoopbackHttpServer rest;
    LoopbackWebSocketServer stream;
    bfnx::BitfinexApiClient client{QSharedPointer<kestal::Log>(),
                                   {rest.url("/v2").toString(), stream.url("/ws/2").toString(), "BITFINEX"}};

    BitfinexRig()
    {
        // These seven codes are served for kBtc alone. A test that needs another answer sets the
        // same path again after building the rig, as the failure tests do, and a request for
        // another code or symbol has no route here.
        for (const char *code : {"1m", "5m", "15m", "30m", "1h", "3h", "1D"})
            rest.setRoute(bitfinexPath(QLatin1String(code)), candleanswers::bitfinexCandles);
    }
};

} // namespace

// QtTest runs the private slots in the order of their declaration. initTestCase() comes once
// before the tests, and a slot ending in _data supplies the rows for the slot of the same name.
class tst_restcandlefeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bitfinexStages_data();
    void bitfinexStages();
    void bitfinexTopUpStartsBeforeTheNewestCandle();
    void previousCloseModeKeepsTheCount();
    void bitfinexFailures_data();
    void bitfinexFailures();
    void bitfinexNetworkErrorOnALaterStage();
    void bitfinexErrorAnswerWithStatus200();
    void bitfinexReader();
    void binanceRequestAndReader();
    void bitfinexHandlerChannelsAndQuotes();
    void bitfinexAndEthfinexCountTheirIds();
    void binanceOneStreamPerSymbol();
};

void tst_restcandlefeeds::initTestCase()
{
    // Signal arguments kept by a QSignalSpy travel as QVariant, so their types have to be known to
    // the meta-type system before a test reads a response back out of a spy.
    cxdata::registerMarketDataMetaTypes();
}

// Each row gives the exact requests expected and the bars left after assembly. Four 1h candles
// make one H4 bar, so 100 bars ask for 400 and 300 bars would need 1200, which the limit cuts to
// 1000. Those 1000 hours do not begin on a four-hour border, so they touch 251 bars: 249 whole
// ones (996 hours) and a part at either end (4 hours together).
void tst_restcandlefeeds::bitfinexStages_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("upToNow");
    QTest::addColumn<QStringList>("stages");
    QTest::addColumn<int>("bars");
    QTest::newRow("H4 count 100, resampled") << "H4" << 100 << false << QStringList{"1h|400"} << 100;
    QTest::newRow("H4 count 300, capped") << "H4" << 300 << false << QStringList{"1h|1000"} << 251;
    // The empty limits belong to the top-up stages, which are bounded by their start time instead.
    // They fill the newest day rather than add bars, so the count stays at 10.
    QTest::newRow("D1 up to now") << "D1" << 10 << true << QStringList{"1D|10", "1h|", "1m|"} << 10;
    QTest::newRow("m15 up to now: no top-up") << "m15" << 50 << true << QStringList{"15m|50"} << 50;
    QTest::newRow("m30 up to now: minutes") << "m30" << 50 << true << QStringList{"30m|50", "1m|"} << 50;
    QTest::newRow("an hour ago: main only") << "H1" << 20 << false << QStringList{"1h|20"} << 20;
    // With a count of 0 the request carries no limit, and the number of bars is then whatever the
    // service answers, here 120.
    QTest::newRow("count 0: no limit") << "m5" << 0 << false << QStringList{"5m|"} << 120;
}

void tst_restcandlefeeds::bitfinexStages()
{
    QFETCH(QString, interval);
    QFETCH(int, count);
    QFETCH(bool, upToNow);
    QFETCH(QStringList, stages);
    QFETCH(int, bars);

    BitfinexRig rig;
    // The invalid date stands for "up to now". The other branch ends at 09:20:30, an hour before
    // the clock, which is far enough back for the downloader to leave the top-up out.
    const QDateTime last = upToNow ? QDateTime() : at(kNow - 3600);
    bfnx::BitfinexCandleDownloader downloader({}, &rig.client, historyRequest(kBtc, interval, count, last));
    QVERIFY(runToEnd(downloader));

    // The whole list is compared, so a missing stage, an additional one and a changed order all
    // fail here.
    QCOMPARE(stagesAsked(rig.rest), stages);
    QCOMPARE(downloader.errorKind(), int(AbstractCandleDownloader::NoError));
    const cxdata::PriceHistoryResponse response = downloader.response();
    QCOMPARE(response.samples.size(), bars);
    QCOMPARE(response.delayStatus, cxdata::marketdata::QuoteDelayStatus::Delayed);
    // Strictly rising times also rule out duplicates, which matters because the top-up stages
    // cover the same period as the newest candle of the main stage.
    for (int i = 1; i < response.samples.size(); ++i)
        QVERIFY(response.samples.timestamp.at(i) > response.samples.timestamp.at(i - 1));
}

void tst_restcandlefeeds::previousCloseModeKeepsTheCount()
{
    // Each bar opens at the close of the one before; the oldest fetched has none before it
    // and goes, so one bar more is fetched and the answer holds the count asked for.
    BitfinexRig rig;
    cxdata::PriceHistoryRequest request = historyRequest(kBtc, "H1", 20, at(kNow - 3600));
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::PreviousClose;
    bfnx::BitfinexCandleDownloader downloader({}, &rig.client, request);
    QVERIFY(runToEnd(downloader));

    // 20 bars asked for plus the one that is dropped make a limit of 21. Without the additional
    // bar the answer would hold 19.
    QCOMPARE(stagesAsked(rig.rest), QStringList{"1h|21"});
    const TACandles samples = downloader.response().samples;
    QCOMPARE(samples.size(), 20);
    // Starts at 1 because the bar that supplied the open of the first sample is no longer in the
    // answer, so index 0 has nothing to be compared with.
    for (int i = 1; i < samples.size(); ++i)
        QCOMPARE(samples.open.at(i), samples.close.at(i - 1));
}

// D1 up to now runs through the three stages, and the start of each top-up depends on the newest
// candle of the stage before. The expected values are worked out from the clock by integer
// division, which cuts a time down to the start of its day, hour or minute.
void tst_restcandlefeeds::bitfinexTopUpStartsBeforeTheNewestCandle()
{
    BitfinexRig rig;
    bfnx::BitfinexCandleDownloader downloader({}, &rig.client, historyRequest(kBtc, "D1", 10));
    QVERIFY(runToEnd(downloader));

    const QList<LoopbackHttpServer::Request> requests = rig.rest.requests();
    QCOMPARE(requests.size(), 3);
    // For the fixed clock this is 1515974400000, midnight, so the hourly stage has to start at
    // 1515974399000. The minute stage likewise starts at 1516010399000, one second before 10:00.
    const qint64 today = (kNow / 86400) * 86400 * 1000;
    const qint64 thisHour = (kNow / 3600) * 3600 * 1000;
    // The second of margin puts the open candle itself inside the requested range, so the finer
    // candles cover it from its beginning.
    QCOMPARE(requests.at(1).query.queryItemValue("start").toLongLong(), today - 1000);
    QCOMPARE(requests.at(2).query.queryItemValue("start").toLongLong(), thisHour - 1000);
    // Without an end the top-up reaches up to the present.
    QVERIFY(!requests.at(1).query.hasQueryItem("end"));
    QVERIFY(!requests.at(0).query.hasQueryItem("sort"));

    // The newest day is completed from the minutes up to now.
    const cxdata::PriceHistoryResponse response = downloader.response();
    // Two different times are checked: the sample keeps the start of its day, while lastBarTime is
    // the start of the newest minute, 10:20:00 or 1516011600000 for a clock at 10:20:30.
    QCOMPARE(response.samples.timestamp.constLast(), double(today));
    QCOMPARE(response.lastBarTime, double((kNow / 60) * 60 * 1000));
    QCOMPARE(response.lastBarVolume, 1.0);
}

// These requests have to be refused before anything is sent. The kinds are compared as plain
// numbers, 1 for a side that is not served and 2 for an interval. "m7" parses but has no matching
// candle code, while "x" does not parse at all, hence the two different texts.
void tst_restcandlefeeds::bitfinexFailures_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QuotationSide>("side");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("bid side") << "H1" << QuotationSide::Bid << 1 << "BITFINEX has support for Last history only";
    QTest::newRow("seconds") << "s30" << QuotationSide::Last << 2 << "interval error, not available from Bitfinex";
    QTest::newRow("m7") << "m7" << QuotationSide::Last << 2 << "interval error, not available from Bitfinex";
    QTest::newRow("unparsable") << "x" << QuotationSide::Last << 2 << "unknown interval error";
}

void tst_restcandlefeeds::bitfinexFailures()
{
    QFETCH(QString, interval);
    QFETCH(QuotationSide, side);
    QFETCH(int, kind);
    QFETCH(QString, text);

    BitfinexRig rig;
    bfnx::BitfinexCandleDownloader downloader({}, &rig.client, historyRequest(kBtc, interval, 10, QDateTime(), side));
    // A refusal has to end like a download does, with one finished(), or a caller waiting for the
    // signal would hang.
    QVERIFY(runToEnd(downloader));
    QCOMPARE(downloader.errorKind(), kind);
    QCOMPARE(downloader.errorText(), text);
    // Zero requests shows that the check comes before the network and not as a reading of the
    // service's own error.
    QCOMPARE(rig.rest.requestCount(), 0);
}

// The main stage succeeds and the hourly one loses its connection. The failure must throw away the
// daily candles already received, since an answer with an incomplete newest day would look like a
// finished one, and the minute stage must not be asked any more.
void tst_restcandlefeeds::bitfinexNetworkErrorOnALaterStage()
{
    BitfinexRig rig;
    rig.rest.setRoute(bitfinexPath("1h"), LoopbackHttpServer::Response::drop());
    bfnx::BitfinexCandleDownloader downloader({}, &rig.client, historyRequest(kBtc, "D1", 10));
    QVERIFY(runToEnd(downloader));

    QCOMPARE(downloader.errorKind(), int(AbstractCandleDownloader::RequestError));
    QVERIFY2(downloader.errorText().startsWith("BITFINEX: network error: "), qPrintable(downloader.errorText()));
    // The text after the prefix comes from the network layer and differs between platforms, so the
    // test demands that there is some but does not compare it.
    QVERIFY(downloader.errorText().size() > QStringLiteral("BITFINEX: network error: ").size());
    QVERIFY(downloader.response().samples.isEmpty());
    // Looks at the first entry alone, so it does not matter how many times the network layer tries
    // the dropped path before it gives up.
    QCOMPARE(stagesAsked(rig.rest).constFirst(), QStringLiteral("1D|10"));
    QCOMPARE(rig.rest.requestCount(bitfinexPath("1m")), 0);
}

// Here the transport succeeds and the body carries the failure, so the status code cannot decide.
// The array holds the word "error", a code and a message; the last two are joined into the text,
// and the prefix is "error:" rather than "network error:".
void tst_restcandlefeeds::bitfinexErrorAnswerWithStatus200()
{
    BitfinexRig rig;
    rig.rest.setRoute(bitfinexPath("1D"), LoopbackHttpServer::Response::json(R"(["error",10020,"time frame: invalid"])"));
    bfnx::BitfinexCandleDownloader downloader({}, &rig.client, historyRequest(kBtc, "D1", 10));
    QVERIFY(runToEnd(downloader));

    QCOMPARE(downloader.errorKind(), int(AbstractCandleDownloader::RequestError));
    QCOMPARE(downloader.errorText(), QStringLiteral("BITFINEX: error: 10020 time frame: invalid"));
    QVERIFY(downloader.response().samples.isEmpty());
    // The failed main stage ends the download, so the hourly top-up that D1 would need is not
    // requested.
    QCOMPARE(rig.rest.requestCount(bitfinexPath("1h")), 0);
}

void tst_restcandlefeeds::bitfinexReader()
{
    // Newest first; a row without a time, one that is no row, and one with a cell that is no
    // number or is missing, are no candles.
    const QJsonArray rows{QJsonArray{120000, 1, 2, 3, 0.5, 7}, QJsonArray{60000, 4, 5, 6, 3.5, 8},
                          QJsonArray{"x", 1, 1, 1, 1, 1}, "row", QJsonArray{180000, "1", 2}};
    // Five rows go in and two candles come out. The input runs from 120000 down to 60000 and the
    // result is turned round, oldest first, as the samples of a chart need it.
    const QVector<ExchangeCandle> candles = bfnx::BitfinexCandleDownloader::readCandles(rows);
    QCOMPARE(candles.size(), 2);
    QCOMPARE(candles.at(0).time, qint64(60000));
    // The cells are time, open, close, high, low, volume. The close stands before the high, and
    // the six values of this row all differ, so reading two columns in the wrong order shows up in
    // one of these comparisons.
    QCOMPARE(candles.at(0).open, 4.0);
    QCOMPARE(candles.at(0).close, 5.0);
    QCOMPARE(candles.at(0).high, 6.0);
    QCOMPARE(candles.at(0).low, 3.5);
    QCOMPARE(candles.at(0).volume, 8.0);
    QCOMPARE(candles.at(1).time, qint64(120000));
}

void tst_restcandlefeeds::binanceRequestAndReader()
{
    DrivenClock clock{at(kNow)};
    LoopbackHttpServer rest;
    rest.setRoute("/api/v1/klines", candleanswers::binanceKlines);
    bncq::BinanceApiClient client{QSharedPointer<kestal::Log>()};
    // The loopback address has to be set before the downloader runs, as this client does not take
    // it in its constructor.
    client.setRestBaseUrl(rest.url(QString()).toString());

    bncq::BinanceCandleDownloader downloader({}, &client, historyRequest("BTCUSDT", "m15", 600));
    QVERIFY(runToEnd(downloader));
    // 600 bars of 15 minutes fit into one request, and although the history runs up to now there
    // is no second stage as there is for Bitfinex.
    QCOMPARE(rest.requestCount(), 1);
    // Compares the raw target, so the names, the order and the absence of further parameters such
    // as a start time are fixed too.
    QCOMPARE(rest.lastRequest().target, QByteArray("/api/v1/klines?symbol=BTCUSDT&interval=15m&limit=600"));
    QCOMPARE(downloader.response().samples.size(), 600);

    // Prices are written as text; numbers in their place are read as numbers. A row at the
    // epoch or with a cell that is no number is no candle.
    const QJsonArray rows{QJsonArray{60000, "1.5", "2.5", "0.5", "2", "3", 119999},
                          QJsonArray{120000, 2, 3.5, 1.5, 3, 4, 179999}, QJsonArray{"t", "1", "1", "1", "1", "1"},
                          QJsonArray{0, "x"}};
    const QVector<ExchangeCandle> candles = bncq::BinanceCandleDownloader::readKlines(rows);
    // Two of the four rows remain, in the order they came. The cells run time, open, high, low,
    // close, volume, so unlike a Bitfinex row the high comes directly after the open.
    QCOMPARE(candles.size(), 2);
    QCOMPARE(candles.at(0).high, 2.5);
    QCOMPARE(candles.at(1).open, 2.0);
    QCOMPARE(candles.at(1).high, 3.5);
    QCOMPARE(candles.at(1).low, 1.5);
    QCOMPARE(candles.at(1).close, 3.0);
    QCOMPARE(candles.at(1).volume, 4.0);
}

void tst_restcandlefeeds::bitfinexHandlerChannelsAndQuotes()
{
    BitfinexRig rig;
    QSharedPointer<FakeSymbolRecordProvider> provider(new FakeSymbolRecordProvider);
    provider->addRecord("BITFINEX", kBtc, {{"BITFINEX", "Bitfinex", kBtc}});
    bfnx::BitfinexPriceHistoryHandler handler({}, &rig.client, "BITFINEX", provider);
    // One list for all three signals, because separate lists would not show whether the quote goes
    // out before or after its prices.
    QStringList order;
    QList<PriceUpdate> prices;
    QList<QuoteUpdate> quotes;
    connect(&handler, &IPriceHistoryHandler::priceUpdated, [&](IPriceHistoryHandler *, const PriceUpdate &u) {
        prices.append(u);
        order.append("price");
    });
    connect(&handler, &IPriceHistoryHandler::pricesUpdated,
            [&](IPriceHistoryHandler *, const QVector<PriceUpdate> &batch) {
                prices += batch.toList();
                order.append(QStringLiteral("prices %1").arg(batch.size()));
            });
    connect(&handler, &IPriceHistoryHandler::quoteUpdated, [&](IPriceHistoryHandler *, const QuoteUpdate &u) {
        quotes.append(u);
        order.append("quote");
    });
    // As the client hands its worker's batches on.
    // As the client hands its worker's batches on: the worker reads the ticker at the clock's
    // time (or drops it).
    const auto ticker1 = [&](const QJsonArray &values) {
        bfnx::TickerEvent ticker;
        if (!bfnx::readTicker(kBtc, "BTCUSD", values, rig.clock.currentMSecsSinceEpoch(), &ticker))
            return;
        // The same ticker is sent on both signals, single and batched, as the client does. The
        // handler must make one quote and one batch of prices out of the pair, not two of each.
        emit rig.client.tickerEvent(ticker);
        emit rig.client.tickerEvents({ticker});
    };
    const auto trade1 = [&](const bfnx::TradeEvent &trade) {
        emit rig.client.tradeEvents({trade});
        emit rig.client.lastTradeEvent(trade);
    };

    // A chart listens to trades, a quote owner to the ticker.
    handler.subscribePrices(kBtc);
    // Waiting for the first frame before the next subscription fixes which frame is which, so they
    // can be checked by index below.
    QVERIFY(QTest::qWaitFor([&] { return rig.stream.textFrames(0).size() >= 1; }, 5000));
    handler.subscribeQuotes(kBtc, 3);
    QVERIFY(QTest::qWaitFor([&] { return rig.stream.textFrames(0).size() >= 2; }, 5000));
    const QStringList frames = rig.stream.textFrames(0);
    QVERIFY(frames.at(0).contains(R"("channel":"trades")"));
    QVERIFY(frames.at(1).contains(R"("channel":"ticker")"));
    QCOMPARE(handler.tradesChannelCount(kBtc), 1);
    QCOMPARE(handler.tickerChannelCount(kBtc), 1);

    // The cells used are 0 for the bid, 2 for the ask, 5 for the relative change and 6 for the
    // last price. The change comes as a fraction: 0.0123 becomes 1.23 percent.
    const QJsonArray ticker{9000.5, 1.0, 9001.5, 2.0, 110.0, 0.0123, 9001.0, 500.0, 9100.0, 8900.0};
    ticker1(ticker);
    // Checked straight after the emit with no event loop in between, so the handler has to pass
    // its updates on within the call, the quote first and then both prices in one batch.
    QCOMPARE(order, (QStringList{"quote", "prices 2"}));
    const QuoteUpdate first = quotes.constFirst();
    QCOMPARE(first.values.value(QuoteField::ChangePercent).toDouble(0.0), 1.23);
    QCOMPARE(first.values.value(QuoteField::Last).toDouble(0.0), 9001.0);
    QCOMPARE(first.values.value(QuoteField::Bid).toDouble(0.0), 9000.5);
    QCOMPARE(first.values.value(QuoteField::Ask).toDouble(0.0), 9001.5);
    // For the first quote of a symbol the delay flag counts as changed, so a listener learns it
    // without asking.
    QVERIFY(first.changedFields.contains(QuoteField::Delayed));
    // The bid and ask as a quote, the ticker's own last price (not the bid) as the last.
    QCOMPARE(prices.at(0), PriceUpdate(kBtc, 9000.5, 9001.5, 0.0, kNow * 1000,
                                       cxdata::marketdata::QuoteDelayStatus::RealTime));
    QCOMPARE(prices.at(1), PriceUpdate(kBtc, 9001.0, 0.0, kNow * 1000, cxdata::marketdata::QuoteDelayStatus::RealTime));

    // The same ticker again changes nothing; a change that is no number keeps its field.
    QJsonArray odd = ticker;
    // Cell 5 becomes text while the rest stays the same, so an unreadable change must leave the
    // earlier 1.23 standing instead of turning it into 0.
    odd[5] = QStringLiteral("n/a");
    ticker1(odd);
    QVERIFY(quotes.constLast().changedFields.isEmpty());
    QCOMPARE(quotes.constLast().values.value(QuoteField::ChangePercent).toDouble(0.0), 1.23);

    // Trades come read: their price, time and minute volume go on as they are.
    trade1(bfnx::TradeEvent{kBtc, 9002.0, 0.5, 1516010430123, 0.75});
    // The volume passed on is the minute volume 0.75, not the 0.5 of the trade. The time is the
    // trade's own, 10:00:30.123, although the clock stands at 10:20:30.
    QCOMPARE(prices.constLast(), PriceUpdate(kBtc, 9002.0, 0.75, 1516010430123, cxdata::marketdata::QuoteDelayStatus::RealTime));
    // Two prices from each ticker and one from the trade make 5. The repeated ticker changed no
    // quote field but still gave its prices.
    QCOMPARE(prices.size(), 5);

    // 10800 seconds are the three hours that have a candle code of their own; two hours have none
    // and are not offered.
    QVERIFY(handler.isIntervalSupported(10800));
    QVERIFY(!handler.isIntervalSupported(7200));
}

void tst_restcandlefeeds::bitfinexAndEthfinexCountTheirIds()
{
    BitfinexRig rig;
    // One server plays both services, told apart by the "/eth" prefix, so the number of requests
    // on this path belongs to the second client alone.
    rig.rest.setRoute("/eth/v2/candles/trade:1h:tBTCUSD/hist", candleanswers::bitfinexCandles);
    bfnx::BitfinexApiClient ethfinex{QSharedPointer<kestal::Log>(),
                                     {rig.rest.url("/eth/v2").toString(), rig.stream.url("/ws/2").toString(), "ETHFINEX"}};
    QSharedPointer<FakeSymbolRecordProvider> provider(new FakeSymbolRecordProvider);
    provider->addRecord("BITFINEX", kBtc, {{"BITFINEX", "Bitfinex", kBtc}});
    // The foreign source is listed first on purpose: a handler that simply took the first source,
    // or all of them, would fail the count at the end.
    provider->addRecord("ETHFINEX", kBtc, {{"BITFINEX", "Bitfinex", kBtc}, {"ETHFINEX", "Ethfinex", kBtc}});
    bfnx::BitfinexPriceHistoryHandler bitfinexHandler({}, &rig.client, "BITFINEX", provider);
    bfnx::BitfinexPriceHistoryHandler ethfinexHandler({}, &ethfinex, "ETHFINEX", provider);

    const auto request = historyRequest(kBtc, "H1", 10, at(kNow - 3600));
    QVERIFY(bitfinexHandler.requestPriceHistory(request).isEmpty()); // not ready yet
    bitfinexHandler.subscribePrices(kBtc);
    ethfinexHandler.subscribePrices(kBtc);
    provider->announce({"BITFINEX", "ETHFINEX"});
    QTRY_COMPARE(bitfinexHandler.chartSessionState(), ChartSessionState::Connected);
    QTRY_COMPARE(ethfinexHandler.chartSessionState(), ChartSessionState::Connected);

    QSignalSpy finished(&ethfinexHandler, &IPriceHistoryHandler::requestFinished);
    // The refused request above used up no number, so the first accepted one is bfnx_1. Both
    // handlers use the same prefix and count for themselves, so an id is unique within one handler
    // but not across the two.
    QCOMPARE(bitfinexHandler.requestPriceHistory(request), QStringLiteral("bfnx_1"));
    QCOMPARE(bitfinexHandler.requestPriceHistory(request), QStringLiteral("bfnx_2"));
    QCOMPARE(ethfinexHandler.requestPriceHistory(request), QStringLiteral("bfnx_1"));
    QVERIFY(finished.wait(5000));
    // Ethfinex takes its own source only: "BITFINEX" is another feed's.
    QCOMPARE(rig.rest.requestCount("/eth/v2/candles/trade:1h:tBTCUSD/hist"), 1);
    QVERIFY(!finished.constFirst().constFirst().value<cxdata::PriceHistoryResponse>().samples.isEmpty());
}

void tst_restcandlefeeds::binanceOneStreamPerSymbol()
{
    DrivenClock clock{at(kNow)};
    LoopbackWebSocketServer stream;
    LoopbackHttpServer rest;
    rest.setRoute("/api/v1/klines", candleanswers::binanceKlines);
    QSharedPointer<FakeSymbolRecordProvider> provider(new FakeSymbolRecordProvider);
    provider->addRecord("BINANCE", "BTCUSDT", {{"BINANCE", "Binance", "BTCUSDT"}});
    bncq::BinanceApiClient client{QSharedPointer<kestal::Log>()};
    client.setRestBaseUrl(rest.url(QString()).toString());
    bncq::BinancePriceHistoryHandler handler({}, &client, "BINANCE", provider);
    // The address has to be changed before the first subscription, because that is what opens the
    // stream.
    handler.binance()->setUrl(stream.url(QString()));
    QList<PriceUpdate> prices;
    onEachPrice(&handler, [&](const PriceUpdate &u) { prices.append(u); });

    provider->announce({"BINANCE"});
    // The record is already announced, so what holds the request back is the missing stream. The
    // empty id marks the refusal, and the later "binance_1" shows that it was not counted.
    QVERIFY(handler.requestPriceHistory(historyRequest("BTCUSDT", "H1", 10)).isEmpty()); // no stream yet
    handler.subscribePrices("BTCUSDT");
    handler.subscribeQuotes("BTCUSDT", 1);
    handler.addToInternalWatchlist("BTCUSDT");
    QTRY_COMPARE(handler.chartSessionState(), ChartSessionState::Connected);
    QCOMPARE(stream.connectionCount(), 1);
    // The stream name takes the symbol in lower case, while requests, records and updates keep
    // "BTCUSDT".
    QCOMPARE(stream.connection(0).requestUrl.path(), QStringLiteral("/ws/btcusdt@aggTrade"));
    QCOMPARE(handler.tradesChannelCount("BTCUSDT"), 3); // uses of the one stream

    QCOMPARE(handler.requestPriceHistory(historyRequest("BTCUSDT", "H1", 10)), QStringLiteral("binance_1"));

    // A trade without a price that is a number gives no price; the rest of its batch does.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    emit handler.binance()->tradeEvents("BTCUSDT", {bncq::TradeEvent{"BTCUSDT", nan, 1.0, 1516011630000, 1.0}});
    // A batch with nothing usable must stay silent rather than pass on a price of NaN or 0, which
    // would spoil the bar it is added to.
    QVERIFY(prices.isEmpty());
    emit handler.binance()->tradeEvents("BTCUSDT", {bncq::TradeEvent{"BTCUSDT", nan, 1.0, 1516011630000, 1.0},
                                                   bncq::TradeEvent{"BTCUSDT", 250.5, 1.0, 1516011630000, 1.0}});
    QCOMPARE(prices.size(), 1);
    QCOMPARE(prices.constLast(), PriceUpdate("BTCUSDT", 250.5, 1.0, 1516011630000, cxdata::marketdata::QuoteDelayStatus::RealTime));

    // The stream stays while any of the three uses it.
    handler.unsubscribePrices("BTCUSDT");
    handler.unsubscribeQuotes("BTCUSDT", 1);
    // Gives a stream that was closed too early the time to show it; checked at once, the
    // connection might still be counted as open.
    QTest::qWait(50);
    QCOMPARE(stream.openConnectionCount(), 1);
    handler.removeFromInternalWatchlist("BTCUSDT");
    // Removing the last of the three uses closes the stream. The closing reaches the server
    // through the event loop, so this comparison has to wait.
    QTRY_COMPARE(stream.openConnectionCount(), 0);
    QCOMPARE(handler.chartSessionState(), ChartSessionState::Disconnected);
    QVERIFY(!handler.isIntervalSupported(259200));
}

QTEST_GUILESS_MAIN(tst_restcandlefeeds)
#include "tst_restcandlefeeds.moc"
