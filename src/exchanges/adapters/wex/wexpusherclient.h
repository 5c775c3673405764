#pragma once

// Stand-in: the Pusher trade client of WEX. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace wex {

class WexPusherClient : public QObject
{
    Q_OBJECT

public:
    explicit WexPusherClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~WexPusherClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace wex
