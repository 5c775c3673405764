/*
 * Checks timed behaviour against a clock moved by hand, then against the system clock, and finally
 * how the process's time zone gets pinned. A DrivenClock stands in as Clock::instance() while it
 * lives, so the tests that use one create it before starting a timer, then step time with
 * advance() and compare exact tick counts without waiting. The system clock test runs a real event
 * loop instead, with generous timeouts. The zone test works on the TZ variable, which the whole
 * process shares, and puts it back afterwards.
 */
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include "support/drivenclock.h"
#include "core/clock.h"
#include "core/localzone.h"

using cxdata::Clock;
using cxdata::ClockTimer;

class tst_Clock : public QObject
{
    Q_OBJECT

private slots:
    void systemClockIsTheDefault();
    void drivenClockFiresInTimeOrder();
    void stoppedAndRestartedTimersFollowTheirNewSchedule();
    void singleShotDiesWithItsContext();
    void timerOfAnotherThreadFiresThereBeforeAdvanceReturns();
    void systemClockTimerFires();
    void localZoneIsPinnedOnlyWhenUnset_data();
    void localZoneIsPinnedOnlyWhenUnset();
};

void tst_Clock::systemClockIsTheDefault()
{
    QCOMPARE(Clock::instance(), Clock::systemClock());
    {
        // The inner scope bounds the clock's life: its destructor hands Clock::instance() back to
        // the system clock, which the comparison after the block relies on.
        DrivenClock clock(QDateTime(QDate(2018, 1, 15), QTime(10, 0, 10), Qt::UTC));
        QCOMPARE(Clock::instance(), static_cast<Clock *>(&clock));
        QCOMPARE(Clock::instance()->currentDateTimeUtc(), QDateTime(QDate(2018, 1, 15), QTime(10, 0, 10), Qt::UTC));
        QCOMPARE(Clock::instance()->currentDateTimeUtc().timeSpec(), Qt::UTC);
        clock.advance(1500);
        QCOMPARE(clock.currentDateTimeUtc(), QDateTime(QDate(2018, 1, 15), QTime(10, 0, 11, 500), Qt::UTC));
    }
    QCOMPARE(Clock::instance(), Clock::systemClock());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The two readings are taken at different moments, so they are compared with a minute of slack
    // rather than for equality.
    QVERIFY(qAbs(Clock::instance()->currentMSecsSinceEpoch() - now) < 60000);
}

void tst_Clock::drivenClockFiresInTimeOrder()
{
    DrivenClock clock;
    // Labels are offsets from this instant, so the expected list does not depend on where a
    // default clock starts.
    const qint64 start = clock.currentMSecsSinceEpoch();
    QStringList fired;
    QObject context;

    ClockTimer every250(&context);
    connect(&every250, &ClockTimer::timeout, &context,
            [&] { fired << QStringLiteral("r%1").arg(clock.currentMSecsSinceEpoch() - start); });
    every250.start(250);
    ClockTimer::singleShot(600, &context,
                           [&] { fired << QStringLiteral("s%1").arg(clock.currentMSecsSinceEpoch() - start); });
    // Due at the same instant as the repeating timer's second tick, which was re-armed
    // later (at its first tick): this one fires first.
    ClockTimer::singleShot(500, &context,
                           [&] { fired << QStringLiteral("t%1").arg(clock.currentMSecsSinceEpoch() - start); });

    clock.advance(249);
    QVERIFY(fired.isEmpty());
    // 249 + 751 = 1000, so this one call crosses four repeats (250, 500, 750, 1000) and both
    // single shots. The next repeat is due at 1250, hence 250 ms left.
    clock.advance(751);
    QCOMPARE(fired, QStringList({"r250", "t500", "r500", "s600", "r750", "r1000"}));
    QCOMPARE(clock.currentMSecsSinceEpoch() - start, qint64(1000));
    QCOMPARE(clock.activeTimerCount(), 1); // single shots are gone
    QCOMPARE(clock.msecsToNextTimer(), qint64(250));
    QVERIFY(every250.isActive());
}

void tst_Clock::stoppedAndRestartedTimersFollowTheirNewSchedule()
{
    DrivenClock clock;
    int ticks = 0;
    ClockTimer timer;
    connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });

    timer.start(5000);
    clock.advance(4000);
    timer.start(5000); // restarts the count from now
    // The restart at 4000 moves the due time from 5000 to 9000. This step stops at 8999, past the
    // old due time, and the next millisecond reaches the new one.
    clock.advance(4999);
    QCOMPARE(ticks, 0);
    clock.advance(1);
    QCOMPARE(ticks, 1);

    timer.stop();
    QVERIFY(!timer.isActive());
    clock.advance(60000);
    QCOMPARE(ticks, 1);
    QCOMPARE(clock.activeTimerCount(), 0);

    timer.setSingleShot(true);
    // An interval of zero is due at once but does not fire inside start(); it waits until the
    // clock runs what is due.
    timer.start(0);
    QCOMPARE(ticks, 1);
    clock.runDue();
    QCOMPARE(ticks, 2);
    QVERIFY(!timer.isActive());

    // A timer stopped from its own timeout does not fire again within the same advance.
    timer.setSingleShot(false);
    // Slots run in the order they were connected, so the counter goes up before stop() runs. Ten
    // ticks would fit in the 100 ms; only one is counted, taking ticks from 2 to 3.
    connect(&timer, &ClockTimer::timeout, &timer, &ClockTimer::stop);
    timer.start(10);
    clock.advance(100);
    QCOMPARE(ticks, 3);
}

