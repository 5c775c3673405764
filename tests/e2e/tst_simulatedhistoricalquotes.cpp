// The Historical Data Downloader against the exchange simulator: a day of GDAX BTC-USD
// one-minute bars, fetched in batches through the real GDAX handler and the mediator and
// exported to CSV, reads back as the simulator's walk, newest row first.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <limits>
#include <memory>

#include "core/log.h"
#include "drivenexchange.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakesymbolrecordprovider.h"
#include "support/testfiles.h"
#include "trading_gui/historicalquotesdialog.h"
#include "trading_gui/historicalquotesexport.h"

using Source = FakeSymbolRecordProvider::Source;

namespace {

const QString kBtc = QStringLiteral("BTC-USD");
const fx::DataFeed kGdax(QStringLiteral("GDAX"));

// Members are built in the order declared and destroyed in reverse: the client needs the log
// first, and the handler keeps a plain pointer to the client, so the client stays declared above
// it. The simulator sits in the base, so its addresses are ready when this constructor runs.
struct Rig : simtest::DrivenExchange
{
    Rig() : catalogue(new FakeSymbolRecordProvider), log(QSharedPointer<kestal::Log>::create()), client(log)
    {
        catalogue->addRecord(QStringLiteral("GDAX"), kBtc, {Source{"GDAX", "gdax", kBtc}});
        client.setRestBaseUrl(exchange.httpUrl().toString());
        handler = std::make_unique<gdax::GdaxPriceHistoryHandler>(log, &client, QStringLiteral("GDAX"), catalogue);
        handler->webSocketFeed()->setUrl(exchange.webSocketUrl(QStringLiteral("gdax")));
        handler->cryptowatch()->setBaseUrl(exchange.httpUrl().toString());
        mediator.registerHandler(handler.get(), kGdax);
        mediator.setDefaultDataFeed(kGdax);
        // Announced last, once the record, the simulator's addresses and the registration with the
        // mediator are all in place.
        catalogue->announce({QStringLiteral("GDAX")});
    }

    // The handler goes while the mediator and client still exist, and objects it left to
    // deleteLater are deleted here, not after the members they may use are gone.
    ~Rig()
    {
        handler.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QSharedPointer<FakeSymbolRecordProvider> catalogue;
    QSharedPointer<kestal::Log> log;
    gdax::Client client;
    std::unique_ptr<gdax::GdaxPriceHistoryHandler> handler;
    cxdata::marketdata::PriceHistoryMediator mediator;
};

} // namespace

class tst_simulatedhistoricalquotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { cxdata::registerMarketDataMetaTypes(); }
    void exportsADayOfMinuteBars();
};

// Sets the dialog's fields by object name, runs the download into a temporary file, then
// recomputes each bar of the day from the simulator's walk and compares.
void tst_simulatedhistoricalquotes::exportsADayOfMinuteBars()
{
    Rig rig;
    // The feed's chart session opens with its stream, as it does once a chart is shown.
    rig.mediator.subscribePrices(kGdax, kBtc);
    QVERIFY(rig.waitFor([&] {
        return rig.mediator.chartSessionState(kGdax) == cxdata::session::ChartSessionState::Connected;
    }));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("btc.csv"));
    // Declared after the rig, so it is destroyed before the mediator it points to.
    HistoricalQuotesDialog dialog(nullptr, &rig.mediator, nullptr);
    dialog.setFileChooser([path](const QString &, const QString &) { return path; });
    dialog.findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(kBtc);
    dialog.findChild<QComboBox *>(QStringLiteral("interval"))->setCurrentText(QStringLiteral("m1"));
    // The range set below and the times read back are both taken as UTC, so this choice has to
    // agree with them.
    dialog.findChild<QComboBox *>(QStringLiteral("timeSpec"))->setCurrentIndex(1);
    // The whole day before the driven clock's Monday 2018-01-15 10:20.
    const QDateTime first(QDate(2018, 1, 14), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(2018, 1, 15), QTime(0, 0), Qt::UTC);
    dialog.findChild<QDateEdit *>(QStringLiteral("startDate"))->setDate(first.date());
    dialog.findChild<QTimeEdit *>(QStringLiteral("startTime"))->setTime(first.time());
    dialog.findChild<QDateEdit *>(QStringLiteral("endDate"))->setDate(last.date());
    dialog.findChild<QTimeEdit *>(QStringLiteral("endTime"))->setTime(last.time());

    // Connected before the download starts, so that even an immediate finish is counted.
    QSignalSpy finished(&dialog, &HistoricalQuotesDialog::downloadFinished);
    // Called by name through the meta-object; a name that is not found only returns false, and the
    // request id check below then catches it.
    QMetaObject::invokeMethod(&dialog, "download");
    QVERIFY(!dialog.requestId().isEmpty());
    // The result is kept rather than verified at once, so that a timeout first prints the requests
    // made and the file's size.
    const bool done = rig.waitFor([&] { return !finished.isEmpty(); }, 1200);
    if (!done) {
        for (const auto &r : rig.exchange.http()->requests())
            qWarning() << r.target;
        qWarning() << dialog.findChild<QLabel *>(QStringLiteral("progressMessage"))->text() << readFile(path).size();
    }
    QVERIFY(done);

    const QStringList rows = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 24 x 60 = 1440 bars at least; rows outside the day are allowed and skipped below.
    QVERIFY2(rows.size() >= 1440, qPrintable(QString::number(rows.size())));
    // The largest value lets the first row pass the order check.
    qint64 previous = std::numeric_limits<qint64>::max();
    int checked = 0;
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char(','));
        QCOMPARE(fields.size(), 6);
        const QDateTime time = QDateTime::fromString(fields.at(0), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        QVERIFY(time.isValid());
        // fromString yields local time, so the same date and clock time are rebuilt as UTC:
        // "2018.01.14 00:00:00" becomes 1515888000 in any time zone.
        const qint64 start = QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
        // Newest first, no bar twice.
        QVERIFY(start < previous);
        previous = start;
        // The end is exclusive: the bar at 23:59 on the 14th counts, the one at 00:00 on the 15th
        // does not.
        if (start < first.toSecsSinceEpoch() || start >= last.toSecsSinceEpoch())
            continue;
        const simulator::Candle candle =
            rig.exchange.walk().candle(kBtc, start, 60, simtest::kNow * 1000);
        // QCOMPARE on doubles allows a tiny relative difference; the sixth field must exist but
        // its value is not compared.
        QCOMPARE(fields.at(1).toDouble(), candle.open);
        QCOMPARE(fields.at(2).toDouble(), candle.high);
        QCOMPARE(fields.at(3).toDouble(), candle.low);
        QCOMPARE(fields.at(4).toDouble(), candle.close);
        ++checked;
    }
    // Starts strictly fall, so no bar is counted twice, and one missing minute would leave 1439.
    QCOMPARE(checked, 1440);
}

QTEST_MAIN(tst_simulatedhistoricalquotes)
#include "tst_simulatedhistoricalquotes.moc"
