// The broker price-history service against the stand-in library: the planner's routes (price
// history communicator or snapshot, base interval and rows), paging with continuation ids,
// empty chunks, cancelling, daily bars, the broker's timeframe ids, the communicator's store
// date, and the service against the demo broker.

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

#include "broker/session/brokerdates.h"
#include "broker/session/brokertimeframes.h"
#include "broker/session/historicaloffer.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/pricehistorymanager.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"
#include "platform/forexconnect/demobroker.h"
#include "platform/forexconnect/scriptedbackend.h"
#include "shippeddemo.h"

using namespace o2gstandin;
using namespace corvexa::forexconnect;

namespace {

// Tuesday 2 July 2024, 20:00 UTC: the newest moment the test broker has bars for.
const qint64 kNewest = QDateTime(QDate(2024, 7, 2), QTime(20, 0), Qt::UTC).toMSecsSinceEpoch();

qint64 stepOf(const QByteArray &timeframe)
{
    const qint64 count = qMax(1, timeframe.mid(1).toInt());
    switch (timeframe.at(0)) {
    case 't':
        return 1000;
    case 's':
        return count * 1000;
    case 'm':
        return count * 60 * 1000;
    case 'H':
        return count * 3600 * 1000;
    default:
        return count * 24 * 3600 * 1000;
    }
}

// A broker whose history is a steady walk of bars of the asked timeframe, up to kNewest or the
// asked end (inclusive), weekend bars left out unless asked for, at most `cap` bars an answer;
// a cap of 0 answers without bars, -1 fails.
class HistoryBackend : public ScriptedBackend
{
public:
    std::atomic<int> cap{1000000};
    // A broker that answers a range with the bars of the range up to the cap, whatever the
    // row count asked.
    std::atomic<bool> ignoresRowCount{false};
    // Ticks sharing the newest instant (kNewest) of a tick history; 1 is a steady walk.
    std::atomic<int> ticksAtNewest{1};

    bool history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error) override
    {
        {
            QMutexLocker lock(&m_askedMutex);
            m_asked.append(parameters);
        }
        if (cap < 0) {
            *error = "History is not available";
            return false;
        }
        const qint64 step = stepOf(parameters.timeframe);
        const qint64 to = parameters.to > 0 ? oleTimeToMSecs(parameters.to) : kNewest;
        const qint64 from = parameters.from > 0 ? oleTimeToMSecs(parameters.from) : 0;
        const int rows = ignoresRowCount ? cap.load() : parameters.maxRows;
        const int wanted = qMin(rows > 0 ? rows : 300, cap.load());
        for (qint64 t = to - to % step; bars->size() < wanted && t >= from; t -= step) {
            if (!parameters.includeWeekends && adjustForWeekend(t, kBrokerDayStartOffset, kBrokerDayStartFlag))
                continue;
            const double bid = 1.1 + double(t / step % 1000) * 0.0001;
            SnapshotBar bar;
            bar.date = dateTimeToOleTime(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC));
            bar.bidOpen = bid;
            bar.bidHigh = bid + 0.0005;
            bar.bidLow = bid - 0.0005;
            bar.bidClose = bid + 0.0001;
            bar.askOpen = bar.bidOpen + 0.0002;
            bar.askHigh = bar.bidHigh + 0.0002;
            bar.askLow = bar.bidLow + 0.0002;
            bar.askClose = bar.bidClose + 0.0002;
            bar.volume = 1;
            const int copies = parameters.timeframe == "t1" && t == kNewest ? ticksAtNewest.load() : 1;
            for (int i = 0; i < copies && bars->size() < wanted; ++i)
                bars->prepend(bar);
        }
        return true;
    }

    QVector<SnapshotParameters> asked()
    {
        QMutexLocker lock(&m_askedMutex);
        return m_asked;
    }

private:
    QMutex m_askedMutex;
    QVector<SnapshotParameters> m_asked;
};

