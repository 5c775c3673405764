/*
 * Serves zone ids as a flat list model with display text only; AvailableTimeZonesItemModel stays
 * empty until reload() fills the shared list from QTimeZone.
 */
#include "chart/dialogs/timezonesitemmodel.h"

#include <QTimeZone>

TimeZonesItemModel::TimeZonesItemModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TimeZonesItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ids.size();
}

QVariant TimeZonesItemModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= m_ids.size())
        return QVariant();
    return m_ids.at(index.row());
}

void AvailableTimeZonesItemModel::reload()
{
    const QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    // The reset is signalled even when the ids are unchanged, so views drop their selection either
    // way.
    beginResetModel();
    if (ids != m_ids)
        m_ids = ids;
    endResetModel();
}
