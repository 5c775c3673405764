#pragma once

// Reading the text of a study or script file. The files come from the "indicators" and
// "scripts" folders, where anything can lie: a file of a gigabyte, a link to /dev/zero, a
// named pipe that no one writes to. Read whole on the GUI thread, each of those held the
// window back for a minute or grew the program until it was killed, at every start. So every
// place that reads such a file (the Custom Studies scan, adding or restoring a study, the
// check against the record of faulty study files, Run Script) reads it here: the file is
// opened without blocking, its kind and size are checked on the open file (links resolved),
// and only a regular file no larger than kMaxStudyFileBytes is read. A study file is source
// text; 4 MiB is far beyond any study written by hand, and small enough that reading it
// costs the worker a few milliseconds.
//
// readStudyFileTexts() does the reading on a worker thread of the global thread pool and
// hands the texts back as values on the thread of its context; the GUI never waits for a
// disk, a pipe or a device.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QObject;

// The largest study or script file that is read.
constexpr qint64 kMaxStudyFileBytes = 4 * 1024 * 1024;

struct StudyFileText
{
    enum Status {
        Read,       // text holds the whole file (line ends as "\n")
        Missing,    // it does not exist (or a link points nowhere)
        NotRegular, // a device, pipe, socket or folder, or a link to one
        TooLarge,   // larger than the bound
        Unreadable, // it exists but could not be opened or read
    };

    QString path;
    Status status = Missing;
    QString text;
    qint64 size = 0; // bytes, as the open file told

    bool isRead() const { return status == Read; }
    // Why it was not read, as a clause ("it is not a regular file (a named pipe)"); empty when
    // it was.
    QString reason;
};

// Reads one file, checking it first as above. Safe on any thread; blocks only on the disk.
StudyFileText readStudyFileText(const QString &path, qint64 maxBytes = kMaxStudyFileBytes);

// Reads the files on a worker thread, in order, and calls done once with the results, on
// context's thread; never when context is gone first. Returns at once.
void readStudyFileTexts(const QStringList &paths, QObject *context,
                        std::function<void(const QVector<StudyFileText> &)> done,
                        qint64 maxBytes = kMaxStudyFileBytes);
