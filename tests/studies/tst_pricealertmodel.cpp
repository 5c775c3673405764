// The price alert model as the application uses it at start and at shut-down: every alert of
// the alarm file comes back through a load and a save, the file keeps its documented form, and
// nothing is lost when a save comes without a load or a write fails. The rows hold their price
// subscriptions in pairs. Live prices fire the alerts whose condition holds, as a table of
// cases. Also the rows the views show and the alert message texts.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>
#include <vector>

#include "marketdata/pricehistorymediator.h"
#include "studies/pricealertmodel.h"
#include "support/fakefeedhandler.h"
#include "support/testfiles.h"

using cxdata::marketdata::PriceUpdate;
using cxdata::marketdata::QuoteDelayStatus;

namespace {

// A mediator with one fake handler for each feed the alerts use, the empty feed included
// (the feed of a row made by addAlarm()), so that every subscription call is seen.
struct Feeds
{
    Feeds()
    {
        for (const char *name : {"", "FXCM", "GDAX", "BINANCE"}) {
            handlers.push_back(std::make_unique<FakeFeedHandler>(fx::DataFeed(name)));
            mediator.registerHandler(handlers.back().get(), fx::DataFeed(name));
        }
    }
    int count(const QString &operation) const
    {
        int n = 0;
        for (const auto &handler : handlers) {
            for (const QString &call : handler->calls())
                n += call.section(QLatin1Char(' '), 0, 0) == operation;
        }
        return n;
    }
    cxdata::marketdata::PriceHistoryMediator mediator;
    std::vector<std::unique_ptr<FakeFeedHandler>> handlers;
};

PriceAlertItem *alert(const QString &symbol, const QString &feed = QStringLiteral("GDAX"))
{
    auto *item = new PriceAlertItem;
    item->id = createPriceAlertId();
    item->symbol = symbol;
    item->dataFeed = feed;
    return item;
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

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
    void twelveGroupsLoadInTextOrderAndSaveToTheGoldenFile();
    void rowsAndRemoval();
    void removeAlarmTakesOnlyItsOwnIndexInRange();
    void subscriptionsComeInPairs();
    void saveWithoutLoadLeavesTheFileAlone();
    void failedSaveIsReported();
    void evaluation_data();
    void evaluation();
    void repeatCountsDownThenTheAlertIsSkipped();
    void aSpentAlertStaysTriggeredAcrossARestart();
    void triggeredIsAnnouncedBeforeUpdated();
    void handlersMayChangeTheRowsDuringAPass();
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

void tst_pricealertmodel::twelveGroupsLoadInTextOrderAndSaveToTheGoldenFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alarms.ini"));
    QVERIFY(QFile::copy(QFINDTESTDATA("data/alarms-twelve.ini"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    Feeds feeds;
    {
        PriceAlertModel model(&feeds.mediator);
        QSignalSpy inserted(&model, &PriceAlertModel::priceAlertInserted);
        model.loadAlarms(path);
        QCOMPARE(inserted.count(), 12);

        QStringList order;
        for (int row = 0; row < model.rowCount(); ++row)
            order << model.index(row, 0).data(PriceAlertModel::ChartSymbolRole)
                         .value<fx::ChartSymbol>().toString();
        QCOMPARE(order, (QStringList{"FXCM:EUR/USD", "BINANCE:BTCUSDT", "GDAX:S10", "GDAX:S11", "FXCM:XYZ",
                                     "GDAX:BTC-USD", "GDAX:ETH-USD", "GDAX:LTC-USD", "GDAX:S6", "GDAX:S7",
                                     "GDAX:S8", "GDAX:S9"}));

        // A group without an id gets a fresh one of 32 hexadecimal digits.
        const PriceAlertId fresh = model.index(5, 0).data(PriceAlertModel::IdRole).toByteArray();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(QString::fromLatin1(fresh)).hasMatch(),
                 fresh.constData());
        // Missing keys read as the conversion of nothing: disabled, side 0 (shown "Ask"), spent.
        const PriceAlertItem *bare = model.findAlarm(QByteArray(32, '4'));
        QVERIFY(bare);
        QVERIFY(!bare->enabled);
        QCOMPARE(int(bare->y1), 0);
        QCOMPARE(bare->repeat, 0);
        QCOMPARE(model.index(6, PriceAlertModel::Y1Column).data().toString(), QStringLiteral("Ask"));
        // Levels that are not numbers read as 0.
        const PriceAlertItem *odd = model.findAlarm(QByteArray(32, '5'));
        QCOMPARE(odd->y2, 0.0);
        QCOMPARE(odd->y3, 0.0);
        QCOMPARE(feeds.count(QStringLiteral("subscribePrices")), 12);

        // The fresh id is pinned so that the saved file can be compared byte for byte; the
        // two removed alerts' groups must not stay behind in the file saved over the old one.
        model.findAlarm(fresh)->id = QByteArray(32, '3');
        model.removeAlarmById(QByteArray(32, '7'));
        model.removeAlarmById(QByteArray(32, '8'));
        QVERIFY(model.saveAlarms(path));
        QCOMPARE(QString::fromUtf8(readFile(path)),
                 QString::fromUtf8(readFile(QFINDTESTDATA("data/alarms-twelve.saved.ini"))));

        while (model.rowCount() > 0)
            model.removeAlarm(model.index(0, 0));
        QCOMPARE(feeds.count(QStringLiteral("unsubscribePrices")), 12);
    }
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

void tst_pricealertmodel::removeAlarmTakesOnlyItsOwnIndexInRange()
{
    PriceAlertModel model(nullptr);
    model.addAlarm(alert(QStringLiteral("A")));
    model.addAlarm(alert(QStringLiteral("B")));
    QStringListModel other(QStringList{"x", "y"});

    model.removeAlarm(other.index(0, 0));
    model.removeAlarm(QModelIndex());
    model.removeAlarmAt(2);
    model.removeAlarmAt(-1);
    QCOMPARE(model.rowCount(), 2);

    // An index kept from before a removal names a row that is no longer there.
    const QModelIndex last = model.index(1, 0);
    model.removeAlarmAt(0);
    model.removeAlarm(last);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, PriceAlertModel::SymbolColumn).data().toString(), QStringLiteral("B"));
}

void tst_pricealertmodel::subscriptionsComeInPairs()
{
    Feeds feeds;
    PriceAlertModel model(&feeds.mediator);
    // Two alerts on one symbol hold two subscriptions; a row of addAlarm() holds none.
    model.addAlarm(alert(QStringLiteral("BTC-USD")));
    model.addAlarm(alert(QStringLiteral("BTC-USD")));
    model.insertAlarm(0, alert(QStringLiteral("EUR/USD"), QStringLiteral("FXCM")));
    model.addAlarm();
    QCOMPARE(feeds.handlers[2]->priceSubscriptions(QStringLiteral("BTC-USD")), 2);
    QCOMPARE(feeds.count(QStringLiteral("subscribePrices")), 3);

    // A record changed in place still unsubscribes what it subscribed.
    model.findAlarm(model.index(1, 0).data(PriceAlertModel::IdRole).toByteArray())->symbol = QStringLiteral("ETH-USD");
    model.removeAlarmAt(1);
    QCOMPARE(feeds.handlers[2]->priceSubscriptions(QStringLiteral("BTC-USD")), 1);
    while (model.rowCount() > 0)
        model.removeAlarmAt(model.rowCount() - 1);
    QCOMPARE(feeds.count(QStringLiteral("unsubscribePrices")), 3);
    QCOMPARE(feeds.handlers[0]->calls(), QStringList());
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

void tst_pricealertmodel::failedSaveIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alarms.ini"));
    QVERIFY(QFile::copy(QFINDTESTDATA("data/alarms.ini"), path));
    PriceAlertModel model(nullptr);
    model.loadAlarms(path);

    // A folder where the file should be cannot be written, whoever runs the test.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("blocked.ini")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Price alerts: could not write .*blocked\\.ini")));
    QVERIFY(!model.saveAlarms(blocked));
    QVERIFY(model.saveAlarms(path));
}

void tst_pricealertmodel::evaluation_data()
{
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("condition");
    QTest::addColumn<double>("y2");
    QTest::addColumn<double>("y3");
    QTest::addColumn<PriceUpdate>("update");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<QVariant>("last"); // the "Last" column afterwards

    const auto quote = [](double bid, double ask) { return PriceUpdate("BTC-USD", bid, ask, 1, 0, QuoteDelayStatus::None); };
    const auto trade = [](double price) { return PriceUpdate("BTC-USD", price, 1, 0, QuoteDelayStatus::None); };
    const PriceUpdate both(PriceUpdate::Combined, "BTC-USD", 1.3, 1.4, 1, 0, QuoteDelayStatus::None);
    const QVariant none;

    QTest::newRow("bid equal to y2 fires Above") << 3 << 0 << 1.1 << 0.0 << quote(1.1, 1.2) << true << QVariant(1.1);
    QTest::newRow("bid equal to y2 fires Below") << 3 << 1 << 1.1 << 0.0 << quote(1.1, 1.2) << true << QVariant(1.1);
    QTest::newRow("bid under Above waits") << 3 << 0 << 1.15 << 0.0 << quote(1.1, 1.2) << false << QVariant(1.1);
    QTest::newRow("ask side") << 4 << 0 << 1.15 << 0.0 << quote(1.1, 1.2) << true << QVariant(1.2);
    // Bid and ask lie outside the band, their mean inside.
    QTest::newRow("mid of 1.1000/1.1002")
        << 5 << 2 << 1.10005 << 1.10015 << quote(1.1000, 1.1002) << true << QVariant((1.1002 + 1.1000) * 0.5);
    QTest::newRow("inside, y2 > y3, in the band") << 3 << 2 << 1.2 << 1.1 << quote(1.15, 2) << true << QVariant(1.15);
    QTest::newRow("inside, lower bound") << 3 << 2 << 1.2 << 1.1 << quote(1.1, 2) << true << QVariant(1.1);
    QTest::newRow("inside, upper bound") << 3 << 2 << 1.2 << 1.1 << quote(1.2, 2) << true << QVariant(1.2);
    QTest::newRow("inside, beyond") << 3 << 2 << 1.2 << 1.1 << quote(1.21, 2) << false << QVariant(1.21);
    QTest::newRow("outside, beyond") << 3 << 3 << 1.2 << 1.1 << quote(1.21, 2) << true << QVariant(1.21);
    QTest::newRow("outside, on the bound") << 3 << 3 << 1.1 << 1.2 << quote(1.2, 2) << false << QVariant(1.2);
    QTest::newRow("trade leaves bid alone") << 3 << 0 << 1.0 << 0.0 << trade(1.5) << false << none;
    QTest::newRow("trade leaves ask alone") << 4 << 0 << 1.0 << 0.0 << trade(1.5) << false << none;
    QTest::newRow("trade leaves mid alone") << 5 << 0 << 1.0 << 0.0 << trade(1.5) << false << none;
    QTest::newRow("trade fires last") << 6 << 0 << 1.0 << 0.0 << trade(1.5) << true << QVariant(1.5);
    QTest::newRow("quote leaves last alone") << 6 << 0 << 1.0 << 0.0 << quote(1.5, 1.6) << false << none;
    QTest::newRow("combined serves last") << 6 << 1 << 1.3 << 0.0 << both << true << QVariant(1.3);
    QTest::newRow("unknown side") << 0 << 0 << 1.0 << 0.0 << quote(1.5, 1.6) << false << none;
    QTest::newRow("unknown condition") << 3 << 7 << 1.0 << 0.0 << quote(1.5, 1.6) << false << QVariant(1.5);
    // Every comparison with NaN is false, so Outside would otherwise fire on it.
    QTest::newRow("bid not a number") << 3 << 3 << 1.0 << 2.0 << quote(NaN, 1.6) << false << none;
}

void tst_pricealertmodel::evaluation()
{
    QFETCH(int, y1);
    QFETCH(int, condition);
    QFETCH(double, y2);
    QFETCH(double, y3);
    QFETCH(PriceUpdate, update);
    QFETCH(bool, fires);
    QFETCH(QVariant, last);

    Feeds feeds;
    PriceAlertModel model(&feeds.mediator);
    // The same alert on another feed, and one that is disabled, see the price too.
    PriceAlertItem *watched = alert(QStringLiteral("BTC-USD"));
    PriceAlertItem *otherFeed = alert(QStringLiteral("BTC-USD"), QStringLiteral("BINANCE"));
    PriceAlertItem *disabled = alert(QStringLiteral("BTC-USD"));
    disabled->enabled = false;
    for (PriceAlertItem *item : {watched, otherFeed, disabled}) {
        item->y1 = quint16(y1);
        item->condition = condition;
        item->y2 = y2;
        item->y3 = y3;
        model.addAlarm(item);
    }
    QSignalSpy triggered(&model, &PriceAlertModel::priceAlertTriggered);
    QSignalSpy changed(&model, &PriceAlertModel::dataChanged);

    emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), update);

