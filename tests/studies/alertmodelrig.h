#pragma once

// What the tests of the alert widgets share: the application facade holding an alert model,
// which the widgets reach through AppCore as they do in the program, and alerts to put in it.

#include <QObject>
#include <QString>

#include "app/facade/appcore.h"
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

// The facade with an empty alert model, as the controller sets them up; both go with the rig.
struct AlertModelRig
{
    AlertModelRig()
        : core(new AppCore(&controller))
        , model(new PriceAlertModel(nullptr, core))
    {
        core->setPriceAlertModel(model);
    }
    ~AlertModelRig() { delete core; }

    QObject controller;
    AppCore *core;
    PriceAlertModel *model;
};

} // namespace alerttest
