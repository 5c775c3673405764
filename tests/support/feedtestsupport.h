#pragma once

// Small steps shared by the tests of the exchange stream feeds: a feed parses on a worker
// thread of its own, so a test that sends a frame from the loopback server must wait until
// the frame crossed the socket, was parsed, and the worker's answer came back.

#include <QByteArray>
#include <QString>

class LoopbackWebSocketServer;
class QObject;
class QWebSocket;

namespace feedtest {

// The feed's websocket.
QWebSocket *socketOf(QObject *feed);

// Everything queued for the feed's worker thread so far has run, and what the worker sent
// back to this thread is delivered.
void syncWorker(QObject *feed);

// The server sends `payload` to its newest connection (as text, or gzip-compressed binary)
// and this waits until the feed's worker has handled it. Records still wait for the next
// flush of the worker (advance the driven clock 250 ms).
bool deliver(LoopbackWebSocketServer &server, QObject *feed, const QByteArray &payload, bool gzip = false);

// Waits until connection `connection` has received at least `count` text frames.
bool waitTextFrames(LoopbackWebSocketServer &server, int connection, int count);

// Waits until the server's newest open connection is `connection` and the feed's socket is
// connected, then lets the worker start its timers.
bool waitConnected(LoopbackWebSocketServer &server, QObject *feed, int connection);

// Whether a converted value is the expected one, not-a-number standing for "none".
inline bool sameOrNone(double value, double expected)
{
    return value != value ? expected != expected : value == expected;
}

} // namespace feedtest
