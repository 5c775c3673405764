#include "news/rssfeeddata.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QXmlStreamReader>

#include "news/feedfetch.h"

namespace {

// The text right after a start element: character data and CDATA sections that follow one
// another are joined, so a CDATA description after a line break is read whole. Leaves the
// reader on the first token that is not text; false when there was none.
bool readText(QXmlStreamReader &xml, QString *text)
{
    bool found = false;
    while (xml.readNext() == QXmlStreamReader::Characters) {
        text->append(xml.text());
        found = true;
    }
    return found;
}

// Positioned on the start of an "item": every inner element whose first token is text gives
// its name that text; nested elements go into the same hash.
QVariantHash readItem(QXmlStreamReader &xml)
{
    QVariantHash item;
    xml.readNext();
    while (!xml.atEnd()) {
        if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("item"))
            break;
        if (xml.isStartElement()) {
            const QString name = xml.qualifiedName().toString();
            QString text;
            if (readText(xml, &text))
                item.insert(name, text);
            continue; // the reader stands on the token after the text
        }
        xml.readNext();
    }
    return item;
}

} // namespace

RssFeedData::RssFeedData(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kRefreshInterval);
    connect(m_timer, &QTimer::timeout, this, &RssFeedData::fetch);
}

RssFeedData::~RssFeedData() = default;

void RssFeedData::setUrl(const QUrl &url)
{
    if (url == m_url || !url.isValid())
        return;
    m_url = url;
    m_items.clear();
    m_title.clear();
    emit feedUrlChanged(url);
}

void RssFeedData::setUrl(const QString &url)
{
    setUrl(QUrl(url, QUrl::TolerantMode));
}

void RssFeedData::fetch()
{
    m_redirects = 0;
    get(false);
}

void RssFeedData::reload()
{
    m_redirects = 0;
    get(true);
}

void RssFeedData::get(bool alwaysNetwork)
{
    if (!m_manager || m_url.isEmpty())
        return;
    if (!news::isFetchableUrl(m_url)) {
        emit fetchFailed(tr("Only http and https feeds are read: %1").arg(m_url.toDisplayString()));
        return;
    }
    m_alwaysNetwork = alwaysNetwork;
    QNetworkReply *reply = m_manager->get(news::feedRequest(m_url, alwaysNetwork));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &RssFeedData::replyFinished);
}

void RssFeedData::followRedirect()
{
    get(m_alwaysNetwork);
}

void RssFeedData::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    const news::FetchAnswer answer = news::readAnswer(reply, m_url, m_redirects);
    switch (answer.kind) {
    case news::FetchAnswer::Redirect:
        // The feed moved: the items stay, the new address serves later refreshes.
        m_url = answer.target;
        ++m_redirects;
        QTimer::singleShot(0, this, &RssFeedData::followRedirect);
        return;
    case news::FetchAnswer::Failed:
        emit fetchFailed(answer.error);
        m_timer->start();
        return;
    case news::FetchAnswer::Body:
        break;
    }
    if (answer.fromCache && !m_items.isEmpty())
        return;
    readDocument(answer.body);
    m_timer->start();
}

bool RssFeedData::readDocument(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    bool rss = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.qualifiedName() == QLatin1String("rss")) {
            rss = true;
            break;
        }
    }
    if (!rss)
        return false;
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    if (!xml.isStartElement() || xml.qualifiedName() != QLatin1String("channel"))
        return false;

    if (m_items.isEmpty())
        readFirst(xml);
    else
        readRefresh(xml);
    emit dataFetched();
    return true;
}

void RssFeedData::readFirst(QXmlStreamReader &xml)
{
    xml.readNext();
    while (!xml.atEnd()) {
        if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("item")) {
            const QVariantHash item = readItem(xml);
            m_items.append(item);
            emit itemAdded(item);
        } else if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("title")) {
            // Every title outside the items counts; the last one read (a channel image's
            // title after the channel's own) wins.
            QString text;
            if (readText(xml, &text))
                setTitle(text);
            continue;
        }
        xml.readNext();
    }
}

void RssFeedData::readRefresh(QXmlStreamReader &xml)
{
    int row = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.qualifiedName() != QLatin1String("item"))
            continue;
        const QVariantHash item = readItem(xml);
        // The feed lists its newest items first: the first known one ends the new ones.
        if (m_items.contains(item))
            break;
        m_items.insert(row, item);
        emit itemInserted(row, item);
        ++row;
    }
}

void RssFeedData::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit feedTitleChanged(title);
}