    QCOMPARE(triggered.count(), fires ? 1 : 0);
    QCOMPARE(model.index(0, PriceAlertModel::StatusColumn).data().toString(), QString::fromLatin1(fires ? "T" : "W"));
    QCOMPARE(model.index(0, PriceAlertModel::RepeatColumn).data().toInt(), fires ? 0 : 1);
    QCOMPARE(model.index(0, PriceAlertModel::LastColumn).data(), last);
    // Only the watched row is told of a change: all of it when fired, its "Last" otherwise.
    QCOMPARE(changed.count(), 1);
    const QModelIndex from = changed.at(0).at(0).toModelIndex();
    const QModelIndex to = changed.at(0).at(1).toModelIndex();
    QCOMPARE(from.row(), 0);
    QCOMPARE(to.row(), 0);
    QCOMPARE(from.column(), fires ? 0 : int(PriceAlertModel::LastColumn));
    QCOMPARE(to.column(), int(PriceAlertModel::LastColumn) + (fires ? 6 : 0));
    for (int row : {1, 2}) {
        QVERIFY(!model.index(row, PriceAlertModel::LastColumn).data().isValid());
        QCOMPARE(model.index(row, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));
    }
}

void tst_pricealertmodel::repeatCountsDownThenTheAlertIsSkipped()
{
    Feeds feeds;
    PriceAlertModel model(&feeds.mediator);
    PriceAlertItem *item = alert(QStringLiteral("BTC-USD"));
    item->repeat = 2;
    item->y2 = 100;
    item->comment = QStringLiteral("twice");
    model.addAlarm(item);
    QSignalSpy triggered(&model, &PriceAlertModel::priceAlertTriggered);

    for (double price : {101.0, 102.0, 103.0})
        emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate("BTC-USD", price, price + 1, 1, 0, QuoteDelayStatus::None));

    QCOMPARE(triggered.count(), 2);
    QCOMPARE(model.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    QCOMPARE(model.index(0, PriceAlertModel::RepeatColumn).data().toInt(), 0);
    QCOMPARE(model.index(0, PriceAlertModel::LastColumn).data().toDouble(), 102.0);
    QCOMPARE(model.index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(221, 0, 0));
    const auto event = triggered.at(1).at(0).value<PriceAlertEvent>();
    QCOMPARE(event.symbol, QStringLiteral("BTC-USD"));
    QCOMPARE(event.dataFeed, QStringLiteral("GDAX"));
    QCOMPARE(event.comment, QStringLiteral("twice"));
    QCOMPARE(event.y2, 100.0);
    QCOMPARE(event.condition, 0);

    // Moving a level gives back no fire, so a spent alert stays triggered rather than look
    // armed; a level that is not a number is refused.
    model.moveY2(item->id, NaN);
    QCOMPARE(item->y2, 100.0);
    model.moveY2(item->id, 104.0);
    QCOMPARE(item->y2, 104.0);
    QCOMPARE(model.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate("BTC-USD", 105, 106, 1, 0, QuoteDelayStatus::None));
    QCOMPARE(triggered.count(), 2);

    // One with fires left waits again after the move, and does fire.
    PriceAlertItem *twice = alert(QStringLiteral("ETH-USD"));
    twice->repeat = 2;
    twice->y2 = 10;
    model.addAlarm(twice);
    emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate("ETH-USD", 11, 12, 1, 0, QuoteDelayStatus::None));
    QCOMPARE(model.index(1, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    model.moveY2(twice->id, 20.0);
    QCOMPARE(model.index(1, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));
    emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate("ETH-USD", 21, 22, 1, 0, QuoteDelayStatus::None));
    QCOMPARE(triggered.count(), 4);
}

