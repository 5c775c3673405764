#pragma once

// The crypto subscription list of the symbol subscription dialog: the session's table with
// check boxes whose changes wait in an edit model of this object's own until applied.

#include <QSortFilterProxyModel>

#include "marketdata/isymbolsubscription.h"

namespace rp {

class RpClient;
class RpSymbolFilterTableModel;
class RpSymbolSubscriptionEditTableModel;
class RpSymbolSubscriptionManager;

class RpSymbolSubscription : public cxgui::ISymbolSubscription
{
    Q_OBJECT

public:
    // Shows source columns 0, 1, 2 and 4: symbol, description, exchange and the check box.
    class AdapterProxyModel : public QSortFilterProxyModel
    {
    public:
        explicit AdapterProxyModel(QObject *parent = nullptr);

    protected:
        bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    };

    RpSymbolSubscription(RpClient *client, QObject *parent = nullptr);
    ~RpSymbolSubscription() override;

    QAbstractItemModel *model() const override;
    // Hands the pending checks to the table and ends with finished(), also with none pending.
    // The pending changes stay: they now agree with the table.
    void applyChanges() override;
    bool hasChanges() const override;
    void setFilterString(const QString &text) override;

    RpSymbolSubscriptionEditTableModel *editModel() const { return m_editModel; }
    RpSymbolFilterTableModel *filterModel() const { return m_filterModel; }

private:
    RpClient *m_client;
    RpSymbolSubscriptionManager *m_manager;
    RpSymbolSubscriptionEditTableModel *m_editModel;
    RpSymbolFilterTableModel *m_filterModel;
    AdapterProxyModel *m_adapterModel;
};

} // namespace rp
