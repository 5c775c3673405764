/*
 * Connects a feed under test to the loopback server by polling the Qt event loop for up to a
 * scaled 5000 ms. The feed's socket is found among its child objects. Once that socket has a frame
 * or is connected, syncWorker() lets the worker thread catch up.
 */
#include "support/feedtestsupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWebSocket>

#include "support/loopbackwebsocketserver.h"
#include "support/testtime.h"
#include "support/workersync.h"

namespace feedtest {

QWebSocket *socketOf(QObject *feed)
{
    return feed->findChild<QWebSocket *>();
}

void syncWorker(QObject *feed)
{
    // A socket on 127.0.0.1 may connect before the fresh worker thread has its event loop.
    syncWorkerOf(feed);
}

bool deliver(LoopbackWebSocketServer &server, QObject *feed, const QByteArray &payload, bool gzip)
{
    QWebSocket *socket = socketOf(feed);
    if (!socket)
        return false;
    // Both spies exist before the send, so the frame cannot slip past them; text and binary are
    // added up because `gzip` decides which one counts it.
    QSignalSpy text(socket, &QWebSocket::textMessageReceived);
    QSignalSpy binary(socket, &QWebSocket::binaryMessageReceived);
    const bool sent = gzip ? server.sendGzipBinary(payload) : server.sendText(QString::fromUtf8(payload));
    if (!sent || !QTest::qWaitFor([&] { return text.count() + binary.count() == 1; }, testsupport::scaledMs(5000)))
        return false;
    syncWorker(feed);
    return true;
}

bool waitTextFrames(LoopbackWebSocketServer &server, int connection, int count)
{
    return QTest::qWaitFor([&] { return server.textFrames(connection).size() >= count; }, testsupport::scaledMs(5000));
}

bool waitConnected(LoopbackWebSocketServer &server, QObject *feed, int connection)
{
    QWebSocket *socket = socketOf(feed);
    const bool ok = QTest::qWaitFor([&] {
        return server.currentConnectionId() == connection && socket->state() == QAbstractSocket::ConnectedState;
    }, testsupport::scaledMs(5000));
    // Runs after a timeout too; the result was taken before it.
    syncWorker(feed);
    return ok;
}

} // namespace feedtest
