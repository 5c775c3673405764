#pragma once

// Stand-in: the Huobi feed's start-up object. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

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
