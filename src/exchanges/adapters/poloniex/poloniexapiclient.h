#pragma once

// The Poloniex feed's start-up object: the application creates it before the feed's
// handler and hands it over; all network work of the feed goes through PoloniexQt.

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
