// The symbol catalogue's JSON form entry by entry, the record provider's lookups and
// announcements, and the catalogue shipped with the program: every entry accepted, written
// in its feed's symbol form, with a history source its feed can use, and served by the
// handler registered for the feed.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtcapiclient.h"
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"
#include "exchanges/adapters/huobi/huobiapiclient.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/adapters/okex/okexapiclient.h"
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"
#include "exchanges/adapters/poloniex/poloniexapiclient.h"
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpusherclient.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/rp/rpsymbolcatalogue.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/testpaths.h"

using Log = QSharedPointer<kestal::Log>;
using Provider = QSharedPointer<cxdata::ISymbolRecordProvider>;

namespace {

// Serves both as the set of feeds handed to parse and as the source of the per-feed rows of
// shippedCatalogue. A feed added here also needs a branch in makeHandler and a pattern in
// symbolForm, or its row fails.
const QVector<fx::DataFeed> kFeeds{"GDAX",    "GEMINI", "BITSTAMP", "BITFINEX", "BINANCE", "OKEX",
                                   "HITBTC",  "POLONIEX", "WEX",    "HUOBI",    "ETHFINEX"};

// Malformed text gives a null document instead of an error, and parse treats that like any other
// non-array. A row that expects rejection therefore needs well-formed JSON to prove what its name
// says.
QJsonDocument entries(const QByteArray &json)
{
    return QJsonDocument::fromJson(json);
}

// Flattens each source to feed:exchange:symbol so that one comparison covers both content and
// order. A source without an exchange keeps the empty middle part, as in "GDAX::BTC-USD".
QStringList historyOf(const cxdata::SymbolRecord &record)
{
    QStringList sources;
    for (const auto &source : record.history)
        sources.append(source->dataFeed + QLatin1Char(':') + source->exchange + QLatin1Char(':') + source->symbol);
    return sources;
}

// Each feed's handler, built as the start-up wiring builds it.
cxdata::IPriceHistoryHandler *makeHandler(const QString &feed, const Provider &provider, QObject *owner)
{
    // Feed names are compared exactly, letter case included. Handlers and clients get the owner as
    // parent, so they live as long as the object the calling test declares for them.
    if (feed == QLatin1String("GDAX"))
        return new gdax::GdaxPriceHistoryHandler(Log(), new gdax::Client(Log(), owner), feed, provider, owner);
    if (feed == QLatin1String("GEMINI"))
        return new gemq::GemPriceHistoryHandler(Log(), feed, provider, owner);
    if (feed == QLatin1String("BITSTAMP"))
        return new bstamp::BitstampPriceHistoryHandler(Log(), new bstamp::BitstampApiClient(Log(), owner), feed,
                                                       provider, owner);
    // Two feeds share this adapter and differ in the feed name passed to client and handler. The
    // endpoints point at the local machine, so no request made through them can reach the
    // exchange.
    if (feed == QLatin1String("BITFINEX") || feed == QLatin1String("ETHFINEX")) {
        auto *client = new bfnx::BitfinexApiClient(
            Log(), {QStringLiteral("https://127.0.0.1/v2"), QStringLiteral("wss://127.0.0.1/ws/2"), feed}, owner);
        return new bfnx::BitfinexPriceHistoryHandler(Log(), client, feed, provider, owner);
    }
    if (feed == QLatin1String("BINANCE"))
        return new bncq::BinancePriceHistoryHandler(Log(), new bncq::BinanceApiClient(Log(), owner), feed, provider,
                                                    owner);
    if (feed == QLatin1String("OKEX"))
        return new okex::OkexPriceHistoryHandler(Log(), new okex::OkexApiClient(Log(), owner), feed, provider, owner);
    if (feed == QLatin1String("HITBTC"))
        return new hitb::HitBtcPriceHistoryHandler(Log(), new hitb::HitBtcApiClient(Log(), owner), feed, provider,
                                                   owner);
    if (feed == QLatin1String("POLONIEX"))
        return new polo::PoloniexPriceHistoryHandler(Log(), new polo::PoloniexApiClient(Log(), owner), feed,
                                                     provider, owner);
    if (feed == QLatin1String("WEX"))
        return new wex::WexPriceHistoryHandler(Log(), new wex::WexPusherClient(Log(), owner), feed, provider, owner);
    if (feed == QLatin1String("HUOBI"))
        return new huobi::HuobiPriceHistoryHandler(Log(), new huobi::HuobiApiClient(Log(), owner), feed, provider,
                                                   owner);
    // Callers check for null before registering the handler, so a feed without a branch fails its
    // row there.
    return nullptr;
}

// How each feed's adapter writes its symbols.
QRegularExpression symbolForm(const QString &feed)
{
    // The patterns describe spelling only: letter case, separator and prefix. Whether a symbol is
    // actually listed is left to the catalogue checks.
    static const QHash<QString, QString> forms{
        {"GDAX", "[A-Z]+-[A-Z]+"},   {"GEMINI", "[a-z]+"},      {"BITSTAMP", "[a-z]+"},  {"BITFINEX", "t[A-Z]+"},
        {"ETHFINEX", "t[A-Z]+"},     {"BINANCE", "[A-Z]+"},     {"OKEX", "[a-z]+_[a-z]+"}, {"HITBTC", "[A-Z]+"},
        {"POLONIEX", "[A-Z]+_[A-Z]+"}, {"WEX", "[a-z]+_[a-z]+"}, {"HUOBI", "[a-z]+"},
    };
    // Anchoring makes the pattern cover the whole symbol; otherwise "[a-z]+" would accept
    // "btc_usd" by matching just "btc". The fallback "(?!)" can never match, so a feed without a
    // pattern fails on its first symbol instead of passing unchecked.
    return QRegularExpression(QRegularExpression::anchoredPattern(forms.value(feed, QStringLiteral("(?!)"))));
}

} // namespace

