/*
 * Holds each row as a map from column number to the value last set, so a cell that was never
 * written reads as an empty QVariant. Edits are stored as given, without conversion or checks,
 * which leaves validation to the code that reads the rows. Only the amount differs between roles:
 * shown as a whole number, but returned untouched under the typed role. The delegate edits the
 * side through a combo box and writes the chosen text back through setData.
 */
#include "trading_gui/basketmodel.h"

#include <QComboBox>

BasketModel::BasketModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int BasketModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int BasketModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant BasketModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const QMap<int, QVariant> &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // 2.75 shows as 2, and text that is no number shows as 0. The edit role shares this, so an
        // editor opened on 2.75 starts from 2.
        if (index.column() == Amount)
            return qint64(row.value(Amount).toDouble());
        return row.value(index.column());
    case TypedRole:
        return row.value(index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == Symbol)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

bool BasketModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return QAbstractTableModel::setData(index, value, role);
    m_rows[index.row()].insert(index.column(), value);
    // Sent without a list of roles, which tells views that all of them may have changed, the typed
    // one included.
    emit dataChanged(index, index);
    return true;
}

QVariant BasketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case Symbol:
        return tr("Symbol");
    case Side:
        return tr("B/S");
    case Amount:
        return tr("Amount (K)");
    case StopPips:
        return tr("Stop Pips");
    case LimitPips:
        return tr("Limit Pips");
    default:
        return QVariant();
    }
}

Qt::ItemFlags BasketModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The range relies on the order of the enum: a column added between Side and LimitPips becomes
    // editable, while Symbol stays read-only.
    if (index.isValid() && !index.parent().isValid() && index.column() >= Side && index.column() <= LimitPips)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void BasketModel::appendRow(const QByteArray &symbol, const QByteArray &side, double amount)
{
    // Both positions are the old row count, meaning one row added at the end: with 4 rows, 4 to 4.
    // The pip cells are not set and stay blank.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    QMap<int, QVariant> row;
    row.insert(Symbol, symbol);
    row.insert(Side, side);
    row.insert(Amount, amount);
    m_rows << row;
    endInsertRows();
}

void BasketModel::clear()
{
    emit layoutAboutToBeChanged();
    // An empty model would give the range 0 to -1, which beginRemoveRows does not allow.
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
        m_rows.clear();
        endRemoveRows();
    }
    emit layoutChanged();
}

BuySellDelegate::BuySellDelegate(QObject *parent)
    : AbstractComboItemDelegate(parent)
{
}

QWidget *BuySellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    editor->addItems({QStringLiteral("B"), QStringLiteral("S")});
    editor->setFocusPolicy(Qt::WheelFocus);
    return editor;
}

void BuySellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        AbstractComboItemDelegate::setEditorData(editor, index);
        return;
    }
    const int found = combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // With no match the new combo box stays on its first entry, "B".
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void BuySellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        AbstractComboItemDelegate::setModelData(editor, model, index);
        return;
    }
    // This stores a QString where appendRow stored a QByteArray, so readers must convert the side
    // before comparing it.
    model->setData(index, combo->currentText(), Qt::EditRole);
}
