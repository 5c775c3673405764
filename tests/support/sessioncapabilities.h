#pragma once

// What the program's two sessions can do, for tests of windows that branch on it, and a guard
// that sets the process-wide capabilities for one test and puts the previous ones back.
// tst_orvaneapplication holds the sessions and the composition root to these two sets.

#include "app/facade/appcore.h"
#include "marketdata/brokercapabilities.h"

namespace sessiontest {

// The forex broker's session: a dealing broker with accounts, tickets and offered instruments.
inline cxdata::BrokerCapabilities brokerCapabilities()
{
    using Capability = cxdata::BrokerCapability;
    return Capability::EntryOrders | Capability::OrderTicket | Capability::BrokerAccounts
        | Capability::OfferedInstruments | Capability::DealingQuotes;
}

// The composite crypto session: quotes only, each row naming its own symbol and feed.
inline cxdata::BrokerCapabilities cryptoCapabilities()
{
    return cxdata::BrokerCapability::QuotesOnly | cxdata::BrokerCapability::ChartSymbolRows;
}

class CapabilitiesGuard
{
public:
    explicit CapabilitiesGuard(cxdata::BrokerCapabilities capabilities) : m_previous(AppCore::capabilities())
    {
        AppCore::setCapabilities(capabilities);
    }
    ~CapabilitiesGuard() { AppCore::setCapabilities(m_previous); }
    CapabilitiesGuard(const CapabilitiesGuard &) = delete;
    CapabilitiesGuard &operator=(const CapabilitiesGuard &) = delete;

private:
    cxdata::BrokerCapabilities m_previous;
};

} // namespace sessiontest
