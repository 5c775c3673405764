#pragma once

// Kline history requests, which Huobi takes over the stream's own socket.

#include <QDateTime>
#include <QString>

namespace huobi {

struct KlineRequest
{
    QString symbol; // used unchanged, e.g. "btcusdt"
    QString period; // "1min", "5min", ..., "1year"
    QDateTime from; // invalid leaves it out
    QDateTime to;   // invalid leaves it out
};

struct WebSocketRequest
{
    QString topic; // "market.<symbol>.kline.<period>"
    QString id;    // the reply carries it back
    QDateTime from;
    QDateTime to;
};

} // namespace huobi