// Qt Test runs initTestCase first and then the slots in declaration order, calling a slot once per
// row when a slot of the same name ending in _data exists. The entry, order and provider tests use
// inline JSON; the rest read the shipped array loaded at the start.
class tst_rpsymbolcatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entry_data();
    void entry();
    void rowsAndRecordsKeepFileOrder();
    void providerLookupAndAnnouncements();
    void shippedCatalogue_data();
    void shippedCatalogue();
    void shippedCatalogueCoversTheDefaults();
    void typedSymbolTakesTheFeedsSpelling_data();
    void typedSymbolTakesTheFeedsSpelling();

private:
    // Filled once by initTestCase and only read afterwards. If the loading fails, Qt Test runs
    // none of the test functions, so they can rely on a non-empty array.
    QJsonArray m_shipped;
};

void tst_rpsymbolcatalogue::initTestCase()
{
    // QSignalSpy can record only arguments whose types the meta-type system knows, so registration
    // comes before any spy is created.
    cxdata::registerMarketDataMetaTypes();
    // The path is looked up by an environment variable's name, so the test run has to supply it;
    // otherwise the open below fails and nothing else runs.
    QFile file(testsupport::pathFromEnvironment("ORVANE_SYMBOL_CATALOGUE"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    m_shipped = document.array();
    QVERIFY(!m_shipped.isEmpty());
}

// Each row holds a single array element without the brackets, which entry() adds. The columns
// after "accepted" are placeholders in rejected rows, because entry() returns before comparing
// them.
void tst_rpsymbolcatalogue::entry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<int>("pipValue");
    QTest::addColumn<int>("priceScale");
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<QStringList>("history");

    const QStringList none;
    // Feed names are matched with their letter case, so "gdax" is not taken for the registered
    // "GDAX".
    QTest::newRow("lower-case feed") << QByteArray(R"({"data_feed": "gdax", "symbol": "BTC-USD"})") << false
                                     << QString() << 0 << 0 << none << none;
    // Relies on this feed being absent from kFeeds; registering it there would turn the row into
    // an accepted entry.
    QTest::newRow("feed not registered") << QByteArray(R"({"data_feed": "KRAKEN", "symbol": "XBTUSD"})") << false
                                         << QString() << 0 << 0 << none << none;
    QTest::newRow("feed not a string") << QByteArray(R"({"data_feed": ["GDAX"], "symbol": "BTC-USD"})") << false
                                       << QString() << 0 << 0 << none << none;
    QTest::newRow("symbol missing") << QByteArray(R"({"data_feed": "GDAX"})") << false << QString() << 0 << 0
                                    << none << none;
    QTest::newRow("symbol empty") << QByteArray(R"({"data_feed": "GDAX", "symbol": ""})") << false << QString() << 0
                                  << 0 << none << none;
    QTest::newRow("symbol a number") << QByteArray(R"({"data_feed": "GDAX", "symbol": 42})") << false << QString()
                                     << 0 << 0 << none << none;
    // The element becomes a bare string inside the array, which must be skipped without upsetting
    // the parse.
    QTest::newRow("element not an object") << QByteArray(R"("GDAX")") << false << QString() << 0 << 0 << none
                                           << none;
    // With only the two required fields, the pip value falls back to 1 and the price scale to 100,
    // and the display text is the symbol alone because there is no exchange to prefix.
    QTest::newRow("defaults") << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD"})") << true
                              << QStringLiteral("BTC-USD") << 1 << 100 << none << none;
    QTest::newRow("exchange in display text")
        << QByteArray(R"({"data_feed": "OKEX", "symbol": "btc_usdt", "exchange": "OKEx"})") << true
        << QStringLiteral("OKEx:btc_usdt") << 1 << 100 << none << none;
    // The two numbers are judged separately: 0.5 comes out as 1, the same as a missing pip value,
    // while the valid scale of 10 is kept.
    QTest::newRow("pip value a fraction, price scale 10")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "pip_value": 0.5, "price_scale": 10})") << true
        << QStringLiteral("BTC-USD") << 1 << 10 << none << none;
    // Strings are not converted to numbers: "5" and "10" give 1 and 100, the values used when the
    // fields are missing.
    QTest::newRow("numbers as strings")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "pip_value": "5", "price_scale": "10"})")
        << true << QStringLiteral("BTC-USD") << 1 << 100 << none << none;
    QTest::newRow("whole numbers")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "ETH-BTC", "pip_value": 5, "price_scale": 100000})")
        << true << QStringLiteral("ETH-BTC") << 5 << 100000 << none << none;
    // 1e12 is a whole number but larger than a 32-bit int can hold, so the result is the default
    // of 100 and not a truncated value.
    QTest::newRow("price scale beyond int")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "price_scale": 1e12})") << true
        << QStringLiteral("BTC-USD") << 1 << 100 << none << none;
    QTest::newRow("aliases sorted, duplicates removed")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "aliases": ["XBT", "BTC", "XBT"]})") << true
        << QStringLiteral("BTC-USD") << 1 << 100 << QStringList{"BTC", "XBT"} << none;
    // An alias of the wrong type is not dropped; it stays in the list as an empty string, and the
    // entry is still accepted.
    QTest::newRow("alias a number")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "aliases": [7]})") << true
        << QStringLiteral("BTC-USD") << 1 << 100 << QStringList{""} << none;
    // A lone string is not promoted to a one-element list. The field is ignored and the entry
    // survives.
    QTest::newRow("aliases not an array")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "aliases": "XBT"})") << true
        << QStringLiteral("BTC-USD") << 1 << 100 << none << none;
    // Of six sources, two remain. The GEMINI one goes although that feed is registered, so
    // registration alone does not make a history source; CRYPTOWATCH stays although it is not in
    // kFeeds. The empty symbol, the bare string and the lower-case feed are dropped, and the last
    // GDAX source is kept in second place.
    QTest::newRow("history sources filtered, order kept")
        << QByteArray(R"({"data_feed": "GEMINI", "symbol": "btcusd", "history": [
               {"data_feed": "GEMINI", "symbol": "btcusd"},
               {"data_feed": "CRYPTOWATCH", "exchange": "gemini", "symbol": "btcusd"},
               {"data_feed": "GDAX", "symbol": ""},
               "GDAX",
               {"data_feed": "gdax", "symbol": "BTC-USD"},
               {"data_feed": "GDAX", "symbol": "BTC-USD"}]})")
        << true << QStringLiteral("btcusd") << 1 << 100 << none
        << QStringList{"CRYPTOWATCH:gemini:btcusd", "GDAX::BTC-USD"};
    // An object in place of the array leaves the history empty, but does not cost the entry its
    // place in the catalogue.
    QTest::newRow("history not an array")
        << QByteArray(R"({"data_feed": "GDAX", "symbol": "BTC-USD", "history": {"data_feed": "GDAX"}})") << true
        << QStringLiteral("BTC-USD") << 1 << 100 << none << none;
}

