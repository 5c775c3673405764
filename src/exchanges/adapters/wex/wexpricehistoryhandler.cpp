#include "exchanges/adapters/wex/wexpricehistoryhandler.h"

namespace wex {

WexPriceHistoryHandler::WexPriceHistoryHandler(QSharedPointer<kestal::Log> log, WexPusherClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

WexPriceHistoryHandler::~WexPriceHistoryHandler() = default;

} // namespace wex