// A facade logged in to a history backend.
struct Broker
{
    HistoryBackend *backend = nullptr;
    std::unique_ptr<QForexConnect> facade;

    Broker()
    {
        setBackendFactory([this] {
            auto made = std::make_unique<HistoryBackend>();
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        setBackendFactory(nullptr);
    }

    bool login()
    {
        QSignalSpy connected(facade.get(), &QForexConnect::connected);
        facade->login();
        return connected.count() == 1 || connected.wait(5000);
    }

    HistoricalOffer *history() const { return facade->historicalOffer(); }
};

fxc::HistoricalPriceRequest request(const QString &timeFrame, int count, bool includeWeekends = false,
                                    int openMode = 0)
{
    fxc::HistoricalPriceRequest record;
    record.symbol = QStringLiteral("EUR/USD");
    record.timeFrame = timeFrame;
    record.count = count;
    record.includeWeekends = includeWeekends;
    record.openMode = openMode;
    return record;
}

// Takes replies under the record's own name, as the broker's price-history handler does.
class ReplyReceiver : public QObject
{
    Q_OBJECT

public slots:
    void onPriceHistoryReceived(fxc::HistoricalPriceResponse reply) { replies << reply; }

public:
    QVector<fxc::HistoricalPriceResponse> replies;
};

fxc::HistoricalPriceResponse replyAt(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<fxc::HistoricalPriceResponse>();
}

} // namespace

class TestHistoricalOffer : public QObject
{
    Q_OBJECT

private slots:
    void routes_data();
    void routes();
    void resamplesWhatItAskedInABase();
    void replyConnectsUnderBothNames();
    void pagesWithContinuationIds();
    void emptyRangeStepsBackAnHour();
    void rangeAnsweredBeyondItsCountPagesOn();
    void rangePagesWithoutHoles();
    void instantBeyondOneAnswerIsReported();
    void noBarsFails();
    void cancelWhilePreparingStillReplies();
    void dailyBars_data();
    void dailyBars();
    void failedDailyRequestReportsZero();
    void timeFramesAreTheSessions();
    void storeDateIsTheLaterOfHourAndMinute_data();
    void storeDateIsTheLaterOfHourAndMinute();
    void demoBrokerServesHistoryAndDailyOpens();
    // Every library object the services held is given back once the facades are gone.
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestHistoricalOffer::routes_data()
{
    QTest::addColumn<QString>("timeFrame");
    QTest::addColumn<bool>("includeWeekends");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("openMode");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("communicator");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("errors");
    QTest::newRow("m2 without weekends") << "m2" << false << 500 << 0 << false << true << QByteArray("m2") << 500 << 0;
    QTest::newRow("m2 with weekends") << "m2" << true << 500 << 0 << false << true << QByteArray("m2") << 500 << 0;
    QTest::newRow("m2 on the snapshot") << "m2" << false << 500 << 1 << false << false << QByteArray("m1") << 1000 << 0;
    QTest::newRow("H4 without count") << "H4" << false << 0 << 0 << false << true << QByteArray("H1") << 1200 << 0;
    QTest::newRow("M1 as 731 hours") << "M1" << false << 1 << 0 << false << true << QByteArray("H1") << 731 << 0;
    QTest::newRow("Y1 with weekends") << "Y1" << true << 2 << 0 << false << true << QByteArray("M1") << 24 << 0;
    QTest::newRow("s5 becomes ticks") << "s5" << false << 0 << 0 << false << false << QByteArray("t1") << 300000 << 0;
    QTest::newRow("t1 always snapshot") << "t1" << true << 0 << 0 << false << false << QByteArray("t1") << 300 << 0;
    QTest::newRow("open mode 1") << "H1" << false << 100 << 1 << false << false << QByteArray("H1") << 100 << 0;
    QTest::newRow("refused, snapshot fallback") << "H1" << false << 100 << 0 << true << false << QByteArray("H1") << 100 << 1;
}

void TestHistoricalOffer::routes()
{
    QFETCH(QString, timeFrame);
    QFETCH(bool, includeWeekends);
    QFETCH(int, count);
    QFETCH(int, openMode);
    QFETCH(bool, refused);
    QFETCH(bool, communicator);
    QFETCH(QByteArray, base);
    QFETCH(int, rows);
    QFETCH(int, errors);

    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 0;
    QSignalSpy errorSpy(broker.history(), &HistoricalOffer::requestError);
    QSignalSpy failed(broker.history(), &HistoricalOffer::requestFailed);
    fxc::HistoricalPriceRequest record = request(timeFrame, count, includeWeekends, openMode);
    if (refused) {
        // The communicator refuses a range that ends before it starts; the snapshot takes it.
        record.from = QDateTime::fromMSecsSinceEpoch(kNewest, Qt::UTC);
        record.to = record.from.addSecs(-3600);
    }
    const QString id = broker.history()->requestPriceHistory(record);
    QVERIFY(!id.isEmpty());
    QCOMPARE(id.startsWith(QLatin1Char('{')), communicator);
    QCOMPARE(errorSpy.count(), errors);
    QTRY_VERIFY(!broker.backend->asked().isEmpty());
    const SnapshotParameters asked = broker.backend->asked().first();
    QCOMPARE(asked.timeframe, base);
    QCOMPARE(asked.maxRows, rows);
    // Without bars the chain ends with the failure of its last id.
    QTRY_VERIFY(failed.count() >= 1);
}

void TestHistoricalOffer::resamplesWhatItAskedInABase()
{
    Broker broker;
    QVERIFY(broker.login());
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    // "H4" is asked as 4 x 10 "H1" bars and comes back as "H4" bars on whole buckets.
    broker.history()->requestPriceHistory(request(QStringLiteral("H4"), 10));
    QTRY_VERIFY(finished.count() >= 1);
    const TACandles bars = replyAt(finished, 0).samples;
    QVERIFY(bars.size() >= 9 && bars.size() <= 10);
    for (double t : bars.timestamp)
        QCOMPARE(fxcmBarStart(QDateTime::fromMSecsSinceEpoch(qint64(t), Qt::UTC), QStringLiteral("H4")).toMSecsSinceEpoch(),
                 qint64(t));
}

void TestHistoricalOffer::replyConnectsUnderBothNames()
{
    Broker broker;
    QVERIFY(broker.login());
    ReplyReceiver receiver;
    QVERIFY(connect(broker.history(), SIGNAL(requestFinished(HistoricalPriceReply)), &receiver,
                    SLOT(onPriceHistoryReceived(fxc::HistoricalPriceResponse)), Qt::QueuedConnection));
    const QString id = broker.history()->requestPriceHistory(request(QStringLiteral("H1"), 5, true));
    QTRY_COMPARE(receiver.replies.size(), 1);
    QCOMPARE(receiver.replies[0].requestId, id);
    QCOMPARE(receiver.replies[0].samples.size(), 5);
}

void TestHistoricalOffer::pagesWithContinuationIds()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 250;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    const QString id = broker.history()->requestPriceHistory(request(QStringLiteral("H1"), 300));
    // 250 of 300, then 50 asked from the oldest bar on (whose repeat is dropped: 49), then the
    // one still wanted, which is that repeat again: an empty last reply ends the chain.
    QTRY_COMPARE(finished.count(), 3);
    const auto first = replyAt(finished, 0);
    const auto second = replyAt(finished, 1);
    const auto third = replyAt(finished, 2);
    QCOMPARE(first.requestId, id);
    QCOMPARE(first.samples.size(), 250);
    QVERIFY(!first.continuationId.isEmpty());
    QCOMPARE(second.requestId, first.continuationId);
    QCOMPARE(second.samples.size(), 49);
    QVERIFY(second.samples.timestamp.last() < first.samples.timestamp.first());
    QCOMPARE(third.requestId, second.continuationId);
    QCOMPARE(third.samples.size(), 0);
    QVERIFY(third.continuationId.isEmpty());
    const auto asked = broker.backend->asked();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[1].maxRows, 50);
    QCOMPARE(oleTimeToMSecs(asked[1].to), qint64(first.samples.timestamp.first()));
    QCOMPARE(asked[2].maxRows, 1);
}

