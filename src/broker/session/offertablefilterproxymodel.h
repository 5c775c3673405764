#pragma once

// The filter of the quote lists: a row passes when its key column matches the filter
// expression either as shown or with the separators "/", "|", "_" and "-" taken out, so
// "eurusd" finds "EUR/USD" and "EUR/USD" finds itself.

#include <QSortFilterProxyModel>

class OfferTableFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit OfferTableFilterProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