// Parses one element on its own, then checks that the display row and the record made from it
// agree with the expected values and with each other.
void tst_rpsymbolcatalogue::entry()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    QFETCH(QString, displayText);
    QFETCH(int, pipValue);
    QFETCH(int, priceScale);
    QFETCH(QStringList, aliases);
    QFETCH(QStringList, history);

    const rp::RpSymbolCatalogue catalogue = rp::RpSymbolCatalogue::parse(entries("[" + json + "]"), kFeeds);
    QCOMPARE(catalogue.records.size(), accepted ? 1 : 0);
    QCOMPARE(catalogue.rows.size(), catalogue.records.size());
    // Ends rejected rows here, since the first() calls below need a non-empty list.
    if (!accepted)
        return;
    const cxdata::SymbolRecord &record = *catalogue.records.first();
    const rp::RpCatalogueRow &row = catalogue.rows.first();
    QCOMPARE(row.displayText, displayText);
    // Parsing knows nothing of subscriptions, so a new row starts at zero.
    QCOMPARE(row.subscribed, 0);
    QCOMPARE(row.aliases, aliases);
    QCOMPARE(record.aliases, aliases);
    QCOMPARE(record.pipValue, pipValue);
    QCOMPARE(record.priceScale, priceScale);
    QCOMPARE(historyOf(record), history);
    // The row must yield the same chart symbol as the record's symbol and feed, which ties the
    // displayed row to the record that the provider looks up.
    QCOMPARE(row.chartSymbol(), fx::ChartSymbol(record.symbol, record.dataFeed));
}

