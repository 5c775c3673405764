#pragma once

// Reading a study file (its top level, "obj" and what the study dialog shows) runs the file's
// code, and study files come from other people. The program never runs that code itself: a
// study host process reads the file and answers with plain values, so a file whose code
// crashes or never ends costs a host, never the program (studyhost.h).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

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
