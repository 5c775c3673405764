#pragma once

// Stand-in: the Poloniex feed's start-up object. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace polo {

class PoloniexApiClient : public QObject
{
    Q_OBJECT

public:
    explicit PoloniexApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~PoloniexApiClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace polo
