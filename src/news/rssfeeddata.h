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

#include <QNetworkAccessManager>
class QNetworkReply;
class QTimer;
class QXmlStreamReader;

class RssFeedData : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRefreshInterval = 60000;

    explicit RssFeedData(QObject *parent = nullptr);
    ~RssFeedData() override;

    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_manager = manager; }
    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    const QVector<QVariantHash> &items() const { return m_items; }
    QTimer *refreshTimer() const { return m_timer; }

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
    void replyFinished();

private:
    void get(bool alwaysNetwork);
    void followRedirect();
    void setTitle(const QString &title);
    void readFirst(QXmlStreamReader &xml);
    void readRefresh(QXmlStreamReader &xml);

    QVector<QVariantHash> m_items;
    QUrl m_url;
    QString m_title;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    int m_redirects = 0;
    bool m_alwaysNetwork = false;
};
