#pragma once

// Stand-in: the table of price alerts. Alerts are not modelled yet, so the table is empty and
// no alert fires; what the alarm file held is kept as read and written back unchanged, so a
// run of this build never loses the user's alerts.

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariant>

#include "marketdata/chartsymbol.h"
#include "marketdata/priceupdate.h"
#include "studies/pricealertevent.h"

namespace cxdata {
class IPriceHistoryMediator;
}

class PriceAlertModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    PriceAlertModel(cxdata::IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    ~PriceAlertModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Reads the alarm file. A missing or unreadable file leaves nothing loaded.
    void loadAlarms(const QString &path);
    // Rewrites the file with what loadAlarms read. Before any load it leaves the file alone.
    void saveAlarms(const QString &path);

signals:
    void priceAlertTriggered(PriceAlertEvent event);

private slots:
    void onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate);

private:
    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
    bool m_loaded = false;
    QList<QPair<QString, QVariant>> m_entries; // every key of the file as read, in file order
};
