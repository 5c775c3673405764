#pragma once

// Stand-in: the GDAX REST facade (request queue, products table, candle downloader). It only
// keeps the log until the REST client is written; the GDAX handler receives it as its client.

#include <QObject>
#include <QSharedPointer>

namespace kestal {
class Log;
}

namespace gdax {

class Client : public QObject
{
    Q_OBJECT

public:
    explicit Client(QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~Client() override;

private:
    QSharedPointer<kestal::Log> m_log;
};

} // namespace gdax
