#pragma once

// Stand-in: the HitBTC feed's start-up object. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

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
