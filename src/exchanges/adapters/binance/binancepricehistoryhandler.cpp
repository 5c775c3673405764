#include "exchanges/adapters/binance/binancepricehistoryhandler.h"

namespace bncq {

BinancePriceHistoryHandler::BinancePriceHistoryHandler(QSharedPointer<kestal::Log> log, BinanceApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

BinancePriceHistoryHandler::~BinancePriceHistoryHandler() = default;

} // namespace bncq
