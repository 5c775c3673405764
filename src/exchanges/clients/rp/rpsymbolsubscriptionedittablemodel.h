#pragma once

// Check-box changes of one subscription dialog, held back until the dialog applies them. It
// sits over the shared table, so two open dialogs never see each other's unapplied checks.

#include <QHash>
#include <QIdentityProxyModel>

#include "marketdata/chartsymbol.h"

namespace rp {

class RpSymbolSubscriptionEditTableModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit RpSymbolSubscriptionEditTableModel(QObject *parent = nullptr);
    ~RpSymbolSubscriptionEditTableModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Requested check state by chart symbol; only states that differ from the table's.
    QHash<fx::ChartSymbol, int> pendingChanges() const { return m_pendingChanges; }

private:
    QHash<fx::ChartSymbol, int> m_pendingChanges;
};

} // namespace rp
