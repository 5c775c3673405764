#pragma once

// Stand-in: the client of one Bitfinex-protocol feed (Bitfinex or Ethfinex). It keeps its
// three addresses and names until the REST and websocket parts are written.

#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace kestal {
class Log;
}

namespace bfnx {

// What tells the Bitfinex and the Ethfinex client apart, in construction order.
struct BitfinexApiConfig
{
    QString restBaseUrl;  // the exchange's REST address with the path "/v2"
    QString webSocketUrl; // its websocket address with the path "/ws/2"
    QString feedName;     // "BITFINEX" or "ETHFINEX"
};

class BitfinexApiClient : public QObject
{
    Q_OBJECT

public:
    BitfinexApiClient(QSharedPointer<kestal::Log> log, const BitfinexApiConfig &config, QObject *parent = nullptr);
    ~BitfinexApiClient() override;

    QString feedName() const { return m_config.feedName; }
    QString restBaseUrl() const { return m_config.restBaseUrl; }
    QString webSocketUrl() const { return m_config.webSocketUrl; }

private:
    QSharedPointer<kestal::Log> m_log;
    BitfinexApiConfig m_config;
};

} // namespace bfnx
