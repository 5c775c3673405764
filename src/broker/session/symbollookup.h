#pragma once

// The broker's symbol search: the offers filtered by the typed text (instrument, separators
// optional), optionally only the subscribed ones, showing instrument and instrument type.
// The broker widget factory makes one per symbol dialog.

#include <QObject>

#include "broker/session/instrumenttypeadaptermodel.h"
#include "marketdata/isymbollookup.h"

class OfferTableFilterProxyModel;
class QForexConnect;

namespace corvexa {
namespace forexconnect {

class SymbolLookup : public QObject, public cxgui::ISymbolLookup
{
    Q_OBJECT

public:
    // Shows the instrument (1) and the instrument type (17).
    class AdapterProxyModel : public InstrumentTypeAdapterModel
    {
    public:
        explicit AdapterProxyModel(QObject *parent = nullptr);
    };

    explicit SymbolLookup(QForexConnect *session, QObject *parent = nullptr);
    ~SymbolLookup() override;

    bool isSubscribedOnly() const override;
    void setSubscribedOnly(bool subscribedOnly) override;
    QAbstractItemModel *model() const override;
    // The instrument with an empty data feed: the dialog adds the default one.
    fx::ChartSymbol symbolAt(int row) const override;
    void setFilterString(const QString &text) override;

private:
    OfferTableFilterProxyModel *m_filter;
    AdapterProxyModel *m_adapter;
};

} // namespace forexconnect
} // namespace corvexa
