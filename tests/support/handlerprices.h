#pragma once

// Every live price a feed handler gives, in order, whether it sends them one at a time
// (priceUpdated) or in the batches its parser worker hands over (pricesUpdated).

#include <QObject>
#include <QVector>

#include <functional>

#include "marketdata/ipricehistoryhandler.h"

inline void onEachPrice(cxdata::IPriceHistoryHandler *handler,
                        const std::function<void(const cxdata::marketdata::PriceUpdate &)> &take)
{
    using cxdata::IPriceHistoryHandler;
    using cxdata::marketdata::PriceUpdate;
    QObject::connect(handler, &IPriceHistoryHandler::priceUpdated,
                     [take](IPriceHistoryHandler *, const PriceUpdate &update) { take(update); });
    QObject::connect(handler, &IPriceHistoryHandler::pricesUpdated,
                     [take](IPriceHistoryHandler *, const QVector<PriceUpdate> &updates) {
                         for (const PriceUpdate &update : updates)
                             take(update);
                     });
}
