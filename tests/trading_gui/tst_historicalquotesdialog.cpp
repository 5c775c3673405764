// The historical quotes export: the rows of the three formats, the numbers as written, the
// proposed file names, and the dialog's batched download over a mediator with a fake feed.

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeEdit>
#include <QtTest>

#include <limits>
#include <memory>

#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakefeedhandler.h"
#include "support/testfiles.h"
#include "trading_gui/historicalquotesdialog.h"
#include "trading_gui/historicalquotesexport.h"

using namespace historicalquotes;

namespace {

// Milliseconds in a minute, held as qint64 so that an int minute multiplied by it is computed in
// 64 bits.
const qint64 kMinute = 60000;
// 2018-01-05 10:15:00 UTC
const qint64 kBarTime = 1515147300000;

// Builds a single candle. The time is in milliseconds since the epoch and is stored as a double,
// which holds values of this size exactly, so comparing it later with an integer time loses
// nothing.
TACandle bar(qint64 time, double open, double high, double low, double close, double volume)
{
    TACandle candle;
    candle.timestamp = double(time);
    candle.open = open;
    candle.high = high;
    candle.low = low;
    candle.close = close;
    candle.volume = volume;
    return candle;
}

// One-minute bars at the given minutes after kBarTime, oldest first; each price names its minute.
TACandles minuteBars(const QList<int> &minutes)
{
    TACandles bars;
    // Minute 10 becomes the bar of 10:25:00 with open 11, high 12, low 10, close 11.5 and volume
    // 10, so a row in the written file can be traced back to the minute that made it. The list is
    // expected in ascending order, because it is appended as given and not sorted.
    for (int minute : minutes)
        bars.append(bar(kBarTime + minute * kMinute, 1 + minute, 2 + minute, minute, 1.5 + minute, 10));
    return bars;
}

} // namespace

// Fixture for two kinds of test. The data-driven ones call the export functions directly. The
// others drive a real dialog whose requests pass through the mediator to the fake feed, which
// answers only when the test tells it to. A dialog test therefore goes: makeDialog(),
// startDownload(), one finishRequest() or failRequest() per awaited reply, then checks on the
// recorded requests, the file and the progress label.
class tst_historicalquotesdialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before everything else, whereas init() and cleanup() run around each
    // test function and again for each row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void rows_data();
    void rows();
    void numbersReadBackExactly_data();
    void numbersReadBackExactly();
    void proposedNames_data();
    void proposedNames();

    void batchesFollowContinuationsNewestFirst();
    void replyNotBeforeLastDateEndsWithoutWriting();
    void unopenableFileStopsWithError();
    void failureShownAndStopCancels();
    void destroyingCancelsPendingRequest();
    void existingFileReplaced();
    void sideFollowsTheFeed();
    void statusNamesTheFileRangeGapsAndLeftOutRows();

private:
    // The returned pointer is only borrowed: m_dialog owns the dialog, and the pointer dangles
    // once cleanup() or a test resets m_dialog.
    HistoricalQuotesDialog *makeDialog();
    void startDownload(HistoricalQuotesDialog *dialog, const QString &path);
    QStringList fileRows() const;

    // The mediator and the dialog are handed raw pointers to the objects they use, so these
    // members have a required teardown order, which cleanup() carries out.
    std::unique_ptr<cxdata::marketdata::PriceHistoryMediator> m_mediator;
    std::unique_ptr<FakeFeedHandler> m_feed;
    std::unique_ptr<HistoricalQuotesDialog> m_dialog;
    // The directory and its contents are deleted with this object, so no output file survives into
    // the next test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Target file inside m_dir. init() only composes the path and does not create the file, which
    // lets a test check that nothing was written.
    QString m_path;
};

void tst_historicalquotesdialog::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
}

void tst_historicalquotesdialog::init()
{
    m_mediator = std::make_unique<cxdata::marketdata::PriceHistoryMediator>();
    m_feed = std::make_unique<FakeFeedHandler>(fx::DataFeed("GDAX"));
    // With no responder and answers on demand, a request stays pending until the test finishes or
    // fails it by id. That makes it possible to look at the state between replies, to stop halfway
    // and to choose each continuation id.
    m_feed->setResponder(nullptr, FakeFeedHandler::AnswerMode::OnDemand);
    m_mediator->registerHandler(m_feed.get(), m_feed->feed());
    // The tests do not pick a feed in the dialog, so its requests reach the fake through this
    // default.
    m_mediator->setDefaultDataFeed(m_feed->feed());
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("out.csv"));
}

