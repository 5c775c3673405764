/*
 * Keeps the log pointer for its lifetime and issues no requests itself.
 */
#include "exchanges/adapters/huobi/huobiapiclient.h"

namespace huobi {

HuobiApiClient::HuobiApiClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

HuobiApiClient::~HuobiApiClient() = default;

} // namespace huobi