void TestHistoricalOffer::emptyRangeStepsBackAnHour()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 0;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    QSignalSpy failed(broker.history(), &HistoricalOffer::requestFailed);
    fxc::HistoricalPriceRequest record = request(QStringLiteral("H1"), 0);
    record.to = QDateTime::fromMSecsSinceEpoch(kNewest, Qt::UTC);
    record.from = record.to.addSecs(-3 * 3600);
    broker.history()->requestPriceHistory(record);
    // Three hours: two empty replies step the end back an hour each, the third chunk has
    // reached the start and fails.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("No data found for specified range."));
    QCOMPARE(failed.at(0).at(0).toString(), replyAt(finished, 1).continuationId);
    const auto asked = broker.backend->asked();
    QCOMPARE(asked.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(oleTimeToMSecs(asked[i].to), kNewest - i * 3600 * 1000);
    // Each empty reply names the hour the broker has no bars in.
    for (int i = 0; i < 2; ++i) {
        const auto reply = replyAt(finished, i);
        QVERIFY(!reply.gapSkipped);
        QCOMPARE(reply.gapTo, double(kNewest - i * 3600 * 1000));
        QCOMPARE(reply.gapFrom, double(kNewest - (i + 1) * 3600 * 1000));
    }
}

// A range pages by dates in whole chunks: almost six hours of ticks, the broker answering at
// most 1,000 rows, arrive complete, each tick once, however the count of the first request runs
// out (a chunk asking for the one repeated tick used to read as empty and step an hour back),
// down to the range's first tick (the range is done only when its end has reached its start,
// not within 86 seconds of it: here a chunk ends 50 seconds after the start).
void TestHistoricalOffer::rangePagesWithoutHoles()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 1000;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    QSignalSpy failed(broker.history(), &HistoricalOffer::requestFailed);
    fxc::HistoricalPriceRequest record = request(QStringLiteral("t1"), 300);
    record.to = QDateTime::fromMSecsSinceEpoch(kNewest, Qt::UTC);
    const int seconds = 300 - 1 + 21 * 999 + 50;
    record.from = record.to.addSecs(-seconds);
    broker.history()->requestPriceHistory(record);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && replyAt(finished, finished.count() - 1).continuationId.isEmpty(),
                             20000);
    QCOMPARE(failed.count(), 0);
    QSet<qint64> times;
    int rows = 0;
    for (int i = 0; i < finished.count(); ++i) {
        const auto reply = replyAt(finished, i);
        QCOMPARE(reply.gapTo, 0.0);
        rows += reply.samples.size();
        for (int bar = 0; bar < reply.samples.size(); ++bar)
            times.insert(qint64(reply.samples.timestamp.at(bar)));
    }
    QCOMPARE(rows, seconds + 1);
    QCOMPARE(times.size(), rows);
    QVERIFY(times.contains(kNewest - seconds * 1000LL));
}

