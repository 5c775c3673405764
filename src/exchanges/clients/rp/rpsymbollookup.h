#pragma once

// The crypto symbol search of the symbol dialog: the session's table, filtered, shown as
// symbol, description and exchange. One per dialog, so filters are never shared.

#include <QObject>
#include <QSortFilterProxyModel>

#include "marketdata/isymbollookup.h"

namespace rp {

class RpClient;
class RpSymbolFilterTableModel;
class RpSymbolSubscriptionManager;

class RpSymbolLookup : public QObject, public cxgui::ISymbolLookup
{
    Q_OBJECT

public:
    // Shows source columns 0 to 2 only: symbol, description, exchange.
    class AdapterProxyModel : public QSortFilterProxyModel
    {
    public:
        explicit AdapterProxyModel(QObject *parent = nullptr);

    protected:
        bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    };

    RpSymbolLookup(RpClient *client, QObject *parent = nullptr);
    ~RpSymbolLookup() override;

    bool isSubscribedOnly() const override;
    void setSubscribedOnly(bool subscribedOnly) override;
    QAbstractItemModel *model() const override;
    fx::ChartSymbol symbolAt(int row) const override;
    void setFilterString(const QString &text) override;

private:
    RpClient *m_client;
    RpSymbolSubscriptionManager *m_manager;
    RpSymbolFilterTableModel *m_filterModel;
    AdapterProxyModel *m_adapterModel;
};

} // namespace rp
