#include "marketdata/ipricehistoryhandler.h"

namespace cxdata {

IPriceHistoryHandler::IPriceHistoryHandler(QObject *parent)
    : QObject(parent)
{
}

IPriceHistoryHandler::~IPriceHistoryHandler() = default;

QStringList IPriceHistoryHandler::internalWatchlist()
{
    return QStringList();
}

void IPriceHistoryHandler::addToInternalWatchlist(const QString &)
{
}

void IPriceHistoryHandler::removeFromInternalWatchlist(const QString &)
{
}

} // namespace cxdata