// Puts an entry to be skipped between two good ones, to show that a skip leaves no gap and that
// rows and records stay parallel.
void tst_rpsymbolcatalogue::rowsAndRecordsKeepFileOrder()
{
    const QByteArray json = R"([
        {"data_feed": "GDAX", "symbol": "ETH-EUR", "description": "Ether"},
        {"data_feed": "gdax", "symbol": "BTC-EUR"},
        {"data_feed": "BINANCE", "symbol": "BTCUSDT", "exchange": "Binance"}])";
    const rp::RpSymbolCatalogue catalogue = rp::RpSymbolCatalogue::parse(entries(json), kFeeds);
    QCOMPARE(catalogue.rows.size(), 2);
    QCOMPARE(catalogue.rows.at(0).symbol, QStringLiteral("ETH-EUR"));
    QCOMPARE(catalogue.rows.at(0).description, QStringLiteral("Ether"));
    // Index 1 is the third entry of the text, because the lower-case "gdax" entry before it was
    // skipped.
    QCOMPARE(catalogue.records.at(1)->exchange, QStringLiteral("Binance"));

    // Without registered feeds every entry is skipped, and a document that is no array is empty.
    QVERIFY(rp::RpSymbolCatalogue::parse(entries(json), {}).records.isEmpty());
    QVERIFY(rp::RpSymbolCatalogue::parse(entries(R"({"data_feed": "GDAX"})"), kFeeds).records.isEmpty());
}

