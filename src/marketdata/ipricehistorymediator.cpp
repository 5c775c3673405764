/*
 * Passes a chart's price digits on as a signal; nothing is stored, so a reader connected later
 * misses earlier values.
 */
#include "marketdata/ipricehistorymediator.h"

namespace cxdata {

IPriceHistoryMediator::IPriceHistoryMediator(QObject *parent)
    : QObject(parent)
{
}

IPriceHistoryMediator::~IPriceHistoryMediator() = default;

void IPriceHistoryMediator::notePriceDigits(const fx::DataFeed &dataFeed, const QString &symbol, int digits)
{
    emit priceDigitsNoted(dataFeed, symbol, digits);
}

} // namespace cxdata
