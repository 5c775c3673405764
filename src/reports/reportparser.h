#pragma once

// Reading the broker's XML account statement. statementreader walks one document and hands
// what it finds to a sink; ReportParser runs that walk on the global thread pool and posts
// the results to its target object's four slots by queued invocation, so the target (the
// statement downloader) and the models it feeds are only ever touched on their own thread.

#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QSharedPointer>
#include <QString>

#include <memory>

#include "reports/reportcells.h"

class QIODevice;
class QXmlStreamReader;

// What one document yields, in document order. finished() comes last, in every case.
class StatementSink
{
public:
    virtual ~StatementSink();
    virtual void status(const QString &message) = 0;
    virtual void parameters(const StringCell &parameters) = 0;
    virtual void table(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &columns) = 0;
    virtual void finished() = 0;
};

// Reads the whole document: the tables and parameters below a first element "report", then
// the status "Done" or, when the reader failed, "XML error, oops", then finished().
void readStatement(QXmlStreamReader &reader, StatementSink &sink);

// The target of a running parse, shared between the target's thread and the task. The
// target releases it when it dies; a task only posts while holding the lock and only to a
// target that is still there, so late results are dropped rather than sent to a dead
// object (results posted just before are removed with the object's pending events).
class ReportParseTarget
{
public:
    static QSharedPointer<ReportParseTarget> create(QObject *target);

    // Called by the target before it is destroyed; nothing is posted afterwards.
    void release();
    // Posts a queued invocation of the slot; false when the target is gone.
    bool post(const char *slot, QGenericArgument a0 = QGenericArgument(nullptr),
              QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument());

private:
    explicit ReportParseTarget(QObject *target) : m_target(target) {}

    QMutex m_mutex;
    QObject *m_target;
};

class ReportParser : public QRunnable
{
public:
    // Takes the input over (a buffer with a copy of the body, or the opened file); it is
    // closed and deleted when the task ends. The target must have the slots
    // slotStatusUpdate(QString), slotParameters(StringCell),
    // slotFinishedTable(QString,QList<VariantCell>,QList<StringCell>) and slotTablesLoaded().
    ReportParser(QSharedPointer<ReportParseTarget> target, QIODevice *input);
    ~ReportParser() override;

    void run() override;

private:
    QSharedPointer<ReportParseTarget> m_target;
    std::unique_ptr<QIODevice> m_input;
};
