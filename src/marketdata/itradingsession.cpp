#include "marketdata/itradingsession.h"

#include <QModelIndex>
#include <QVariant>

namespace {
// Where a row of a session's symbol table keeps its chart symbol, when it keeps one.
constexpr int kChartSymbolRole = Qt::UserRole + 1;
} // namespace

ITradingSession::ITradingSession(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<cxdata::session::SessionState>("cxdata::session::SessionState");
}

ITradingSession::~ITradingSession() = default;


fx::ChartSymbol ITradingSession::chartSymbol(const QModelIndex &row) const
{
    if (!row.isValid())
        return {};
    const QModelIndex named = row.sibling(row.row(), symbolTableColumn());
    const QVariant carried = named.data(kChartSymbolRole);
    if (carried.userType() == qMetaTypeId<fx::ChartSymbol>())
        return carried.value<fx::ChartSymbol>();
    // Where every row should carry its symbol, one that lost it names nothing: its text is
    // no symbol of the default feed.
    if (capabilities().testFlag(cxdata::BrokerCapability::ChartSymbolRows))
        return {};
    return fx::ChartSymbol(named.data().toString(), defaultDataFeed());
}
