/*
 * Declares a table model that holds nothing but a weak pointer to the channel data; its slots
 * follow that data's signals, and its roles let a combo box reach both fields from one column.
 */
#pragma once

// The channel list as a two-column table (title, url) shared by the channel combo boxes of
// every news window.

#include <QAbstractTableModel>
#include <QPointer>
#include <QVariantHash>

class RssChannelData;

class RssChannelModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Numbered from Qt::UserRole + 1 to keep clear of Qt's own roles; roleNames() gives both a
    // name.
    enum Roles {
        TitleRole = Qt::UserRole + 1,
        UrlRole,
    };

    explicit RssChannelModel(QObject *parent = nullptr);
    ~RssChannelModel() override;

    void setChannelData(RssChannelData *channelData);
    RssChannelData *channelData() const { return m_channelData; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void itemAdded(const QVariantHash &item);
    void reset();

private slots:
    void slotItemChanged(int row);
    void slotItemRemoved(int row);

private:
    // Not owned; becomes null when the data is destroyed, and rowCount() then returns 0.
    QPointer<RssChannelData> m_channelData;
};
