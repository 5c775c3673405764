/*
 * Default answers for a feed handler: symbol spelling and list readiness come from the feed's own
 * virtual calls, while the watchlist stays empty and ignores changes.
 */
#include "marketdata/ipricehistoryhandler.h"

namespace cxdata {

IPriceHistoryHandler::IPriceHistoryHandler(QObject *parent)
    : QObject(parent)
{
}

IPriceHistoryHandler::~IPriceHistoryHandler() = default;

QString IPriceHistoryHandler::feedSymbol(const QString &typed)
{
    marketdata::SymbolAttributes attributes;
    if (typed.isEmpty())
        return QString();
    if (getSymbolAttributes(typed, attributes))
        return typed;
    const QString upper = typed.toUpper();
    // Text already in upper case is not looked up twice; "eurusd" gives "EURUSD" if the feed knows
    // that, otherwise an empty string.
    return upper != typed && getSymbolAttributes(upper, attributes) ? upper : QString();
}

bool IPriceHistoryHandler::isSymbolListLoaded()
{
    return chartSessionState() == session::ChartSessionState::Connected;
}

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
