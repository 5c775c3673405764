#pragma once

// The base of the seven broker table view models. Each keeps its own copy of one row store's
// records (fed through four slots the facade connects), in the same key order, and shows
// field k in column k; role Qt::UserRole + 1 + k answers column k of the index's row whatever
// the index's column, so scripts and other windows address columns by number. Read-only:
// every cell can be dragged, and a drag or copy carries the cells as tab-separated lines.

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVector>

#include "broker/session/forexconnectrecords.h"
#include "marketdata/tableindexestext.h"

class AbstractTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    static constexpr int FirstColumnRole = Qt::UserRole + 1;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

protected:
    // A script's row argument: a (persistent) model index, or anything else as no row (-1).
    static int scriptRow(const QVariant &rowIndex);
};

// What a script invokable answers for a cell: the toolkit's conversion of the display value
// (texts as UTF-8; a double read as an integer is rounded), the empty value of the type for
// no row.
template <class Result>
Result scriptValue(const QVariant &value);
template <>
inline QString scriptValue<QString>(const QVariant &value) { return value.toString(); }
template <>
inline double scriptValue<double>(const QVariant &value) { return value.toDouble(); }
template <>
inline int scriptValue<int>(const QVariant &value) { return value.toInt(); }
template <>
inline bool scriptValue<bool>(const QVariant &value) { return value.toBool(); }
template <>
inline QDateTime scriptValue<QDateTime>(const QVariant &value) { return value.toDateTime(); }

// The rows, captions, role names and the answers every broker table gives, for one record
// type; the field list of the record (forexconnectrecords.h) says what each column is.
template <class Record>
class RecordTableModel : public AbstractTableModel
{
public:
    using Traits = corvexa::forexconnect::RecordTraits<Record>;

    explicit RecordTableModel(QObject *parent = nullptr) : AbstractTableModel(parent)
    {
        const corvexa::forexconnect::ColumnDescription *columns = Traits::columns();
        m_roleNames = QAbstractTableModel::roleNames();
        for (int column = 0; column < Traits::ColumnCount; ++column) {
            m_captions << QCoreApplication::translate("QForexConnect", columns[column].caption);
            m_roleNames.insert(FirstColumnRole + column, columns[column].roleName);
        }
    }

    const QVector<Record> &records() const { return m_rows; }
    // Takes another table's rows as a whole (a script engine's copy on another thread, brought
    // up to date before each run). Rows whose keys stand as before keep their indexes, so a
    // row a script found earlier still answers; other changes reset the table.
    void assignRecords(const QVector<Record> &rows)
    {
        if (rows.constData() == m_rows.constData() && rows.size() == m_rows.size())
            return;
        bool sameKeys = rows.size() == m_rows.size();
        for (int i = 0; sameKeys && i < rows.size(); ++i)
            sameKeys = Traits::key(rows.at(i)) == Traits::key(m_rows.at(i));
        if (!sameKeys) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        m_rows = rows;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(m_rows.size() - 1, tableColumnCount() - 1), {});
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : tableColumnCount();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
            return m_captions.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
            return QVariant();
        const Record &record = m_rows.at(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return Traits::value(record, column);
        case Qt::TextAlignmentRole:
            if (column >= 0 && column < Traits::ColumnCount && Traits::columns()[column].alignment)
                return int(Traits::columns()[column].alignment);
            return QVariant();
        case Qt::ToolTipRole:
            return toolTip(column);
        default:
            break;
        }
        const int roleColumn = role - FirstColumnRole;
        if (roleColumn >= 0 && roleColumn < tableColumnCount())
            return data(index.sibling(index.row(), roleColumn), Qt::DisplayRole);
        return QVariant();
    }

protected:
    // The table's columns: the record's fields (the offers table adds computed ones).
    virtual int tableColumnCount() const { return Traits::ColumnCount; }
    virtual QVariant toolTip(int column) const
    {
        Q_UNUSED(column)
        return QVariant();
    }

    // The four row slots of every table, by record key; an insertion of a known key updates.
    void insertRecord(const Record &record)
    {
        const QByteArray &key = Traits::key(record);
        const int position = corvexa::forexconnect::lowerBoundByKey(m_rows, key);
        if (position < m_rows.size() && Traits::key(m_rows.at(position)) == key) {
            replaceRecord(position, record);
            return;
        }
        beginInsertRows(QModelIndex(), position, position);
        m_rows.insert(position, record);
        endInsertRows();
    }
    void updateRecord(const Record &record)
    {
        const int position = corvexa::forexconnect::indexOfKey(m_rows, Traits::key(record));
        if (position >= 0)
            replaceRecord(position, record);
    }
    void deleteRecord(const QByteArray &rowID)
    {
        const int position = corvexa::forexconnect::indexOfKey(m_rows, rowID);
        if (position < 0)
            return;
        beginRemoveRows(QModelIndex(), position, position);
        m_rows.remove(position);
        endRemoveRows();
    }
    void resetRecords()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    // The value of column c of the script's row, as the invokable's result type.
    template <class Result>
    Result scriptCell(const QVariant &rowIndex, int column) const
    {
        return scriptValue<Result>(data(index(scriptRow(rowIndex), column), Qt::DisplayRole));
    }
    bool scriptIsBuy(const QVariant &rowIndex, int column) const
    {
        return scriptCell<QString>(rowIndex, column) == QLatin1String("B");
    }

private:
    // One dataChanged per run of consecutive changed columns. The column the mirror
    // attaches (the instrument) is replaced but never counts as a change.
    void replaceRecord(int position, const Record &record)
    {
        const Record previous = m_rows.at(position);
        m_rows[position] = record;
        int runStart = -1;
        for (int column = 0; column <= Traits::ColumnCount; ++column) {
            const bool changed = column < Traits::ColumnCount && !Traits::columns()[column].attached
                && !Traits::sameValue(previous, record, column);
            if (changed && runStart < 0)
                runStart = column;
            if (!changed && runStart >= 0) {
                emit dataChanged(index(position, runStart), index(position, column - 1), {});
                runStart = -1;
            }
        }
    }

    QVector<Record> m_rows;
    QStringList m_captions;
    QHash<int, QByteArray> m_roleNames;
};

// An invokable for scripts: name(rowIndex) answers the column of the same name as Result.
#define ORVANE_TABLE_INVOKABLE(Result, name) \
    Q_INVOKABLE Result name(QVariant rowIndex) const { return scriptCell<Result>(rowIndex, Traits::name); }

// The four row slots, first in every view model's meta-object.
#define ORVANE_TABLE_SLOTS(Record) \
    Q_SLOT void slotInsert(Record record) { insertRecord(record); } \
    Q_SLOT void slotUpdate(Record record) { updateRecord(record); } \
    Q_SLOT void slotDelete(QByteArray rowID) { deleteRecord(rowID); } \
    Q_SLOT void reset() { resetRecords(); }
