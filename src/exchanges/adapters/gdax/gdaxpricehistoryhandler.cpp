#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"

namespace gdax {

GdaxPriceHistoryHandler::GdaxPriceHistoryHandler(QSharedPointer<kestal::Log> log, Client *client, const QString &feedName,
        QSharedPointer<cxdata::ISymbolRecordProvider> symbolRecordProvider, QObject *parent)
    : cxdata::StandInPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent), m_client(client)
{
}

GdaxPriceHistoryHandler::~GdaxPriceHistoryHandler() = default;

bool GdaxPriceHistoryHandler::supportsRequestKind(int kind)
{
    return kind == 1;
}

bool GdaxPriceHistoryHandler::isIntervalSupported(int seconds)
{
    switch (seconds) {
    case 60: case 300: case 900: case 3600: case 21600: case 86400:
        return true;
    default:
        return false;
    }
}

} // namespace gdax