// More ticks at the range's end than one answer holds: paging cannot get past that instant by
// date, so it steps back the least it can (not an hour) and the reply names the instant.
void TestHistoricalOffer::instantBeyondOneAnswerIsReported()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 3;
    broker.backend->ticksAtNewest = 5;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    fxc::HistoricalPriceRequest record = request(QStringLiteral("t1"), 3);
    record.to = QDateTime::fromMSecsSinceEpoch(kNewest, Qt::UTC);
    record.from = record.to.addSecs(-10);
    broker.history()->requestPriceHistory(record);
    QTRY_VERIFY(!finished.isEmpty() && replyAt(finished, finished.count() - 1).continuationId.isEmpty());
    const auto first = replyAt(finished, 0);
    QCOMPARE(first.samples.size(), 3);
    QVERIFY(first.gapSkipped);
    QCOMPARE(first.gapTo, double(kNewest));
    QSet<qint64> older;
    for (int i = 1; i < finished.count(); ++i) {
        const auto reply = replyAt(finished, i);
        QVERIFY(!reply.gapSkipped);
        for (int bar = 0; bar < reply.samples.size(); ++bar)
            older.insert(qint64(reply.samples.timestamp.at(bar)));
    }
    // Every second of the ten before it.
    QCOMPARE(older.size(), 10);
    QVERIFY(older.contains(kNewest - 10000));
    QVERIFY(older.contains(kNewest - 1000));
}

