/*
 * Presents RssChannelData as a table without keeping a copy: every read goes to the item hashes by
 * row, so a table row is the same number as a list row. Edits go to the channel data's setters,
 * and the data's signals come back here to tell the views what changed. With no channel data, or
 * after it is destroyed, the table is simply empty.
 */
#include "news/rsschannelmodel.h"

#include "news/rsschanneldata.h"

namespace {

// A field holds a QUrl when addItem() made it and a string when it was read from a list or edited;
// both come out as plain text, so addresses can be compared as strings.
QString text(const QVariant &value)
{
    return value.type() == QVariant::Url ? value.toUrl().toString() : value.toString();
}

} // namespace

RssChannelModel::RssChannelModel(QObject *parent) : QAbstractTableModel(parent) {}

RssChannelModel::~RssChannelModel() = default;

void RssChannelModel::setChannelData(RssChannelData *channelData)
{
    if (channelData == m_channelData)
        return;
    beginResetModel();
    // Only the connections from the old data to this model are cut; other listeners of that data
    // keep theirs.
    if (m_channelData)
        disconnect(m_channelData, nullptr, this, nullptr);
    m_channelData = channelData;
    if (m_channelData) {
        connect(m_channelData, &RssChannelData::itemAdded, this, &RssChannelModel::itemAdded);
        connect(m_channelData, &RssChannelData::itemChanged, this, &RssChannelModel::slotItemChanged);
        connect(m_channelData, &RssChannelData::itemRemoved, this, &RssChannelModel::slotItemRemoved);
        connect(m_channelData, &RssChannelData::reset, this, &RssChannelModel::reset);
    }
    endResetModel();
}

int RssChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_channelData ? 0 : m_channelData->items().size();
}

int RssChannelModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RssChannelModel::data(const QModelIndex &index, int role) const
{
    // An index of another model, such as a proxy's, is refused, since its row could mean a
    // different channel.
    if (!m_channelData || index.model() != this || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const QVariantHash &item = m_channelData->items().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return text(item.value(QStringLiteral("title")));
        if (index.column() == 1)
            return text(item.value(QStringLiteral("url")));
        return QVariant();
    case TitleRole:
        return text(item.value(QStringLiteral("title")));
    case UrlRole:
        return text(item.value(QStringLiteral("url")));
    default:
        return QVariant();
    }
}

// Display and edit roles choose the field by column, while TitleRole and UrlRole name it whatever
// the column is. Only the list in memory changes; the caller has to call RssChannelData::save() to
// keep the edit.
bool RssChannelModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_channelData || !index.isValid() || index.model() != this || !(flags(index) & Qt::ItemIsEditable))
        return false;
    bool title = false;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == 0)
            title = true;
        else if (index.column() != 1)
            return false;
    } else if (role == TitleRole) {
        title = true;
    } else if (role != UrlRole) {
        return false;
    }
    if (title)
        m_channelData->setItemTitle(index.row(), value.toString());
    else
        m_channelData->setItemUrl(index.row(), value.toString());
    // The setter's itemChanged signal has already reported column 0 of the row; this reports the
    // edited cell itself, column 1 included.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RssChannelModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

QHash<int, QByteArray> RssChannelModel::roleNames() const
{
    return {{TitleRole, "title"}, {UrlRole, "url"}};
}

void RssChannelModel::itemAdded(const QVariantHash &)
{
    // The data has appended the item already.
    const int row = rowCount() - 1;
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
}

void RssChannelModel::slotItemChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 0));
}

void RssChannelModel::slotItemRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    endRemoveRows();
}

// RssChannelData::load() empties the list and announces it here; the channels it then reads arrive
// one by one through itemAdded().
void RssChannelModel::reset()
{
    beginResetModel();
    endResetModel();
}
