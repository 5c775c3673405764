/*
 * Only stores the shared log, keeping it alive as long as this object.
 */
#include "exchanges/adapters/hitbtc/hitbtcapiclient.h"

namespace hitb {

HitBtcApiClient::HitBtcApiClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

HitBtcApiClient::~HitBtcApiClient() = default;

} // namespace hitb