// A range with a count smaller than what the broker answered: the count is used up, not
// negative, and the range goes on by dates in chunks of the range size.
void TestHistoricalOffer::rangeAnsweredBeyondItsCountPagesOn()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->ignoresRowCount = true;
    broker.backend->cap = 60;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    fxc::HistoricalPriceRequest record = request(QStringLiteral("H1"), 30);
    record.to = QDateTime::fromMSecsSinceEpoch(kNewest, Qt::UTC);
    record.from = record.to.addSecs(-200 * 3600);
    broker.history()->requestPriceHistory(record);
    QTRY_VERIFY(finished.count() >= 2);
    QCOMPARE(replyAt(finished, 0).samples.size(), 60);
    QVERIFY(!replyAt(finished, 0).continuationId.isEmpty());
    const auto asked = broker.backend->asked();
    QVERIFY(asked.size() >= 2);
    QCOMPARE(asked[0].maxRows, 30);
    QCOMPARE(asked[1].maxRows, 10080);
    QCOMPARE(oleTimeToMSecs(asked[1].to), qint64(replyAt(finished, 0).samples.timestamp.first()));
}

void TestHistoricalOffer::noBarsFails()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 0;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    QSignalSpy failed(broker.history(), &HistoricalOffer::requestFailed);
    const QString id = broker.history()->requestPriceHistory(request(QStringLiteral("m5"), 100));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), id);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("No data found for specified range."));
    QCOMPARE(finished.count(), 0);
}

void TestHistoricalOffer::cancelWhilePreparingStillReplies()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = 400;
    QSignalSpy finished(broker.history(), &HistoricalOffer::requestFinished);
    QString id;
    // The manager's signal reaches the service first, which hands the 400 rows to the pool;
    // the cancel comes while they are converted.
    connect(broker.facade->client()->priceHistoryManager(), &PriceHistoryManager::requestFinished, this,
            [&] { broker.history()->cancelRequest(id); });
    id = broker.history()->requestPriceHistory(request(QStringLiteral("H1"), 1000, true));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(replyAt(finished, 0).requestId, id);
    QCOMPARE(replyAt(finished, 0).samples.size(), 400);
    QVERIFY(replyAt(finished, 0).continuationId.isEmpty());
    QCOMPARE(broker.backend->asked().size(), 1);
}

void TestHistoricalOffer::dailyBars_data()
{
    QTest::addColumn<int>("marketStatus");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("dayRow"); // of the rows asked, -1: nothing stored
    QTest::addColumn<bool>("fromClose");
    QTest::newRow("open market: the last bar's open") << 1 << 4 << 3 << false;
    QTest::newRow("status 0: the day before's close") << 0 << 4 << 2 << true;
    QTest::newRow("one row stores nothing") << 1 << 1 << -1 << false;
}

