#pragma once

// One entry of the symbol catalogue of the crypto feeds: where a symbol's history comes
// from and its price steps. Records are immutable and shared, so one handed out stays valid
// after the catalogue reloads.

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"

namespace cxdata {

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
    QStringList aliases;
    QVector<QSharedPointer<const SymbolHistorySource>> history;
    int pipValue = 0;
    int priceScale = 0;
};

// Null when the catalogue has no such record.
using SymbolRecordPtr = QSharedPointer<const SymbolRecord>;

} // namespace cxdata
