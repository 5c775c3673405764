// The price alert model as the application uses it at start and at shut-down: the alarm file
// comes back unchanged through a load and a save, and nothing is lost when a save comes
// without a load. Also the alert message texts.

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "studies/pricealertmodel.h"
#include "support/testfiles.h"

namespace {

// Every key and value as the settings layer reads them.
QVariantMap settingsContent(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    QVariantMap content;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        content.insert(key, settings.value(key));
    return content;
}

} // namespace

class tst_standinalerts : public QObject
{
    Q_OBJECT

private slots:
    void loadSaveRoundTripsTheFile();
    void saveWithoutLoadLeavesTheFileAlone();
    void alertText_data();
    void alertText();
};

void tst_standinalerts::loadSaveRoundTripsTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fixture = QFINDTESTDATA("data/alarms.ini");
    QVERIFY(!fixture.isEmpty());
    const QString path = dir.filePath(QStringLiteral("alarms.ini"));
    QVERIFY(QFile::copy(fixture, path));
    const QVariantMap before = settingsContent(path);
    QCOMPARE(before.value(QStringLiteral("0/comment")).toStringList(),
             (QStringList{"breakout", "watch volume"}));

    PriceAlertModel model(nullptr);
    model.loadAlarms(path);
    model.saveAlarms(path);
    QCOMPARE(settingsContent(path), before);

    // Saving to another file writes the same alerts there, replacing what that file held.
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    {
        QSettings stale(other, QSettings::IniFormat);
        stale.setValue(QStringLiteral("5/symbol"), QStringLiteral("GONE"));
    }
    model.saveAlarms(other);
    QCOMPARE(settingsContent(other), before);
}

void tst_standinalerts::saveWithoutLoadLeavesTheFileAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alarms.ini"));
    QVERIFY(QFile::copy(QFINDTESTDATA("data/alarms.ini"), path));
    const QByteArray bytes = readFile(path);

    PriceAlertModel neverLoaded(nullptr);
    neverLoaded.saveAlarms(path);
    QCOMPARE(readFile(path), bytes);

    // A load of a file that is not there loads nothing, so a later save touches nothing either.
    PriceAlertModel loadedNothing(nullptr);
    loadedNothing.loadAlarms(dir.filePath(QStringLiteral("missing.ini")));
    loadedNothing.saveAlarms(path);
    QCOMPARE(readFile(path), bytes);
}

void tst_standinalerts::alertText_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("expected");

    QTest::newRow("above") << 0 << "go" << "BTC-USD ABOVE 1.23457 : go";
    QTest::newRow("below") << 1 << "" << "BTC-USD BELOW 1.23457 : ";
    QTest::newRow("inside") << 2 << "in" << "BTC-USD INSIDE 1.23457 - 2: in";
    QTest::newRow("outside, placeholder in comment") << 3 << "%1 %2" << "BTC-USD OUTSIDE 1.23457 - 2 : %1 %2";
    QTest::newRow("unknown condition") << 7 << "x" << "";
}

void tst_standinalerts::alertText()
{
    QFETCH(int, condition);
    QFETCH(QString, comment);
    QFETCH(QString, expected);

    PriceAlertEvent event;
    event.symbol = QStringLiteral("BTC-USD");
    event.dataFeed = QStringLiteral("GDAX");
    event.comment = comment;
    event.y2 = 1.23456789;
    event.y3 = 2.0;
    event.condition = condition;
    QCOMPARE(::alertText(event, QLocale::c()), expected);
}

QTEST_GUILESS_MAIN(tst_standinalerts)
#include "tst_standinalerts.moc"
