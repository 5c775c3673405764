// The check run before Qt's INI reader parses a file from outside: every value the program
// writes passes (in the form QSettings writes it, and walked to its exact end, shown by a
// harmful list placed right after it); counts larger than the bytes left, nesting deeper
// than a file needs and types the program never writes are refused, however the value is
// spelt in the file; values Qt reads harmlessly pass.

#include <QBrush>
#include <QDataStream>
#include <QDateTime>
#include <QFont>
#include <QLinearGradient>
#include <QPen>
#include <QPolygonF>
#include <QLocale>
#include <QUrl>
#include <QRadialGradient>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/inifilecheck.h"

using cxdata::iniDataIsSound;
using cxdata::iniFileIsSound;

Q_DECLARE_METATYPE(QDataStream::Version)

namespace {

// The value as QSettings serializes it, in a given stream version.
QByteArray serialized(const QVariant &value, QDataStream::Version version = QDataStream::Qt_4_0)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << value;
    return bytes;
}

// An INI file whose one value is the bytes in the given form, each byte as a hex escape (a
// hex escape ends at the next backslash, so no byte runs into the next).
QByteArray iniWith(const QByteArray &bytes, const char *form = "@Variant(")
{
    QByteArray text = QByteArrayLiteral("[group]\nvalue=") + form;
    for (const char c : bytes)
        text += "\\x" + QByteArray::number(uchar(c), 16);
    return text + ")\n";
}

// The serialized list [value, []] and the same with the inner list claiming 0xFFFFFFFF items.
QPair<QByteArray, QByteArray> followedByList(const QVariant &value, QDataStream::Version version)
{
    const QByteArray sound = serialized(QVariantList{value, QVariantList()}, version);
    QByteArray harmful = sound;
    harmful.replace(harmful.size() - 4, 4, QByteArray(4, '\xff'));
    return {sound, harmful};
}

QByteArray nestedLists(int depth)
{
    QVariant value = QVariantList();
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return serialized(value);
}

QByteArray withCount(QByteArray bytes, int at, quint32 count)
{
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << count;
    return bytes.replace(at, 4, field);
}

} // namespace

class tst_IniFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void valuesTheProgramWritesPass_data();
    void valuesTheProgramWritesPass();
    void refused_data();
    void refused();
    void harmlessOddValuesPass_data();
    void harmlessOddValuesPass();
    void foundChartFileIsRefused();
};