// Takes the objects down from user to used. The dialog goes first because destroying it with a
// request pending sends a cancellation through the mediator to the feed, so both must still exist.
// The mediator goes before the feed because it was registered with a raw pointer to it.
void tst_historicalquotesdialog::cleanup()
{
    m_dialog.reset();
    m_mediator.reset();
    m_feed.reset();
    m_dir.reset();
}

void tst_historicalquotesdialog::rows_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("milliseconds");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QList<double>>("values"); // open, high, low, close, volume
    QTest::addColumn<QString>("expected");

    // The five values differ from each other, so a column written in the wrong place changes the
    // expected text.
    const QList<double> eurusd{1.19412, 1.19425, 1.19401, 1.19418, 42};
    // A tick: bid in high, ask in low, the asked side's price in close, no volume.
    const QList<double> tick{1.19412, 1.19412, 1.19415, 1.19412, 0};
    QTest::newRow("own csv bar") << 0 << "m1" << false << kBarTime << eurusd
                                 << "2018.01.05 10:15:00,1.19412,1.19425,1.19401,1.19418,42";
    QTest::newRow("mt4 bar") << 1 << "m1" << false << kBarTime << eurusd
                             << "2018.01.05 10:15:00,1.19412,1.19425,1.19401,1.19418,42";
    QTest::newRow("ninjatrader bar") << 2 << "m1" << false << kBarTime << eurusd
                                     << "20180105 101500;1.19412;1.19425;1.19401;1.19418;42";
    // The time is midnight UTC of the same day. For the daily interval this format writes the date
    // alone, without the time part that the m1 row above has.
    QTest::newRow("ninjatrader daily") << 2 << "D1" << false << qint64(1515110400000) << eurusd
                                       << "20180105;1.19412;1.19425;1.19401;1.19418;42";
    // For a tick the low (ask, 1.19415) lies above the high (bid, 1.19412). Code that assumed high
    // >= low, or swapped them to make it so, would exchange bid and ask here.
    QTest::newRow("own csv tick") << 0 << "t1" << false << kBarTime << tick
                                  << "2018.01.05 10:15:00,1.19412,1.19415,0";
    QTest::newRow("mt4 tick") << 1 << "t1" << false << kBarTime << tick << "2018.01.05 10:15:00,0,0,0,1.19412,0";
    QTest::newRow("ninjatrader tick") << 2 << "t1" << false << kBarTime << tick << "20180105 101500;1.19412;0";
    QTest::newRow("own csv milliseconds") << 0 << "t1" << true << kBarTime + 250 << tick
                                          << "2018.01.05 10:15:00.250,1.19412,1.19415,0";
    // Seven milliseconds must come out as .007, padded to three digits; written as .7 it would
    // read as 700.
    QTest::newRow("mt4 milliseconds") << 1 << "m1" << true << kBarTime + 7 << eurusd
                                      << "2018.01.05 10:15:00.007,1.19412,1.19425,1.19401,1.19418,42";
    QTest::newRow("ninjatrader ignores milliseconds") << 2 << "t1" << true << kBarTime + 250 << tick
                                                      << "20180105 101500;1.19412;0";
    // Large prices next to a whole-number volume: 43215.37 keeps both decimals, 43250 gets no
    // trailing ".0", and 1500000 is not turned into an exponent.
    QTest::newRow("btc exact") << 0 << "m1" << false << kBarTime << QList<double>{43215.37, 43250, 43100.5, 43215.37, 1500000}
                               << "2018.01.05 10:15:00,43215.37,43250,43100.5,43215.37,1500000";
}

void tst_historicalquotesdialog::rows()
{
    QFETCH(int, format);
    QFETCH(QString, interval);
    QFETCH(bool, milliseconds);
    QFETCH(qint64, time);
    QFETCH(QList<double>, values);
    QFETCH(QString, expected);

    TACandles bars;
    bars.append(bar(time, values[0], values[1], values[2], values[3], values[4]));
    RowOptions options;
    options.format = format;
    options.interval = interval;
    // The expected texts are in UTC. Fixing the time spec here keeps the result independent of the
    // time zone of the machine running the test.
    options.timeSpec = Qt::UTC;
    // Milliseconds are requested only through the date format; otherwise the default format of
    // RowOptions applies. The third format gives the same text either way, as its own data row
    // shows.
    if (milliseconds)
        options.dateTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz");
    QString text;
    QTextStream stream(&text);
    // Both indexes are 0 and one row is expected, so the second names the last bar to write and
    // not the position after it.
    writeRows(bars, 0, 0, options, stream);
    stream.flush();
    // Compares the whole output, so a header line, a second row or a different line ending would
    // fail as well as a wrong number.
    QCOMPARE(text, expected + QLatin1Char('\n'));
}

