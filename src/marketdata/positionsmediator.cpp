#include "marketdata/positionsmediator.h"

namespace cxdata {
namespace trading {

PositionsMediator::PositionsMediator(std::shared_ptr<IBrokerWidgetFactory> factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    registerTradingMetaTypes();
}

PositionsMediator::~PositionsMediator() = default;

QList<Trade> PositionsMediator::trades() const
{
    return {};
}

bool PositionsMediator::canEditTrade(const Trade &) const
{
    return m_factory && m_factory->capabilities().testFlag(IBrokerWidgetFactory::EditTrade);
}

} // namespace trading
} // namespace cxdata