void tst_IniFileCheck::valuesTheProgramWritesPass_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDataStream::Version>("version");

    const QDataStream::Version qt4 = QDataStream::Qt_4_0;
    QVariantMap points;
    points.insert(QStringLiteral("p1"), QPointF(1514768400, 1.3));
    points.insert(QStringLiteral("p2"), QPointF(1514772000, 1.1));
    QPen dashed(QBrush(QColor(10, 20, 30, 40)), 2.5, Qt::CustomDashLine);
    dashed.setDashPattern({4, 2, 1, 2});
    QLinearGradient linear(0, 0, 10, 10);
    linear.setColorAt(0, Qt::red);
    linear.setColorAt(1, Qt::blue);
    QRadialGradient radial(5, 5, 3);
    radial.setColorAt(0.5, Qt::green);
    QFont font(QStringLiteral("DejaVu Sans"), 11, QFont::Bold, true);

    QTest::newRow("point") << QVariant(QPointF(1.5, -2)) << qt4;
    QTest::newRow("map of points") << QVariant(points) << qt4;
    QTest::newRow("pen") << QVariant(QPen(Qt::red, 2)) << qt4;
    QTest::newRow("pen with dashes") << QVariant(dashed) << qt4;
    QTest::newRow("solid brush") << QVariant(QBrush(Qt::yellow, Qt::Dense4Pattern)) << qt4;
    QTest::newRow("linear gradient") << QVariant(QBrush(linear)) << qt4;
    QTest::newRow("radial gradient") << QVariant(QBrush(radial)) << qt4;
    QTest::newRow("font") << QVariant(font) << qt4;
    QTest::newRow("colour") << QVariant(QColor(1, 2, 3, 4)) << qt4;
    QTest::newRow("rectangle") << QVariant(QRectF(1, 2, 3, 4)) << qt4;
    QTest::newRow("size") << QVariant(QSizeF(3, 4)) << qt4;
    QTest::newRow("line") << QVariant(QLineF(1, 2, 3, 4)) << qt4;
    QTest::newRow("strings") << QVariant(QStringList{QStringLiteral("a"), QString(), QStringLiteral("ü")}) << qt4;
    QTest::newRow("bytes") << QVariant(QByteArray("\0\xff(", 3)) << qt4;
    QTest::newRow("nested lists") << QVariant(QVariantList{1, QVariantList{2.5, QStringLiteral("x")}, true}) << qt4;
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), QVariant(QSizeF(1, 2))}}) << qt4;
    QTest::newRow("numbers") << QVariant(QVariantList{qint64(-1), quint64(2), 3u, float(1.5), QChar('c')}) << qt4;
    QTest::newRow("date and time") << QVariant(QVariantList{QDate(2018, 1, 15), QTime(10, 0)}) << qt4;
    QTest::newRow("address") << QVariant(QUrl(QStringLiteral("http://127.0.0.1:9/feed"))) << qt4;
    QTest::newRow("locale") << QVariant(QLocale(QLocale::German, QLocale::Switzerland)) << qt4;
    QTest::newRow("invalid") << QVariant() << qt4;
    QTest::newRow("local time") << QVariant(QDateTime(QDate(2018, 1, 15), QTime(10, 0))) << QDataStream::Qt_5_6;
    QTest::newRow("UTC") << QVariant(QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::UTC)) << QDataStream::Qt_5_6;
    QTest::newRow("offset")
        << QVariant(QDateTime(QDate(2018, 1, 15), QTime(10, 0), Qt::OffsetFromUTC, 3600)) << QDataStream::Qt_5_6;
}

void tst_IniFileCheck::valuesTheProgramWritesPass()
{
    QFETCH(QVariant, value);
    QFETCH(QDataStream::Version, version);

    // As QSettings writes and reads it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("written.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("group/value"), value);
        settings.setValue(QStringLiteral("group/list"), QVariantList{value, value});
    }
    QString problem;
    QVERIFY2(iniFileIsSound(path, &problem), qPrintable(problem));
    // A list of several items is written as a list of texts, so only a single value keeps its type.
    if (value.type() != QVariant::List)
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("group/value")).userType(), value.userType());

    // The walk ends where Qt's reader ends: a harmful list right after the value is found.
    const char *form = version == QDataStream::Qt_4_0 ? "@Variant(" : "@DateTime(";
    const auto pair = followedByList(value, version);
    QVERIFY(iniDataIsSound(iniWith(pair.first, form)));
    QVERIFY(!iniDataIsSound(iniWith(pair.second, form), &problem));
    QCOMPARE(problem, QStringLiteral("value"));
}

