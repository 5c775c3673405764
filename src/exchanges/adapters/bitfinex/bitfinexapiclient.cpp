#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"

namespace bfnx {

BitfinexApiClient::BitfinexApiClient(QSharedPointer<kestal::Log> log, const BitfinexApiConfig &config,
                                     QObject *parent)
    : QObject(parent), m_log(std::move(log)), m_config(config)
{
}

BitfinexApiClient::~BitfinexApiClient() = default;

} // namespace bfnx
