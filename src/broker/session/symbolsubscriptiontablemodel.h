#pragma once

// The offers with a check box in the subscription column (16). A ticked or cleared box is kept
// as a pending change, by offer id, only while it differs from the broker's status; the broker
// is told when the subscription list applies the changes.

#include <QByteArray>
#include <QHash>
#include <QIdentityProxyModel>

class SymbolSubscriptionTableModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    static constexpr int OfferIdColumn = 0;
    static constexpr int SubscriptionStatusColumn = 16;
    static constexpr int InstrumentTypeColumn = 17;

    explicit SymbolSubscriptionTableModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Offer id -> wanted check state (0 unchecked, 2 checked).
    const QHash<QByteArray, int> &pendingChanges() const { return m_pending; }
    bool hasChanges() const { return !m_pending.isEmpty(); }

private:
    QByteArray offerIdOf(const QModelIndex &index) const;
    int brokerState(const QModelIndex &index) const;

    QHash<QByteArray, int> m_pending;
};
