#pragma once

// Waits until everything queued so far for a worker thread has run, then delivers what the
// worker sent back to the calling thread. A socket on 127.0.0.1 can connect before a freshly
// started worker thread has its event loop; this waits for the loop first, so no call is
// lost on a thread that cannot take it yet.

class QObject;
class QThread;

bool syncWorkerThread(QThread *thread);
// The worker thread of a feed object (its only QThread child).
bool syncWorkerOf(QObject *feed);
