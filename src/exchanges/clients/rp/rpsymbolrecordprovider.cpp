/*
 * Keeps the catalogue's records in one list and answers lookups by scanning it from the start,
 * passing over null entries. A lookup without a hit returns a null record.
 */
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"

namespace rp {

RpSymbolRecordProvider::RpSymbolRecordProvider() : cxdata::ISymbolRecordProvider(nullptr) {}

RpSymbolRecordProvider::~RpSymbolRecordProvider() = default;

cxdata::SymbolRecordPtr RpSymbolRecordProvider::symbolRecord(const fx::DataFeed &dataFeed, const QString &symbol) const
{
    for (const cxdata::SymbolRecordPtr &record : m_records) {
        if (record && record->symbol == symbol && record->dataFeed == dataFeed)
            return record;
    }
    return {};
}

cxdata::SymbolRecordPtr RpSymbolRecordProvider::findSymbolRecord(const fx::DataFeed &dataFeed, const QString &typed) const
{
    // The exact spelling goes first: if "abc" and "ABC" are both listed, each finds its own record
    // whatever their order.
    if (cxdata::SymbolRecordPtr exact = symbolRecord(dataFeed, typed))
        return exact;
    for (const cxdata::SymbolRecordPtr &record : m_records) {
        if (record && record->dataFeed == dataFeed && record->symbol.compare(typed, Qt::CaseInsensitive) == 0)
            return record;
    }
    return {};
}

void RpSymbolRecordProvider::setRecords(const QVector<cxdata::SymbolRecordPtr> &records)
{
    QVector<fx::DataFeed> feeds;
    for (const cxdata::SymbolRecordPtr &record : records) {
        if (record && !feeds.contains(record->dataFeed))
            feeds.append(record->dataFeed);
    }
    // Stored before the signal, so that a directly connected receiver asking for a record already
    // gets the new ones. Each feed is announced once, in order of first appearance.
    m_records = records;
    emit dataLoaded(feeds);
}

} // namespace rp
