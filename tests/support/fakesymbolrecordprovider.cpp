/*
 * Keeps hand-made symbol records in a hash keyed by feed name and symbol, and signals loaded feeds
 * on request.
 */
#include "support/fakesymbolrecordprovider.h"

#include <QVector>

void FakeSymbolRecordProvider::addRecord(const QString &dataFeed, const QString &symbol, const QList<Source> &history,
                                         int pipValue, int priceScale)
{
    auto record = QSharedPointer<cxdata::SymbolRecord>::create();
    record->dataFeed = fx::DataFeed(dataFeed);
    record->symbol = symbol;
    record->pipValue = pipValue;
    record->priceScale = priceScale;
    for (const Source &source : history) {
        auto entry = QSharedPointer<cxdata::SymbolHistorySource>::create();
        entry->dataFeed = source.dataFeed;
        entry->exchange = source.exchange;
        entry->symbol = source.symbol;
        record->history.append(entry);
    }
    // Adding the same feed and symbol again replaces the earlier record.
    m_records.insert(qMakePair(dataFeed, symbol), record);
}

cxdata::SymbolRecordPtr FakeSymbolRecordProvider::symbolRecord(const fx::DataFeed &dataFeed, const QString &symbol) const
{
    // The match is exact, letter case included, and an unknown pair gives a null pointer.
    return m_records.value(qMakePair(dataFeed.name(), symbol));
}

// The feeds are not checked against the records, so one without records can be announced.
void FakeSymbolRecordProvider::announce(const QStringList &feeds)
{
    QVector<fx::DataFeed> list;
    for (const QString &feed : feeds)
        list.append(fx::DataFeed(feed));
    emit dataLoaded(list);
}
