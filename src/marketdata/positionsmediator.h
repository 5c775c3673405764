#pragma once

// Stand-in: the broker-neutral mirror of the broker's open trades. It keeps the factory and
// offers the signals and queries the rest of the system connects to, but follows no broker
// table yet, so its trade list stays empty.

#include <QList>
#include <QObject>

#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/tradingrecords.h"

namespace cxdata {
namespace trading {

class PositionsMediator : public QObject
{
    Q_OBJECT

public:
    PositionsMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent);
    ~PositionsMediator() override;

    QList<Trade> trades() const;
    bool canEditTrade(const Trade &trade) const;

signals:
    void tradeInserted(cxdata::trading::Trade trade);
    void tradeUpdated(cxdata::trading::Trade trade);
    void tradeRemoved(cxdata::trading::Trade trade);

private:
    std::shared_ptr<IBrokerWidgetFactory> m_factory;
};

} // namespace trading
} // namespace cxdata
