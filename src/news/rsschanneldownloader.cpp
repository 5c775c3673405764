#include "news/rsschanneldownloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include "core/urlsetting.h"
#include "news/feedfetch.h"
#include "news/rsschanneldata.h"

RssChannelDownloader::RssChannelDownloader(QObject *parent) : QObject(parent) {}

RssChannelDownloader::~RssChannelDownloader() = default;

QUrl RssChannelDownloader::urlSetting(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return httpUrlSetting(settings, QStringLiteral("news/channelListUrl"));
}

void RssChannelDownloader::fetch()
{
    m_redirects = 0;
    get();
}

void RssChannelDownloader::get()
{
    if (!m_manager || !news::isFetchableUrl(m_url))
        return;
    QNetworkReply *reply = m_manager->get(news::feedRequest(m_url));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &RssChannelDownloader::replyFinished);
}

void RssChannelDownloader::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    const news::FetchAnswer answer = news::readAnswer(reply, m_url, m_redirects);
    switch (answer.kind) {
    case news::FetchAnswer::Redirect:
        // The new address serves the later downloads of this process too.
        m_url = answer.target;
        ++m_redirects;
        QTimer::singleShot(0, this, &RssChannelDownloader::get);
        return;
    case news::FetchAnswer::Failed:
        emit failed(answer.error);
        return;
    case news::FetchAnswer::Body:
        break;
    }
    if (!m_channelData || (answer.fromCache && !m_channelData->items().isEmpty()))
        return;
    QByteArray body = answer.body;
    QTextStream stream(&body, QIODevice::ReadOnly);
    stream.setCodec("UTF-8");
    stream.setAutoDetectUnicode(true);
    m_channelData->readChannels(stream);
}
