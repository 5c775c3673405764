/*
 * An empty call queued behind earlier work blocks the caller until the worker reaches it; then the
 * replies are delivered.
 */
#include "workersync.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTest>
#include <QThread>

#include "support/testtime.h"

bool syncWorkerThread(QThread *thread)
{
    if (!thread
        || !QTest::qWaitFor([thread] { return QAbstractEventDispatcher::instance(thread) != nullptr; },
                            testsupport::scaledMs(5000)))
        return false;
    // The dispatcher lives in the worker thread, so the lambda runs there; calling this from that
    // same thread would deadlock.
    if (!QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(thread), [] {}, Qt::BlockingQueuedConnection))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return true;
}

bool syncWorkerOf(QObject *feed)
{
    return syncWorkerThread(feed ? feed->findChild<QThread *>() : nullptr);
}
