#include "news/rssfeeddata.h"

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

RssFeedData::RssFeedData(QObject *parent)
    : QObject(parent), m_fetcher(new news::FeedFetcher(this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kRefreshInterval);
    // The minute's refresh asks the server itself: a feed that calls its answer fresh for
    // longer would otherwise be answered from the disk cache, and new items would wait for
    // the cached copy to grow old.
    connect(m_timer, &QTimer::timeout, this, &RssFeedData::reload);
    connect(m_fetcher, &news::FeedFetcher::bodyReceived, this, &RssFeedData::answerReceived);
    connect(m_fetcher, &news::FeedFetcher::failed, this, &RssFeedData::answerFailed);
}

RssFeedData::~RssFeedData() = default;

void RssFeedData::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_fetcher->setNetworkAccessManager(manager);
}

QUrl RssFeedData::url() const
{
    return m_fetcher->url();
}

void RssFeedData::setUrl(const QUrl &url)
{
    if (url == m_fetcher->url() || !url.isValid())
        return;
    m_fetcher->setUrl(url);
    m_items.clear();
    m_known.clear();
    m_title.clear();
    emit feedUrlChanged(url);
}

void RssFeedData::setUrl(const QString &url)
{
    setUrl(QUrl(url, QUrl::TolerantMode));
}

void RssFeedData::fetch()
{
    m_fetcher->fetch(false);
}

void RssFeedData::reload()
{
    m_fetcher->fetch(true);
}

void RssFeedData::answerFailed(const QString &error)
{
    emit fetchFailed(error);
    m_timer->start();
}

void RssFeedData::answerReceived(const QByteArray &body, bool fromCache)
{
    if (fromCache && !m_items.isEmpty())
        return;
    readDocument(body);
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
            m_known.insert(item);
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
        if (m_known.count(item) > 0)
            break;
        m_items.insert(row, item);
        m_known.insert(item);
        emit itemInserted(row, item);
        ++row;
    }
}

std::size_t RssFeedData::ItemHash::operator()(const QVariantHash &item) const
{
    // Items hold texts only (readItem makes them), so a value's text is what it compares.
    quint64 sum = quint64(item.size());
    for (auto it = item.cbegin(); it != item.cend(); ++it) {
        quint64 entry = (quint64(qHash(it.key())) << 32) | qHash(it.value().toString());
        entry *= Q_UINT64_C(0x9e3779b97f4a7c15);
        sum += entry ^ (entry >> 29);
    }
    return std::size_t(sum);
}

void RssFeedData::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit feedTitleChanged(title);
}
