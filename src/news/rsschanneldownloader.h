#pragma once

// Fetches the default channel list and merges it into the channel data. Its address is the
// setting "news/channelListUrl", empty by default: nothing is fetched until it is set.

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QNetworkAccessManager>
class QNetworkReply;
class RssChannelData;

class RssChannelDownloader : public QObject
{
    Q_OBJECT

public:
    explicit RssChannelDownloader(QObject *parent = nullptr);
    ~RssChannelDownloader() override;

    void setChannelData(RssChannelData *channelData) { m_channelData = channelData; }
    // Not owned; without one nothing is fetched.
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_manager = manager; }
    void setUrl(const QUrl &url) { m_url = url; }
    QUrl url() const { return m_url; }

    // The address of "news/channelListUrl" in the settings file, empty when not http(s).
    static QUrl urlSetting(const QString &settingsFile);

public slots:
    void fetch();

signals:
    // The list could not be had; the channels keep what they held.
    void failed(const QString &error);

private slots:
    void replyFinished();

private:
    void get();

    QPointer<RssChannelData> m_channelData;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    int m_redirects = 0;
};
