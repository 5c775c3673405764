/*
 * Stores the log pointer and takes no part in fetching data.
 */
#include "exchanges/adapters/okex/okexapiclient.h"

namespace okex {

OkexApiClient::OkexApiClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

OkexApiClient::~OkexApiClient() = default;

} // namespace okex
