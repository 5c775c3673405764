#include "broker/session/replywaiter.h"

// Planted: a connection by name inside the broker session. Both ends belong to this library,
// so only the broker's own rule can refuse it.
void ReplyWaiter::wait(QObject *reply)
{
    connect(reply, SIGNAL(completed()), this, SLOT(onRequestCompleted()));
}

void ReplyWaiter::onRequestCompleted()
{
    emit answered();
}
