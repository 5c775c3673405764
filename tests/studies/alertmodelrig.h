#pragma once

// What the tests of the alert widgets share: services holding an alert model, handed to the
// widgets as the program hands them its own, and alerts to put in it.

#include <QObject>
#include <QString>

#include "app/facade/appservices.h"
#include "studies/pricealertmodel.h"

namespace alerttest {

// An alert of symbol on feed with a fresh id; the model it is added to owns it.
inline PriceAlertItem *alert(const QString &symbol, const QString &feed)
{
    auto *item = new PriceAlertItem;
    item->id = createPriceAlertId();
    item->symbol = symbol;
    item->dataFeed = feed;
    return item;
}

// Services with an empty alert model, which goes with the rig; a test adds the session,
// mediator and capabilities its case needs.
struct AlertModelRig
{
    AlertModelRig()
        : model(new PriceAlertModel(nullptr, &owner))
    {
        services.priceAlerts = model;
    }

    QObject owner;
    PriceAlertModel *model;
    AppServices services;
};

} // namespace alerttest
