/*
 * Feeds the GDAX parser worker text and binary frames on the test's own thread and checks what
 * comes out: batched ticker records with a running volume per product and minute, passed-on
 * messages, and a periodic traffic report. A test builds a Harness, enqueues frames, then moves
 * the driven clock, because records only leave when the worker's timer fires there. The batch
 * timer takes 250 ms and the traffic timer 5000 ms, so the amounts by which tests advance the
 * clock depend on these two periods. Broken frames come from tables and a seeded generator.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include "exchanges/clients/gdax/gdaxjsondocumentparserworker.h"
#include "support/drivenclock.h"

using gdax::GdaxJsonDocumentParserWorker;
using gdax::TickerEvent;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/gdax/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    // The trimming matters: randomAndTruncatedFrames cuts the ticker at every length below its
    // size and expects no record. With a line break left at the end, the longest cut would still
    // be a complete object and would give one.
    return file.readAll().trimmed();
}

// The ticker fixture with the fields a test varies.
QString ticker(const QString &product, const QString &time, const QJsonValue &lastSize)
{
    QJsonObject object = QJsonDocument::fromJson(fixture(QStringLiteral("ticker.json"))).object();
    object.insert(QStringLiteral("product_id"), product);
    object.insert(QStringLiteral("time"), time);
    if (lastSize.isUndefined())
        object.remove(QStringLiteral("last_size"));
    else
        object.insert(QStringLiteral("last_size"), lastSize);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Collects what a worker on this thread hands back; the worker's timers run on the clock.
struct Harness
{
    // Declared before the worker, so it is built first and destroyed after it: the worker's timers
    // need the driven clock for as long as the worker exists.
    DrivenClock clock;
    GdaxJsonDocumentParserWorker worker;
    QList<QVector<TickerEvent>> batches;
    QStringList parsedTypes;
    int heartbeats = 0;

    Harness()
    {
        // The lambdas fill the members directly while the signal is emitted. Worker and harness
        // share one thread, so no event loop has to run between advancing the clock and reading
        // the lists.
        QObject::connect(&worker, &GdaxJsonDocumentParserWorker::tickerEvents,
                         [this](const QVector<TickerEvent> &batch) { batches.append(batch); });
        QObject::connect(&worker, &GdaxJsonDocumentParserWorker::parsedMessage,
                         [this](const QString &type, const QJsonObject &) { parsedTypes.append(type); });
        QObject::connect(&worker, &GdaxJsonDocumentParserWorker::heartbeatEvent, [this] { ++heartbeats; });
        worker.start();
    }

    QVector<TickerEvent> tickers() const
    {
        QVector<TickerEvent> all;
        for (const auto &batch : batches)
            all += batch;
        return all;
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after. The tests build their own Harness, per table row too, so volumes, timers and
// collected signals do not carry over.
class tst_GdaxParserWorker : public QObject
{
    Q_OBJECT

private slots:
    void minuteVolume_data();
    void minuteVolume();
    void tickersLeaveInOneBatchPerFlush();
    void everyFrameCountsAsTraffic();
    void stoppedWorkerHoldsItsBatch();
    void nastyFrames_data();
    void nastyFrames();
    void randomAndTruncatedFrames();
};

void tst_GdaxParserWorker::minuteVolume_data()
{
    // Each frame: product, time, last size (an undefined value leaves the member out).
    QTest::addColumn<QList<QStringList>>("frames");
    // One expected volume per frame, in the order sent: the running total of that product's minute
    // right after the frame was counted, or 0 for a ticker that counts nowhere.
    QTest::addColumn<QList<double>>("volumes");

    QTest::newRow("same minute adds, next minute starts again")
        << QList<QStringList>{{"BTC-USD", "2018-01-15T10:00:10.000000Z", "0.5"},
                              {"BTC-USD", "2018-01-15T10:00:50.000000Z", "0.25"},
                              {"BTC-USD", "2018-01-15T10:01:05.000000Z", "0.1"}}
        << QList<double>{0.5, 0.75, 0.1};
    // The 10:00:59 ticker arrives after 10:01:05 and does not reopen the old minute: 0.1 + 0.25 =
    // 0.35, and the next one brings it to 1.35.
    QTest::newRow("late ticker counts into the newer minute")
        << QList<QStringList>{{"BTC-USD", "2018-01-15T10:01:05.000Z", "0.1"},
                              {"BTC-USD", "2018-01-15T10:00:59.000Z", "0.25"},
                              {"BTC-USD", "2018-01-15T10:01:30.000Z", "1"}}
        << QList<double>{0.1, 0.35, 1.35};
    QTest::newRow("products never mix")
        << QList<QStringList>{{"BTC-USD", "2018-01-15T10:00:10Z", "0.5"},
                              {"ETH-USD", "2018-01-15T10:00:20Z", "2"},
                              {"BTC-USD", "2018-01-15T10:00:30Z", "0.25"},
                              {"ETH-USD", "2018-01-15T10:01:00Z", "3"}}
        << QList<double>{0.5, 2.0, 0.75, 3.0};
    // Unusable sizes still give a record, with the total unchanged at 0.5. The closing 0.25 brings
    // it to 0.75, which it could not do if a NaN, an infinity or the -4 had entered the sum.
    QTest::newRow("missing or unreadable size adds nothing")
        << QList<QStringList>{{"BTC-USD", "2018-01-15T10:00:10Z", "0.5"},
                              {"BTC-USD", "2018-01-15T10:00:11Z", "<none>"},
                              {"BTC-USD", "2018-01-15T10:00:12Z", "abc"},
                              {"BTC-USD", "2018-01-15T10:00:13Z", "<number 7>"},
                              {"BTC-USD", "2018-01-15T10:00:14Z", "nan"},
                              {"BTC-USD", "2018-01-15T10:00:15Z", "inf"},
                              {"BTC-USD", "2018-01-15T10:00:16Z", "-4"},
                              {"BTC-USD", "2018-01-15T10:00:17Z", "0.25"}}
        << QList<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.75};
    // A fourth entry replaces the price. A ticker without a usable time or trade price still
    // goes (its bid and ask are usable) but adds nothing to any minute; a price is read as a
    // number or as text.
    QTest::newRow("ticker without usable time or price counts nothing")
        << QList<QStringList>{{"BTC-USD", "not a time", "0.5"},
                              {"BTC-USD", "2018-01-15T10:00:10Z", "0.25"},
                              {"BTC-USD", "", "0.125"},
                              {"BTC-USD", "2018-01-15T10:00:20Z", "1", "<none>"},
                              {"BTC-USD", "2018-01-15T10:00:21Z", "1", "abc"},
                              {"BTC-USD", "2018-01-15T10:00:22Z", "1", "nan"},
                              {"BTC-USD", "2018-01-15T10:00:23Z", "1", "inf"},
                              {"BTC-USD", "2018-01-15T10:00:24Z", "1", "0"},
                              {"BTC-USD", "2018-01-15T10:00:25Z", "1", "-13560"},
                              {"BTC-USD", "2018-01-15T10:00:26Z", "1", "<number 7>"},
                              {"BTC-USD", "2018-01-15T10:01:05Z", "0.5"}}
        << QList<double>{0, 0.25, 0, 0, 0, 0, 0, 0, 0, 1.25, 0.5};
}

void tst_GdaxParserWorker::minuteVolume()
{
    QFETCH(QList<QStringList>, frames);
    QFETCH(QList<double>, volumes);

    Harness harness;
    for (const QStringList &frame : frames) {
        QJsonValue size = frame.at(2);
        if (frame.at(2) == QLatin1String("<none>"))
            size = QJsonValue(QJsonValue::Undefined);
        else if (frame.at(2) == QLatin1String("<number 7>"))
            size = 7; // not a string: read as text it is empty
        QString text = ticker(frame.at(0), frame.at(1), size);
        if (frame.size() > 3) {
            QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.at(3) == QLatin1String("<none>"))
                object.remove(QStringLiteral("price"));
            else if (frame.at(3) == QLatin1String("<number 7>"))
                object.insert(QStringLiteral("price"), 7);
            else
                object.insert(QStringLiteral("price"), frame.at(3));
            text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
        harness.worker.enqueueTextMessage(text);
    }
    harness.clock.advance(250);

    const QVector<TickerEvent> tickers = harness.tickers();
    QCOMPARE(tickers.size(), volumes.size());
    for (int i = 0; i < tickers.size(); ++i) {
        // QCOMPARE on doubles allows a small relative error, so 0.1 + 0.25 matches 0.35, yet an
        // expected 0 matches only 0. In the row without usable time or price, the numeric price 7
        // lets a size of 1 count: 0.25 + 1 = 1.25, so none of the refused sizes before it got in.
        QCOMPARE(tickers.at(i).minuteVolume, volumes.at(i));
        QCOMPARE(tickers.at(i).ticker.value(QStringLiteral("product_id")).toString(), frames.at(i).at(0));
    }
}

void tst_GdaxParserWorker::tickersLeaveInOneBatchPerFlush()
{
    Harness harness;
    const QByteArray fixtureText = fixture(QStringLiteral("ticker.json"));
    harness.worker.enqueueTextMessage(QString::fromUtf8(fixtureText));
    harness.worker.enqueueTextMessage(ticker("ETH-USD", "2018-01-15T10:00:11Z", "1"));
    harness.worker.enqueueTextMessage(QString::fromUtf8(fixture(QStringLiteral("heartbeat.json"))));
    harness.worker.enqueueTextMessage(ticker("BTC-USD", "2018-01-15T10:00:12Z", "0.25"));

    // Tickers become records and heartbeats are traffic only: the feed hears of neither one
    // frame at a time.
    QVERIFY(harness.parsedTypes.isEmpty());

    // 249 ms and then 1 more pin down the flush period: nothing leaves before 250 ms are up.
    harness.clock.advance(249);
    QVERIFY(harness.batches.isEmpty());
    harness.clock.advance(1);
    QCOMPARE(harness.batches.size(), 1);
    const QVector<TickerEvent> batch = harness.batches.first();
    QCOMPARE(batch.size(), 3);
    // The whole message as received.
    QCOMPARE(batch.at(0).ticker, QJsonDocument::fromJson(fixtureText).object());
    QCOMPARE(batch.at(0).minuteVolume, 0.5);
    QCOMPARE(batch.at(1).ticker.value(QStringLiteral("product_id")).toString(), QStringLiteral("ETH-USD"));
    QCOMPARE(batch.at(2).minuteVolume, 0.75);
    // The values the GUI thread uses arrive converted.
    QCOMPARE(batch.at(1).product, QStringLiteral("ETH-USD"));
    // The time is in milliseconds since 1970 in UTC. hasTime has to be checked with it, as a
    // ticker without a usable time carries 0 there.
    QVERIFY(batch.at(1).hasTime);
    QCOMPARE(batch.at(1).time, QDateTime(QDate(2018, 1, 15), QTime(10, 0, 11), Qt::UTC).toMSecsSinceEpoch());

    // Empty batches emit nothing.
    harness.clock.advance(1000);
    QCOMPARE(harness.batches.size(), 1);

    harness.worker.enqueueTextMessage(ticker("BTC-USD", "2018-01-15T10:00:13Z", "1"));
    harness.clock.advance(250);
    QCOMPARE(harness.batches.size(), 2);
    QCOMPARE(harness.batches.last().size(), 1);
}

// The worker looks back once per 5000 ms and reports only if a frame came in since the last look.
// Here the looks fall at 5, 10 and 15 s of driven time, and just the one at 10 s has frames behind
// it.
void tst_GdaxParserWorker::everyFrameCountsAsTraffic()
{
    Harness harness;
    harness.clock.advance(5000);
    QCOMPARE(harness.heartbeats, 0); // nothing arrived

    // Frames that give neither a record nor a parsed message count all the same.
    harness.worker.enqueueTextMessage(QStringLiteral("[1,2,3]"));
    harness.worker.enqueueTextMessage(QStringLiteral("not json"));
    harness.clock.advance(4999);
    QCOMPARE(harness.heartbeats, 0);
    harness.clock.advance(1);
    QCOMPARE(harness.heartbeats, 1); // one report per period, however many frames
    QVERIFY(harness.parsedTypes.isEmpty());

    harness.clock.advance(5000);
    QCOMPARE(harness.heartbeats, 1);
}

// Stopping pauses the timers but keeps the data: the ticker queued before the stop leaves with the
// first flush after the restart.
void tst_GdaxParserWorker::stoppedWorkerHoldsItsBatch()
{
    Harness harness;
    harness.worker.enqueueTextMessage(ticker("BTC-USD", "2018-01-15T10:00:10Z", "0.5"));
    harness.worker.startOrStop(false);
    harness.clock.advance(10000);
    QVERIFY(harness.batches.isEmpty());
    QCOMPARE(harness.heartbeats, 0);
    QCOMPARE(harness.clock.activeTimerCount(), 0);

    harness.worker.startOrStop(true);
    harness.clock.advance(250);
    QCOMPARE(harness.tickers().size(), 1);
}

void tst_GdaxParserWorker::nastyFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("parsedType"); // "-": not passed on at all

    QTest::newRow("empty") << QByteArray() << "-";
    QTest::newRow("whitespace") << QByteArray(" \n\t ") << "-";
    QTest::newRow("not json") << QByteArray("ticker BTC-USD 13560.01") << "-";
    QTest::newRow("array") << QByteArray("[1,2,3]") << "-";
    QTest::newRow("string") << QByteArray("\"ticker\"") << "-";
    QTest::newRow("number") << QByteArray("42") << "-";
    QTest::newRow("null") << QByteArray("null") << "-";
    QTest::newRow("truncated object") << QByteArray(R"({"type":"ticker","product_id":"BTC-USD","last_size":"0.)") << "-";
    QTest::newRow("unterminated string") << QByteArray(R"({"type":"ticker)") << "-";
    QTest::newRow("trailing garbage") << QByteArray(R"({"type":"ticker","product_id":"BTC-USD"}xyz)") << "-";
    QTest::newRow("two objects") << QByteArray(R"({"type":"ticker"}{"type":"ticker"})") << "-";
    // The length is given because the constructor that takes only a pointer stops at the first nul
    // byte. 17 bytes before it, the nul itself and 23 after it make 41; a changed text needs a new
    // count.
    QTest::newRow("nul byte") << QByteArray("{\"type\":\"ticker\",\0\"product_id\":\"BTC-USD\"}", 41) << "-";
    // Qt's parser has a depth limit and reports an error past it. These rows check that such input
    // ends as one more unreadable frame.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << "-";
    QTest::newRow("deep nesting in an object")
        << QByteArray(R"({"type":"ticker","product_id":)") + QByteArray(5000, '[') << "-";
    // Objects that are not usable tickers: traffic only, no record; only the answers to the
    // feed's own requests are passed on.
    QTest::newRow("no type") << QByteArray(R"({"product_id":"BTC-USD","last_size":"1"})") << "-";
    // The type must be a JSON string and match in case: a number, an object or TICKER makes the
    // frame unknown, not a ticker.
    QTest::newRow("type not a string") << QByteArray(R"({"type":5,"product_id":"BTC-USD"})") << "-";
    QTest::newRow("type an object") << QByteArray(R"({"type":{"ticker":1},"product_id":"BTC-USD"})") << "-";
    QTest::newRow("type in other case") << QByteArray(R"({"type":"TICKER","product_id":"BTC-USD"})") << "-";
    QTest::newRow("ticker without product")
        << QByteArray(R"({"type":"ticker","time":"2018-01-15T10:00:10Z","last_size":"1"})") << "-";
    QTest::newRow("ticker with numeric product")
        << QByteArray(R"({"type":"ticker","product_id":7,"time":"2018-01-15T10:00:10Z","last_size":"1"})") << "-";
    QTest::newRow("ticker with array product")
        << QByteArray(R"({"type":"ticker","product_id":["BTC-USD"],"last_size":"1"})") << "-";
    QTest::newRow("ticker with empty product")
        << QByteArray(R"({"type":"ticker","product_id":"","last_size":"1"})") << "-";
    QTest::newRow("ticker with null product")
        << QByteArray(R"({"type":"ticker","product_id":null,"last_size":"1"})") << "-";
    QTest::newRow("subscriptions with channels not an array")
        << QByteArray(R"({"type":"subscriptions","channels":"ticker"})") << "subscriptions";
    QTest::newRow("error message") << fixture(QStringLiteral("error.json")) << "error";
}

void tst_GdaxParserWorker::nastyFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, parsedType);

    Harness harness;
    harness.worker.enqueueTextMessage(QString::fromUtf8(frame));
    harness.worker.enqueueBinaryMessage(frame); // GDAX frames are text; binary ones go the same way
    harness.clock.advance(250);
    QVERIFY(harness.batches.isEmpty());
    if (parsedType == QLatin1String("-"))
        QVERIFY(harness.parsedTypes.isEmpty());
    else
        QCOMPARE(harness.parsedTypes.value(0), parsedType);

    // The bad frame leaves no trace: a good ticker after it gives its own volume.
    harness.worker.enqueueTextMessage(ticker("BTC-USD", "2018-01-15T10:00:10Z", "0.5"));
    harness.clock.advance(250);
    QCOMPARE(harness.tickers().size(), 1);
    QCOMPARE(harness.tickers().first().minuteVolume, 0.5);
}

// Three rounds share one worker: prefixes, noise, then damaged tickers. The first two must leave
// no batch at all, so they have to come before the round that may produce records.
void tst_GdaxParserWorker::randomAndTruncatedFrames()
{
    Harness harness;
    const QByteArray good = fixture(QStringLiteral("ticker.json"));

    // Every proper prefix of a ticker: never a record.
    for (int length = 0; length < good.size(); ++length)
        harness.worker.enqueueTextMessage(QString::fromUtf8(good.left(length)));
    // Random bytes, and random printable text made of JSON punctuation.
    QRandomGenerator random(20180115);
    // The alphabet has no i, c or k, so noise made from it cannot spell the type ticker in plain
    // letters. The generator's fixed seed repeats the same frames on every run.
    const QByteArray alphabet("{}[]\":,0123456789.-eE truefalsnul\\");
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(int(random.bounded(1, 200)), Qt::Uninitialized);
        for (char &c : bytes)
            c = (i % 2) ? char(random.bounded(256)) : alphabet.at(int(random.bounded(alphabet.size())));
        // The two calls can see different input here: fromUtf8 turns invalid bytes into
        // replacement characters, while the binary call gets them raw.
        harness.worker.enqueueTextMessage(QString::fromUtf8(bytes));
        harness.worker.enqueueBinaryMessage(bytes);
    }
    harness.clock.advance(250);
    QVERIFY(harness.batches.isEmpty());

    // Random corruptions of a good ticker: whatever still parses must be a well-formed record.
    for (int i = 0; i < 2000; ++i) {
        // At most three bytes change, since positions may coincide and a drawn byte may equal the
        // old one. Some frames can therefore stay usable and others not, which is why the checks
        // below look at the shape of the records and not at their number.
        QByteArray bytes = good;
        for (int n = 0; n < 3; ++n)
            bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        harness.worker.enqueueTextMessage(QString::fromUtf8(bytes));
    }
    harness.clock.advance(250);
    for (const TickerEvent &event : harness.tickers()) {
        QVERIFY(!event.ticker.value(QStringLiteral("product_id")).toString().isEmpty());
        QVERIFY(std::isfinite(event.minuteVolume));
        QVERIFY(event.minuteVolume >= 0.0);
        // The converted values are the message's own or "none", never a made-up 0.
        QCOMPARE(event.product, event.ticker.value(QStringLiteral("product_id")).toString());
        // NaN stands for "no value". A price has to be above zero, while bid and ask are only
        // required to be finite.
        QVERIFY(std::isnan(event.price) || event.price > 0.0);
        QVERIFY(std::isnan(event.bestBid) || std::isfinite(event.bestBid));
        QVERIFY(std::isnan(event.bestAsk) || std::isfinite(event.bestAsk));
        QVERIFY(event.hasTime || event.time == 0);
    }
}

// Runs the tests with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_GdaxParserWorker)
#include "tst_gdaxparserworker.moc"
