/*
 * Turns the items of an RssFeedData into table rows, reading each value from the item hash when a
 * view asks for it. A first reading of a feed appends rows through itemAdded(), a refresh puts new
 * ones on top through itemInserted(), and a change of address resets the table.
 */
#include "news/rssfeedmodel.h"

#include "news/rssfeeddata.h"

RssFeedModel::RssFeedModel(QObject *parent) : QAbstractTableModel(parent) {}

RssFeedModel::~RssFeedModel() = default;

void RssFeedModel::setFeedData(RssFeedData *feedData)
{
    if (feedData == m_feedData)
        return;
    beginResetModel();
    if (m_feedData)
        disconnect(m_feedData, nullptr, this, nullptr);
    m_feedData = feedData;
    if (m_feedData) {
        connect(m_feedData, &RssFeedData::itemAdded, this, &RssFeedModel::itemAdded);
        connect(m_feedData, &RssFeedData::itemInserted, this, &RssFeedModel::itemInserted);
        // setUrl() has emptied the items by the time this signal comes. A redirect changes the
        // address without it, so the rows stay.
        connect(m_feedData, &RssFeedData::feedUrlChanged, this, &RssFeedModel::reset);
    }
    endResetModel();
}

int RssFeedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_feedData ? 0 : m_feedData->items().size();
}

int RssFeedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RssFeedModel::data(const QModelIndex &index, int role) const
{
    if (!m_feedData || index.model() != this || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const QVariantHash &item = m_feedData->items().at(index.row());
    // An element the feed left out gives an empty string, not an error.
    const auto field = [&item](const char *name) { return item.value(QLatin1String(name)).toString(); };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return field("title");
        if (index.column() == 1)
            return field("pubDate");
        return QVariant();
    case TitleRole:
        return field("title");
    case DescriptionRole:
        // The text joined around a CDATA section can begin and end with the line breaks of the
        // document.
        return field("description").trimmed();
    case PubDateRole:
        return field("pubDate");
    case LinkRole:
        return field("link");
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RssFeedModel::roleNames() const
{
    return {{TitleRole, "title"}, {DescriptionRole, "description"}, {PubDateRole, "pubDate"}, {LinkRole, "link"}};
}

void RssFeedModel::itemAdded(const QVariantHash &)
{
    const int row = rowCount() - 1;
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
}

// The feed data counts the rows up from 0 during a refresh: three new items arrive as rows 0, 1
// and 2 and so keep the feed's order above the old ones.
void RssFeedModel::itemInserted(int row, const QVariantHash &)
{
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
}

void RssFeedModel::reset()
{
    beginResetModel();
    endResetModel();
}
