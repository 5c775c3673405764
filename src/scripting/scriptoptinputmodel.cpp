/*
 * Holds a study's inputs in two parallel lists, where the same index in both is one table row.
 * addParameter grows the lists together, so a row number valid for one is valid for the other. The
 * view reads names and values through data and writes an edit back through setData, which replaces
 * only the value.
 */
#include "scripting/scriptoptinputmodel.h"

#include "studies/talib/taoptinputmodel.h"

ScriptOptInputModel::ScriptOptInputModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ScriptOptInputModel::addParameter(const QString &name, const QString &value)
{
    // The new row's number is the size before the append: with two rows present it is 2, as first
    // and last. Views must be told before the lists change.
    const int row = m_names.size();
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    m_values.append(QVariant(value));
    endInsertRows();
}

QVariant ScriptOptInputModel::value(int row) const
{
    // A row out of range gives an invalid QVariant, not an assertion.
    return m_values.value(row);
}

int ScriptOptInputModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_names.size();
}

int ScriptOptInputModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 2;
}

QVariant ScriptOptInputModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_names.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return m_names.at(index.row());
        if (index.column() == 1)
            return m_values.at(index.row());
        return QVariant();
    case Qt::ToolTipRole:
        return index.column() == 0 ? QVariant(m_names.at(index.row())) : QVariant();
    default:
        return QVariant();
    }
}

QVariant ScriptOptInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return studyInputHeaderData(section, orientation, role);
}

Qt::ItemFlags ScriptOptInputModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && !index.parent().isValid() && index.column() > 0)
        result |= Qt::ItemIsEditable;
    return result;
}

bool ScriptOptInputModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent().isValid() || index.row() >= m_values.size())
        return QAbstractTableModel::setData(index, value, role);
    m_values[index.row()] = value;
    // The empty role list tells views that every role may have changed.
    emit dataChanged(index, index, {});
    return true;
}
