/*
 * Checks the plain data types of the market data layer: symbol and feed names, the history request
 * and response, price and quote updates, the quotes reply and the symbol attributes. The name
 * types are taken through their text form, binary streams, variants, ordering and hashing, since
 * other code stores them and uses them as keys. For the rest, the tests fix default values, the
 * flags set by each constructor and the arithmetic of derived values. Meta types are registered
 * once before the first test, and the variant and name lookups depend on that.
 */
#include <QBuffer>
#include <QDataStream>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>

#include "marketdata/chartsymbol.h"
#include "marketdata/getquotesreply.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistoryrequest.h"
#include "marketdata/priceupdate.h"
#include "marketdata/quoteupdate.h"
#include "marketdata/symbolattributes.h"

using namespace cxdata;
using namespace cxdata::marketdata;

// The slots share no state: each builds its own records, so they can be reordered or run singly as
// long as initTestCase comes first, which QtTest sees to.
class tst_marketdatarecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void chartSymbolFromText_data();
    void chartSymbolFromText();
    void chartSymbolRoundTrip_data();
    void chartSymbolRoundTrip();
    void chartSymbolStreamHoldsFeedFirst();
    void namesThroughVariantStreams();
    void namesCompareAndHashAsStrings();
    void metaTypesRegistered_data();
    void metaTypesRegistered();

    void defaultRequestAndResponse();
    void priceUpdateForms_data();
    void priceUpdateForms();
    void quoteValues();
    void quotesReply();
    void symbolAttributes_data();
    void symbolAttributes();
};

void tst_marketdatarecords::initTestCase()
{
    // Twice on purpose: the application and components may both call it.
    registerMarketDataMetaTypes();
    registerMarketDataMetaTypes();
}

void tst_marketdatarecords::chartSymbolFromText_data()
{
    // The columns are QString, yet the rows may stream plain literals, because QtTest turns a
    // const char pointer into a QString.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("symbol");

    QTest::newRow("feed and symbol") << "GDAX:BTC-USD" << "GDAX" << "BTC-USD";
    QTest::newRow("no colon: symbol only") << "EUR/USD" << "" << "EUR/USD";
    // Only the first two parts count, so a symbol that itself held a colon would be cut at it.
    QTest::newRow("two colons: third part ignored") << "FXCM:EUR/USD:extra" << "FXCM" << "EUR/USD";
    // Empty input is not an error: it yields an empty feed and an empty symbol.
    QTest::newRow("empty text") << "" << "" << "";
    QTest::newRow("empty feed") << ":BTC-USD" << "" << "BTC-USD";
    QTest::newRow("empty symbol") << "GDAX:" << "GDAX" << "";
    QTest::newRow("colons only") << "::" << "" << "";
}

void tst_marketdatarecords::chartSymbolFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, feed);
    QFETCH(QString, symbol);

    const fx::ChartSymbol cs = fx::ChartSymbol::fromString(text);
    // With no colon the whole text is the symbol, so a lone feed name would end up there and leave
    // the feed empty.
    QCOMPARE(cs.dataFeed.name(), feed);
    QCOMPARE(cs.symbol, symbol);
}

void tst_marketdatarecords::chartSymbolRoundTrip_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("text");

    QTest::newRow("exchange") << "GDAX" << "BTC-USD" << "GDAX:BTC-USD";
    QTest::newRow("broker") << "FXCM" << "EUR/USD" << "FXCM:EUR/USD";
    // The colon is written even when the feed is empty. The text alone then tells which part is
    // missing: ":BTC-USD" has no feed and "BINANCE:" has no symbol.
    QTest::newRow("no feed") << "" << "BTC-USD" << ":BTC-USD";
    QTest::newRow("no symbol") << "BINANCE" << "" << "BINANCE:";
    // Characters outside ASCII must survive both the text form and the byte stream.
    QTest::newRow("non-ASCII") << "HUOBI" << QString::fromUtf8("\xC3\xA9th-usd") << QString::fromUtf8("HUOBI:\xC3\xA9th-usd");
}

