#pragma once

// The catalogue's records, as the exchange handlers ask for them. A reload replaces them all
// at once; records handed out earlier stay valid for as long as their holders keep them.

#include <QVector>

#include "marketdata/isymbolrecordprovider.h"

namespace rp {

class RpSymbolRecordProvider : public cxdata::ISymbolRecordProvider
{
    Q_OBJECT

public:
    RpSymbolRecordProvider();
    ~RpSymbolRecordProvider() override;

    // The first record, in catalogue order, of exactly this feed and symbol.
    using cxdata::ISymbolRecordProvider::symbolRecord;
    cxdata::SymbolRecordPtr symbolRecord(const fx::DataFeed &dataFeed, const QString &symbol) const override;
    cxdata::SymbolRecordPtr findSymbolRecord(const fx::DataFeed &dataFeed, const QString &typed) const override;

    // Replaces the records and always announces the feeds they cover, also when there are none.
    void setRecords(const QVector<cxdata::SymbolRecordPtr> &records);
    int recordCount() const { return m_records.size(); }

private:
    QVector<cxdata::SymbolRecordPtr> m_records;
};

} // namespace rp
