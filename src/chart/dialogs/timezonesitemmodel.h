#pragma once

// Time-zone ids as a list model, for the choosers of a displayed time zone.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

class TimeZonesItemModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit TimeZonesItemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

protected:
    QList<QByteArray> m_ids;
};

// Every zone the toolkit knows, ascending by id.
class AvailableTimeZonesItemModel : public TimeZonesItemModel
{
    Q_OBJECT

public:
    using TimeZonesItemModel::TimeZonesItemModel;

    void reload();
};
