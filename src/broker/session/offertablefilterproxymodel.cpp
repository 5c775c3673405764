#include "broker/session/offertablefilterproxymodel.h"

#include <QRegularExpression>

OfferTableFilterProxyModel::OfferTableFilterProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
}

bool OfferTableFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QRegExp expression = filterRegExp();
    if (expression.isEmpty())
        return true;
    const QModelIndex key = sourceModel()->index(sourceRow, filterKeyColumn(), sourceParent);
    const QString text = key.data(filterRole()).toString();
    static const QRegularExpression separators(QStringLiteral("[/|_\\-]"));
    QString bare = text;
    bare.remove(separators);
    return expression.indexIn(bare) >= 0 || expression.indexIn(text) >= 0;
}
