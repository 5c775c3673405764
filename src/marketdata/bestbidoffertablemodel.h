#pragma once

// The quote board: one row per symbol that a data feed keeps in its internal watchlist, over
// all registered feeds, with bid, ask, last price and percent change kept current from the
// feeds' live quotes. It talks only to the price-history mediator. Nothing here is saved: the
// watchlists belong to the feeds.
//
// Rows stay sorted by symbol, then feed, so one symbol offered by several feeds forms one
// block, and a live quote finds its row by bisection. A live quote announces only the runs of
// columns it changed, with no role list, so views repaint a few cells per tick.

#include <QAbstractTableModel>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricedigits.h"
#include "marketdata/quoteupdate.h"
#include "marketdata/symbolattributes.h"

class BestBidOfferTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        SymbolColumn = 0,
        DataFeedColumn = 1,
        BidColumn = 2,
        AskColumn = 3,
        LastColumn = 4,
        ChangePercentColumn = 5,
        ColumnCount = 6,
    };

    enum Role {
        DigitsRole = Qt::UserRole + 1,      // the symbol's price digits (pricedigits.h), or invalid
        SymbolRole = Qt::UserRole + 2,
        DelayStatusRole = Qt::UserRole + 3, // the row's QuoteDelayStatus, or invalid
        DataFeedRole = Qt::UserRole + 4,
    };

    // The drag type under which a row travels as a chart symbol (feed, then symbol).
    static const char *const ChartSymbolMimeType;

    BestBidOfferTableModel(cxdata::IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    ~BestBidOfferTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // Drops the symbol's row and its quote subscription; nothing when it has none.
    void removeSymbol(const fx::DataFeed &dataFeed, const QString &symbol);

public slots:
    void updateQuote(const fx::DataFeed &dataFeed, const cxdata::marketdata::QuoteUpdate &quoteUpdate);
    void onChartSessionStateChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState state);
    void onSymbolSubscriptionChanged(const fx::DataFeed &dataFeed, const QString &symbol, bool subscribed);
    // A chart's digits of a symbol: its row writes its prices with at least as many.
    void onPriceDigitsNoted(const fx::DataFeed &dataFeed, const QString &symbol, int digits);

private:
    struct Row
    {
        QString dataFeed;
        QString symbol;
        cxdata::marketdata::QuoteValues fields;
        // The row's prices as the rule for digits has seen them (its tick size is in the
        // attributes, which a feed may load later).
        cxdata::marketdata::PriceDigits prices;
    };

    void loadReadyDataFeeds();
    void loadDataFeed(const fx::DataFeed &dataFeed);
    void addSymbol(const fx::DataFeed &dataFeed, const QString &symbol);
    void requestQuotes(const fx::DataFeed &dataFeed, const QStringList &symbols);
    void applyQuote(const fx::DataFeed &dataFeed, const cxdata::marketdata::Quote &quote);

    // The first row not ordered before (symbol, feed): the row itself when present.
    int lowerBound(const QString &symbol, const QString &dataFeed) const;
    // The row of (feed, symbol), or -1.
    int findRow(const QString &dataFeed, const QString &symbol) const;
    bool isSubscribed(const fx::DataFeed &dataFeed, const QString &symbol) const;
    void removeRowsOfFeed(const QString &dataFeed);
    QVariant digits(const Row &row) const;
    // Takes the row's bid, ask and last into its digits; true when the prices raised them.
    bool notePrices(Row &row) const;

    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
    QMap<fx::DataFeed, QSet<QString>> m_subscriptions;
    QVector<Row> m_rows;
    QVector<cxdata::marketdata::QuoteFieldId> m_quoteFields;
    QHash<QString, QHash<QString, cxdata::marketdata::SymbolAttributes>> m_symbolAttributes;
    // Per feed and symbol, the most digits a chart has written its prices with: the charts
    // have seen the history, which the board's own quotes do not hold.
    QHash<QString, QHash<QString, int>> m_chartDigits;
    int m_subscriberId = 0;
};
