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
// Every run of the file's code has the script time limit (scripttimelimit.h). An exec that
// does not return within it is interrupted, the curves are emptied and the log names the
// file, so an endless loop in a study costs one limit's wait, not the program.

#include <QJSValue>
#include <QPointer>
#include <QString>

#include <functional>

#include "plot/indicatorplot.h"
#include "studies/indicatorattributes.h"

class QForexConnect;
class QJSEngine;
class ScriptOrvaneObject;
class ScriptPlotObject;

class ScriptIndicatorPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    // program: the study's text; when empty the text is read from filePath. A null attributes
    // object is taken as a new default one. forexConnect may be null (no broker globals).
    ScriptIndicatorPlot(const QString &filePath, QString program, cxta::IndicatorAttributes *attributes,
                        QForexConnect *forexConnect, QWidget *parent = nullptr);
    ~ScriptIndicatorPlot() override;

    // The file name part of the path ("rsi.js"); empty for a study made from editor text.
    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;
    // One pen per curve, as the curves draw.
    QVector<QPen> pens() const override;

    QString filePath() const { return m_filePath; }
    // The study file's text as it is on disk now.
    QString source() const;
    // The held attributes with the pane's pens, the parameters and the bars offset written
    // into them; null when none are held.
    cxta::IndicatorAttributes *syncAttributes();
    // The study dialog in edit mode on this study's attributes.
    bool editAttributes(QWidget *parent) override;

    // A whole UTF-8 text file; empty when it cannot be read.
    static QString readFile(const QString &path);
    // Whether studies get "Order": "scripting/allowOrdersInStudies" of "config.ini", off when
    // missing.
    static bool ordersAllowedInStudies();

    QJSEngine *engine() const { return m_engine; }
    ScriptPlotObject *plotObject() const { return m_plot; }
    QJSValue studyObject() const { return m_obj; }
    QJSValue lastResult() const { return m_lastResult; }
    int curveCount() const { return m_curveCount; }
    // Whether the last exec was stopped at the time limit.
    bool lastRunInterrupted() const { return m_interrupted; }

signals:
    void scriptOutput(QString);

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

protected:
    void recalculateSpecific(int from) override;

private:
    // Runs a piece of the study's code under the time limit; false when it was interrupted.
    bool runLimited(const std::function<void()> &run);
    void createCurves();
    void applyPens();
    void showResult();
    void clearCurves();
    void reportInterrupted(const QString &where);

    QString m_filePath;
    QString m_program;
    QPointer<cxta::IndicatorAttributes> m_attributes;
    QJSEngine *m_engine = nullptr;
    ScriptOrvaneObject *m_orvane = nullptr;
    ScriptPlotObject *m_plot = nullptr;
    QJSValue m_obj;
    QJSValue m_exec;
    QJSValue m_lastResult;
    int m_curveCount = 0;
    int m_timeLimitMs = 0;
    bool m_interrupted = false;
    cxta::IndicatorParameters m_parameters;
};
