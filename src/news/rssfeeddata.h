#pragma once

// One RSS 2.0 feed: its items (each a hash from the item's child element names to their
// texts) and its title, read from the feed's document and refreshed every minute, new items
// going on top. Dates are kept as the feed writes them.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantHash>
#include <QVector>

#include <unordered_set>

class QNetworkAccessManager;
class QTimer;
class QXmlStreamReader;

namespace news {
class FeedFetcher;
}

class RssFeedData : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRefreshInterval = 60000;

    explicit RssFeedData(QObject *parent = nullptr);
    ~RssFeedData() override;

    // Not owned; without one nothing is fetched.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    QUrl url() const;
    QString title() const { return m_title; }
    const QVector<QVariantHash> &items() const { return m_items; }
    QTimer *refreshTimer() const { return m_timer; }
    // Its size cap and time-out are those of the feed's requests.
    news::FeedFetcher *fetcher() const { return m_fetcher; }

    // Reads a feed document: the first reading when there are no items yet, else a
    // refresh that inserts the new items on top. False when it is no RSS document.
    bool readDocument(const QByteArray &document);

public slots:
    void fetch();
    void reload();
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);

signals:
    void dataFetched();
    void feedTitleChanged(const QString &title);
    void feedUrlChanged(const QUrl &url);
    void itemAdded(const QVariantHash &item);
    void itemInserted(int row, const QVariantHash &item);
    // The feed could not be had (network error, HTTP error status, refused redirect or
    // address); the items stay as they were.
    void fetchFailed(const QString &error);

private slots:
    void answerReceived(const QByteArray &body, bool fromCache);
    void answerFailed(const QString &error);

private:
    void setTitle(const QString &title);
    void readFirst(QXmlStreamReader &xml);
    void readRefresh(QXmlStreamReader &xml);

    // Order-independent over an item's names and texts, so equal items hash alike.
    struct ItemHash
    {
        std::size_t operator()(const QVariantHash &item) const;
    };

    QVector<QVariantHash> m_items;
    // The same items as a set: a refresh asks for every new item whether the list holds it
    // already, which a walk of the list made quadratic in the number of new items.
    std::unordered_set<QVariantHash, ItemHash> m_known;
    QString m_title;
    // Holds the address; a redirect replaces it without feedUrlChanged.
    news::FeedFetcher *m_fetcher = nullptr;
    QTimer *m_timer = nullptr;
};
