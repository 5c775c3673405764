#pragma once

// The engine side of a script study: lives on the study thread (scriptstudythread.h) and is
// made, used and deleted there only, with its QJSEngine, its "Plot" object and its copies of
// the broker's tables. The pane (ScriptIndicatorPlot) talks to it by queued calls and gets
// back plain values (scriptstudyrun.h); it never waits for it.
//
// Every run of the study's code has the script time limit (scripttimelimit.h). The pane may
// also interrupt a run at any time through the shared link, which it does when it goes away.

#include <QJSValue>
#include <QObject>
#include <QString>

#include <memory>

#include "plot/indicatorparameters.h"
#include "scripting/scriptstudyrun.h"

class QJSEngine;
class ScriptOrderObject;
class ScriptPlotObject;
class ScriptStudyLink;
class ScriptStudyTables;

class ScriptStudyEngine : public QObject
{
    Q_OBJECT

public:
    // order: the GUI thread's order object the engine's "Order" forwards to, or null for a
    // study without orders; the engine takes it over (it is deleted on its own thread).
    ScriptStudyEngine(std::shared_ptr<ScriptStudyLink> link, ScriptOrderObject *order);
    ~ScriptStudyEngine() override;

    // Study thread only. Evaluates the study's text and prepares exec and the curves' entries.
    void load(const QString &program, const QString &filePath, int timeLimitMs);
    // Writes the pane's parameter values into obj.parameters, as text.
    void setParameters(const cxta::IndicatorParameters &parameters);
    // Runs exec (or the job's code) over the job's bars and sends finished().
    void run(const ScriptStudyJob &job);

signals:
    void output(QString text);
    void finished(ScriptStudyResult result);

private:
    bool runLimited(const std::function<void()> &run);
    void takeTables(const ScriptTableSnapshot &tables);
    void readRows(const QJSValue &value, qint64 places, ScriptStudyResult *result) const;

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