void tst_Clock::singleShotDiesWithItsContext()
{
    DrivenClock clock;
    bool called = false;
    auto *context = new QObject;
    ClockTimer::singleShot(1000, context, [&] { called = true; });
    QCOMPARE(clock.activeTimerCount(), 1);
    delete context;
    QCOMPARE(clock.activeTimerCount(), 0);
    clock.advance(5000);
    QVERIFY(!called);
}

void tst_Clock::timerOfAnotherThreadFiresThereBeforeAdvanceReturns()
{
    DrivenClock clock;
    QThread thread;
    auto *timer = new ClockTimer;
    timer->moveToThread(&thread);
    // The deletion is carried out as the thread finishes, so after wait() the timer is gone and
    // the clock's count must be 0.
    connect(&thread, &QThread::finished, timer, &QObject::deleteLater);

    QAtomicInt ticks;
    QThread *firedOn = nullptr;
    // A direct connection runs the lambda on whichever thread emits the signal, so firedOn records
    // where the timer really fired.
    connect(timer, &ClockTimer::timeout, timer, [&] {
        firedOn = QThread::currentThread();
        ticks.fetchAndAddOrdered(1);
    }, Qt::DirectConnection);
    // Signals the timer's thread sends back while firing reach this thread within advance().
    int delivered = 0;
    QObject receiver;
    // The receiver lives in the test's thread, so the queued calls run here and a plain int is
    // enough.
    connect(timer, &ClockTimer::timeout, &receiver, [&] { ++delivered; }, Qt::QueuedConnection);

    thread.start();
    // A timer has to be started from its own thread. Blocking until that is done ensures it is
    // armed before time moves; 1000 / 250 then gives the four ticks.
    QMetaObject::invokeMethod(timer, [timer] { timer->start(250); }, Qt::BlockingQueuedConnection);
    clock.advance(1000);
    QCOMPARE(ticks.loadAcquire(), 4);
    QCOMPARE(firedOn, &thread);
    QCOMPARE(delivered, 4);

    thread.quit();
    QVERIFY(thread.wait(10000));
    QCOMPARE(clock.activeTimerCount(), 0);
}

void tst_Clock::systemClockTimerFires()
{
    QCOMPARE(Clock::instance(), Clock::systemClock());
    ClockTimer timer;
    timer.setSingleShot(true);
    QSignalSpy spy(&timer, &ClockTimer::timeout);
    timer.start(5);
    QVERIFY(timer.isActive());
    // Runs the event loop until the signal arrives, or gives up after five seconds.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!timer.isActive());

    bool called = false;
    QObject context;
    ClockTimer::singleShot(1, &context, [&] { called = true; });
    QTRY_VERIFY(called);
}

void tst_Clock::localZoneIsPinnedOnlyWhenUnset_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unset: the system's zone file") << false << QByteArray() << QByteArray(":/etc/localtime");
    QTest::newRow("empty means UTC and stays") << true << QByteArray() << QByteArray();
    QTest::newRow("the user's zone stays") << true << QByteArray("America/New_York") << QByteArray("America/New_York");
}

void tst_Clock::localZoneIsPinnedOnlyWhenUnset()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, expected);
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        QSKIP("this machine has no system zone file");
    // qgetenv() returns an empty array for both an unset and an empty TZ, so whether it was set is
    // kept separately.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray saved = qgetenv("TZ");
    // A failed QCOMPARE returns from the function early; the guard restores TZ on that path too,
    // and tzset() makes the C library read it again.
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
    });
    if (set)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    // A winter and a summer instant: the zone's offsets must not change by the pinning.
    const qint64 instants[] = {1700000000000, 1720000000000};
    QList<int> before;
    for (qint64 ms : instants)
        before << QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();

    cxdata::pinLocalTimeZone();
    // Only the unset row should gain a variable: false || true there, while the empty row stays
    // set through true || false.
    QCOMPARE(qEnvironmentVariableIsSet("TZ"), set || !expected.isEmpty());
    QCOMPARE(qgetenv("TZ"), expected);
    QList<int> after;
    for (qint64 ms : instants)
        after << QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    QCOMPARE(after, before);
}

// Timers and queued calls need an event loop, which a core application provides without a display.
QTEST_GUILESS_MAIN(tst_Clock)
#include "tst_clock.moc"
