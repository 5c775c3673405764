#include "news/rsschanneldata.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include "news/rsschanneldownloader.h"

namespace {

const QString kTitle = QStringLiteral("title");
const QString kUrl = QStringLiteral("url");

// A tab or a line break inside a field would split the line on reading and lose the
// address, so they are written as blanks.
QString fieldText(const QVariant &value)
{
    QString text = value.type() == QVariant::Url ? value.toUrl().toString() : value.toString();
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

RssChannelData::RssChannelData(QObject *parent) : QObject(parent), m_downloader(new RssChannelDownloader(this))
{
    m_downloader->setChannelData(this);
}

RssChannelData::~RssChannelData() = default;

void RssChannelData::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    QTimer::singleShot(0, this, &RssChannelData::load);
}

int RssChannelData::addItem(const QUrl &url)
{
    QVariantHash item;
    item.insert(kTitle, url);
    item.insert(kUrl, url);
    m_items.append(item);
    emit itemAdded(item);
    return m_items.size() - 1;
}

void RssChannelData::setItemTitle(int row, const QString &title)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].insert(kTitle, title);
    emit itemChanged(row);
}

void RssChannelData::setItemUrl(int row, const QString &url)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].insert(kUrl, url);
    emit itemChanged(row);
}

void RssChannelData::readChannels(QTextStream &stream)
{
    // The channels listed, by title and address as they compare (their saved text): a
    // line is looked up here, not in a walk of the list, so a long list reads in linear
    // time. Neither text holds a tab, which makes the joined key unambiguous.
    const auto key = [](const QString &title, const QString &url) { return title + QLatin1Char('\t') + url; };
    QSet<QString> known;
    known.reserve(m_items.size());
    for (const QVariantHash &item : qAsConst(m_items))
        known.insert(key(fieldText(item.value(kTitle)), fieldText(item.value(kUrl))));

    const QString text = stream.readAll();
    for (QStringRef line : text.splitRef(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QVector<QStringRef> fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue;
        const QString title = fields.at(0).toString();
        // A carriage return or blank before a further field is no part of the address (a
        // CRLF list with a third column); kept, it would be lost at the next read of the file.
        const QString url = fields.at(1).trimmed().toString();
        if (known.contains(key(title, url)))
            continue;
        QVariantHash item;
        item.insert(kTitle, title);
        item.insert(kUrl, url);
        m_items.append(item);
        known.insert(key(fieldText(title), fieldText(url)));
        emit itemAdded(item);
    }
}

QByteArray RssChannelData::toFileContent() const
{
    QStringList lines;
    lines.reserve(m_items.size());
    for (const QVariantHash &item : m_items)
        lines << fieldText(item.value(kTitle)) + QLatin1Char('\t') + fieldText(item.value(kUrl));
    return lines.join(QLatin1Char('\n')).toUtf8();
}

void RssChannelData::load()
{
    m_items.clear();
    emit reset();
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        stream.setAutoDetectUnicode(true);
        readChannels(stream);
    }
    m_downloader->fetch();
}

void RssChannelData::save()
{
    // Written whole or not at all: a failed write keeps the old list.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(toFileContent());
    file.commit();
}

void RssChannelData::removeItem(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items.remove(row);
    emit itemRemoved(row);
}
