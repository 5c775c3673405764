// The JSON parse worker: large answers are decoded on the global thread pool while the GUI
// thread keeps running its event loop; a malformed body is reported as an error, never as a
// document; the owner's finish is emitted once.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "exchanges/clients/common/iexjsondocumentparser.h"

namespace {

// A GDAX candle answer of at least `bytes` bytes, newest first.
QByteArray candleAnswer(int bytes, int *rows)
{
    QByteArray body;
    body.reserve(bytes + 128);
    body.append('[');
    int count = 0;
    qint64 time = 1516010400;
    while (body.size() < bytes) {
        if (count > 0)
            body.append(',');
        body.append('[').append(QByteArray::number(time)).append(",9612.01,9655.99,9633.5,9640.25,");
        body.append(QByteArray::number(12.5 + count % 97, 'f', 8)).append(']');
        time -= 60;
        ++count;
    }
    body.append(']');
    *rows = count;
    return body;
}

} // namespace

class tst_jsonparseworker : public QObject
{
    Q_OBJECT

private slots:
    void largeAnswerIsDecodedOffTheGuiThread();
    void malformedBodyIsAnError_data();
    void malformedBodyIsAnError();
    void failedDownloadStillParsesOnce();
    void finishedIsEmittedOnce();
};

void tst_jsonparseworker::largeAnswerIsDecodedOffTheGuiThread()
{
    int rows = 0;
    IexJsonDocumentParser parser;
    parser.body = candleAnswer(20 * 1024 * 1024, &rows);
    QVERIFY(parser.body.size() >= 20 * 1024 * 1024);
    QSignalSpy parsed(&parser, &IexJsonDocumentParser::finishedParsing);

    // Ticks of the GUI thread's event loop while the decode runs.
    int ticks = 0;
    int ticksAtFinish = -1;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    connect(&parser, &IexJsonDocumentParser::finishedParsing, this, [&] { ticksAtFinish = ticks; });
    ticker.start();

    parser.startParsing();
    QCOMPARE(ticks, 0);
    QVERIFY(parsed.wait(60000));
    ticker.stop();

    // A decode on the GUI thread would have held the loop still: no tick could run between
    // the start and the end.
    QVERIFY2(ticksAtFinish >= 3, qPrintable(QStringLiteral("ticks: %1").arg(ticksAtFinish)));
    QCOMPARE(parsed.count(), 1);
    QVERIFY(!parser.hasParseError());
    QVERIFY(!parser.hasError);
    const QJsonArray array = parser.document().array();
    QCOMPARE(array.size(), rows);
    QCOMPARE(array.first().toArray().at(0).toInt(), 1516010400);
}

void tst_jsonparseworker::malformedBodyIsAnError_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("truncated") << QByteArray("[[1516010400,9612.01,9655.99,96");
    QTest::newRow("trailing garbage") << QByteArray("[[1,2,3,4,5,6]]]");
    QTest::newRow("html") << QByteArray("<html><body>502 Bad Gateway</body></html>");
    QTest::newRow("bare number") << QByteArray("42");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
}

void tst_jsonparseworker::malformedBodyIsAnError()
{
    QFETCH(QByteArray, body);

    IexJsonDocumentParser parser;
    parser.body = body;
    QSignalSpy parsed(&parser, &IexJsonDocumentParser::finishedParsing);
    parser.startParsing();
    QVERIFY(parsed.wait());

    QVERIFY(parser.hasParseError());
    QVERIFY(parser.document().isNull());
    QVERIFY(!parser.parseErrorString().isEmpty());
    QVERIFY(parser.parseError().error != QJsonParseError::NoError);
    // The download did not fail; the flag stays the owner's.
    QVERIFY(!parser.hasError);
}

void tst_jsonparseworker::failedDownloadStillParsesOnce()
{
    IexJsonDocumentParser parser;
    parser.hasError = true;
    parser.errorText = QStringLiteral("Connection refused");
    QSignalSpy parsed(&parser, &IexJsonDocumentParser::finishedParsing);
    parser.startParsing();
    QVERIFY(parsed.wait());
    QTest::qWait(10);
    QCOMPARE(parsed.count(), 1);
    QVERIFY(parser.document().isNull());
    QVERIFY(parser.hasError);
    QCOMPARE(parser.errorText, QStringLiteral("Connection refused"));
}

void tst_jsonparseworker::finishedIsEmittedOnce()
{
    IexJsonDocumentParser parser;
    QVERIFY(parser.document().isNull());
    QSignalSpy finished(&parser, &IexJsonDocumentParser::finished);
    parser.setFinished();
    parser.setFinished();
    QCOMPARE(finished.count(), 1);
    QVERIFY(parser.finishedEmitted);

    // A later decode replaces the earlier one; each start gives one finishedParsing().
    QSignalSpy parsed(&parser, &IexJsonDocumentParser::finishedParsing);
    parser.body = "[1]";
    parser.startParsing();
    QVERIFY(parsed.wait());
    parser.body = "{\"a\":2}";
    parser.startParsing();
    QVERIFY(parsed.wait());
    QCOMPARE(parsed.count(), 2);
    QCOMPARE(parser.document().object().value(QStringLiteral("a")).toInt(), 2);
}

QTEST_GUILESS_MAIN(tst_jsonparseworker)
#include "tst_jsonparseworker.moc"
