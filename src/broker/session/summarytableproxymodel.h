/*
 * Names the columns of the position summary table and supplies the hints shown over its two
 * closing rates. It builds on the shared record model for the broker's Summary record, adding one
 * accessor per column through the macros.
 */
#pragma once

// The broker's per-instrument position summary, one row per offer (the global "SummaryTable"
// of scripts). Clicking the buy-close or sell-close rate closes one side at market.

#include "broker/session/abstracttablemodel.h"

class SummaryTableProxyModel : public RecordTableModel<corvexa::forexconnect::Summary>
{
    Q_OBJECT

public:
    explicit SummaryTableProxyModel(QObject *parent = nullptr) : RecordTableModel(parent) {}

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Summary)

    ORVANE_TABLE_INVOKABLE(QString, offerId)
    ORVANE_TABLE_INVOKABLE(int, defaultSortOrder)
    ORVANE_TABLE_INVOKABLE(QString, instrument)
    ORVANE_TABLE_INVOKABLE(double, sellNetPl)
    ORVANE_TABLE_INVOKABLE(double, sellAmount)
    ORVANE_TABLE_INVOKABLE(double, sellAvgOpen)
    ORVANE_TABLE_INVOKABLE(double, buyClose)
    ORVANE_TABLE_INVOKABLE(double, sellClose)
    ORVANE_TABLE_INVOKABLE(double, buyAvgOpen)
    ORVANE_TABLE_INVOKABLE(double, buyAmount)
    ORVANE_TABLE_INVOKABLE(double, buyNetPl)
    ORVANE_TABLE_INVOKABLE(double, amount)
    ORVANE_TABLE_INVOKABLE(double, grossPl)
    ORVANE_TABLE_INVOKABLE(double, netPl)

protected:
    QVariant toolTip(int column) const override
    {
        // A long position is closed by selling, so the sell-close column speaks of Long and the
        // buy-close column of Short; swapping them would tell the trader the wrong side before a
        // click.
        if (column == Traits::sellClose)
            return QCoreApplication::translate("SummaryTableProxyModel", "Close all Long, at Market");
        if (column == Traits::buyClose)
            return QCoreApplication::translate("SummaryTableProxyModel", "Close all Short, at Market");
        return QVariant();
    }
};
