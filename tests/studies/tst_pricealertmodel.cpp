// The price alert model as the application uses it at start and at shut-down: every alert of
// the alarm file comes back through a load and a save, the file keeps its documented form, and
// nothing is lost when a save comes without a load. Also the rows the views show and the alert
// message texts.

#include <QColor>
#include <QFile>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "studies/pricealertmodel.h"
#include "support/testfiles.h"

namespace {

// One line per alert with every saved field, in row order.
QStringList rows(const PriceAlertModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row) {
        const PriceAlertItem *item = model.findAlarm(model.index(row, 0).data(PriceAlertModel::IdRole).toByteArray());
        result << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                      .arg(QString::fromLatin1(item->id), item->dataFeed, item->symbol)
                      .arg(item->enabled)
                      .arg(item->y1)
                      .arg(item->condition)
                      .arg(item->y2)
                      .arg(item->y3)
                      .arg(QStringLiteral("%1|%2").arg(item->repeat).arg(item->comment));
    }
    return result;
}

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

class tst_pricealertmodel : public QObject
{
    Q_OBJECT

private slots:
    void loadSaveRoundTripsTheFile();
    void rowsAndRemoval();
    void saveWithoutLoadLeavesTheFileAlone();
    void alertText_data();
    void alertText();
};

void tst_pricealertmodel::loadSaveRoundTripsTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fixture = QFINDTESTDATA("data/alarms.ini");
    QVERIFY(!fixture.isEmpty());
    const QString path = dir.filePath(QStringLiteral("alarms.ini"));
    QVERIFY(QFile::copy(fixture, path));

    PriceAlertModel model(nullptr);
    model.loadAlarms(path);
    // Groups come in the settings' text order (0, 1, 10); a bare symbol is the broker's; a
    // comment whose comma the file left unquoted keeps its whole text.
    const QStringList loaded = rows(model);
    QCOMPARE(loaded,
             (QStringList{"6f1c2b0e9a0d4c3f8e7b5a4d3c2b1a09|GDAX|BTC-USD|1|6|0|6500.5|0|1|breakout, watch volume",
                          "0a1b2c3d4e5f60718293a4b5c6d7e8f9|FXCM|EUR/USD|0|3|2|1.1|1.2|3|",
                          "ffeeddccbbaa99887766554433221100|BINANCE|ETHBTC|1|6|1|0.031|0|0|kept as written"}));

    // Saving to another file writes the same alerts there, replacing what that file held.
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    {
        QSettings stale(other, QSettings::IniFormat);
        stale.setValue(QStringLiteral("5/symbol"), QStringLiteral("GONE"));
    }
    model.saveAlarms(other);
    const QVariantMap saved = settingsContent(other);
    QVERIFY(!saved.contains(QStringLiteral("5/symbol")));
    QCOMPARE(saved.value(QStringLiteral("0/symbol")).toString(), QStringLiteral("GDAX:BTC-USD"));
    QCOMPARE(saved.value(QStringLiteral("1/symbol")).toString(), QStringLiteral("EUR/USD"));
    QCOMPARE(saved.value(QStringLiteral("2/symbol")).toString(), QStringLiteral("BINANCE:ETHBTC"));

    PriceAlertModel reloaded(nullptr);
    reloaded.loadAlarms(other);
    QCOMPARE(rows(reloaded), loaded);
}

void tst_pricealertmodel::rowsAndRemoval()
{
    PriceAlertModel model(nullptr);
    QSignalSpy removed(&model, &PriceAlertModel::priceAlertRemoved);
    auto *item = new PriceAlertItem;
    item->id = createPriceAlertId();
    item->symbol = QStringLiteral("BTC-USD");
    item->dataFeed = QStringLiteral("GDAX");
    item->condition = 2;
    item->status = 1;
    model.addAlarm(item);
    const QModelIndex first = model.addAlarm();

    QCOMPARE(item->id.size(), 32);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, PriceAlertModel::SymbolColumn).data().toString(), QStringLiteral("BTC-USD"));
    QCOMPARE(model.index(0, PriceAlertModel::ConditionColumn).data().toString(), QStringLiteral("Inside"));
    QCOMPARE(model.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    QCOMPARE(model.index(0, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(221, 0, 0));
    QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Unchecking disables the alert.
    QVERIFY(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!item->enabled);

    // Moving a level of a fired alert makes it wait again; the same level again changes nothing.
    QSignalSpy updated(&model, &PriceAlertModel::priceAlertUpdated);
    model.moveY2(item->id, 5.0);
    QCOMPARE(model.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));
    model.moveY2(item->id, 5.0);
    QCOMPARE(updated.count(), 1);

    model.removeAlarm(first);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(removed.count(), 1);
    model.removeAlarmById(item->id);
    QCOMPARE(model.rowCount(), 0);
}

void tst_pricealertmodel::saveWithoutLoadLeavesTheFileAlone()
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

void tst_pricealertmodel::alertText_data()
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

void tst_pricealertmodel::alertText()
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

QTEST_GUILESS_MAIN(tst_pricealertmodel)
#include "tst_pricealertmodel.moc"