// Counts beyond the bytes left (Qt reserves room for the items of a list or vector before it
// reads one), nesting deeper than any file needs, and types the program never writes.
void tst_IniFileCheck::refused_data()
{
    QTest::addColumn<QByteArray>("contents");

    const QByteArray emptyList = serialized(QVariantList());
    const QByteArray hugeList = withCount(emptyList, 4, 0xffffffffu);
    QTest::newRow("list of 2^32-1 items") << iniWith(hugeList);
    QTest::newRow("nested too deep") << iniWith(nestedLists(200));
    QTest::newRow("strings") << iniWith(withCount(serialized(QStringList()), 4, 0x7fffffffu));
    QTest::newRow("map") << iniWith(withCount(serialized(QVariantMap()), 4, 0x10000000u));
    QTest::newRow("list inside a map") << iniWith(withCount(serialized(QVariantMap{{"k", QVariantList()}}), 18, 0xffffffffu));
    QTest::newRow("pen dashes") << iniWith(withCount(serialized(QPen(Qt::red)), 4 + 1 + 8 + 12 + 8, 0x20000000u));
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, Qt::red);
    QTest::newRow("gradient stops") << iniWith(withCount(serialized(QBrush(gradient)), 4 + 12 + 4, 0x40000000u));
    // Qt 4.0's gradient has no spread field: a walk that skipped one would read the 12 below
    // as a byte array's type and the harmful count as part of its bytes.
    const QByteArray afterGradient = serialized(QVariantList{QBrush(gradient), 12, QVariantList()});
    QTest::newRow("list after a gradient") << iniWith(withCount(afterGradient, afterGradient.size() - 4, 0xffffffffu));
    QTest::newRow("as a date-time") << iniWith(withCount(serialized(QVariantList(), QDataStream::Qt_5_6), 5, ~0u), "@DateTime(");
    QTest::newRow("a type we never write") << iniWith(serialized(QVariant::fromValue(QPolygonF(QVector<QPointF>{QPointF(1, 2)}))));
    QTest::newRow("a list named as a type") << QByteArray("v=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\rQVariantList\\0\\xff\\xff\\xff\\xff)\n");
    // The same list, spelt in other ways the reader unescapes.
    QTest::newRow("octal escapes")
        << QByteArray("v=@Variant(\\0\\0\\0\\11\\377\\377\\377\\377)\n");
    QTest::newRow("escaped @, quoted") << QByteArray("v=\"\\x40Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\"\n");
    QTest::newRow("second item of a list") << QByteArray("v=1, @Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
    QTest::newRow("trailing blanks") << QByteArray("v=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)  \n");
    QTest::newRow("line continued") << QByteArray("v=@Variant(\\0\\0\\0\\t\\\n\\xff\\xff\\xff\\xff)\n");
    QTest::newRow("after a byte order mark") << QByteArray("\xef\xbb\xbf[a]\nv=@Variant(\\0\\0\\0\\t\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf)\n");
    QTest::newRow("raw bytes") << QByteArray("v=@Variant(\\0\\0\\0\\t\xff\xff\xff\xff)\n");
}

void tst_IniFileCheck::refused()
{
    QFETCH(QByteArray, contents);
    QVERIFY(!iniDataIsSound(contents));
}

void tst_IniFileCheck::harmlessOddValuesPass_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("ends early") << QByteArray("v=@Variant(\\0\\0\\0\\t\\0\\0)\n");
    QTest::newRow("type only") << QByteArray("v=@Variant(\\0\\0)\n");
    QTest::newRow("no closing bracket") << QByteArray("v=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff\n");
    QTest::newRow("escaped @") << QByteArray("v=@@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
    QTest::newRow("in a comment") << QByteArray("; v=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
    QTest::newRow("a section name") << QByteArray("[@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)]\n");
    QTest::newRow("a key") << QByteArray("@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)=1\n");
    QTest::newRow("blank after an escape at the end") << QByteArray("v=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff) \\");
    QTest::newRow("long string that ends early") << QByteArray("v=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xfe)\n");
    // Qt refuses an unknown type name and reads no further.
    QTest::newRow("an unknown type name") << QByteArray("v=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6QList\\0\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
    QTest::newRow("plain file") << QByteArray("[chart]\nsymbol=EUR/USD\npos=@Point(30 40)\n");
}

void tst_IniFileCheck::harmlessOddValuesPass()
{
    QFETCH(QByteArray, contents);
    QVERIFY(iniDataIsSound(contents));
}

void tst_IniFileCheck::foundChartFileIsRefused()
{
    // Found by fuzzing: Qt's reader asks for nearly 2^64 bytes reading this chart file.
    const QString path = QFINDTESTDATA("../../fuzz/corpus/fuzz_chart_files/variant-list-count.chart");
    QVERIFY(!path.isEmpty());
    QString problem;
    QVERIFY(!iniFileIsSound(path, &problem));
    QVERIFY(!problem.isEmpty());
    QVERIFY(iniFileIsSound(QStringLiteral("/nonexistent/file.chart")));
}

QTEST_MAIN(tst_IniFileCheck)
#include "tst_inifilecheck.moc"
