#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"

namespace bfnx {

BitfinexPriceHistoryHandler::BitfinexPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitfinexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

BitfinexPriceHistoryHandler::~BitfinexPriceHistoryHandler() = default;

} // namespace bfnx
