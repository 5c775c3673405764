#include "exchanges/adapters/okex/okexpricehistoryhandler.h"

namespace okex {

OkexPriceHistoryHandler::OkexPriceHistoryHandler(QSharedPointer<kestal::Log> log, OkexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

OkexPriceHistoryHandler::~OkexPriceHistoryHandler() = default;

} // namespace okex