void tst_historicalquotesdialog::numbersReadBackExactly_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("price") << 1.19412 << "1.19412";
    // At six significant digits this would become 12345.7 and lose a cent.
    QTest::newRow("six significant digits are not enough") << 12345.67 << "12345.67";
    QTest::newRow("large volume") << 1500000.0 << "1500000";
    QTest::newRow("huge volume") << 12345678901.0 << "12345678901";
    // Common shortest-form output would give 1.23e-06; the expected text is plain decimal without
    // an exponent.
    QTest::newRow("tiny price") << 0.00000123 << "0.00000123";
    // The sum is not the double nearest to 0.3, so writing "0.3" would read back as a different
    // value. It takes 17 significant digits to tell them apart.
    QTest::newRow("binary fraction") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0";
}

void tst_historicalquotesdialog::numbersReadBackExactly()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = formatNumber(value);
    QCOMPARE(text, expected);
    // The text has to parse back to the identical double, not merely a close one. This is what
    // rules out any fixed number of decimals that happens to match the expected strings.
    QCOMPARE(text.toDouble(), value);
}

void tst_historicalquotesdialog::proposedNames_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("expected");

    const QString range = QStringLiteral("2018-01-04_000000_2018-01-05_101500");
    QTest::newRow("m1 bid") << 0 << "EUR/USD" << "m1" << 0 << "EURUSD_m1_Bid_" + range + ".csv";
    // A tick row of this format carries both bid and ask, so the side passed in (1) must leave no
    // trace in the name. The next row has the same input in a format whose tick rows hold one
    // price, and there the side is named.
    QTest::newRow("own csv ticks name no side") << 0 << "EUR/USD" << "t1" << 1 << "EURUSD_t1_" + range + ".csv";
    QTest::newRow("mt4 ticks name the side") << 1 << "EUR/USD" << "t1" << 1 << "EURUSD_t1_Ask_" + range + ".csv";
    // This format's name has a leading $, a dot before the side and a .txt ending, and holds
    // neither interval nor date range, so exports of different ranges propose the same name.
    QTest::newRow("ninjatrader ask") << 2 << "EUR/USD" << "m1" << 1 << "$EURUSD.Ask.txt";
    // Backslash, colon, slash, the control character 1, tab, asterisk and question mark are
    // dropped, not replaced, which leaves "..abcd". Dots are kept; with the separators gone they
    // cannot lead to another directory.
    QTest::newRow("unsafe characters") << 2 << QString::fromUtf8("..\\a:b/c\x01\td*?") << "m1" << 0 << "$..abcd.Bid.txt";
}

void tst_historicalquotesdialog::proposedNames()
{
    QFETCH(int, format);
    QFETCH(QString, symbol);
    QFETCH(QString, interval);
    QFETCH(int, side);
    QFETCH(QString, expected);
    const QDateTime first(QDate(2018, 1, 4), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(2018, 1, 5), QTime(10, 15), Qt::UTC);
    QCOMPARE(proposedFileName(format, symbol, interval, side, first, last), expected);
}

// Creates the dialog on the fixture's mediator and fills in the form by object name, so renaming
// one of these widgets breaks the lookup. The range is 10:00 to 12:00 UTC on 2018-01-05, which in
// minuteBars() terms is minute -15 to minute 105.
HistoricalQuotesDialog *tst_historicalquotesdialog::makeDialog()
{
    m_dialog = std::make_unique<HistoricalQuotesDialog>(nullptr, m_mediator.get(), nullptr);
    HistoricalQuotesDialog *dialog = m_dialog.get();
    dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("BTC-USD"));
    dialog->findChild<QComboBox *>(QStringLiteral("interval"))->setCurrentText(QStringLiteral("m1"));
    // Index 1 has to be the UTC entry: the batch test expects the 12:00 typed below to arrive in
    // the request as 12:00 UTC.
    dialog->findChild<QComboBox *>(QStringLiteral("timeSpec"))->setCurrentIndex(1);
    dialog->findChild<QDateEdit *>(QStringLiteral("startDate"))->setDate(QDate(2018, 1, 5));
    dialog->findChild<QTimeEdit *>(QStringLiteral("startTime"))->setTime(QTime(10, 0));
    dialog->findChild<QDateEdit *>(QStringLiteral("endDate"))->setDate(QDate(2018, 1, 5));
    dialog->findChild<QTimeEdit *>(QStringLiteral("endTime"))->setTime(QTime(12, 0));
    return dialog;
}

