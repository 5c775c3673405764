#include "exchanges/clients/gdax/client.h"

namespace gdax {

Client::Client(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

Client::~Client() = default;

} // namespace gdax
