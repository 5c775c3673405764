#pragma once

// Stand-in: the OKEx feed's start-up object. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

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