void tst_historicalquotesdialog::startDownload(HistoricalQuotesDialog *dialog, const QString &path)
{
    // Stands in for the file picker and returns the given path whatever it is asked, so no modal
    // window waits for a user.
    dialog->setFileChooser([path](const QString &, const QString &) { return path; });
    QPushButton *download = nullptr;
    // The button is found by its visible text, so a changed or translated caption makes the check
    // below fail.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Download Now"))
            download = button;
    QVERIFY(download && download->isEnabled());
    // The click sends the first request before it returns; callers read m_feed->requests()
    // straight away without running an event loop.
    download->click();
}

QStringList tst_historicalquotesdialog::fileRows() const
{
    const QString text = QString::fromUtf8(readFile(m_path));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Follows a download of three batches, the first of them split into two replies. Bars arrive
// oldest first within a reply, replies go back in time, and the file must run from newest to
// oldest without a break or a repeat.
void tst_historicalquotesdialog::batchesFollowContinuationsNewestFirst()
{
    HistoricalQuotesDialog *dialog = makeDialog();
    QSignalSpy finished(dialog, &HistoricalQuotesDialog::downloadFinished);
    startDownload(dialog, m_path);
    QCOMPARE(m_feed->requests().size(), 1);
    const cxdata::PriceHistoryRequest first = m_feed->requests().at(0).request;
    QCOMPARE(first.symbol, QStringLiteral("BTC-USD"));
    QCOMPARE(first.interval, QStringLiteral("m1"));
    QCOMPARE(first.lastDate, QDateTime(QDate(2018, 1, 5), QTime(12, 0), Qt::UTC));

    // The first batch comes in two replies joined by a continuation id.
    const QString id = m_feed->requests().at(0).id;
    m_feed->finishRequest(id, minuteBars({50, 51, 52}), QStringLiteral("more"));
    // The dialog now waits for the continuation id, so the next reply has to carry "more" and not
    // the first id.
    QCOMPARE(dialog->requestId(), QStringLiteral("more"));
    m_feed->finishRequest(QStringLiteral("more"), minuteBars({40, 41, 42}));

    // The next batch is asked up to the oldest bar so far; its repeat of that bar is skipped.
    QCOMPARE(m_feed->requests().size(), 2);
    // Minute 40 is 10:55:00, the oldest bar of the first batch. Only the end of the range moves
    // back; the start stays at the date the user entered.
    const cxdata::PriceHistoryRequest second = m_feed->requests().at(1).request;
    QCOMPARE(second.lastDate, QDateTime::fromMSecsSinceEpoch(kBarTime + 40 * kMinute, Qt::UTC));
    QCOMPARE(second.firstDate, first.firstDate);
    QVERIFY(finished.isEmpty());
    // Minute 40 comes again here, yet only 10:46 and 10:45 are added. Writing it twice would show
    // up as a second 10:55:00 in the list below.
    m_feed->finishRequest(m_feed->requests().at(1).id, minuteBars({30, 31, 40}));

    // A reply of one bar is the last one.
    QCOMPARE(m_feed->requests().size(), 3);
    m_feed->finishRequest(m_feed->requests().at(2).id, minuteBars({29}));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_feed->requests().size(), 3);

    QStringList times;
    // Cuts the first column down to its last eight characters, the hh:mm:ss part.
    for (const QString &row : fileRows())
        times << row.section(QLatin1Char(','), 0, 0).right(8);
    QCOMPARE(times, QStringList({"11:07:00", "11:06:00", "11:05:00", "10:57:00", "10:56:00", "10:55:00",
                                 "10:46:00", "10:45:00", "10:44:00"}));
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text().startsWith("Received"));
}