// An alert that fired its last time is saved with no repeats left; after a restart the table
// shows it triggered, as the evaluation holds it, while one with fires left is truly armed.
void tst_pricealertmodel::aSpentAlertStaysTriggeredAcrossARestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alarms.ini"));
    {
        QSettings file(path, QSettings::IniFormat);
        for (const QString &symbol : {QStringLiteral("BTC-USD"), QStringLiteral("ETH-USD")}) {
            file.beginGroup(QString::number(symbol == QLatin1String("BTC-USD") ? 0 : 1));
            file.setValue(QStringLiteral("id"), createPriceAlertId());
            file.setValue(QStringLiteral("enabled"), true);
            file.setValue(QStringLiteral("y1"), 3);
            file.setValue(QStringLiteral("symbol"), QStringLiteral("GDAX:") + symbol);
            file.setValue(QStringLiteral("condition"), 0);
            file.setValue(QStringLiteral("y2"), 100.0);
            file.setValue(QStringLiteral("repeat"), symbol == QLatin1String("BTC-USD") ? 1 : 2);
            file.endGroup();
        }
    }

    Feeds feeds;
    {
        PriceAlertModel before(&feeds.mediator);
        before.loadAlarms(path);
        QCOMPARE(before.rowCount(), 2);
        for (const char *symbol : {"BTC-USD", "ETH-USD"})
            emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate(symbol, 101, 102, 1, 0, QuoteDelayStatus::None));
        QCOMPARE(before.index(0, PriceAlertModel::RepeatColumn).data().toInt(), 0);
        QCOMPARE(before.index(1, PriceAlertModel::RepeatColumn).data().toInt(), 1);
        QVERIFY(before.saveAlarms(path));
    }

    PriceAlertModel after(&feeds.mediator);
    after.loadAlarms(path);
    QCOMPARE(after.rowCount(), 2);
    QCOMPARE(after.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    QCOMPARE(after.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(221, 0, 0));
    QCOMPARE(after.index(1, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));

    QSignalSpy triggered(&after, &PriceAlertModel::priceAlertTriggered);
    for (const char *symbol : {"BTC-USD", "ETH-USD"})
        emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate(symbol, 103, 104, 1, 0, QuoteDelayStatus::None));
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.at(0).at(0).value<PriceAlertEvent>().symbol, QStringLiteral("ETH-USD"));
    QCOMPARE(after.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    QCOMPARE(after.index(1, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
}

void tst_pricealertmodel::triggeredIsAnnouncedBeforeUpdated()
{
    Feeds feeds;
    PriceAlertModel model(&feeds.mediator);
    PriceAlertItem *item = alert(QStringLiteral("BTC-USD"));
    model.addAlarm(item);
    const PriceAlertId id = item->id;
    QStringList order;
    connect(&model, &PriceAlertModel::priceAlertTriggered, &model, [&](const PriceAlertEvent &) { order << "triggered"; });
    connect(&model, &PriceAlertModel::priceAlertUpdated, &model, [&](const PriceAlertId &updated) {
        order << (updated == id ? "updated" : "other");
    });
    emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate("BTC-USD", 1, 2, 1, 0, QuoteDelayStatus::None));
    QCOMPARE(order, (QStringList{"triggered", "updated"}));
}

void tst_pricealertmodel::handlersMayChangeTheRowsDuringAPass()
{
    Feeds feeds;
    PriceAlertModel model(&feeds.mediator);
    PriceAlertItem *first = alert(QStringLiteral("BTC-USD"));
    PriceAlertItem *second = alert(QStringLiteral("BTC-USD"));
    PriceAlertItem *third = alert(QStringLiteral("BTC-USD"));
    for (PriceAlertItem *item : {first, second, third})
        model.addAlarm(item);
    const PriceAlertId secondId = second->id;
    const PriceAlertId thirdId = third->id;

    // The first fire removes itself and the second alert and puts a new one at the top; the
    // third still fires, on its new row.
    QList<PriceAlertId> fired;
    connect(&model, &PriceAlertModel::priceAlertTriggered, &model, [&](const PriceAlertEvent &) {
        if (!fired.isEmpty())
            return;
        model.removeAlarmAt(0);
        model.removeAlarmById(secondId);
        model.insertAlarm(0, alert(QStringLiteral("BTC-USD")));
    });
    connect(&model, &PriceAlertModel::priceAlertUpdated, &model, [&](const PriceAlertId &id) { fired << id; });
    emit feeds.mediator.priceUpdated(fx::DataFeed("GDAX"), PriceUpdate("BTC-USD", 1, 2, 1, 0, QuoteDelayStatus::None));

    QCOMPARE(fired.size(), 2);
    QCOMPARE(fired.at(1), thirdId);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
    QCOMPARE(model.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));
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
