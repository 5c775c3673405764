#include "exchanges/adapters/bitstamp/bitstampapiclient.h"

namespace bstamp {

BitstampApiClient::BitstampApiClient(QSharedPointer<kestal::Log> log, QObject *parent) : QObject(parent), m_log(std::move(log)) {}

BitstampApiClient::~BitstampApiClient() = default;

} // namespace bstamp
