#include "broker/session/forexconnectrecords.h"

namespace corvexa {
namespace forexconnect {

void registerForexConnectRecordMetaTypes()
{
    qRegisterMetaType<Order>("corvexa::forexconnect::Order");
    qRegisterMetaType<Trade>("corvexa::forexconnect::Trade");
}

} // namespace forexconnect
} // namespace corvexa
