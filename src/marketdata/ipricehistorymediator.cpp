#include "marketdata/ipricehistorymediator.h"

namespace cxdata {

IPriceHistoryMediator::IPriceHistoryMediator(QObject *parent)
    : QObject(parent)
{
}

IPriceHistoryMediator::~IPriceHistoryMediator() = default;

} // namespace cxdata
