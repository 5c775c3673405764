#pragma once

// The study files whose code ended a study host (a crash, memory run out) or ran past its time
// limit, kept across starts in the configuration folder. Without it a file that crashes the
// reading would cost a host at every start and every Rescan, and a study restored from a
// workspace would crash the chart's host again before the trader could see why.
//
// A file is known by its absolute path and a hash of its text: once the text has changed, the
// entry is no longer the file's (the trader mended it, or replaced it) and is ignored, and the
// next record or forget of any file drops it. Line ends count for nothing in the hash, so the
// same file read as text or as bytes is the same file.
//
// The record is a small INI file the program writes itself; it is still checked before it is
// read, like every INI file, and one that cannot be read safely counts as empty. Every call
// reads it afresh, so the windows of one program and its restarts agree on what it holds.

#include <QString>
#include <QVector>

struct AppServices;

class StudyFileFaults
{
public:
    struct Entry
    {
        QString path; // absolute
        QString textHash;
        QString reason;
    };

    // recordFile: the INI file the record lives in.
    explicit StudyFileFaults(QString recordFile);
    // The record of the services' configuration folder ("studyfilefaults.ini").
    static StudyFileFaults of(const AppServices &services);

    // Why the file, with this text, was recorded; empty when it was not, or its text changed.
    QString faultOf(const QString &filePath, const QString &text) const;
    // Records (or replaces) the file's entry.
    void record(const QString &filePath, const QString &text, const QString &reason);
    // Forgets the file: the trader asked for it to run again.
    void forget(const QString &filePath);

    QVector<Entry> entries() const;
    QString recordFile() const { return m_file; }

    static QString hashOf(const QString &text);

private:
    void write(const QVector<Entry> &entries, const Entry *added) const;

    QString m_file;
};
