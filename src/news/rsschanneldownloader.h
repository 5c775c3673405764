#pragma once

// Fetches the default channel list and merges it into the channel data. Its address is the
// setting "news/channelListUrl", empty by default: nothing is fetched until it is set.

#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class RssChannelData;

namespace news {
class FeedFetcher;
}

class RssChannelDownloader : public QObject
{
    Q_OBJECT

public:
    explicit RssChannelDownloader(QObject *parent = nullptr);
    ~RssChannelDownloader() override;

    void setChannelData(RssChannelData *channelData) { m_channelData = channelData; }
    // Not owned; without one nothing is fetched.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    // A redirect replaces it for the later downloads of the process.
    void setUrl(const QUrl &url);
    QUrl url() const;
    // Its size cap and time-out are those of the list's requests.
    news::FeedFetcher *fetcher() const { return m_fetcher; }

    // The address of "news/channelListUrl" in the settings file, empty when not http(s).
    static QUrl urlSetting(const QString &settingsFile);

public slots:
    void fetch();

signals:
    // The list could not be had; the channels keep what they held.
    void failed(const QString &error);

private slots:
    void merge(const QByteArray &body, bool fromCache);

private:
    QPointer<RssChannelData> m_channelData;
    news::FeedFetcher *m_fetcher = nullptr;
};