// Takes one provider through its states: empty, filled, and emptied again, with one announcement
// for each call of setRecords.
void tst_rpsymbolcatalogue::providerLookupAndAnnouncements()
{
    rp::RpSymbolRecordProvider provider;
    QSignalSpy dataLoaded(&provider, &cxdata::ISymbolRecordProvider::dataLoaded);
    QVERIFY(!provider.symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD")));

    // The second entry carries the first one's symbol as an alias, and the third repeats the first
    // one's feed and symbol, so a lookup that was too loose or picked the last duplicate would
    // return a wrong record.
    const QByteArray json = R"([
        {"data_feed": "GDAX", "symbol": "BTC-USD", "description": "first"},
        {"data_feed": "BINANCE", "symbol": "BTCUSDT", "aliases": ["BTC-USD"]},
        {"data_feed": "GDAX", "symbol": "BTC-USD", "description": "second"}])";
    provider.setRecords(rp::RpSymbolCatalogue::parse(entries(json), kFeeds).records);
    QCOMPARE(dataLoaded.count(), 1);
    // takeFirst also removes the recorded signal, so the later count of 1 refers to the second
    // announcement alone.
    auto feeds = dataLoaded.takeFirst().at(0).value<QVector<fx::DataFeed>>();
    // Sorted because the order of the announced feeds is not part of the check. Three records
    // yield two feeds, so GDAX is named once despite its duplicate.
    std::sort(feeds.begin(), feeds.end());
    QCOMPARE(feeds, (QVector<fx::DataFeed>{"BINANCE", "GDAX"}));

    // Exact feed and symbol; the first of duplicates; aliases and letter case do not count.
    const cxdata::SymbolRecordPtr first = provider.symbolRecord(fx::ChartSymbol("BTC-USD", fx::DataFeed("GDAX")));
    QVERIFY(first);
    QCOMPARE(first->description, QStringLiteral("first"));
    // "BTC-USD" exists for this feed only as an alias of BTCUSDT, which an exact lookup must not
    // follow.
    QVERIFY(!provider.symbolRecord(fx::DataFeed("BINANCE"), QStringLiteral("BTC-USD")));
    QVERIFY(!provider.symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("btc-usd")));

    // An empty catalogue is announced too; a record handed out earlier stays valid.
    provider.setRecords({});
    QCOMPARE(dataLoaded.count(), 1);
    QVERIFY(dataLoaded.at(0).at(0).value<QVector<fx::DataFeed>>().isEmpty());
    QVERIFY(!provider.symbolRecord(fx::DataFeed("GDAX"), QStringLiteral("BTC-USD")));
    QCOMPARE(first->symbol, QStringLiteral("BTC-USD"));
}

// One row per feed, so a failure names the feed and the other feeds are still checked.
void tst_rpsymbolcatalogue::shippedCatalogue_data()
{
    QTest::addColumn<QString>("feed");
    for (const fx::DataFeed &feed : kFeeds)
        QTest::newRow(qPrintable(feed.name())) << feed.name();
}

