/*
 * Fetches the default channel list through a FeedFetcher and hands each body to
 * RssChannelData::readChannels(), which adds the channels not yet listed; a failure is passed on
 * as this class's own signal.
 */
#include "news/rsschanneldownloader.h"

#include <QSettings>
#include <QTextStream>

#include "core/urlsetting.h"
#include "news/feedfetch.h"
#include "news/rsschanneldata.h"

RssChannelDownloader::RssChannelDownloader(QObject *parent)
    : QObject(parent), m_fetcher(new news::FeedFetcher(this))
{
    connect(m_fetcher, &news::FeedFetcher::bodyReceived, this, &RssChannelDownloader::merge);
    connect(m_fetcher, &news::FeedFetcher::failed, this, &RssChannelDownloader::failed);
}

RssChannelDownloader::~RssChannelDownloader() = default;

void RssChannelDownloader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_fetcher->setNetworkAccessManager(manager);
}

void RssChannelDownloader::setUrl(const QUrl &url)
{
    m_fetcher->setUrl(url);
}

QUrl RssChannelDownloader::url() const
{
    return m_fetcher->url();
}

QUrl RssChannelDownloader::urlSetting(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return httpUrlSetting(settings, QStringLiteral("news/channelListUrl"));
}

void RssChannelDownloader::fetch()
{
    m_fetcher->fetch();
}

void RssChannelDownloader::merge(const QByteArray &body, bool fromCache)
{
    // A cached body only fills a list that is still empty, while one from the network is always
    // merged. The channel data is a weak pointer, so an answer that outlives it is dropped.
    if (!m_channelData || (fromCache && !m_channelData->items().isEmpty()))
        return;
    // The stream reads through a pointer to these bytes, so they must live as long as it does.
    QByteArray text = body;
    QTextStream stream(&text, QIODevice::ReadOnly);
    stream.setCodec("UTF-8");
    stream.setAutoDetectUnicode(true);
    m_channelData->readChannels(stream);
}
