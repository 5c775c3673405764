#pragma once

// The HitBTC feed's start-up object: the application creates it before the feed's handler
// and hands it over; all network work of the feed goes through the handler's HitBtcQt.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace hitb {

class HitBtcApiClient : public QObject
{
    Q_OBJECT

public:
    explicit HitBtcApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~HitBtcApiClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace hitb
