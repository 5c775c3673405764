#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"

namespace huobi {

HuobiPriceHistoryHandler::HuobiPriceHistoryHandler(QSharedPointer<kestal::Log> log, HuobiApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

HuobiPriceHistoryHandler::~HuobiPriceHistoryHandler() = default;

} // namespace huobi
