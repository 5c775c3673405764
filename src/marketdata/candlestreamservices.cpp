/*
 * Keeps one mediator and one bar-count function for the whole process in function-local statics,
 * which the static setters, getters and reset() reach through two slot helpers.
 */
#include "marketdata/candlestreamservices.h"

#include <QPointer>

#include "marketdata/ipricehistorymediator.h"

namespace cxdata {
namespace marketdata {

namespace {

QPointer<IPriceHistoryMediator> &mediatorSlot()
{
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed pointer.
    static QPointer<IPriceHistoryMediator> mediator;
    return mediator;
}

CandleStreamServices::BarCountFunction &barCountSlot()
{
    static CandleStreamServices::BarCountFunction function;
    return function;
}

} // namespace

void CandleStreamServices::setDefaultMediator(IPriceHistoryMediator *mediator)
{
    mediatorSlot() = mediator;
}

IPriceHistoryMediator *CandleStreamServices::defaultMediator()
{
    return mediatorSlot().data();
}

void CandleStreamServices::setBarCountFunction(BarCountFunction function)
{
    barCountSlot() = std::move(function);
}

int CandleStreamServices::barsToLoad(DataIntervalType unit)
{
    const BarCountFunction &function = barCountSlot();
    // Calling an empty std::function would throw, so it is tested first.
    return function ? function(unit) : 0;
}

void CandleStreamServices::reset()
{
    mediatorSlot() = nullptr;
    barCountSlot() = nullptr;
}

} // namespace marketdata
} // namespace cxdata
