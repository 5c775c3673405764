#pragma once

// A study whose values a user's JavaScript file computes. The file runs once, in an engine
// that belongs to this study alone, and leaves a global "obj": its "exec" returns one array
// per curve, newest bar first, and is called again on every change of the chart's bars. The
// file also names the study, its curves and their styles, its parameters, and whether it is
// drawn over the prices ("overlay") or in a pane of its own.
//
// The engine gets "Plot" (bars, index conversion, drawings; scriptplotobject.h) and the
// application globals of every engine, except that "Order" is given to a study only when
// "scripting/allowOrdersInStudies" is on: exec runs on every tick, so an order call in a
// study would send an order on every tick.
//
// The engine lives in the study host process (studyhost/studyhost.h), so a tick never waits for
// a script, and a script that crashes its engine or holds it past every limit costs the host,
// never the program. A change of the bars hands the host a copy of them, and the pane keeps
// showing its curves until the result comes back; the pane then puts the values on the curves
// and makes the drawings the run asked for. While a run is under way, later changes wait as
// one: only the newest is run next. Neither a run nor the pane's going away waits for the
// host: going away interrupts a run of the study's that the host is at and drops its engine.
//
// The file's top level runs once, in the study's engine in the host, with the same globals as
// exec (the tables and "Order" when exec has them). Making the pane waits for nothing: the
// file's text is read on a worker thread (studyfiletext.h), and the load goes to the host,
// whose description (name, curves, axis) comes back later. So the placement cannot come from
// the file: whoever makes the pane says it (the study dialog's reading, the group a study was
// stored in), and the pane keeps it; a file that names the other placement shows that once
// the study is added again. Until the description comes the pane has one empty curve, which
// the chart places like any other, and says that the study is loading; its curves are made
// when the description is known, where the chart put that one. A load that fails says why on
// the pane (and in the log): a file that cannot be read or is no study file, a top level that
// ran past the limit, a host that ended on it or could not start. The host gives a load twice
// the limit and a second from the moment it begins it; what the top level says comes out of
// scriptOutput like exec's output.
//
// When the host ends while it runs this study's request (a crash, or the watchdog ending a
// host that did not answer in time) the study is stopped, says why on its pane ("its script
// ended the study engine: ...") and the log names its file; it stays stopped as after a stop
// at the limit, below. When another study ended the host, the pane says the study engine is
// restarting, and the study is loaded again with its parameters in a new host and run over
// the bars as they are; the notice goes once its result is back.
//
// Every run of the file's code has the script time limit (scripttimelimit.h). An exec that
// does not return within it is interrupted, the curves are emptied and the log names the
// file, so an endless loop in a study costs one limit's wait of the host, not the
// program. The study then stays stopped, and says so on its pane, until its parameters are
// set again (the study dialog's OK) or its file changes on disk: running it on the next tick
// would only hold the host for another limit, tick after tick. A changed file is what
// the user fixed: its new text is loaded in a new engine and run. The file is followed only
// while the study is stopped (each follower holds a notification handle of the system, of
// which a user has few). The reload keeps the pane's curves and placement: a file that now
// names more curves or the other placement shows that once the study is added again.
//
// A study keeps at most ScriptStudyDrawings::kLimit drawings. One that asks for more is stopped
// the same way, its drawings and curves taken away, and its pane says why: each run would only
// add more, and every drawing costs the program memory and every repaint time.
//
// An error the file's top level, "info" or exec throws is shown on the pane and logged (once
// until the text changes), not only told to the Study Editor: a study on a chart has no other
// place to say why it draws nothing. So is the stop of a function the study left to run later
// (a handler of a table's signal, a promise's callback), which stays on the pane beside the
// top level's error until the text is loaded again.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

#include "app/facade/appservices.h"
#include "plot/indicatorplot.h"
#include "scripting/scriptstudyrun.h"
#include "studies/indicatorattributes.h"

class QForexConnect;
class PaneNoticeItem;
class ScriptFile;
class ScriptOrderObject;
struct ScriptOrderCall;
class ScriptStudyDrawings;
class StudyHost;
class StudyHostStudy;
struct StudyFileText;

// Where a script study goes on its chart; known before its file is.
enum class StudyPlacement { Pane, OverPrices };

class ScriptIndicatorPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    // host: the study host its engine lives in (a pane given none makes one of its own).
    // program: the study's text; when empty the text is read from filePath, off the GUI
    // thread, and a file on the record of faulty study files (studyfilefaults.h) makes the
    // study stopped with that reason: nothing of its file runs, the pane is named by the file
    // and says why, and the study is loaded once its parameters are set again or its file
    // changes. A null attributes object is taken as a new default one. forexConnect may be
    // null (no broker globals). The services' "config.ini" gives the time limit and whether
    // orders are allowed; errors and stops go to the services' log. A study whose script ends
    // the study host puts its file on that record.
    ScriptIndicatorPlot(const AppServices &services, StudyHost *host, const QString &filePath, QString program,
                        cxta::IndicatorAttributes *attributes, QForexConnect *forexConnect,
                        StudyPlacement placement = StudyPlacement::Pane, QWidget *parent = nullptr);
    ~ScriptIndicatorPlot() override;

    // The file name part of the path ("rsi.js"); empty for a study made from editor text.
    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;
    // One pen per curve, as the curves draw.
    QVector<QPen> pens() const override;

    QString filePath() const { return m_filePath; }
    // The study's text as it was last loaded (or is being loaded).
    QString source() const { return m_program; }
    // The held attributes with the pane's pens, the parameters and the bars offset written
    // into them; null when none are held.
    cxta::IndicatorAttributes *syncAttributes();
    // The study dialog in edit mode on this study's attributes.
    bool editAttributes(QWidget *parent) override;

    // Whether studies get "Order": "scripting/allowOrdersInStudies" of settingsFile (the
    // configuration folder's "config.ini"), off when missing.
    static bool ordersAllowedInStudies(const QString &settingsFile);

    int curveCount() const { return m_curveCount; }
    // The drawings the script made, by id.
    ScriptStudyDrawings *scriptDrawings() const { return m_drawings.get(); }
    // The values of the last result shown, per curve, oldest first.
    QVector<QVector<double>> lastValues() const { return m_lastValues; }
    // Whether its text is being read or its load waits for the host's description.
    bool isLoading() const { return m_loading; }
    // Whether the last exec was stopped at the time limit.
    bool lastRunInterrupted() const { return m_interrupted; }
    // Whether the study is stopped after an exec was interrupted, it kept too many drawings or
    // it ended the study host: it runs no more until its parameters are set again or its file
    // changes.
    bool isStopped() const { return m_stopped; }
    // Whether it is stopped because its script ended the study host.
    bool endedHost() const { return m_endedHost; }
    // The study's handle in the host.
    StudyHostStudy *hostStudy() const { return m_study.get(); }
    // The text shown on the pane (an error or the stop); empty when none is shown.
    QString notice() const;
    // The item that shows it, attached to the pane that draws the curves while shown; its
    // lines wrap to the pane's width.
    PaneNoticeItem *noticeItem() const { return m_notice; }
    // Whether a run is under way in the host, and whether another waits for it.
    bool isRunning() const { return m_running; }
    bool hasPendingRun() const { return m_pending != nullptr; }
    // How long the engine worked on the last result shown (in the host), in nanoseconds.
    qint64 lastExecNs() const { return m_lastExecNs; }

    // Evaluates code in the study's engine, over the bars as they are now, after the runs
    // already asked for; evaluated() tells the value. For the study editor and tests.
    void evaluate(const QString &code);

signals:
    void scriptOutput(QString);
    // A run's result is on the curves (and its drawings on the pane).
    void resultApplied();
    // The value of evaluate()'s code (an error's text when isError).
    void evaluated(QVariant value, bool isError);
    // The load (or the reading of the file before it) is over: described, stopped or failed.
    void loadFinished();

public slots:
    bool updateAll() override;
    void calculate() override;
    void setAttributes(cxta::IndicatorAttributes *attributes);
    void setParameters(cxta::IndicatorParameters parameters);
    void setPriceStudy(bool value);
    void setStudyMax(double max);
    void setStudyMin(double min);
    void setStudyMinMax(double min, double max);

public:
    Q_INVOKABLE void debug(QString msg);

