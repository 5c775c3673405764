#pragma once

// Stand-in: the catalogue lookup of the composite crypto session. The catalogue download is
// not written yet, so the catalogue is empty: every lookup answers null and dataLoaded is
// never emitted.

#include "marketdata/isymbolrecordprovider.h"

namespace rp {

class RpSymbolRecordProvider : public cxdata::ISymbolRecordProvider
{
    Q_OBJECT

public:
    RpSymbolRecordProvider();
    ~RpSymbolRecordProvider() override;

    using cxdata::ISymbolRecordProvider::symbolRecord;
    cxdata::SymbolRecordPtr symbolRecord(const fx::DataFeed &dataFeed, const QString &symbol) const override;
};

} // namespace rp
