/*
 * Tests when the autosaver saves, without waiting for real minutes. The tests look up the QTimer
 * inside an Autosaver and read its state, period and remaining time, while signal spies count the
 * saves and change notices. Each test builds its own Autosaver, so no state passes between them.
 * Intervals are given in minutes and reach the timer as milliseconds.
 */
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "app/workspace/autosaver.h"

namespace {

// Relies on the timer being a child object of the Autosaver. A second QTimer child would make it
// unclear which one the tests look at.
QTimer *timerOf(Autosaver &saver)
{
    return saver.findChild<QTimer *>();
}

} // namespace

class tst_autosaver : public QObject
{
    Q_OBJECT

private slots:
    void stoppedWithOneMinuteAtStart();
    void firstSaveComesOneIntervalAfterEnabling();
    void disableAndEnableKeepsThePeriod();
    void sameIntervalChangesNothing();
    void intervalBelowOneMinuteIsIgnored_data();
    void intervalBelowOneMinuteIsIgnored();
    void triggerSaveAlwaysSavesFromTheEventLoop();
    void timerTickSaves();
};

void tst_autosaver::stoppedWithOneMinuteAtStart()
{
    Autosaver saver;
    QVERIFY(!saver.isEnabled());
    QCOMPARE(saver.interval(), 1);
    QVERIFY(saver.lastSaved().isNull());
}

void tst_autosaver::firstSaveComesOneIntervalAfterEnabling()
{
    Autosaver saver;
    QSignalSpy saves(&saver, &Autosaver::save);
    QSignalSpy enabled(&saver, &Autosaver::enabledChanged);
    saver.setInterval(10);
    saver.setEnabled(true);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.at(0).at(0).toBool(), true);
    QVERIFY(timerOf(saver)->isActive());
    QCOMPARE(timerOf(saver)->interval(), 10 * 60000);
    // More than nine of the ten minutes left shows that the countdown has only just begun.
    QVERIFY(timerOf(saver)->remainingTime() > 9 * 60000);
    // One pass of the event loop would deliver a save queued by enabling; there must be none.
    QCoreApplication::processEvents();
    QCOMPARE(saves.count(), 0);

    // Enabling again is no change and sends no second signal.
    saver.setEnabled(true);
    QCOMPARE(enabled.count(), 1);
}

void tst_autosaver::disableAndEnableKeepsThePeriod()
{
    Autosaver saver;
    saver.setInterval(10);
    saver.setEnabled(true);
    // Created after the first enabling, so it counts only the two changes that follow.
    QSignalSpy enabled(&saver, &Autosaver::enabledChanged);
    saver.setEnabled(false);
    QVERIFY(!timerOf(saver)->isActive());
    saver.setEnabled(true);
    QCOMPARE(enabled.count(), 2);
    QCOMPARE(saver.interval(), 10);
    QCOMPARE(timerOf(saver)->interval(), 10 * 60000);
    QVERIFY(timerOf(saver)->remainingTime() > 9 * 60000);
}

void tst_autosaver::sameIntervalChangesNothing()
{
    Autosaver saver;
    saver.setInterval(10);
    saver.setEnabled(true);
    // A restarted QTimer normally gets a new id, so the same id shows that the countdown was left
    // alone.
    const int timerId = timerOf(saver)->timerId();
    QSignalSpy changed(&saver, &Autosaver::intervalChanged);

    saver.setInterval(10);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(timerOf(saver)->timerId(), timerId);

    // A new interval restarts the running timer at once.
    saver.setInterval(15);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 15);
    QVERIFY(timerOf(saver)->isActive());
    QCOMPARE(timerOf(saver)->interval(), 15 * 60000);
    // More than 14 minutes left is possible only if the new period counts from now.
    QVERIFY(timerOf(saver)->remainingTime() > 14 * 60000);
}

void tst_autosaver::intervalBelowOneMinuteIsIgnored_data()
{
    QTest::addColumn<int>("minutes");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
    // 40000 minutes are 2,400,000,000 ms, more than the 2,147,483,647 an int can hold.
    QTest::newRow("beyond the timer's range") << 40000;
}

// A zero period would save continuously; the autosaver keeps its period instead.
void tst_autosaver::intervalBelowOneMinuteIsIgnored()
{
    QFETCH(int, minutes);
    Autosaver saver;
    saver.setInterval(10);
    QSignalSpy changed(&saver, &Autosaver::intervalChanged);
    saver.setInterval(minutes);
    // A refused value is dropped, not clamped: no signal, and the old 10 stays.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(saver.interval(), 10);
}

void tst_autosaver::triggerSaveAlwaysSavesFromTheEventLoop()
{
    Autosaver saver;
    QSignalSpy saves(&saver, &Autosaver::save);
    QSignalSpy lastSaved(&saver, &Autosaver::lastSavedChanged);
    const QDateTime before = QDateTime::currentDateTimeUtc();

    saver.triggerSave();
    // Nothing is saved by the time triggerSave() returns; the next line runs the event loop until
    // the save arrives.
    QCOMPARE(saves.count(), 0);
    QTRY_COMPARE(saves.count(), 1);
    QVERIFY(saver.lastSaved() >= before);
    QCOMPARE(saver.lastSaved().timeSpec(), Qt::UTC);
    QCOMPARE(lastSaved.count(), 1);

    // A moment after a save, a triggered save still happens.
    saver.triggerSave();
    QTRY_COMPARE(saves.count(), 2);
}

void tst_autosaver::timerTickSaves()
{
    Autosaver saver;
    QSignalSpy saves(&saver, &Autosaver::save);
    saver.setEnabled(true);
    // Shorten the tick behind the autosaver's back; a minute is too long to wait for.
    timerOf(saver)->setInterval(1);
    // Changing the interval of an active QTimer restarts it, here with one millisecond. Two saves
    // show that it repeats.
    QTRY_VERIFY(saves.count() >= 2);
    QVERIFY(!saver.lastSaved().isNull());
}

QTEST_GUILESS_MAIN(tst_autosaver)
#include "tst_autosaver.moc"
