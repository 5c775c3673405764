// The historical data export over a logged-in broker session: each batch it asks for is as
// large as one answer of the broker holds for the interval (the session's timeframe size, the
// query depth the broker gives per timeframe), not a count of the program's own. The library
// stand-in answers 300 for every timeframe unless told otherwise, so the depths here differ
// per timeframe and from 300.

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

#include "broker/scriptedsession.h"
#include "broker/session/brokerdates.h"
#include "broker/session/qforexconnect.h"
#include "broker/trading/pricehistoryhandler.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "trading_gui/historicalquotesdialog.h"

using corvexa::forexconnect::PriceHistoryHandler;

// Each data row drives the whole path once: a scripted backend under a real facade, the feed
// handler and the mediator above it, and the export dialog on top, filled in and clicked like a
// user would. The verdict comes from the other end, by reading the parameters of the first history
// request the backend recorded.
class tst_brokerhistoryexport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void batchIsTheTimeframeSize_data();
    void batchIsTheTimeframeSize();
};

void tst_brokerhistoryexport::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
    // Qt looks up the argument types of queued signals by the spelling in the signal, so the type
    // has to be registered under this shorter name as well.
    qRegisterMetaType<cxdata::session::ChartSessionState>("session::ChartSessionState");
    qRegisterMetaType<cxdata::PriceHistoryResponse>();
}

void tst_brokerhistoryexport::batchIsTheTimeframeSize_data()
{
    // The row name tells the case, depth is what the backend is given, and rows is what both the
    // facade and the first request must then show.
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("depth"); // 0: the stand-in's own answer
    QTest::addColumn<int>("rows");
    QTest::newRow("minutes, a small depth") << "m1" << 120 << 120;
    QTest::newRow("hours, a large depth") << "H1" << 2500 << 2500;
    QTest::newRow("ticks") << "t1" << 150 << 150;
    QTest::newRow("quarter hours, left as the broker has it") << "m15" << 0 << 300;
}

void tst_brokerhistoryexport::batchIsTheTimeframeSize()
{
    QFETCH(QString, interval);
    QFETCH(int, depth);
    QFETCH(int, rows);

    // Filled in while the facade is being made. The test only borrows the pointer, since the
    // factory gives the backend itself away.
    o2gstandin::ScriptedBackend *backend = nullptr;
    const std::unique_ptr<QForexConnect> facade(
        madeOnBackend(&backend, [] { return std::make_unique<QForexConnect>(nullptr); }));
    // Another timeframe's depth must not leak into this one's.
    backend->setQueryDepth("m5", 77);
    // A depth of 0 skips the call, so the last row meets the default of 300.
    if (depth > 0)
        backend->setQueryDepth(interval.toLatin1(), depth);
    // One flat bar within the exported day is enough, because the test looks at the size asked for
    // and not at the bars returned.
    o2gstandin::SnapshotBar bar;
    bar.date = corvexa::forexconnect::dateTimeToOleTime(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    bar.bidOpen = bar.bidHigh = bar.bidLow = bar.bidClose = 1.1;
    bar.askOpen = bar.askHigh = bar.askLow = bar.askClose = 1.1002;
    bar.volume = 1;
    backend->setHistory({bar});
    facade->login();
    QTRY_VERIFY(facade->isTablesLoaded());
    // Checked before the dialog exists, so a wrong depth in the session shows here and a wrong
    // batch size in the export shows further down.
    QCOMPARE(facade->timeframeSize(interval), rows);
    QCOMPARE(facade->timeframeSize(QStringLiteral("m5")), 77);

    cxdata::marketdata::PriceHistoryMediator mediator;
    PriceHistoryHandler handler;
    handler.setHistoricalOffer(facade->historicalOffer());
    const fx::DataFeed feed(QStringLiteral("FXCM"));
    mediator.registerHandler(&handler, feed);
    mediator.setDefaultDataFeed(feed);

    HistoricalQuotesDialog dialog(facade.get(), &mediator, nullptr);
    QSignalSpy finished(&dialog, &HistoricalQuotesDialog::downloadFinished);
    dialog.findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("EUR/USD"));
    auto *intervals = dialog.findChild<QComboBox *>(QStringLiteral("interval"));
    // On a combo box that is not editable, setCurrentText ignores a text it does not hold, and the
    // test would go on with another interval.
    QVERIFY(intervals->findText(interval) >= 0);
    intervals->setCurrentText(interval);
    dialog.findChild<QComboBox *>(QStringLiteral("timeSpec"))->setCurrentIndex(1);
    // The range is exactly one day: 1440 bars of m1, twelve batches of 120, but only 24 bars of H1
    // against a depth of 2500. The expected request size is therefore the depth, whether or not
    // the range fills it.
    dialog.findChild<QDateEdit *>(QStringLiteral("startDate"))->setDate(QDate(2026, 3, 2));
    dialog.findChild<QTimeEdit *>(QStringLiteral("startTime"))->setTime(QTime(0, 0));
    dialog.findChild<QDateEdit *>(QStringLiteral("endDate"))->setDate(QDate(2026, 3, 3));
    dialog.findChild<QTimeEdit *>(QStringLiteral("endTime"))->setTime(QTime(0, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    // A fixed path replaces the file dialog, which would otherwise wait for a user.
    dialog.setFileChooser([path](const QString &, const QString &) { return path; });
    QPushButton *download = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Download Now"))
            download = button;
    }
    // Clicking a disabled button does nothing, and the waits below would then run out without
    // saying why.
    QVERIFY(download && download->isEnabled());
    download->click();

    QTRY_VERIFY(backend->historyRequests() > 0);
    // Only the first request is compared, as a long range may take several.
    const o2gstandin::SnapshotParameters first = backend->historyParameters().first();
    QCOMPARE(QString::fromLatin1(first.timeframe), interval);
    QCOMPARE(first.maxRows, rows);
    // Waiting for the end keeps the dialog, the mediator and the temporary directory alive until
    // the download is done with them.
    QTRY_COMPARE(finished.count(), 1);
}

QTEST_MAIN(tst_brokerhistoryexport)
#include "tst_brokerhistoryexport.moc"
