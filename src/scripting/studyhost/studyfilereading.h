#pragma once

// Reading a study file (its top level, "obj" and what the study dialog shows) runs the file's
// code, and study files come from other people. The program never runs that code itself: a
// study host process reads the file and answers with plain values, so a file whose code
// crashes or never ends costs a host, never the program (studyhost.h).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "scripting/scriptstudyrun.h"

// What reading a study file told.
struct StudyFileReading
{
    enum Outcome {
        NotRead,   // no host could be started (reason says why)
        Read,      // the host read the file and answered
        Stopped,   // the file's code ran past the time limit and was stopped (reason says so)
        EndedHost, // the file's code ended the study host (reason: how, e.g. "it crashed (signal 11)")
    };

    struct Parameter
    {
        QString name;
        QString defaultText;
        QVariant defaultValue;
        QVariant value;
        bool hasValue = false; // "value" was neither undefined nor null
    };

    Outcome outcome = NotRead;
    QString reason;
    // Name, overlay, curves and axis, as a study loaded from the file describes itself; its
    // errorText is what the top level or "info" threw.
    ScriptStudyDescription description;
    QString help; // what obj.help() returned, as text
    QVector<Parameter> parameters;
    QStringList outputNames;

    // Why a reading that was not Read told nothing of the file, as a clause ("its script ended
    // the study engine: it crashed (signal 11)"); timeLimitMs is the limit it was read with.
    QString unreadReason(int timeLimitMs) const;
};

class StudyFileReader
{
public:
    virtual ~StudyFileReader() = default;

    // Reads program (the text of filePath) in a host and calls done once, on the calling
    // thread, with what it told; never when context is gone first. Returns at once.
    virtual void read(const QString &program, const QString &filePath, int timeLimitMs, QObject *context,
                      std::function<void(const StudyFileReading &)> done)
        = 0;
    // The same, waiting for the answer: no longer than the host is given for a reading (its
    // time limit twice and a second), since a host that does not answer by then is ended.
    virtual StudyFileReading readAndWait(const QString &program, const QString &filePath, int timeLimitMs) = 0;
};

// The program's reader of study files: the Custom Studies scan and the study dialog read
// through it (the study editor's Evaluate makes a pane, which runs in the charts' host). It has a host of its own, apart from the one that runs the studies on
// the charts, so that a file read for the menu cannot end the studies being drawn.
StudyFileReader *studyFileReader();