// Minutes 105 and 106 are 12:00 and 12:01, so no bar lies before the requested end. The download
// counts as finished, no file is created, and the continuation already announced is cancelled so
// that it does not stay pending.
void tst_historicalquotesdialog::replyNotBeforeLastDateEndsWithoutWriting()
{
    HistoricalQuotesDialog *dialog = makeDialog();
    QSignalSpy finished(dialog, &HistoricalQuotesDialog::downloadFinished);
    startDownload(dialog, m_path);
    // 12:00 is the last date itself.
    m_feed->finishRequest(m_feed->requests().at(0).id, minuteBars({105, 106}), QStringLiteral("rest"));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!QFile::exists(m_path));
    QCOMPARE(m_feed->cancelledIds(), QStringList{QStringLiteral("rest")});
}

// The folder does not exist, so opening the file fails once there are rows to write. The message
// must name the path, the announced continuation is cancelled, no further batch is requested, and
// the finished signal stays silent because this is an error and not an end. The buttons return to
// their idle state so that the user can try another path.
void tst_historicalquotesdialog::unopenableFileStopsWithError()
{
    HistoricalQuotesDialog *dialog = makeDialog();
    QSignalSpy finished(dialog, &HistoricalQuotesDialog::downloadFinished);
    startDownload(dialog, m_dir->filePath(QStringLiteral("missing/folder/out.csv")));
    m_feed->finishRequest(m_feed->requests().at(0).id, minuteBars({10, 11}), QStringLiteral("rest"));

    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text().contains("missing/folder/out.csv"));
    QCOMPARE(m_feed->cancelledIds(), QStringList{QStringLiteral("rest")});
    QCOMPARE(m_feed->requests().size(), 1);
    QVERIFY(finished.isEmpty());
    QVERIFY(dialog->requestId().isEmpty());
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Download Now"))
            QVERIFY(button->isEnabled());
        if (button->text() == QLatin1String("Stop Download"))
            QVERIFY(!button->isEnabled());
    }
}