// Joins the parsed file, the provider, the mediator and the feed's real handler, then checks each
// of the feed's records from spelling through to the attributes the handler returns.
void tst_rpsymbolcatalogue::shippedCatalogue()
{
    QFETCH(QString, feed);

    // Nothing in the shipped file may be skipped.
    const rp::RpSymbolCatalogue catalogue = rp::RpSymbolCatalogue::parse(QJsonDocument(m_shipped), kFeeds);
    // parse skips bad entries silently, so comparing the sizes is what reveals a faulty entry in
    // the file.
    QCOMPARE(catalogue.records.size(), m_shipped.size());

    // Declared first and so destroyed last: the mediator goes first, then this test's reference to
    // the provider, and finally the handler and client that the owner holds as children.
    QObject owner;
    auto provider = QSharedPointer<rp::RpSymbolRecordProvider>(new rp::RpSymbolRecordProvider, &QObject::deleteLater);
    cxdata::marketdata::PriceHistoryMediator mediator;
    cxdata::IPriceHistoryHandler *handler = makeHandler(feed, provider, &owner);
    QVERIFY(handler);
    mediator.registerHandler(handler, fx::DataFeed(feed));
    // Filled only once the handler is built and registered, because setRecords announces the data
    // at that moment and an object created later would miss the signal.
    provider->setRecords(catalogue.records);

    const QRegularExpression form = symbolForm(feed);
    // Tells whether the feed can supply history itself; if not, a source naming the feed does not
    // count as usable below.
    const bool ownHistory = rp::RpSymbolCatalogue::historySources().contains(feed);
    // Guards against an empty pass: a feed with no records would skip the whole loop body and
    // otherwise succeed.
    int count = 0;
    for (const cxdata::SymbolRecordPtr &record : catalogue.records) {
        if (record->dataFeed != fx::DataFeed(feed))
            continue;
        ++count;
        const QString what = feed + QLatin1Char(':') + record->symbol;
        QVERIFY2(form.match(record->symbol).hasMatch(), qPrintable(what));
        QVERIFY2(!record->description.isEmpty() && !record->exchange.isEmpty(), qPrintable(what));
        QVERIFY2(record->pipValue > 0 && record->priceScale > 0, qPrintable(what));
        // One usable source is enough. CRYPTOWATCH counts for every feed, the feed's own source
        // only if ownHistory holds, and a source naming some other feed not at all.
        const bool servable = std::any_of(record->history.cbegin(), record->history.cend(), [&](const auto &source) {
            return source->dataFeed == QLatin1String("CRYPTOWATCH") || (ownHistory && source->dataFeed == feed);
        });
        QVERIFY2(servable, qPrintable(what));
        // Must return this very record. As the provider answers with the first of duplicates, a
        // feed and symbol listed twice would fail here.
        QCOMPARE(provider->symbolRecord(record->dataFeed, record->symbol), record);
        cxdata::marketdata::SymbolAttributes attributes;
        // Every adapter knows every symbol of its feed.
        QVERIFY2(mediator.getSymbolAttributes(fx::DataFeed(feed), record->symbol, attributes), qPrintable(what));
    }
    // At least BTC and ETH on every feed.
    QVERIFY2(count >= 2, qPrintable(feed));
}

void tst_rpsymbolcatalogue::shippedCatalogueCoversTheDefaults()
{
    const rp::RpSymbolCatalogue catalogue = rp::RpSymbolCatalogue::parse(QJsonDocument(m_shipped), kFeeds);
    rp::RpSymbolRecordProvider provider;
    provider.setRecords(catalogue.records);
    // These GDAX symbols have to stay in the shipped file in exactly this spelling, since
    // symbolRecord compares letter case too.
    for (const char *symbol : {"BTC-USD", "BTC-EUR", "BTC-GBP", "ETH-USD", "ETH-EUR"})
        QVERIFY2(provider.symbolRecord(fx::DataFeed("GDAX"), QString::fromLatin1(symbol)), symbol);
    // Every feed lists both main coins.
    for (const fx::DataFeed &feed : kFeeds) {
        for (const char *coin : {"BTC", "ETH"}) {
            // A substring test without letter case copes with all the feeds' forms, such as
            // "tBTCUSD" and "btc_usd". A single pair like "ethbtc" satisfies both coins.
            const bool listed = std::any_of(catalogue.records.cbegin(), catalogue.records.cend(), [&](const auto &r) {
                return r->dataFeed == feed && r->symbol.contains(QLatin1String(coin), Qt::CaseInsensitive);
            });
            QVERIFY2(listed, qPrintable(feed.name() + QLatin1Char(' ') + QLatin1String(coin)));
        }
    }
}

