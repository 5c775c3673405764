/*
 * Subscribes a list of symbols through the mediator one by one, and later unsubscribes that same
 * list, on the feed read at construction.
 */
#include "marketdata/priceupdatesubscriber.h"

#include "marketdata/ipricehistorymediator.h"

namespace cxdata {
namespace marketdata {

PriceUpdateSubscriber::PriceUpdateSubscriber(IPriceHistoryMediator *mediator, QObject *parent)
    : QObject(parent), m_mediator(mediator)
{
    if (mediator)
        m_dataFeed = mediator->defaultDataFeed();
}

PriceUpdateSubscriber::~PriceUpdateSubscriber()
{
    unsubscribeAll();
}

void PriceUpdateSubscriber::setSymbols(const QStringList &symbols)
{
    // Must run before the list is replaced, because unsubscribeAll walks the old one.
    unsubscribeAll();
    if (!m_mediator)
        return;
    m_symbols = symbols;
    // A local (shared) copy: a subscription call may lead back here and replace the list.
    const QStringList subscribed = m_symbols;
    for (const QString &symbol : subscribed) {
        // Checked on every turn: the weak pointer becomes null if a call destroys the mediator.
        if (!m_mediator)
            return;
        m_mediator->subscribePrices(m_dataFeed, symbol);
    }
}

void PriceUpdateSubscriber::unsubscribeAll()
{
    const QStringList subscribed = m_symbols;
    for (const QString &symbol : subscribed) {
        if (!m_mediator)
            return;
        m_mediator->unsubscribePrices(m_dataFeed, symbol);
    }
}

} // namespace marketdata
} // namespace cxdata
