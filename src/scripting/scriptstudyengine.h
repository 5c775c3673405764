#pragma once

// The engine side of a script study: lives on the study thread (scriptstudythread.h) and is
// made, used and deleted there only, with its QJSEngine, its "Plot" object and its copies of
// the broker's tables. The pane (ScriptIndicatorPlot) talks to it by queued calls and gets
// back plain values (scriptstudyrun.h).
//
// The pane waits for its engine once: when it is made, for the file's top level to run and
// describe the study (loadAndWait). The wait lasts while the thread gets on with its work and
// ends when it is stuck or stopped, so such a thread costs the pane its curves, never the
// program. Nothing the engine does waits for the GUI thread, so the wait cannot deadlock.
//
// Every run of the study's code has the script time limit (scripttimelimit.h). The pane may
// also interrupt a run at any time through the shared link, which it does when it goes away.

#include <QJSValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "plot/indicatorparameters.h"
#include "scripting/scriptstudyrun.h"

class QJSEngine;
class ScriptOrderObject;
class ScriptPlotObject;
class ScriptStudyLink;
class ScriptStudyTables;
class ScriptTimeLimit;

class ScriptStudyEngine : public QObject
{
    Q_OBJECT

public:
    // order: the GUI thread's order object the engine's "Order" forwards to, or null for a
    // study without orders; the engine takes it over (it is deleted on its own thread).
    ScriptStudyEngine(std::shared_ptr<ScriptStudyLink> link, ScriptOrderObject *order);
    ~ScriptStudyEngine() override;

    // The pane's thread: has the study thread load the file (ahead of the runs posted after
    // the ones it is working through) and waits for the description. It gives up when the
    // thread starts nothing new for stuckMs, or is not running: the description then comes
    // back with answered false.
    ScriptStudyDescription loadAndWait(const ScriptStudyLoad &load, int stuckMs);
    // Study thread only. Runs the study's text once, with the tables and "Order" when the load
    // has tables, prepares exec and the curves' entries, and tells what "obj" describes.
    ScriptStudyDescription load(const ScriptStudyLoad &load);
    // Writes the pane's parameter values into obj.parameters, as text.
    void setParameters(const cxta::IndicatorParameters &parameters);
    // Runs exec (or the job's code) over the job's bars and sends finished().
    void run(const ScriptStudyJob &job);

signals:
    void output(QString text);
    // A function the study left to run later (a handler of a signal, a promise's callback)
    // was stopped at the time limit: what the guard says of it.
    void callbackStopped(QString message);
    void finished(ScriptStudyResult result);

protected:
    bool event(QEvent *event) override;

private:
    bool runLimited(const std::function<void(const ScriptTimeLimit &)> &run);
    void describe(const ScriptTimeLimit &limit, ScriptStudyDescription *description);
    void takeTables(const ScriptTableSnapshot &tables);
    void readRows(const QJSValue &value, qint64 places, const ScriptTimeLimit &limit, ScriptStudyResult *result) const;

    std::shared_ptr<ScriptStudyLink> m_link;
    ScriptOrderObject *m_order = nullptr;
    QJSEngine *m_engine = nullptr;
    ScriptPlotObject *m_plot = nullptr;
    std::unique_ptr<ScriptStudyTables> m_tables;
    QJSValue m_obj;
    QJSValue m_exec;
    int m_curveCount = 0;
    int m_timeLimitMs = 0;
};
