#pragma once

// The symbol catalogue's JSON form turned into the table rows of the symbol dialogs and the
// records the exchange handlers serve history from. Bad entries are skipped one by one, so
// one broken line in the file never costs the others.

#include <QJsonDocument>
#include <QStringList>
#include <QVector>

#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/symbolrecord.h"

namespace rp {

struct RpSymbolCatalogue
{
    QVector<RpCatalogueRow> rows;                // in file order
    QVector<cxdata::SymbolRecordPtr> records;    // in file order, one per row

    // Entries whose "data_feed" is not exactly one of `dataFeeds` are skipped.
    static RpSymbolCatalogue parse(const QJsonDocument &document, const QVector<fx::DataFeed> &dataFeeds);

    // The names a history entry may use, "CRYPTOWATCH" among them although it is not a feed.
    static const QStringList &historySources();
};

} // namespace rp
