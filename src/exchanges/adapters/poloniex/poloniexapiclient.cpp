/*
 * Holds the log pointer and leaves its own lifetime to the QObject parent, if given.
 */
#include "exchanges/adapters/poloniex/poloniexapiclient.h"

namespace polo {

PoloniexApiClient::PoloniexApiClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

PoloniexApiClient::~PoloniexApiClient() = default;

} // namespace polo
