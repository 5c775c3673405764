#pragma once

// The OKEx feed's start-up object: the application creates it before the feed's handler and
// hands it over; all network work of the feed goes through the handler's OkexQt.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace okex {

class OkexApiClient : public QObject
{
    Q_OBJECT

public:
    explicit OkexApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~OkexApiClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace okex