void tst_historicalquotesdialog::failureShownAndStopCancels()
{
    HistoricalQuotesDialog *dialog = makeDialog();
    startDownload(dialog, m_path);
    // A failure of another request is not ours.
    m_feed->failRequest(QStringLiteral("other"), QStringLiteral("not this"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("progressMessage"));
    QVERIFY(message->text() != QLatin1String("not this"));
    m_feed->failRequest(m_feed->requests().at(0).id, QStringLiteral("<b>rate limited</b>"));
    QCOMPARE(message->text(), QStringLiteral("<b>rate limited</b>"));
    // The text comes from outside the program. A QLabel left on automatic format would render the
    // tags as markup; plain text shows them literally.
    QCOMPARE(message->textFormat(), Qt::PlainText);

    // Stop: the pending request is cancelled and nothing follows it.
    startDownload(dialog, m_path);
    // The feed keeps every request it was sent, so the one from the second download is at index 1,
    // after the failed one.
    const QString id = m_feed->requests().at(1).id;
    QMetaObject::invokeMethod(dialog, "stopDownload");
    QCOMPARE(m_feed->cancelledIds(), QStringList{id});
    // A late answer after the stop. Its two bars would normally lead to a request for the next
    // batch, so a count still at 2 shows that the reply was ignored.
    m_feed->finishRequest(id, minuteBars({10, 11}));
    QCOMPARE(m_feed->requests().size(), 2);
}

void tst_historicalquotesdialog::destroyingCancelsPendingRequest()
{
    HistoricalQuotesDialog *dialog = makeDialog();
    startDownload(dialog, m_path);
    const QString id = m_feed->requests().at(0).id;
    // Resets the dialog here instead of leaving it to cleanup(), because the feed must still be
    // alive to be asked which ids were cancelled.
    m_dialog.reset();
    QCOMPARE(m_feed->cancelledIds(), QStringList{id});
}

void tst_historicalquotesdialog::existingFileReplaced()
{
    QVERIFY(writeFile(m_path, "old row\n"));
    HistoricalQuotesDialog *dialog = makeDialog();
    startDownload(dialog, m_path);
    // A reply of a single bar ends the download at once, so the file holds exactly one row and the
    // earlier content must be gone.
    m_feed->finishRequest(m_feed->requests().at(0).id, minuteBars({10}));
    QCOMPARE(fileRows().size(), 1);
    QVERIFY(fileRows().at(0).startsWith(QLatin1String("2018.01.05 10:25:00,11,12,10,11.5,10")));
}

void tst_historicalquotesdialog::sideFollowsTheFeed()
{
    // An exchange keeps the history of its trades only; a broker feed gets the side asked.
    HistoricalQuotesDialog *dialog = makeDialog();
    dialog->findChild<QRadioButton *>(QStringLiteral("ask"))->setChecked(true);
    startDownload(dialog, m_path);
    QCOMPARE(m_feed->requests().at(0).request.side, QuotationSide::Last);
    // The feed changes its kind while the same dialog stays open, so the side must be worked out
    // at each start of a download and not once at construction. The running download is stopped
    // first because startDownload() insists on an enabled button.
    m_feed->setBrokerFeed(true);
    QMetaObject::invokeMethod(dialog, "stopDownload");
    startDownload(dialog, m_path);
    QCOMPARE(m_feed->requests().at(1).request.side, QuotationSide::Ask);
}

// The status names the range the file holds (not the last batch's), every stretch the broker
// has no bars in, every instant whose bars paging left out, and rows without a valid price,
// which are not written.
void tst_historicalquotesdialog::statusNamesTheFileRangeGapsAndLeftOutRows()
{
    HistoricalQuotesDialog *dialog = makeDialog();
    QSignalSpy finished(dialog, &HistoricalQuotesDialog::downloadFinished);
    startDownload(dialog, m_path);
    const auto at = [](int minute) { return double(kBarTime + minute * kMinute); };
    // Builds a whole response, since the shorter finishRequest() form used elsewhere has no way to
    // set the gap fields.
    const auto reply = [](const QString &id, const TACandles &bars, const QString &next) {
        cxdata::PriceHistoryResponse response;
        response.requestId = id;
        response.samples = bars;
        response.continuationId = next;
        return response;
    };
    // All five replies form one chain, c1 to c4, so no second request is made. Empty replies with
    // a continuation id must not end the download.
    m_feed->finishRequest(reply(m_feed->requests().at(0).id, minuteBars({100, 101, 102}), QStringLiteral("c1")));
    // Two empty answers an hour apart: one stretch without data.
    cxdata::PriceHistoryResponse empty = reply(QStringLiteral("c1"), TACandles(), QStringLiteral("c2"));
    empty.gapFrom = at(70);
    empty.gapTo = at(100);
    m_feed->finishRequest(empty);
    empty = reply(QStringLiteral("c2"), TACandles(), QStringLiteral("c3"));
    // This gap, 45 to 70, ends where the previous one, 70 to 100, begins. The two must be reported
    // as one stretch, 45 to 100, which is 11:00 to 11:55.
    empty.gapFrom = at(45);
    empty.gapTo = at(70);
    m_feed->finishRequest(empty);
    TACandles withNan = minuteBars({40, 41, 42});
    // Index 1 is minute 41, so 10:56 is missing from the expected times while its neighbours 10:57
    // and 10:55 remain.
    withNan.close[1] = std::numeric_limits<double>::quiet_NaN();
    cxdata::PriceHistoryResponse skipped = reply(QStringLiteral("c3"), withNan, QStringLiteral("c4"));
    // With gapSkipped set, the instant (minute 43, 10:58) is reported as rows left out and not as
    // a stretch without data.
    skipped.gapFrom = skipped.gapTo = at(43);
    skipped.gapSkipped = true;
    m_feed->finishRequest(skipped);
    m_feed->finishRequest(reply(QStringLiteral("c4"), minuteBars({10}), QString()));
    QCOMPARE(finished.size(), 1);

    QStringList times;
    for (const QString &row : fileRows()) {
        QVERIFY2(!row.contains(QLatin1String("nan"), Qt::CaseInsensitive), qPrintable(row));
        times << row.section(QLatin1Char(','), 0, 0).right(8);
    }
    QCOMPARE(times, QStringList({"11:57:00", "11:56:00", "11:55:00", "10:57:00", "10:55:00", "10:25:00"}));
    const QString status = dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text();
    const auto text = [dialog](double msecs) {
        // Uses the dialog's own locale and UTC, the zone chosen in makeDialog(), so the comparison
        // does not depend on the language settings of the machine.
        return dialog->locale().toString(QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC), QLocale::LongFormat);
    };
    // The range runs from minute 10 to minute 102, the oldest and newest rows across all replies,
    // although the last reply held only minute 10.
    const QString expected = QStringLiteral("Received %1 to %2. No data from %3 to %4. Rows at %5 left out: more "
                                            "than one answer of the broker holds. 1 row(s) without a valid price "
                                            "left out.")
                                 .arg(text(at(10)), text(at(102)), text(at(45)), text(at(100)), text(at(43)));
    QCOMPARE(status, expected);
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_historicalquotesdialog)
#include "tst_historicalquotesdialog.moc"
