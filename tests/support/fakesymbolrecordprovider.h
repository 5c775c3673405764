#pragma once

// A symbol catalogue for tests of the exchange handlers: records are added by hand and the
// catalogue's dataLoaded signal is sent when the test says so.

#include <QHash>
#include <QPair>

#include "marketdata/isymbolrecordprovider.h"

class FakeSymbolRecordProvider : public cxdata::ISymbolRecordProvider
{
    Q_OBJECT

public:
    struct Source
    {
        QString dataFeed;
        QString exchange;
        QString symbol;
    };

    using cxdata::ISymbolRecordProvider::symbolRecord;

    // A record of the feed's symbol with its history sources in this order.
    void addRecord(const QString &dataFeed, const QString &symbol, const QList<Source> &history,
                   int pipValue = 1, int priceScale = 100);
    cxdata::SymbolRecordPtr symbolRecord(const fx::DataFeed &dataFeed, const QString &symbol) const override;

    // Emits dataLoaded with these feeds.
    void announce(const QStringList &feeds);

private:
    QHash<QPair<QString, QString>, cxdata::SymbolRecordPtr> m_records;
};
