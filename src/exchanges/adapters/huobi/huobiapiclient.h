#pragma once

// The Huobi feed's start-up object: the application creates it before the feed's handler
// and hands it over; all network work of the feed goes through the handler's HuobiQt.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace huobi {

class HuobiApiClient : public QObject
{
    Q_OBJECT

public:
    explicit HuobiApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~HuobiApiClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace huobi
