#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"

namespace bstamp {

BitstampPriceHistoryHandler::BitstampPriceHistoryHandler(QSharedPointer<kestal::Log> log, BitstampApiClient *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

BitstampPriceHistoryHandler::~BitstampPriceHistoryHandler() = default;

} // namespace bstamp
