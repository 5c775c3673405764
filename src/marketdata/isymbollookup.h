#pragma once

// The symbol search behind the broker-neutral symbol dialog. Each broker type supplies its
// own through its widget factory; the dialog only ever sees this interface and its model.
// Kept free of the meta-object system, like the factory interface beside it, so that the
// lookups of every broker can derive from their own Qt bases.

#include "marketdata/chartsymbol.h"

class QAbstractItemModel;
class QString;

namespace cxgui {

class ISymbolLookup
{
public:
    virtual ~ISymbolLookup() = default;

    virtual bool isSubscribedOnly() const = 0;
    virtual void setSubscribedOnly(bool subscribedOnly) = 0;
    // Owned by the lookup.
    virtual QAbstractItemModel *model() const = 0;
    // The symbol of a row of model(); empty for a row that does not exist.
    virtual fx::ChartSymbol symbolAt(int row) const = 0;
    virtual void setFilterString(const QString &text) = 0;

protected:
    ISymbolLookup() = default;
    ISymbolLookup(const ISymbolLookup &) = default;
    ISymbolLookup &operator=(const ISymbolLookup &) = default;
};

} // namespace cxgui
