#pragma once

// What the program's two sessions can do, for tests of windows that branch on it: a test
// hands one of these sets in with the services it builds. tst_orvaneapplication holds the
// sessions and the composition root to these two sets.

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

} // namespace sessiontest
