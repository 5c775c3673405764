// The shared pieces of the web API's answers and requests, without a server: numbers,
// strings, times and steps as JSON text, the query reader, the date-time header and the
// chunk framing.

#include <QHostInfo>
#include <QtTest>

#include <cmath>
#include <limits>

#include "platform/httpserver/qhttprequest.h"
#include "webapi/instrumentsrequesthandler.h"
#include "webapi/candlesrequesthandler.h"
#include "webapi/pricestreamserver.h"
#include "webapi/webqueryformat.h"

using namespace cxapi::web;

class tst_webqueryformat : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void strings();
    void steps_data();
    void steps();
    void query_data();
    void query();
    void acceptHeader_data();
    void acceptHeader();
    void queryTimes_data();
    void queryTimes();
    void formatTimes();
    void wholeMilliseconds_data();
    void wholeMilliseconds();
    void chunks();
    void intervals();
    void environmentPort_data();
    void environmentPort();
    void listenAddress_data();
    void listenAddress();
    void acceptedHosts_data();
    void acceptedHosts();
};

void tst_webqueryformat::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("price keeps every digit") << 43215.37 << QByteArray("43215.37");
    QTest::newRow("ten digits") << 1.234567891 << QByteArray("1.234567891");
    QTest::newRow("pip") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("small, no exponent") << 0.00001 << QByteArray("0.00001");
    QTest::newRow("integral volume") << 1500.0 << QByteArray("1500");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative") << -2.5 << QByteArray("-2.5");
    QTest::newRow("binary fraction") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    QTest::newRow("huge") << 1e300 << QByteArray("1e+300");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("null");
}

void tst_webqueryformat::numbers()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    const QByteArray written = jsonNumber(value);
    QCOMPARE(written, text);
    if (std::isfinite(value))
        QCOMPARE(written.toDouble(), value);
}

void tst_webqueryformat::strings()
{
    QByteArray out;
    appendJsonString(out, QStringLiteral("a\"b\\c\nd\x01\t\u00e9"));
    QCOMPARE(out, QByteArray("\"a\\\"b\\\\c\\nd\\u0001\\t\xc3\xa9\""));
}

void tst_webqueryformat::steps_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("pip") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("precision") << 0.00001 << QByteArray("0.00001");
    QTest::newRow("hundredth") << 0.01 << QByteArray("0.01");
    QTest::newRow("one") << 1.0 << QByteArray("1");
    QTest::newRow("ten") << 10.0 << QByteArray("10.0");
    QTest::newRow("none") << 0.0 << QByteArray("0");
}

void tst_webqueryformat::steps()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(stepText(value), text);
}

void tst_webqueryformat::query_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("escaped comma and slash stay")
        << QByteArray("instruments=EUR%2FUSD%2CGBP%2fJPY,X") << "instruments" << true << "EUR%2FUSD%2CGBP%2FJPY,X"
        << QStringList{"EUR%2FUSD", "GBP%2FJPY", "X"};
    QTest::newRow("other escapes decoded") << QByteArray("a=%41%20b%zz%4") << "a" << true << "A b%zz%4"
                                           << QStringList{"A b%zz%4"};
    QTest::newRow("utf-8") << QByteArray("n=%C3%A9") << "n" << true << QString::fromUtf8("\xc3\xa9")
                           << QStringList{QString::fromUtf8("\xc3\xa9")};
    QTest::newRow("empty value is one empty name") << QByteArray("instruments=") << "instruments" << true << ""
                                                   << QStringList{""};
    QTest::newRow("empty pieces stay") << QByteArray("c=a,,b") << "c" << true << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("key without value") << QByteArray("x&y=1") << "x" << true << "" << QStringList{""};
    QTest::newRow("first of repeated keys") << QByteArray("k=1&k=2") << "k" << true << "1" << QStringList{"1"};
    QTest::newRow("absent") << QByteArray("k=1") << "K" << false << "" << QStringList{""};
}

void tst_webqueryformat::query()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);
    QFETCH(QStringList, list);
    const QueryArguments arguments(query);
    QCOMPARE(arguments.contains(key), present);
    QCOMPARE(arguments.value(key), value);
    QCOMPARE(arguments.list(key), list);
}

