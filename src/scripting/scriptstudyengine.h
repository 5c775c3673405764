#pragma once

// The engine side of a script study. It lives in the study host process (studyhost/), on that
// process's one thread, with its QJSEngine, its "Plot" object and its copies of the broker's
// tables; the program talks to it through the host's messages and gets back plain values
// (scriptstudyrun.h). Nothing here waits for anything: the host runs one request at a time
// and the program's watchdog ends the host when one does not come back in time.
//
// Every run of the study's code has the script time limit (scripttimelimit.h).

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>

#include <QByteArray>
#include <QVariantList>

#include <functional>
#include <memory>

#include "plot/indicatorparameters.h"
#include "scripting/scriptordercall.h"
#include "scripting/scriptstudyrun.h"

class ScriptOrderObject;
class ScriptPlotObject;
class ScriptStudyTables;
class ScriptTimeLimit;

class ScriptStudyEngine : public QObject
{
    Q_OBJECT

public:
    // ordersAllowed: the study gets "Order" (with the tables), whose calls go to the order sink.
    explicit ScriptStudyEngine(bool ordersAllowed, QObject *parent = nullptr);
    ~ScriptStudyEngine() override;

    // What else is read of "obj" under the limit that reads its description.
    using Reading = std::function<void(const ScriptTimeLimit &limit, const QJSValue &obj)>;
    // Runs the study's text once, with the tables and "Order" when the load has tables,
    // prepares exec and the curves' entries, and tells what "obj" describes.
    ScriptStudyDescription load(const ScriptStudyLoad &load, const Reading &alsoRead = Reading());
    // Writes the pane's parameter values into obj.parameters, as text.
    void setParameters(const cxta::IndicatorParameters &parameters);
    // Runs exec (or the job's code) over the job's bars and sends finished().
    void run(const ScriptStudyJob &job);
    // Where the study's order calls go; it answers at once: empty when the order left,
    // otherwise why not (thrown in the script as "Order: <why>").
    using OrderSink = std::function<QString(const ScriptOrderCall &call)>;
    void setOrderSink(OrderSink sink) { m_orderSink = std::move(sink); }
    // The study's script engine; null before the load.
    QJSEngine *jsEngine() const { return m_engine; }

signals:
    void output(QString text);
    // A function the study left to run later (a handler of a signal, a promise's callback)
    // was stopped at the time limit: what the guard says of it.
    void callbackStopped(QString message);
    void finished(ScriptStudyResult result);
    // The script engine was made (at the start of the load): what the host interrupts when the
    // program lets go of a study whose request it is running.
    void engineMade(QJSEngine *engine);

private:
    bool runLimited(const std::function<void(const ScriptTimeLimit &)> &run);
    void describe(const ScriptTimeLimit &limit, ScriptStudyDescription *description);
    void takeTables(const ScriptTableSnapshot &tables);
    void readRows(const QJSValue &value, qint64 places, const ScriptTimeLimit &limit, ScriptStudyResult *result) const;

    bool m_ordersAllowed = false;
    OrderSink m_orderSink;
    QJSEngine *m_engine = nullptr;
    ScriptPlotObject *m_plot = nullptr;
    std::unique_ptr<ScriptStudyTables> m_tables;
    QJSValue m_obj;
    QJSValue m_exec;
    int m_curveCount = 0;
    int m_timeLimitMs = 0;
};
