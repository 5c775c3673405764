// Nasty bodies for the candle decoders of GDAX and Cryptowatch: truncated answers, values of
// the wrong type and random bytes. Each must neither crash nor yield a candle, and each must
// be reported: as an error for a body that is no candle answer, as dropped rows otherwise.

#include <QRandomGenerator>
#include <QtTest>

#include "exchanges/clients/cryptowatch/ohlcparsertask.h"
#include "exchanges/clients/gdax/candle.h"

namespace {

const QByteArray kGdaxAnswer = "[[1516010460,9612.01,9655.99,9633.5,9640.25,12.75],"
                               "[1516010400,9600.5,9650,9610,9633.5,3.125]]";
const QByteArray kCryptowatchAnswer = R"({"result":{"60":[[1516010460,9633.5,9655.99,9612.01,9640.25,12.75,122800],)"
                                      R"([1516010520,9640.25,9650,9600.5,9633.5,3.125,30105]]},"allowance":{"cost":1}})";

void addTruncations(const QByteArray &name, const QByteArray &body)
{
    // Every cut of the answer short of its last byte: no prefix of a JSON text is JSON.
    for (int length = 0; length < body.size(); length += 7)
        QTest::newRow(QByteArray(name + " cut at " + QByteArray::number(length)).constData()) << body.left(length);
    QTest::newRow(QByteArray(name + " without last byte").constData()) << body.left(body.size() - 1);
}

} // namespace

class tst_candledecoders : public QObject
{
    Q_OBJECT

private slots:
    void nastyBodies_data();
    void nastyBodies();
    void wellFormedAnswersStillDecode();
};

void tst_candledecoders::nastyBodies_data()
{
    QTest::addColumn<QByteArray>("body");

    addTruncations("gdax", kGdaxAnswer);
    addTruncations("cryptowatch", kCryptowatchAnswer);

    // Wrongly typed: valid JSON that is not what either exchange sends.
    const QList<QPair<const char *, QByteArray>> typed = {
        {"empty object", "{}"},
        {"error object", R"({"message":"NotFound"})"},
        {"cryptowatch refusal", R"({"error":"Route not found","allowance":{"cost":0}})"},
        {"list of numbers", "[1,2,3]"},
        {"list of objects", R"([{"time":3600,"low":1}])"},
        {"time as text", R"([["1516010400",9600.5,9650,9610,9633.5,3.125]])"},
        {"price as text", R"([[1516010400,"9600.5",9650,9610,9633.5,3.125]])"},
        {"null fields", "[[null,null,null,null,null,null]]"},
        {"booleans", "[[true,false,true,false,true,false]]"},
        {"short row", "[[1516010400,9600.5,9650]]"},
        {"empty row", "[[]]"},
        {"nested rows", "[[[1516010400,9600.5,9650,9610,9633.5,3.125]]]"},
        {"time beyond any date", "[[1e300,1,2,1.5,1.8,5]]"},
        {"negative huge time", "[[-9.3e18,1,2,1.5,1.8,5]]"},
        {"result is a list", R"({"result":[[60,1,2,0.5,1.5,1,1]]})"},
        {"result is text", R"({"result":"60"})"},
        {"period rows are text", R"({"result":{"60":"rows"}})"},
        {"period rows are objects", R"({"result":{"60":[{"close":1}]}})"},
        {"period row with a zero close", R"({"result":{"60":[[60,1,2,0,0,1,1]]}})"},
        {"period row open above high", R"({"result":{"60":[[60,3,2,0.5,1.5,1,1]]}})"},
        {"period row with text price", R"({"result":{"60":[[60,"1",2,0.5,1.5,1,1]]}})"},
        {"array of strings", R"(["a","b"])"},
        {"deep nesting", QByteArray(200, '[') + QByteArray(200, ']')},
    };
    for (const auto &entry : typed)
        QTest::newRow(entry.first) << entry.second;

    // Random bytes, and random text from JSON's own alphabet (closer to the real thing).
    QRandomGenerator random(20180115);
    const QByteArray alphabet = "[]{},:\"0123456789.e-+ truefalsn";
    for (int i = 0; i < 40; ++i) {
        QByteArray bytes(int(random.bounded(1, 400)), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        QTest::newRow(qPrintable(QStringLiteral("random bytes %1").arg(i))) << bytes;

        QByteArray text(int(random.bounded(1, 400)), Qt::Uninitialized);
        for (char &c : text)
            c = alphabet.at(int(random.bounded(alphabet.size())));
        QTest::newRow(qPrintable(QStringLiteral("random json text %1").arg(i))) << text;
    }
}

void tst_candledecoders::nastyBodies()
{
    QFETCH(QByteArray, body);

    const gdax::CandleDecodeResult gdaxResult = gdax::decodeCandles(body, gdax::CandleRequest());
    QVERIFY(gdaxResult.candles.isEmpty());
    QVERIFY(!gdaxResult.error.isEmpty() || gdaxResult.droppedRows > 0);
    QVERIFY(gdaxResult.error.size() <= 512);

    const cwch::OhlcParseOutcome cwchResult = cwch::OhlcParserTask::parse(body);
    for (const QVector<cwch::OhlcCandle> &candles : cwchResult.candles)
        QVERIFY(candles.isEmpty());
    QVERIFY(!cwchResult.error.isEmpty() || cwchResult.droppedRows > 0);
    QVERIFY(cwchResult.error.size() <= 512);
}

void tst_candledecoders::wellFormedAnswersStillDecode()
{
    // The fixtures the truncations were cut from are good answers.
    const gdax::CandleDecodeResult gdaxResult = gdax::decodeCandles(kGdaxAnswer, gdax::CandleRequest());
    QCOMPARE(gdaxResult.error, QString());
    QCOMPARE(gdaxResult.droppedRows, 0);
    QCOMPARE(gdaxResult.candles.size(), 2);
    QCOMPARE(gdaxResult.candles.first().time, qint64(1516010400));

    const cwch::OhlcParseOutcome cwchResult = cwch::OhlcParserTask::parse(kCryptowatchAnswer);
    QCOMPARE(cwchResult.error, QString());
    QCOMPARE(cwchResult.droppedRows, 0);
    QCOMPARE(cwchResult.candles.value(60).size(), 2);
}

QTEST_GUILESS_MAIN(tst_candledecoders)
#include "tst_candledecoders.moc"
