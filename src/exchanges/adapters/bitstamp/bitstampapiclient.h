#pragma once

// Stand-in: the Pusher trade client of Bitstamp. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace bstamp {

class BitstampApiClient : public QObject
{
    Q_OBJECT

public:
    explicit BitstampApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~BitstampApiClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace bstamp
