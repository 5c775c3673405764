#pragma once

// The columns of the offers that the broker's symbol search and subscription lists show, with
// the instrument type as its name ("Forex", "CFD Indices", ...) instead of its number. The
// lookup and the subscription list differ only in the columns they keep.

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

class InstrumentTypeAdapterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    static constexpr int InstrumentTypeColumn = 17;

    InstrumentTypeAdapterModel(const QSet<int> &sourceColumns, QObject *parent = nullptr);

    // The name of an instrument type; empty for a number without one.
    static QString instrumentTypeName(int type);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    QSet<int> m_sourceColumns;
};