void tst_marketdatarecords::chartSymbolRoundTrip()
{
    QFETCH(QString, feed);
    QFETCH(QString, symbol);
    QFETCH(QString, text);

    // The constructor takes the symbol first, while the text and the stream put the feed first.
    // Both arguments are strings, so swapping them compiles without complaint.
    const fx::ChartSymbol cs(symbol, feed);
    QCOMPARE(cs.toString(), text);
    QVERIFY(fx::ChartSymbol::fromString(cs.toString()) == cs);

    QByteArray bytes;
    {
        // The inner scope ends the writing stream before the same bytes are read back.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << cs;
    }
    QDataStream in(bytes);
    // Starts with other values in both parts, so that a read which left one of them untouched
    // would fail the comparison.
    fx::ChartSymbol read(QStringLiteral("stale"), QStringLiteral("STALE"));
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(read == cs);
    // Nothing may be left over: an extra field written but not read would shift whatever follows
    // the symbol in a longer stream.
    QVERIFY(in.atEnd());
}

void tst_marketdatarecords::chartSymbolStreamHoldsFeedFirst()
{
    // Drag data and settings written elsewhere hold two plain strings, feed first.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << fx::ChartSymbol(QStringLiteral("BTC-USD"), QStringLiteral("GDAX"));
    }
    // Reads the two parts as bare strings, which proves that the format has no header or version
    // in front of them.
    QString first;
    QString second;
    QDataStream in(bytes);
    in >> first >> second;
    QCOMPARE(first, QStringLiteral("GDAX"));
    QCOMPARE(second, QStringLiteral("BTC-USD"));

    QByteArray foreign;
    {
        QDataStream out(&foreign, QIODevice::WriteOnly);
        // QStringLiteral matters here: a plain literal would be streamed as a char array, in a
        // different layout from a QString.
        out << QStringLiteral("FXCM") << QStringLiteral("EUR/USD");
    }
    QDataStream foreignIn(foreign);
    fx::ChartSymbol cs;
    foreignIn >> cs;
    QVERIFY(cs == fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("FXCM")));
}

void tst_marketdatarecords::namesThroughVariantStreams()
{
    // Variants in settings files only survive when the stream operators are registered.
    const fx::ChartSymbol cs(QStringLiteral("BTC-USD"), QStringLiteral("GDAX"));
    const fx::DataFeed feed(QStringLiteral("BINANCE"));
    const fx::SymbolName name(QStringLiteral("Bitcoin / US Dollar"));

    QByteArray bytes;
    {
        // A variant of a custom type is written with its type name followed by the value, so
        // reading it needs both the registered name and the stream operators.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(cs) << QVariant::fromValue(feed) << QVariant::fromValue(name);
    }
    QDataStream in(bytes);
    QVariant v1;
    QVariant v2;
    QVariant v3;
    in >> v1 >> v2 >> v3;
    QCOMPARE(in.status(), QDataStream::Ok);
    // Checked before the value is taken out, since value() on a variant of an unrelated type only
    // returns a default-built object.
    QCOMPARE(v1.userType(), qMetaTypeId<fx::ChartSymbol>());
    QVERIFY(v1.value<fx::ChartSymbol>() == cs);
    QVERIFY(v2.value<fx::DataFeed>() == feed);
    QVERIFY(v3.value<fx::SymbolName>() == name);
}

