#pragma once

// Stand-in: the Binance kline REST client. It only keeps the log until the
// client is written; the feed's price-history handler receives it at start-up.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace bncq {

class BinanceApiClient : public QObject
{
    Q_OBJECT

public:
    explicit BinanceApiClient(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~BinanceApiClient() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace bncq
