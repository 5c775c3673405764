#include "exchanges/adapters/wex/wexpusherclient.h"

namespace wex {

WexPusherClient::WexPusherClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

WexPusherClient::~WexPusherClient() = default;

} // namespace wex