void tst_marketdatarecords::namesCompareAndHashAsStrings()
{
    QVERIFY(fx::DataFeed(QStringLiteral("BINANCE")) < fx::DataFeed(QStringLiteral("GDAX")));
    QVERIFY(fx::DataFeed(QStringLiteral("GDAX")) == QStringLiteral("GDAX"));
    // Names are compared with regard to case.
    QVERIFY(fx::DataFeed(QStringLiteral("GDAX")) != fx::DataFeed(QStringLiteral("gdax")));

    // Four inserts leave three entries: the first two are the same symbol, one built from parts
    // and one parsed from text, so their hashes must agree as well as their equality.
    QSet<fx::ChartSymbol> set;
    set.insert(fx::ChartSymbol(QStringLiteral("BTC-USD"), QStringLiteral("GDAX")));
    set.insert(fx::ChartSymbol::fromString(QStringLiteral("GDAX:BTC-USD")));
    set.insert(fx::ChartSymbol(QStringLiteral("BTC-USD"), QStringLiteral("BINANCE")));
    set.insert(fx::ChartSymbol(QStringLiteral("GDAX"), QStringLiteral("BTC-USD"))); // swapped parts differ
    QCOMPARE(set.size(), 3);

    // The symbols alone would sort the other way round, Z after A, so the result shows that the
    // feed decides first.
    const fx::ChartSymbol a(QStringLiteral("ZZZ"), QStringLiteral("BINANCE"));
    const fx::ChartSymbol b(QStringLiteral("AAA"), QStringLiteral("GDAX"));
    QVERIFY(a < b); // the feed orders first, as in the text form
    QVERIFY(!(b < a));
}

void tst_marketdatarecords::metaTypesRegistered_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<bool>("streamable");

    // The third column marks the types whose values must also be writable to a stream; the others
    // need only a registered name.
    QTest::newRow("ChartSymbol") << QByteArray("fx::ChartSymbol") << qMetaTypeId<fx::ChartSymbol>() << true;
    QTest::newRow("DataFeed") << QByteArray("fx::DataFeed") << qMetaTypeId<fx::DataFeed>() << true;
    QTest::newRow("SymbolName") << QByteArray("fx::SymbolName") << qMetaTypeId<fx::SymbolName>() << true;
    QTest::newRow("TACandles") << QByteArray("TACandles") << qMetaTypeId<TACandles>() << false;
    QTest::newRow("response") << QByteArray("cxdata::PriceHistoryResponse") << qMetaTypeId<PriceHistoryResponse>() << false;
    QTest::newRow("price") << QByteArray("cxdata::marketdata::PriceUpdate") << qMetaTypeId<PriceUpdate>() << false;
    QTest::newRow("quote") << QByteArray("cxdata::marketdata::QuoteUpdate") << qMetaTypeId<QuoteUpdate>() << false;
    // The name looked up here differs from the C++ type behind the id, so the type must also be
    // registered under this second name.
    QTest::newRow("chart session state") << QByteArray("cxdata::session::ChartSessionState")
                                         << qMetaTypeId<session::SessionState>() << false;
    QTest::newRow("attributes") << QByteArray("cxdata::marketdata::SymbolAttributes")
                                << qMetaTypeId<SymbolAttributes>() << false;
    QTest::newRow("interval type") << QByteArray("cxdata::marketdata::DataIntervalType")
                                   << qMetaTypeId<DataIntervalType>() << false;
    QTest::newRow("open mode") << QByteArray("cxdata::marketdata::OpenPriceCandlesMode")
                               << qMetaTypeId<OpenPriceCandlesMode>() << false;
    QTest::newRow("update reason") << QByteArray("cxdata::marketdata::PriceUpdateReason")
                                   << qMetaTypeId<PriceUpdateReason>() << false;
    QTest::newRow("side") << QByteArray("QuotationSide") << qMetaTypeId<QuotationSide>() << false;
}

void tst_marketdatarecords::metaTypesRegistered()
{
    QFETCH(QByteArray, name);
    QFETCH(int, typeId);
    QFETCH(bool, streamable);

    // The name is what queued connections look up from a signal's signature.
    QCOMPARE(QMetaType::type(name.constData()), typeId);
    if (streamable) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // A type id with a null copy pointer makes a default-built value of that type, which gives
        // save something to write.
        const QVariant value(typeId, nullptr);
        // save returns false when the type has no registered stream operators. Rows with
        // streamable false are not tried, so they do not claim that saving fails.
        QVERIFY(QMetaType::save(out, typeId, value.constData()));
    }
}

