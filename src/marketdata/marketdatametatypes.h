#pragma once

// Registers every market-data record and enumeration with the meta-type system under the
// names the signal signatures use, so they can travel through queued connections, variants
// and settings. Cheap and safe to call any number of times, from any thread.

namespace cxdata {

void registerMarketDataMetaTypes();

} // namespace cxdata
