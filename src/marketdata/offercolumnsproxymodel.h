#pragma once

// A view over any session's offers model (the columns of the broker's offers table) for
// windows that must not depend on the broker: every column of a row through one item role
// (Qt::UserRole + 1 + column, so a completer's index reaches the prices), the pip digits of a
// row and the row of an instrument. The broker's own offers table applies the same rules.

#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

class OfferColumnsProxyModel : public QIdentityProxyModel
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

    explicit OfferColumnsProxyModel(QObject *parent = nullptr);

    // The pip digits of an offer: one less than its digits for a Forex offer (instrument type
    // 1) quoted with 3 or 5 digits (the last digit is a fraction of a pip), else the digits.
    static int pipDigitsOf(int digits, int instrumentType);
    // The first row (walked in row order) whose column shows exactly this text, as an index
    // of that column; invalid when none.
    static QPersistentModelIndex findRowByText(const QAbstractItemModel *model, int column, const QString &text);

    QVariant data(const QModelIndex &index, int role) const override;

    bool hasInstrument(const QString &instrument) const;
    int pipDigits(const QModelIndex &index) const;
    QPersistentModelIndex findRowByInstrument(const QString &instrument) const;
};
