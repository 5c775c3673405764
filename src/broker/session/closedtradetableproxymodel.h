#pragma once

// The trades the broker reports as closed, opening and closing side in one row (the global
// "ClosedTradeTable" of scripts). The chart overlay reads column 28 (the instrument, attached
// by the mirror) and roles 267, 269, 274 and 276, and picks its pen with isBuyAt.

#include "broker/session/abstracttablemodel.h"

class ClosedTradeTableProxyModel : public RecordTableModel<corvexa::forexconnect::ClosedTrade>
{
    Q_OBJECT

public:
    explicit ClosedTradeTableProxyModel(QObject *parent = nullptr) : RecordTableModel(parent) {}

    // Whether the row of the index is a buy; false for an invalid index.
    bool isBuyAt(const QModelIndex &index) const
    {
        return index.isValid() && scriptIsBuy(QVariant::fromValue(index), Traits::buySell);
    }

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::ClosedTrade)

    Q_INVOKABLE bool isBuy(QVariant rowIndex) const { return scriptIsBuy(rowIndex, Traits::buySell); }
    ORVANE_TABLE_INVOKABLE(QString, tradeId)
    ORVANE_TABLE_INVOKABLE(QString, accountId)
    ORVANE_TABLE_INVOKABLE(QString, accountName)
    ORVANE_TABLE_INVOKABLE(QString, accountKind)
    ORVANE_TABLE_INVOKABLE(QString, offerId)
    ORVANE_TABLE_INVOKABLE(int, amount)
    ORVANE_TABLE_INVOKABLE(QString, buySell)
    ORVANE_TABLE_INVOKABLE(double, grossPl)
    ORVANE_TABLE_INVOKABLE(double, commission)
    ORVANE_TABLE_INVOKABLE(double, rolloverInterest)
    ORVANE_TABLE_INVOKABLE(double, openRate)
    ORVANE_TABLE_INVOKABLE(QString, openQuoteId)
    ORVANE_TABLE_INVOKABLE(QDateTime, openTime)
    ORVANE_TABLE_INVOKABLE(QString, openOrderId)
    ORVANE_TABLE_INVOKABLE(QString, openOrderReqId)
    ORVANE_TABLE_INVOKABLE(QString, openOrderRequestTxt)
    ORVANE_TABLE_INVOKABLE(QString, openOrderParties)
    ORVANE_TABLE_INVOKABLE(double, closeRate)
    ORVANE_TABLE_INVOKABLE(QString, closeQuoteId)
    ORVANE_TABLE_INVOKABLE(QDateTime, closeTime)
    ORVANE_TABLE_INVOKABLE(QString, closeOrderId)
    ORVANE_TABLE_INVOKABLE(QString, closeOrderReqId)
    ORVANE_TABLE_INVOKABLE(QString, closeOrderRequestTxt)
    ORVANE_TABLE_INVOKABLE(QString, closeOrderParties)
    ORVANE_TABLE_INVOKABLE(QString, tradeIdOrigin)
    ORVANE_TABLE_INVOKABLE(QString, tradeIdRemain)
    ORVANE_TABLE_INVOKABLE(QString, valueDate)
    ORVANE_TABLE_INVOKABLE(double, pl)
};
