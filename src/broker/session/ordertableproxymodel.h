#pragma once

// The broker's open orders, one row per order (the global "OrderTable" of scripts), and the
// filter the order windows put over it to show entry orders only.

#include <QSortFilterProxyModel>

#include "broker/session/abstracttablemodel.h"

class OrderTableProxyModel : public RecordTableModel<corvexa::forexconnect::Order>
{
    Q_OBJECT

public:
    explicit OrderTableProxyModel(QObject *parent = nullptr) : RecordTableModel(parent) {}

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Order)

    Q_INVOKABLE bool isBuy(QVariant rowIndex) const { return scriptIsBuy(rowIndex, Traits::buySell); }
    ORVANE_TABLE_INVOKABLE(QString, orderId)
    ORVANE_TABLE_INVOKABLE(QString, requestId)
    ORVANE_TABLE_INVOKABLE(double, rate)
    ORVANE_TABLE_INVOKABLE(double, executionRate)
    ORVANE_TABLE_INVOKABLE(double, rateMin)
    ORVANE_TABLE_INVOKABLE(double, rateMax)
    ORVANE_TABLE_INVOKABLE(QString, tradeId)
    ORVANE_TABLE_INVOKABLE(QString, accountId)
    ORVANE_TABLE_INVOKABLE(QString, accountName)
    ORVANE_TABLE_INVOKABLE(QString, offerId)
    ORVANE_TABLE_INVOKABLE(bool, netQuantity)
    ORVANE_TABLE_INVOKABLE(QString, buySell)
    ORVANE_TABLE_INVOKABLE(QString, stage)
    ORVANE_TABLE_INVOKABLE(QString, type)
    ORVANE_TABLE_INVOKABLE(QString, status)
    // The status time as text and the lifetime as an integer, as scripts have always read them.
    ORVANE_TABLE_INVOKABLE(QString, statusTime)
    ORVANE_TABLE_INVOKABLE(int, amount)
    ORVANE_TABLE_INVOKABLE(int, lifetime)
    ORVANE_TABLE_INVOKABLE(double, atMarket)
    ORVANE_TABLE_INVOKABLE(int, trailStep)
    ORVANE_TABLE_INVOKABLE(double, trailRate)
    ORVANE_TABLE_INVOKABLE(QString, timeInForce)
    ORVANE_TABLE_INVOKABLE(QString, accountKind)
    ORVANE_TABLE_INVOKABLE(QString, requestTxt)
    ORVANE_TABLE_INVOKABLE(QString, contingentOrderId)
    ORVANE_TABLE_INVOKABLE(int, contingencyType)
    ORVANE_TABLE_INVOKABLE(QString, primaryId)
    ORVANE_TABLE_INVOKABLE(int, originAmount)
    ORVANE_TABLE_INVOKABLE(int, filledAmount)
    ORVANE_TABLE_INVOKABLE(bool, workingIndicator)
    ORVANE_TABLE_INVOKABLE(QString, pegType)
    ORVANE_TABLE_INVOKABLE(double, pegOffset)
    ORVANE_TABLE_INVOKABLE(QDateTime, expireDate)
    ORVANE_TABLE_INVOKABLE(QString, valueDate)
    ORVANE_TABLE_INVOKABLE(QString, parties)
    ORVANE_TABLE_INVOKABLE(double, stop)
    ORVANE_TABLE_INVOKABLE(double, limit)
    ORVANE_TABLE_INVOKABLE(int, stopTrailStep)
    ORVANE_TABLE_INVOKABLE(double, stopTrailRate)
};

// Hides the stops, limits and trailing stops attached to trades, and contingent orders of
// type 3 that are not working, so a view over it shows entry orders only.
class OrderTableFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit OrderTableFilterProxyModel(QObject *parent = nullptr) : QSortFilterProxyModel(parent) {}

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