void TestHistoricalOffer::dailyBars()
{
    QFETCH(int, marketStatus);
    QFETCH(int, rows);
    QFETCH(int, dayRow);
    QFETCH(bool, fromClose);

    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = rows;
    broker.backend->session()->setMarketStatus("EUR/USD", marketStatus);
    QSignalSpy opens(broker.history(), &HistoricalOffer::dailyOpenUpdated);
    broker.history()->requestDailyOpen(QStringLiteral("EUR/USD"));
    QTRY_COMPARE(broker.backend->asked().size(), 1);
    QCOMPARE(broker.backend->asked().first().timeframe, QByteArray("D1"));
    QCOMPARE(broker.backend->asked().first().maxRows, 4);
    if (dayRow < 0) {
        QTest::qWait(50);
        QCOMPARE(opens.count(), 0);
        QCOMPARE(broker.history()->dailyBar(QStringLiteral("EUR/USD"), 0), TACandle());
        return;
    }
    QTRY_COMPARE(opens.count(), 1);
    // The same bars, asked of the broker directly.
    SnapshotParameters parameters;
    parameters.timeframe = "D1";
    parameters.maxRows = rows;
    parameters.includeWeekends = false;
    QVector<SnapshotBar> bars;
    QByteArray error;
    broker.backend->history(parameters, &bars, &error);
    const SnapshotBar day = bars[dayRow];
    QCOMPARE(opens.at(0).at(0).toString(), QStringLiteral("EUR/USD"));
    QCOMPARE(opens.at(0).at(1).toDouble(), fromClose ? day.bidClose : day.bidOpen);
    const TACandle current = broker.history()->dailyBar(QStringLiteral("EUR/USD"), 0);
    QCOMPARE(current.open, day.bidOpen);
    QCOMPARE(current.close, day.bidClose);
    QCOMPARE(current.timestamp, double(oleTimeToMSecs(day.date)));
    QCOMPARE(broker.history()->dailyBar(QStringLiteral("EUR/USD"), 1).open, bars[dayRow - 1].bidOpen);
    QCOMPARE(broker.history()->dailyBar(QStringLiteral("EUR/USD"), 2), TACandle());
    QCOMPARE(broker.history()->dailyBar(QStringLiteral("GBP/USD"), 0), TACandle());
}

void TestHistoricalOffer::failedDailyRequestReportsZero()
{
    Broker broker;
    QVERIFY(broker.login());
    broker.backend->cap = -1;
    QSignalSpy opens(broker.history(), &HistoricalOffer::dailyOpenUpdated);
    QSignalSpy failed(broker.history(), &HistoricalOffer::requestFailed);
    broker.history()->requestDailyOpen(QStringLiteral("EUR/USD"));
    QTRY_COMPARE(opens.count(), 1);
    QCOMPARE(opens.at(0).at(1).toDouble(), 0.0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("History is not available"));
}

void TestHistoricalOffer::timeFramesAreTheSessions()
{
    Broker broker;
    QVERIFY(broker.history()->timeFrames().isEmpty());
    QVERIFY(broker.history()->requestPriceHistory(request(QStringLiteral("t1"), 10)).isEmpty());
    QVERIFY(broker.login());
    const QStringList ids = broker.history()->timeFrames();
    QCOMPARE(ids.size(), 14);
    QCOMPARE(ids.first(), QStringLiteral("t1"));
    QVERIFY(ids.contains(QStringLiteral("H1")) && ids.contains(QStringLiteral("M1")));
}

void TestHistoricalOffer::storeDateIsTheLaterOfHourAndMinute_data()
{
    // How long before the broker's newest moment the "H1" and the "m1" answers end.
    QTest::addColumn<int>("hourEndsMinutesBefore");
    QTest::addColumn<int>("minuteEndsMinutesBefore");
    QTest::newRow("minutes later") << 120 << 30;
    QTest::newRow("hours later") << 60 << 90;
}

