#pragma once

// The offers view model over the broker's offers table. It shows the table as it is
// and adds the look-ups its users share: every column of a row through one item role
// (Qt::UserRole + 1 + column, so a completer's index reaches the prices), the pip digits of a
// row and the row of an instrument.

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

class OfferTableProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum Column {
        OfferId, Instrument, QuoteId, Bid, Ask, Low, High, Volume, Time, BidTradable, AskTradable,
        SellInterest, BuyInterest, ContractCurrency, Digits, PointSize, SubscriptionStatus,
        InstrumentType, ContractMultiplier, TradingStatus, ValueDate, PipCost, Open, Change,
        PercentChange, ColumnCount
    };
    static constexpr int ColumnRole = Qt::UserRole + 1;

    explicit OfferTableProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

    bool hasInstrument(const QString &instrument) const;
    // The row's digits, one less for a Forex offer (instrument type 1) quoted with 3 or 5.
    int pipDigits(const QModelIndex &index) const;
    // Column 1 of the first row whose instrument is exactly this text; invalid when none.
    QPersistentModelIndex findRowByInstrument(const QString &instrument) const;
};
