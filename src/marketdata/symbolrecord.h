#pragma once

// One entry of the symbol catalogue of the crypto feeds: where a symbol's history comes
// from and its price steps. Records are immutable and shared, so one handed out stays valid
// after the catalogue reloads. The defaults are those of an entry that leaves the numbers out.

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"

namespace cxdata {

// One place a symbol's candles can be fetched from, as that source names the symbol. The
// source is a feed name or "CRYPTOWATCH", which serves history for several exchanges.
struct SymbolHistorySource
{
    QString dataFeed;
    QString exchange;
    QString symbol;
};

struct SymbolRecord
{
    fx::DataFeed dataFeed;
    QString exchange;
    QString symbol;
    QString description;
    QStringList aliases; // sorted, without duplicates
    // In the catalogue's order of preference; handlers take the first one they can serve.
    QVector<QSharedPointer<const SymbolHistorySource>> history;
    int pipValue = 1;
    int priceScale = 100;
};

// Null when the catalogue has no such record.
using SymbolRecordPtr = QSharedPointer<const SymbolRecord>;

} // namespace cxdata