void TestHistoricalOffer::storeDateIsTheLaterOfHourAndMinute()
{
    QFETCH(int, hourEndsMinutesBefore);
    QFETCH(int, minuteEndsMinutesBefore);
    Broker broker;
    QVERIFY(broker.login());
    PriceHistoryManager *manager = broker.facade->client()->priceHistoryManager();
    QVERIFY(manager->cacheFolder().endsWith("/QuoteStorage"));
    QCOMPARE(manager->storedHistoryDate(QStringLiteral("EUR/USD")), 0.0);
    QSignalSpy finished(manager, &PriceHistoryManager::requestFinished);
    const QDateTime hourEnd = QDateTime::fromMSecsSinceEpoch(kNewest - hourEndsMinutesBefore * 60000LL, Qt::UTC);
    const QDateTime minuteEnd = QDateTime::fromMSecsSinceEpoch(kNewest - minuteEndsMinutesBefore * 60000LL, Qt::UTC);
    for (const auto &asked : {qMakePair(QStringLiteral("H1"), hourEnd), qMakePair(QStringLiteral("m1"), minuteEnd)}) {
        pricehistorymgr::IError *error = nullptr;
        const O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest> sent(
            manager->sendRequest(QStringLiteral("EUR/USD"), asked.first, QDateTime(), asked.second, 5, &error));
        QVERIFY(sent && !error);
    }
    QTRY_COMPARE(finished.count(), 2);
    // The store keeps New York wall time; read back it is the later of the two newest bars.
    QCOMPARE(newYorkOleTimeToUtcMSecs(manager->storedHistoryDate(QStringLiteral("EUR/USD"))),
             qMax(hourEnd, minuteEnd).toMSecsSinceEpoch());
    QCOMPARE(manager->storedHistoryDate(QStringLiteral("GBP/USD")), 0.0);
}

void TestHistoricalOffer::demoBrokerServesHistoryAndDailyOpens()
{
    // The demo as the program runs it: on the real clock, here with sixty days of history.
    DemoSettings settings = shippedDemoSettings();
    settings.startMs = QDateTime::currentMSecsSinceEpoch() - 60LL * 24 * 3600 * 1000;
    setBackendFactory([settings] { return std::make_unique<DemoBroker>(settings, true); });
    QForexConnect facade(nullptr);
    setBackendFactory(nullptr);
    QVERIFY(logInToDemo(facade));

    // The offers table asks every instrument's daily bars; open, change and percent fill.
    OfferTableProxyModel *offers = facade.offerTableModel();
    const int row = offers->findRowByInstrument(QStringLiteral("EUR/USD")).row();
    QVERIFY(row >= 0);
    QTRY_VERIFY(offers->index(row, OfferTableProxyModel::Open).data().isValid());
    const double open = offers->index(row, OfferTableProxyModel::Open).data().toDouble();
    const double bid = offers->index(row, 3).data().toDouble();
    QVERIFY(open > 0.0 && qAbs(open - bid) < 0.1 * bid);
    QVERIFY(offers->index(row, OfferTableProxyModel::Change).data().isValid());
    QVERIFY(offers->index(row, OfferTableProxyModel::PercentChange).data().isValid());
    QCOMPARE(facade.historicalOffer()->dailyBar(QStringLiteral("EUR/USD"), 0).open, open);

    // 300 "H1" bars through the communicator, weekends left out, on whole hours.
    QSignalSpy finished(facade.historicalOffer(), &HistoricalOffer::requestFinished);
    const QString id = facade.historicalOffer()->requestPriceHistory(request(QStringLiteral("H1"), 300));
    QVERIFY(id.startsWith(QLatin1Char('{')));
    QTRY_COMPARE(finished.count(), 1);
    const auto reply = replyAt(finished, 0);
    QCOMPARE(reply.requestId, id);
    QCOMPARE(reply.samples.size(), 300);
    QVERIFY(reply.continuationId.isEmpty());
    for (double t : reply.samples.timestamp)
        QVERIFY(!adjustForWeekend(qint64(t), kBrokerDayStartOffset, kBrokerDayStartFlag));
    QVERIFY(reply.lastBarTime > 0);
}

QTEST_MAIN(TestHistoricalOffer)
#include "tst_historicaloffer.moc"
