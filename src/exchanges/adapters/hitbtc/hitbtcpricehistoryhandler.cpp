#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"

namespace hitb {

HitBtcPriceHistoryHandler::HitBtcPriceHistoryHandler(QSharedPointer<kestal::Log> log, HitBtcApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

HitBtcPriceHistoryHandler::~HitBtcPriceHistoryHandler() = default;

} // namespace hitb