void tst_webqueryformat::acceptHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("format");
    QTest::newRow("absent") << QByteArray() << int(DateTimeFormat::Iso);
    QTest::newRow("isodate") << QByteArray("isodate") << int(DateTimeFormat::Iso);
    QTest::newRow("unix") << QByteArray("unix") << int(DateTimeFormat::Unix);
    QTest::newRow("Unix") << QByteArray("Unix") << int(DateTimeFormat::Unix);
    QTest::newRow("ISO") << QByteArray("ISO") << int(DateTimeFormat::Invalid);
    QTest::newRow("millis") << QByteArray("UNIXMS") << int(DateTimeFormat::Invalid);
}

void tst_webqueryformat::acceptHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(int, format);
    QHash<QByteArray, QByteArray> headers;
    if (!header.isNull())
        headers.insert("x-accept-datetime-format", header);
    const QHttpRequest request("GET", "/v1/prices", headers);
    QCOMPARE(int(acceptDateTimeFormat(&request)), format);
}

void tst_webqueryformat::queryTimes_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("format");
    QTest::addColumn<QDateTime>("time");
    const QDateTime day(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC);
    QTest::newRow("unix seconds") << QByteArray("start=86400") << int(DateTimeFormat::Unix) << day;
    QTest::newRow("unix zero") << QByteArray("start=0") << int(DateTimeFormat::Unix) << QDateTime();
    QTest::newRow("unix text") << QByteArray("start=abc") << int(DateTimeFormat::Unix) << QDateTime();
    QTest::newRow("unix empty") << QByteArray("start=") << int(DateTimeFormat::Unix) << QDateTime();
    QTest::newRow("unix beyond any date") << QByteArray("start=9223372036854775807") << int(DateTimeFormat::Unix)
                                          << QDateTime();
    QTest::newRow("iso utc") << QByteArray("start=1970-01-02T00:00:00.000Z") << int(DateTimeFormat::Iso) << day;
    QTest::newRow("iso offset") << QByteArray("start=1970-01-02T02:00:00%2B02:00") << int(DateTimeFormat::Iso) << day;
    QTest::newRow("iso empty") << QByteArray("start=") << int(DateTimeFormat::Iso) << QDateTime();
    QTest::newRow("iso garbage") << QByteArray("start=yesterday") << int(DateTimeFormat::Iso) << QDateTime();
    QTest::newRow("absent") << QByteArray("end=86400") << int(DateTimeFormat::Unix) << QDateTime();
}

void tst_webqueryformat::queryTimes()
{
    QFETCH(QByteArray, query);
    QFETCH(int, format);
    QFETCH(QDateTime, time);
    const QDateTime read = queryDateTime(QueryArguments(query), QStringLiteral("start"), DateTimeFormat(format));
    QCOMPARE(read.isValid(), time.isValid());
    if (time.isValid())
        QCOMPARE(read.toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
}

void tst_webqueryformat::formatTimes()
{
    QCOMPARE(formatDateTime(86400000, DateTimeFormat::Iso), QByteArray("1970-01-02T00:00:00.000Z"));
    QCOMPARE(formatDateTime(1516010400123, DateTimeFormat::Iso), QByteArray("2018-01-15T10:00:00.123Z"));
    QCOMPARE(formatDateTime(86400000, DateTimeFormat::Unix), QByteArray("86400000"));
    // Before the epoch, leap days and the turn of centuries: as the toolkit's calendar has them.
    for (const qint64 msecs : {qint64(-1), qint64(-86400001), qint64(951782400000), qint64(4107542399999),
                               qint64(253402300799999), qint64(-62135596800000)}) {
        QCOMPARE(formatDateTime(msecs, DateTimeFormat::Iso),
                 QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString("yyyy-MM-dd'T'hh:mm:ss.zzz'Z'").toLatin1());
    }
}

void tst_webqueryformat::wholeMilliseconds_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("fraction cut") << 1516010400000.9 << qint64(1516010400000);
    QTest::newRow("before 1970") << -1500.5 << qint64(-1500);
    // A feed's double that no 64-bit count holds is no time at all.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(0);
    QTest::newRow("1e308") << 1e308 << qint64(0);
    QTest::newRow("-2^63") << -9223372036854775808.0 << qint64(0);
}

void tst_webqueryformat::wholeMilliseconds()
{
    QFETCH(double, time);
    QFETCH(qint64, ms);
    QCOMPARE(cxapi::web::wholeMilliseconds(time), ms);
}

