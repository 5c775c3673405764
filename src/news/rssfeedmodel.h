#pragma once

// The items of one feed for the news window's list: column 0 the title, column 1 the date
// as the feed writes it, and one role per item field.

#include <QAbstractTableModel>
#include <QPointer>
#include <QUrl>
#include <QVariantHash>

class RssFeedData;

class RssFeedModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        PubDateRole,
        LinkRole,
    };

    explicit RssFeedModel(QObject *parent = nullptr);
    ~RssFeedModel() override;

    void setFeedData(RssFeedData *feedData);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void itemAdded(const QVariantHash &item);
    void itemInserted(int row, const QVariantHash &item);

private slots:
    void reset();

private:
    QPointer<RssFeedData> m_feedData;
};
