#pragma once

// The broker's subscription list: the offers, filtered by the typed text, with a check box per
// instrument. Ticks stay pending until applyChanges() sends them in one request; finished()
// follows once the broker answered every one of them (or at once, from the event loop, when
// there was nothing to send), and a new subscription refreshes the account's margins.

#include "broker/session/instrumenttypeadaptermodel.h"
#include "marketdata/isymbolsubscription.h"

class OfferTableFilterProxyModel;
class QForexConnect;
class SymbolSubscriptionTableModel;

namespace corvexa {
namespace forexconnect {

class SymbolSubscription : public cxgui::ISymbolSubscription
{
    Q_OBJECT

public:
    // Shows the instrument (1), the subscription check box (16) and the instrument type (17).
    class AdapterProxyModel : public InstrumentTypeAdapterModel
    {
    public:
        explicit AdapterProxyModel(QObject *parent = nullptr);
    };

    explicit SymbolSubscription(QForexConnect *session, QObject *parent = nullptr);
    ~SymbolSubscription() override;

    QAbstractItemModel *model() const override;
    void applyChanges() override;
    bool hasChanges() const override;
    SymbolSubscriptionTableModel *tableModel() const { return m_tableModel; }

public slots:
    void setFilterString(const QString &text) override;

private slots:
    void updateMarginRequirements();

private:
    QForexConnect *m_session;
    SymbolSubscriptionTableModel *m_tableModel;
    OfferTableFilterProxyModel *m_filter;
    AdapterProxyModel *m_adapter;
};

} // namespace forexconnect
} // namespace corvexa