private slots:
    void applyResult(ScriptStudyResult result);
    // The guard stopped a function the study left to run later.
    void reportCallbackStopped(const QString &message);
    // The followed file changed while the study was stopped: loads its text anew and runs it.
    void reloadChangedFile();
    // The host ended: this study's request ended it (culprit), or it is loaded again.
    void hostEnded(const QString &reason, bool culprit);
    // No host could run the study's request.
    void refused(const QString &reason);
    // The host's answer to the load: makes the curves, or says why there are none.
    void applyLoadedDescription(const ScriptStudyDescription &description);
    void reloadedInNewHost(const ScriptStudyDescription &description);
    // A call of the study's "Order", made with the order object beside the broker: empty when
    // the order left, otherwise why not (what the script is thrown).
    QString sendOrder(const ScriptOrderCall &call);

private:
    // Reads the study's file off the GUI thread, then loads its text (readText).
    void readAndLoad();
    void textRead(const StudyFileText &text);
    // Has the host load the program in a new engine; the description comes later.
    void startEngine(const QString &program);
    // The pane says it loads; one empty curve holds its place until its curves are made.
    void showLoading();
    void placeHolder();
    void endLoading();
    // Stops the study for ending the host, and says so.
    void stopAsCulprit(const QString &reason);
    // Made stopped for what its file did before (stoppedReason), without loading it.
    void stopUnloaded(const QString &reason);
    // Loads the text of a study made stopped, once it may run.
    void loadUnloaded();
    // The file's name, or "The study" for editor text; and how a stopped study runs again.
    QString studyName() const;
    QString runsAgainText() const;
    // Names the pane, makes its curves and sets overlay and axis as the file describes them;
    // after a reload only names the pane and its curves and sets the axis.
    void applyDescription(const ScriptStudyDescription &description);
    // Follows the study's file on disk while stopped; drops the follower otherwise.
    void followFile(bool follow);
    ScriptStudyJob makeJob() const;
    // The broker's tables as they are now; false (and nothing taken) when they are not loaded.
    bool snapshotTables(ScriptTableSnapshot *tables) const;
    void send(const ScriptStudyJob &job);
    void applyPens();
    void showValues(const QVector<QVector<double>> &rows);
    void clearCurves();
    // Clears the curves and repaints what showed them, value tags included.
    void clearShownValues();
    // The chart has no bars (any more): nothing of the earlier ones is shown.
    void clearGoneBars();
    void reportInterrupted(const QString &where);
    // Stops the study for keeping more drawings than ScriptStudyDrawings::kLimit, and says so.
    void stopForDrawings();
    // Shows the text on the pane the curves are drawn on (none: hides it); logs logText as an
    // error when there is one and it differs from the last text logged.
    void setNotice(const QString &text, const QString &logText = QString());
    // What the pane says while exec has nothing to say: the top level's error and the
    // functions stopped at the limit outside exec, a line each.
    QString standingNotice() const;
    void placeNotice();
    // Follows the pane the notice is attached to (none: null).
    void watchNoticePane(QwtPlot *pane);
    // A script error as the log and the study's output tell it, with the file's whole path.
    QString errorMessage(const QString &errorText) const;
    // The same on the pane, with the file's name only: a whole path filled a small pane's
    // lines before the error itself was reached.
    QString errorNotice(const QString &errorText) const;

    const AppServices m_services;
    QString m_filePath;
    QString m_program;
    QPointer<cxta::IndicatorAttributes> m_attributes;
    QPointer<QForexConnect> m_forexConnect;
    ScriptOrderObject *m_order = nullptr;
    std::unique_ptr<StudyHostStudy> m_study;
    std::unique_ptr<ScriptStudyDrawings> m_drawings;
    std::unique_ptr<ScriptStudyJob> m_pending;
    QVector<QVector<double>> m_lastValues;
    int m_curveCount = 0;
    int m_timeLimitMs = 0;
    qint64 m_lastExecNs = 0;
    bool m_running = false;
    bool m_interrupted = false;
    bool m_stopped = false;
    bool m_endedHost = false;
    bool m_restarting = false;
    bool m_constructed = false;
    bool m_unloaded = false; // its text is not loaded (made stopped, or loading): its curves are not made
    bool m_loading = false;
    PaneNoticeItem *m_notice = nullptr;
    QwtPlot *m_noticePane = nullptr; // where the notice is attached
    QMetaObject::Connection m_noticePaneWatch;
    ScriptFile *m_file = nullptr; // follows the file while the study is stopped
    QString m_loggedNotice;
    QString m_loadError; // what the top level threw, shown while exec has nothing to say
    QStringList m_stoppedCallbacks; // the notices of functions stopped outside exec
    cxta::IndicatorParameters m_parameters;
};
