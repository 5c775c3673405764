#include "exchanges/adapters/binance/binanceapiclient.h"

namespace bncq {

BinanceApiClient::BinanceApiClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

BinanceApiClient::~BinanceApiClient() = default;

} // namespace bncq