void tst_marketdatarecords::defaultRequestAndResponse()
{
    const PriceHistoryRequest request;
    QCOMPARE(request.count, 0);
    QCOMPARE(request.openPriceCandlesMode, OpenPriceCandlesMode::PreviousClose);
    // Fixes the number as well as the name, so reordering the enumerators shows up here.
    QCOMPARE(int(request.openPriceCandlesMode), 1);
    QCOMPARE(request.side, QuotationSide::Bid);
    QVERIFY(request.firstDate.isNull());
    QVERIFY(request.lastDate.isNull());
    QVERIFY(!request.includeWeekends);

    const PriceHistoryResponse response;
    QCOMPARE(response.delayStatus, QuoteDelayStatus::None);
    QVERIFY(response.samples.isEmpty());
    QVERIFY(response.continuationId.isEmpty());
    // A bar time of 0.0 is what a response holds before anything has filled it in.
    QCOMPARE(response.lastBarTime, 0.0);
}

void tst_marketdatarecords::priceUpdateForms_data()
{
    QTest::addColumn<PriceUpdate>("update");
    QTest::addColumn<double>("bid");
    QTest::addColumn<double>("ask");
    QTest::addColumn<bool>("hasBidAsk");
    QTest::addColumn<bool>("hasLast");

    const QString symbol = QStringLiteral("BTC-USD");
    // The argument list selects the form: two prices make a quote, one price makes a trade. The
    // combined form also has two prices, so it needs the leading tag to be told apart.
    QTest::newRow("quote") << PriceUpdate(symbol, 100.5, 101.0, 3.0, 1000, QuoteDelayStatus::RealTime)
                           << 100.5 << 101.0 << true << false;
    // A trade keeps its price in bid and leaves ask at 0.0, so readers must look at hasLast and
    // hasBidAsk before they take bid for a real bid.
    QTest::newRow("trade") << PriceUpdate(symbol, 100.75, 3.0, 1000, QuoteDelayStatus::RealTime)
                           << 100.75 << 0.0 << false << true;
    QTest::newRow("combined") << PriceUpdate(PriceUpdate::Combined, symbol, 100.5, 101.0, 3.0, 1000,
                                             QuoteDelayStatus::RealTime)
                              << 100.5 << 101.0 << true << true;
}

void tst_marketdatarecords::priceUpdateForms()
{
    QFETCH(PriceUpdate, update);
    QFETCH(double, bid);
    QFETCH(double, ask);
    QFETCH(bool, hasBidAsk);
    QFETCH(bool, hasLast);

    QCOMPARE(update.symbol, QStringLiteral("BTC-USD"));
    QCOMPARE(update.bid, bid);
    QCOMPARE(update.ask, ask);
    QCOMPARE(update.volume, 3.0);
    QCOMPARE(update.timestamp, qint64(1000));
    QCOMPARE(update.hasBidAsk, hasBidAsk);
    QCOMPARE(update.hasLast, hasLast);
    QCOMPARE(update.delayStatus, QuoteDelayStatus::RealTime);
}

void tst_marketdatarecords::quoteValues()
{
    // The values go straight into the table here, which leaves changedFields empty; the last
    // checks rely on that.
    QuoteUpdate update;
    update.symbol = QStringLiteral("EUR/USD");
    update.values.insert(QuoteField::Bid, 1.1);
    update.values.insert(QuoteField::Delayed, QuoteDelayStatus::Delayed);

    // An absent field is the empty alternative; a delay reader takes it as None.
    QVERIFY(update.value(QuoteField::Ask).isEmpty());
    QCOMPARE(update.value(QuoteField::Ask).index(), QuoteValue::Empty);
    QCOMPARE(update.value(QuoteField::Ask).toDelayStatus(), QuoteDelayStatus::None);

    QCOMPARE(update.value(QuoteField::Bid).index(), QuoteValue::Double);
    QCOMPARE(update.value(QuoteField::Bid).toDouble(), 1.1);
    QCOMPARE(update.value(QuoteField::Delayed).toDelayStatus(), QuoteDelayStatus::Delayed);
    // Reading the wrong alternative gives the fallback, never reinterpreted bytes.
    QCOMPARE(update.value(QuoteField::Delayed).toDouble(), 0.0);
    // The bid holds a double, so the caller's own fallback comes back instead of the default None.
    QCOMPARE(update.value(QuoteField::Bid).toDelayStatus(QuoteDelayStatus::Close), QuoteDelayStatus::Close);

    QVERIFY(QuoteValue() == QuoteValue());
    // A price of zero is a value and must not be mistaken for a missing field.
    QVERIFY(QuoteValue(0.0) != QuoteValue());
    QVERIFY(QuoteValue(1.0) != QuoteValue(QuoteDelayStatus::Delayed)); // same bits, other alternative
    QVERIFY(QuoteValue(QuoteDelayStatus::Close) == QuoteValue(QuoteDelayStatus::Close));

    // No changed fields still carries the full table.
    QVERIFY(update.changedFields.isEmpty());
    QCOMPARE(update.values.size(), 2);
}

