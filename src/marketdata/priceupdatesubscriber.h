#pragma once

// Holds live-price subscriptions of a list of symbols on one feed for as long as it lives.
// It keeps only a weak pointer to the mediator, so it may outlive it.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "marketdata/chartsymbol.h"

namespace cxdata {
class IPriceHistoryMediator;

namespace marketdata {

class PriceUpdateSubscriber : public QObject
{
    Q_OBJECT

public:
    // Subscribes nothing yet; the feed is the mediator's default feed at this moment.
    explicit PriceUpdateSubscriber(IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    ~PriceUpdateSubscriber() override;

    // Drops the current subscriptions, then subscribes the symbols in list order.
    void setSymbols(const QStringList &symbols);
    // Drops the subscriptions; the list stays until the next setSymbols.
    void unsubscribeAll();

    QStringList symbols() const { return m_symbols; }
    fx::DataFeed dataFeed() const { return m_dataFeed; }

private:
    QPointer<IPriceHistoryMediator> m_mediator;
    fx::DataFeed m_dataFeed;
    QStringList m_symbols;
};

} // namespace marketdata
} // namespace cxdata
