#pragma once

// The broker's offers, one row per instrument the session can quote (the global "OfferTable"
// of scripts). Besides the 22 offer fields it shows three computed columns: the daily open,
// the bid's change since that open and the change over the bid. The opens come from the
// history service, asked once the tables load and again at most every 30 minutes of server
// time; they are kept by offer id apart from the rows, so an offer that comes back after a
// reconnection shows its last open and change until the next refresh or tick.

#include <QDateTime>
#include <QHash>
#include <QPersistentModelIndex>

#include "broker/session/abstracttablemodel.h"

class IBrokerFacade;
class QForexConnect;

class OfferTableProxyModel : public RecordTableModel<corvexa::forexconnect::Offer>
{
    Q_OBJECT

public:
    // The computed columns after the offer's fields.
    enum ComputedColumn { Open = Traits::ColumnCount, Change, PercentChange, ColumnCount };

    // Without a facade the computed columns are only what setExtraValues() gives them.
    explicit OfferTableProxyModel(QObject *parent = nullptr);
    // The facade's tablesLoaded starts the daily opens, asked of its history service.
    OfferTableProxyModel(IBrokerFacade *facade, QObject *parent);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's pip digits (any column of the row): digits less one for a Forex offer quoted
    // with 3 or 5 digits.
    int pipDigits(const QModelIndex &index) const;
    // The instrument of the first offer with this id; empty when none.
    QString instrumentForOfferId(const QString &offerId) const;
    bool hasInstrument(const QString &symbol) const;

    // The computed columns' values by offer id and column, for a copy of the table kept
    // elsewhere (a script engine's on another thread).
    using ExtraValues = QHash<QString, QHash<int, QVariant>>;
    ExtraValues extraValues() const { return m_extra; }
    void setExtraValues(const ExtraValues &values) { m_extra = values; }

    // When the daily opens were last asked for and when they are due again (server time;
    // null until the first refresh).
    QDateTime lastDailyRefresh() const { return m_lastDailyRefresh; }
    QDateTime nextDailyRefresh() const { return m_nextDailyRefresh; }

    ORVANE_TABLE_SLOTS(corvexa::forexconnect::Offer)

private slots:
    void onRowsInserted(const QModelIndex &parent, int start, int end);
    void onDataChanged(const QModelIndex &from, const QModelIndex &to);
    void onTablesLoaded();
    void updateDaily();
    void dailyOpen(const QString &instrument, double value);
    void setExtraData(const QModelIndex &index, const QVariant &value);

public:
    // Column 1 (0) of the first row, in row order, whose instrument (offer id) is exactly
    // this text; invalid when none. Scripts pass the answer back as the row of the accessors.
    Q_INVOKABLE QPersistentModelIndex findRowByOfferId(const QString &offerId) const;
    Q_INVOKABLE QPersistentModelIndex findRowByInstrument(const QString &symbol) const;

    // Script accessors, in the order scripts have always seen them.
    ORVANE_TABLE_INVOKABLE(QString, offerId)
    ORVANE_TABLE_INVOKABLE(QString, instrument)
    ORVANE_TABLE_INVOKABLE(QString, quoteId)
    ORVANE_TABLE_INVOKABLE(double, bid)
    ORVANE_TABLE_INVOKABLE(double, ask)
    ORVANE_TABLE_INVOKABLE(QString, bidTradable)
    ORVANE_TABLE_INVOKABLE(QString, askTradable)
    ORVANE_TABLE_INVOKABLE(double, high)
    ORVANE_TABLE_INVOKABLE(double, low)
    ORVANE_TABLE_INVOKABLE(double, buyInterest)
    ORVANE_TABLE_INVOKABLE(double, sellInterest)
    ORVANE_TABLE_INVOKABLE(int, volume)
    ORVANE_TABLE_INVOKABLE(QString, contractCurrency)
    ORVANE_TABLE_INVOKABLE(int, digits)
    ORVANE_TABLE_INVOKABLE(double, pointSize)
    ORVANE_TABLE_INVOKABLE(QString, subscriptionStatus)
    ORVANE_TABLE_INVOKABLE(QString, tradingStatus)
    ORVANE_TABLE_INVOKABLE(int, instrumentType)
    ORVANE_TABLE_INVOKABLE(int, contractMultiplier)
    ORVANE_TABLE_INVOKABLE(QString, valueDate)
    ORVANE_TABLE_INVOKABLE(QDateTime, time)
    ORVANE_TABLE_INVOKABLE(double, pipCost)

protected:
    int tableColumnCount() const override { return ColumnCount; }

private:
    friend class QForexConnect;

    QString offerIdOfRow(int row) const;
    // The stored extra value of the row's offer as a finite double; null when there is none.
    QVariant extraNumber(int row, int column) const;

    // Offer id -> computed column -> value; survives removals and resets of the rows.
    QHash<QString, QHash<int, QVariant>> m_extra;
    QDateTime m_lastDailyRefresh;
    QDateTime m_nextDailyRefresh;
    bool m_dailyQueued = false;
    IBrokerFacade *m_facade = nullptr;
};
