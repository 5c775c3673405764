#include "exchanges/clients/rp/rpsymbolrecordprovider.h"

namespace rp {

RpSymbolRecordProvider::RpSymbolRecordProvider() : cxdata::ISymbolRecordProvider(nullptr) {}

RpSymbolRecordProvider::~RpSymbolRecordProvider() = default;

cxdata::SymbolRecordPtr RpSymbolRecordProvider::symbolRecord(const fx::DataFeed &, const QString &) const
{
    return {};
}

} // namespace rp
