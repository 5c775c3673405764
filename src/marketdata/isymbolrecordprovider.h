#pragma once

// Where the exchange handlers look up catalogue records.

#include <QObject>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/symbolrecord.h"

namespace cxdata {

class ISymbolRecordProvider : public QObject
{
    Q_OBJECT

public:
    explicit ISymbolRecordProvider(QObject *parent = nullptr) : QObject(parent) {}

    // The record of that symbol of that feed; null when absent.
    virtual SymbolRecordPtr symbolRecord(const fx::DataFeed &dataFeed, const QString &symbol) const = 0;
    virtual SymbolRecordPtr symbolRecord(const fx::ChartSymbol &chartSymbol) const
    {
        return symbolRecord(chartSymbol.dataFeed, chartSymbol.symbol);
    }
    // The record of that feed whose symbol is the text as typed, in any letter case: the
    // exact spelling first, else the first record that differs from it in case alone.
    virtual SymbolRecordPtr findSymbolRecord(const fx::DataFeed &dataFeed, const QString &typed) const
    {
        return symbolRecord(dataFeed, typed);
    }

signals:
    // The catalogue was (re)loaded with records of these feeds.
    void dataLoaded(const QVector<fx::DataFeed> &dataFeeds);
};

} // namespace cxdata