// Expected spellings come from the shipped file, so removing one of these symbols there breaks its
// row here.
void tst_rpsymbolcatalogue::typedSymbolTakesTheFeedsSpelling_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("own"); // empty: the feed does not know it
    // What the quote bar hands on: its command line upper-cases what was typed.
    QTest::newRow("GDAX") << "GDAX" << "ETH-USD" << "ETH-USD";
    QTest::newRow("GDAX lower case") << "GDAX" << "eth-usd" << "ETH-USD";
    QTest::newRow("Gemini") << "GEMINI" << "ETHUSD" << "ethusd";
    QTest::newRow("Bitstamp") << "BITSTAMP" << "ETHBTC" << "ethbtc";
    // Changing the case of the whole text could not produce this result: the prefix has to become
    // lower case while the rest stays upper case, so the spelling must come from the catalogue.
    QTest::newRow("Bitfinex") << "BITFINEX" << "TBTCUSD" << "tBTCUSD";
    QTest::newRow("Bitfinex as the exchange writes it") << "BITFINEX" << "tBTCUSD" << "tBTCUSD";
    QTest::newRow("Ethfinex") << "ETHFINEX" << "TETHUSD" << "tETHUSD";
    QTest::newRow("Binance") << "BINANCE" << "ethusdt" << "ETHUSDT";
    QTest::newRow("OKEx") << "OKEX" << "ETH_USDT" << "eth_usdt";
    QTest::newRow("HitBTC") << "HITBTC" << "EthBtc" << "ETHBTC";
    QTest::newRow("Poloniex") << "POLONIEX" << "usdt_eth" << "USDT_ETH";
    QTest::newRow("WEX") << "WEX" << "BTC_USD" << "btc_usd";
    QTest::newRow("Huobi") << "HUOBI" << "ETHUSDT" << "ethusdt";
    // Only letter case is forgiven. This feed writes "eth_usdt", and the typed text lacks the
    // underscore, so nothing matches.
    QTest::newRow("another feed's spelling") << "OKEX" << "ETHUSDT" << "";
    // Holds as long as the shipped file has no such GEMINI symbol; listing it would call for a
    // different example.
    QTest::newRow("not listed") << "GEMINI" << "XRPUSD" << "";
}

// The feed names its own spelling of a symbol typed in any letter case, from the catalogue.
void tst_rpsymbolcatalogue::typedSymbolTakesTheFeedsSpelling()
{
    QFETCH(QString, feed);
    QFETCH(QString, typed);
    QFETCH(QString, own);
    const rp::RpSymbolCatalogue catalogue = rp::RpSymbolCatalogue::parse(QJsonDocument(m_shipped), kFeeds);
    QObject owner;
    auto provider = QSharedPointer<rp::RpSymbolRecordProvider>(new rp::RpSymbolRecordProvider, &QObject::deleteLater);
    cxdata::marketdata::PriceHistoryMediator mediator;
    cxdata::IPriceHistoryHandler *handler = makeHandler(feed, provider, &owner);
    QVERIFY(handler);
    mediator.registerHandler(handler, fx::DataFeed(feed));
    // As in shippedCatalogue, the records arrive after the handler is registered, so their
    // announcement finds it in place.
    provider->setRecords(catalogue.records);

    QCOMPARE(mediator.feedSymbol(fx::DataFeed(feed), typed), own);
    // Unknown symbols stop short of this block, because the result of findSymbolRecord is
    // dereferenced without a null check.
    if (!own.isEmpty()) {
        // Unlike symbolRecord, findSymbolRecord ignores letter case: "eth-usd" leads to the GDAX
        // record whose symbol is "ETH-USD".
        QCOMPARE(provider->findSymbolRecord(fx::DataFeed(feed), typed)->symbol, own);
        cxdata::marketdata::SymbolAttributes attributes;
        // The attributes are requested with the feed's own spelling, showing that what feedSymbol
        // returns can be passed straight back to the mediator.
        QVERIFY(mediator.getSymbolAttributes(fx::DataFeed(feed), own, attributes));
    }
    // A feed with no registered handler gives an empty string, the same answer as an unknown
    // symbol.
    QVERIFY(mediator.feedSymbol(fx::DataFeed("NOWHERE"), typed).isEmpty());
}

// Runs on a core application without a display. The generated moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_rpsymbolcatalogue)
#include "tst_rpsymbolcatalogue.moc"
