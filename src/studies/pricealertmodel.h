#pragma once

// The table of every price alert of the application. The model owns its records; each row
// subscribes the live prices of its symbol for as long as it exists, and every insertion,
// change and removal is announced by the alert's id so that views of one alert can follow it.
// The alerts are kept from run to run in the alarm file.
//
// Every live price of every feed passes through onPriceUpdated, so the pass looks the price's
// feed and symbol up in an index of the rows instead of walking the whole table; the index is
// rebuilt lazily after rows come or go.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/pricealertitem.h"
#include "marketdata/priceupdate.h"
#include "studies/pricealertevent.h"

namespace cxdata {
class IPriceHistoryMediator;
}

class PriceAlertModel : public QAbstractTableModel, public IPriceAlertBook
{
    Q_OBJECT

public:
    enum Column {
        EnabledColumn, SymbolColumn, DataFeedColumn, StatusColumn, LastColumn, Y1Column, ConditionColumn,
        Y2Column, Y3Column, RepeatColumn, CommentColumn, ColumnCount
    };
    enum Role {
        ConditionRole = Qt::UserRole,
        IdRole = Qt::UserRole + 1,
        ChartSymbolRole = Qt::UserRole + 2,
    };

    PriceAlertModel(cxdata::IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    ~PriceAlertModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The record of the first row with the id, or null.
    PriceAlertItem *findAlarm(const PriceAlertId &id) const;
    QList<PriceAlertItem *> alarmsForSymbol(const fx::ChartSymbol &symbol) const;
    // Takes the price of the alert's side from the update into its "Last" and tells whether the
    // condition holds. An update without that side, or with a price that is not a number,
    // leaves the record alone and gives false.
    static bool evaluateCondition(PriceAlertItem *item, const cxdata::marketdata::PriceUpdate &priceUpdate);
    void removeAlarmAt(int row, const QModelIndex &parent = QModelIndex());
    void removeAlarmById(const PriceAlertId &id);
    void moveY2(const PriceAlertId &id, double value);
    void moveY3(const PriceAlertId &id, double value);

    // Appends the alerts of the alarm file. A missing or unreadable file loads nothing.
    void loadAlarms(const QString &path);
    // Replaces the file's content by the rows. Before any load it leaves the file alone, so a
    // run that ends before its alerts were read cannot wipe them. A failed write is logged and
    // reported as false.
    bool saveAlarms(const QString &path);

public slots:
    QModelIndex addAlarm();
    QModelIndex addAlarm(PriceAlertItem *item) override;
    QModelIndex insertAlarm(int beforeRow, PriceAlertItem *item);
    void removeAlarm(QModelIndex index);

signals:
    void priceAlertInserted(PriceAlertId id);
    void priceAlertUpdated(PriceAlertId id);
    void priceAlertRemoved(PriceAlertId id);
    void priceAlertTriggered(PriceAlertEvent event);

private slots:
    void onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate);

private:
    struct Watch
    {
        PriceAlertItem *item;
        int row;
    };
    using SymbolWatches = QHash<QString, QVector<Watch>>;

    int rowOf(const PriceAlertId &id) const;
    void moveLevel(int column, const PriceAlertId &id, double value);
    void subscribe(PriceAlertItem *item);
    void unsubscribe(PriceAlertItem *item);
    void rowsChanged();
    const QVector<Watch> &watches(const QString &dataFeed, const QString &symbol);
    void fire(PriceAlertItem *item, int row);

    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
    QList<PriceAlertItem *> m_items;
    // What each row subscribed, so that its removal unsubscribes exactly that, once.
    QHash<const PriceAlertItem *, fx::ChartSymbol> m_subscriptions;
    // Feed, then symbol, to the rows watching it, in row order.
    QHash<QString, SymbolWatches> m_watches;
    bool m_watchesStale = true;
    // Counts insertions and removals, so that a pass notices a handler that changed the rows.
    quint64 m_generation = 0;
    int m_passDepth = 0;
    QList<PriceAlertItem *> m_removedDuringPass;
    bool m_loaded = false;
};

Q_DECLARE_METATYPE(PriceAlertItem *)
