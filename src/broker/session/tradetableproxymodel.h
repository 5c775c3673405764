#pragma once

// The account's open trades (positions), one row per trade (the global "TradeTable" of
// scripts). Column 24, the instrument, is attached by the mirror from the offer.

#include "broker/session/abstracttablemodel.h"

class TradeTableProxyModel : public RecordTableModel<corvexa::forexconnect::Trade>
{
    Q_OBJECT

public:
    explicit TradeTableProxyModel(QObject *parent = nullptr) : RecordTableModel(parent) {}

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Trade)

    Q_INVOKABLE bool isBuy(QVariant rowIndex) const { return scriptIsBuy(rowIndex, Traits::buySell); }
    // In the order scripts have always seen them, which is not quite the column order.
    ORVANE_TABLE_INVOKABLE(QString, tradeId)
    ORVANE_TABLE_INVOKABLE(QString, accountId)
    ORVANE_TABLE_INVOKABLE(QString, accountName)
    ORVANE_TABLE_INVOKABLE(QString, accountKind)
    ORVANE_TABLE_INVOKABLE(QString, offerId)
    ORVANE_TABLE_INVOKABLE(int, amount)
    ORVANE_TABLE_INVOKABLE(QString, buySell)
    ORVANE_TABLE_INVOKABLE(double, openRate)
    ORVANE_TABLE_INVOKABLE(QDateTime, openTime)
    ORVANE_TABLE_INVOKABLE(QString, openQuoteId)
    ORVANE_TABLE_INVOKABLE(QString, openOrderId)
    ORVANE_TABLE_INVOKABLE(QString, openOrderReqId)
    ORVANE_TABLE_INVOKABLE(QString, openOrderRequestTxt)
    ORVANE_TABLE_INVOKABLE(double, commission)
    ORVANE_TABLE_INVOKABLE(double, rolloverInterest)
    ORVANE_TABLE_INVOKABLE(QString, tradeIdOrigin)
    ORVANE_TABLE_INVOKABLE(double, usedMargin)
    ORVANE_TABLE_INVOKABLE(QString, valueDate)
    ORVANE_TABLE_INVOKABLE(QString, parties)
    ORVANE_TABLE_INVOKABLE(double, close)
    ORVANE_TABLE_INVOKABLE(double, grossPl)
    ORVANE_TABLE_INVOKABLE(double, limit)
    ORVANE_TABLE_INVOKABLE(double, pl)
    ORVANE_TABLE_INVOKABLE(double, stop)

protected:
    // Clicking the close rate closes the trade at market.
    QVariant toolTip(int column) const override
    {
        if (column == Traits::close)
            return QCoreApplication::translate("TradeTableProxyModel", "Close at Market");
        return QVariant();
    }
};
