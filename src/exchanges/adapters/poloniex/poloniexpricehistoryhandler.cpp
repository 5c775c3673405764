#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"

namespace polo {

PoloniexPriceHistoryHandler::PoloniexPriceHistoryHandler(QSharedPointer<kestal::Log> log, PoloniexApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

PoloniexPriceHistoryHandler::~PoloniexPriceHistoryHandler() = default;

} // namespace polo
