#pragma once

// The broker accounts of the logged-in user, one row per account (the global "AccountTable"
// of scripts). The tickets look an account up by id and read its base unit size (role 269).

#include <QStringList>

#include "broker/session/abstracttablemodel.h"

class AccountTableProxyModel : public RecordTableModel<corvexa::forexconnect::Account>
{
    Q_OBJECT
    Q_PROPERTY(QStringList accounts READ accounts)

public:
    explicit AccountTableProxyModel(QObject *parent = nullptr) : RecordTableModel(parent) {}

    // Every account id in row order (the byte order of the ids), decoded as UTF-8.
    QStringList accounts() const;
    // Column 0 of the first row whose id equals the text exactly; invalid when none.
    QModelIndex findRowByAccountId(const QString &accountId) const;

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Account)

    // Script accessors, in the order scripts have always seen them; column 5's is spelled
    // "m2MEquity" although its role name is "m2mEquity".
    ORVANE_TABLE_INVOKABLE(QString, accountId)
    ORVANE_TABLE_INVOKABLE(QString, accountName)
    ORVANE_TABLE_INVOKABLE(double, balance)
    ORVANE_TABLE_INVOKABLE(double, nonTradeEquity)
    Q_INVOKABLE double m2MEquity(QVariant rowIndex) const { return scriptCell<double>(rowIndex, Traits::m2mEquity); }
    ORVANE_TABLE_INVOKABLE(double, usedMargin)
    ORVANE_TABLE_INVOKABLE(double, usedMargin3)
    ORVANE_TABLE_INVOKABLE(QString, accountKind)
    ORVANE_TABLE_INVOKABLE(QString, marginCallFlag)
    ORVANE_TABLE_INVOKABLE(QDateTime, lastMarginCallDate)
    ORVANE_TABLE_INVOKABLE(QString, maintenanceType)
    ORVANE_TABLE_INVOKABLE(int, amountLimit)
    ORVANE_TABLE_INVOKABLE(int, baseUnitSize)
    ORVANE_TABLE_INVOKABLE(bool, maintenanceFlag)
    ORVANE_TABLE_INVOKABLE(QString, managerAccountId)
    ORVANE_TABLE_INVOKABLE(QString, leverageProfileId)
    ORVANE_TABLE_INVOKABLE(double, dayPl)
    ORVANE_TABLE_INVOKABLE(double, equity)
    ORVANE_TABLE_INVOKABLE(double, grossPl)
    ORVANE_TABLE_INVOKABLE(double, usableMargin)
};
