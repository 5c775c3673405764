#pragma once

// The one table of catalogue symbols with their subscription state. Every crypto symbol
// dialog looks at it through proxies of its own, and the session keeps it in step with the
// exchange handlers' internal watch lists. Rows stay sorted by symbol, then by data feed, so
// that the frequent finds by chart symbol are binary searches.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"

namespace rp {

// One accepted catalogue entry as the symbol dialogs show it.
struct RpCatalogueRow
{
    QString symbol;
    QString dataFeed;
    QString description;
    QString exchange;
    QString displayText; // "exchange:symbol", or the symbol alone without an exchange
    int subscribed = 0;
    QStringList aliases; // sorted, without duplicates

    fx::ChartSymbol chartSymbol() const { return fx::ChartSymbol(symbol, fx::DataFeed(dataFeed)); }
};

// The table's order: by symbol, then by data feed, both case-sensitive.
bool rowLessThan(const RpCatalogueRow &a, const RpCatalogueRow &b);

class RpSymbolSubscriptionManager : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { SymbolColumn, DescriptionColumn, ExchangeColumn, DisplayTextColumn, SubscribedColumn, ColumnCount };
    enum Role { ChartSymbolRole = Qt::UserRole + 1, AliasesRole = Qt::UserRole + 2 };

    explicit RpSymbolSubscriptionManager(QObject *parent = nullptr);
    ~RpSymbolSubscriptionManager() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A chart symbol is found by a linear scan from the top, whatever the other arguments say;
    // any other value is matched the standard way.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // Replaces the table; subscriptions whose symbol is still listed survive and are announced
    // again, the others are announced as lost.
    void setRows(QVector<RpCatalogueRow> rows);
    // A symbol not in the table yet is added as a bare subscribed row: saved subscriptions
    // arrive before the catalogue does.
    void subscribe(const QVector<fx::ChartSymbol> &symbols);
    void unsubscribe(const QVector<fx::ChartSymbol> &symbols);
    QVector<fx::ChartSymbol> currentSubscriptions() const;

    const QVector<RpCatalogueRow> &rows() const { return m_rows; }

signals:
    void symbolsLoaded(bool error);
    void symbolSubscriptionChanged(const fx::ChartSymbol &symbol, bool subscribed);

private:
    // The first row not ordered before the symbol.
    int lowerBound(const fx::ChartSymbol &symbol) const;
    int find(const fx::ChartSymbol &symbol) const;
    void setSubscribed(const QVector<fx::ChartSymbol> &symbols, bool subscribed);

    QVector<RpCatalogueRow> m_rows;
};

} // namespace rp