void tst_marketdatarecords::quotesReply()
{
    QuotesRequest request;
    request.symbols = QStringList{QStringLiteral("BTC-USD"), QStringLiteral("ETH-USD")};
    request.fields = QVector<QuoteFieldId>{QuoteField::Bid, QuoteField::Last};

    // The reply takes over the symbols and fields of its request, and starts without quotes, error
    // or parent. Having no parent, it belongs to whoever created it.
    GetQuotesReply reply(request);
    QCOMPARE(reply.symbols, request.symbols);
    QCOMPARE(reply.fields, request.fields);
    QVERIFY(reply.quotes.isEmpty());
    QVERIFY(reply.error.isEmpty());
    QVERIFY(!reply.finishedFlag);
    QVERIFY(!reply.parent());

    QSignalSpy finished(&reply, &GetQuotesReply::finished);
    reply.setFinished();
    QVERIFY(reply.finishedFlag);
    QCOMPARE(finished.count(), 1);
    // setFinished does not check the flag: a second call emits finished again, so whoever fills
    // the reply must call it once if receivers are to run once.
    reply.setFinished();
    QCOMPARE(finished.count(), 2);
}

void tst_marketdatarecords::symbolAttributes_data()
{
    QTest::addColumn<int>("dayStart");
    QTest::addColumn<bool>("previousDay");
    QTest::addColumn<int>("offsetSeconds");

    // dayStart is in milliseconds and the offset in seconds. 17:00 is 61200 s, and one day back
    // gives 61200 - 86400 = -25200.
    QTest::newRow("FXCM: 17:00 of the previous day") << 17 * 3600 * 1000 << true << -25200;
    QTest::newRow("exchange: midnight") << 0 << false << 0;
    QTest::newRow("not given") << -1 << false << 0;
    // A dayStart of -1 counts as midnight, but the previous-day flag still takes off the full
    // 86400 s.
    QTest::newRow("not given, previous day") << -1 << true << -86400;
    QTest::newRow("08:30 same day") << (8 * 3600 + 30 * 60) * 1000 << false << 30600;
}

void tst_marketdatarecords::symbolAttributes()
{
    QFETCH(int, dayStart);
    QFETCH(bool, previousDay);
    QFETCH(int, offsetSeconds);

    SymbolAttributes attributes;
    attributes.dayStart = dayStart;
    attributes.dayStartsPreviousDay = previousDay;
    QCOMPARE(attributes.tradingDayOffsetSeconds(), offsetSeconds);

    // Five-digit FX: a point of 0.0001, a minimum move of 0.00001.
    attributes.priceScale = 100000;
    // Both sizes are fractions of the price scale: 10 / 100000 gives the point of 0.0001, and 1 /
    // 100000 the minimum move of 0.00001.
    attributes.pointValue = 10;
    attributes.tickValue = 1;
    QCOMPARE(attributes.pointSize(), 0.0001);
    QCOMPARE(attributes.minimumMove(), 0.00001);
    // A scale of 0 must give a size of 0.0 rather than the infinity that a floating-point division
    // would return.
    attributes.priceScale = 0;
    QCOMPARE(attributes.pointSize(), 0.0);
}

// Needs no display: these records use no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(tst_marketdatarecords)
#include "tst_marketdatarecords.moc"