void tst_webqueryformat::chunks()
{
    QCOMPARE(chunk("{\"a\"}"), QByteArray("7\r\n{\"a\"}\r\n\r\n"));
    const QByteArray thirty(30, 'x');
    QCOMPARE(chunk(thirty), "20\r\n" + thirty + "\r\n\r\n");
    QCOMPARE(lastChunk(), QByteArray("0\r\n\r\n"));
}

void tst_webqueryformat::intervals()
{
    QCOMPARE(intervalCodeForSeconds("60"), QStringLiteral("m1"));
    QCOMPARE(intervalCodeForSeconds("2592000"), QStringLiteral("M1"));
    QCOMPARE(intervalCodeForSeconds("86400"), QStringLiteral("D1"));
    QVERIFY(intervalCodeForSeconds("120").isEmpty());
    QVERIFY(intervalCodeForSeconds("").isEmpty());
    QVERIFY(intervalCodeForSeconds("60s").isEmpty());
}

void tst_webqueryformat::environmentPort_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("decimal") << QByteArray("5001") << 5001;
    QTest::newRow("hexadecimal") << QByteArray("0x1389") << 5001;
    QTest::newRow("octal") << QByteArray("011") << 9;
    QTest::newRow("letters") << QByteArray("port") << 0;
    QTest::newRow("low 16 bits") << QByteArray("70001") << 70001 % 65536;
}

void tst_webqueryformat::environmentPort()
{
    QFETCH(QByteArray, text);
    QFETCH(int, port);
    QCOMPARE(int(portFromEnvironmentText(text)), port);
}

void tst_webqueryformat::listenAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("address");
    const QString loopback = QHostAddress(QHostAddress::LocalHost).toString();
    QTest::newRow("unset") << QString() << loopback;
    QTest::newRow("not an address") << "everywhere" << loopback;
    QTest::newRow("any") << "Any" << QHostAddress(QHostAddress::Any).toString();
    QTest::newRow("one interface") << "192.168.1.20" << "192.168.1.20";
    QTest::newRow("IPv6 loopback") << "::1" << "::1";
}

void tst_webqueryformat::listenAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, address);
    QCOMPARE(listenAddressFromSetting(setting).toString(), address);
}

void tst_webqueryformat::acceptedHosts_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");
    const QByteArray machine = QHostInfo::localHostName().toLatin1();
    QTest::newRow("loopback") << QByteArray("127.0.0.1:5000") << 5000 << true;
    QTest::newRow("other loopback") << QByteArray("127.3.4.5:5000") << 5000 << true;
    QTest::newRow("localhost") << QByteArray("LocalHost:5000") << 5000 << true;
    QTest::newRow("localhost with dot") << QByteArray("localhost.:5000") << 5000 << true;
    QTest::newRow("IPv6 loopback") << QByteArray("[::1]:5000") << 5000 << true;
    QTest::newRow("this machine") << machine + ":5000" << 5000 << !machine.isEmpty();
    QTest::newRow("no port on 80") << QByteArray("localhost") << 80 << true;
    QTest::newRow("rebound name") << QByteArray("attacker.example:5000") << 5000 << false;
    QTest::newRow("name ending in localhost") << QByteArray("evil-localhost:5000") << 5000 << false;
    QTest::newRow("other port") << QByteArray("127.0.0.1:5001") << 5000 << false;
    QTest::newRow("no port") << QByteArray("127.0.0.1") << 5000 << false;
    QTest::newRow("empty port") << QByteArray("127.0.0.1:") << 5000 << false;
    QTest::newRow("signed port") << QByteArray("127.0.0.1:+5000") << 5000 << false;
    QTest::newRow("IPv6 without brackets") << QByteArray("::1") << 5000 << false;
    QTest::newRow("unclosed bracket") << QByteArray("[::1:5000") << 5000 << false;
    QTest::newRow("two values") << QByteArray("localhost:5000, attacker.example:5000") << 5000 << false;
    QTest::newRow("empty") << QByteArray() << 5000 << false;
    QTest::newRow("foreign address") << QByteArray("203.0.113.9:5000") << 5000 << false;
}

void tst_webqueryformat::acceptedHosts()
{
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(bool, accepted);
    QCOMPARE(isAcceptedHost(host, quint16(port)), accepted);
}

QTEST_GUILESS_MAIN(tst_webqueryformat)
#include "tst_webqueryformat.moc"
