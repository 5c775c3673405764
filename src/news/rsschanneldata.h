#pragma once

// The program's one list of news channels (a title and a feed address each), kept in the
// per-user file "feeds.tab": one channel a line, the title and the address separated by a
// tab, "#" starting a comment line. The list is read one event-loop turn after the file name
// is set and then merged with the default list that the downloader fetches.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantHash>
#include <QVector>

class QTextStream;
class RssChannelDownloader;

class RssChannelData : public QObject
{
    Q_OBJECT

public:
    explicit RssChannelData(QObject *parent = nullptr);
    ~RssChannelData() override;

    // Stores the path and queues load() when it differs from the stored one.
    void setFileName(const QString &fileName);
    QString fileName() const { return m_fileName; }

    const QVector<QVariantHash> &items() const { return m_items; }
    RssChannelDownloader *downloader() const { return m_downloader; }

    // Appends a channel titled with its own address; returns its row.
    int addItem(const QUrl &url);
    void setItemTitle(int row, const QString &title);
    void setItemUrl(int row, const QString &url);

    // Merges the channel lines of the stream: comments, lines without a tab and channels
    // already listed are skipped; a CR before a line's end is not part of it.
    void readChannels(QTextStream &stream);
    // The text save() writes.
    QByteArray toFileContent() const;

public slots:
    void save();
    void removeItem(int row);

signals:
    void itemAdded(const QVariantHash &item);
    void itemChanged(int row);
    void itemRemoved(int row);
    void reset();

private slots:
    void load();

private:
    QString m_fileName;
    QVector<QVariantHash> m_items;
    RssChannelDownloader *m_downloader = nullptr;
};
