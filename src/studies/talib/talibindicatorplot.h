#pragma once

// One TA-Lib function as a study of a chart: a pane of its own, or an overlay of the price
// pane for functions drawn on the prices' scale, with one curve per real output and, for the
// candlestick patterns, a triangle on every bar where the pattern fires. A recalculation runs
// the function over all bars, except after a live tick, where the functions that allow it
// carry their last values on (TAFunction::execTail); the curves show TA-Lib's output buffers
// without a copy.
// The settings come from an attributes object that the pane adopts.

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>

#include "plot/indicatorplot.h"
#include "studies/indicatorattributes.h"

class PlotCurve;
class TAFuncInfo;
class TAFunction;
class TALib;

class TaLibIndicatorPlot : public IndicatorPlot
{
    Q_OBJECT

public:
    TaLibIndicatorPlot(const QString &function, cxta::IndicatorAttributes *attributes, QWidget *parent = nullptr);
    ~TaLibIndicatorPlot() override;

    QString indicatorName() const override;
    QString indicatorType() const override;
    cxta::IndicatorParameters parameters() const override;
    // One pen per output curve, as the curves draw.
    QVector<QPen> pens() const override;

    // The adopted attributes, refreshed from the pane (pens, parameters, bars offset); null
    // before any was adopted.
    cxta::IndicatorAttributes *attributes();
    const TAFuncInfo *funcInfo() const { return m_info; }
    TAFunction *function() const { return m_function; }
    QString title() const { return m_title; }
    // Whether the last calculation failed (its curves are then empty).
    bool lastRunFailed() const { return m_lastRunFailed; }

    // The study dialog for this pane, made with the given parent, showing the adopted
    // attributes; accepting applies them here.
    bool editAttributes(QWidget *parent) override;

public Q_SLOTS:
    bool updateAll() override;
    void calculate() override;
    void setAttributes(cxta::IndicatorAttributes *attributes);
    void setParameters(cxta::IndicatorParameters parameters);

protected:
    void recalculateSpecific(int from) override;

private:
    // Binds the bars and runs the function: over all bars (from 0), or from bar `from` on
    // where only the bars from there changed since the previous run (a live tick).
    void run(int from);
    void rebuildTitle();
    void updateCurveTitles();
    void applyCurveStyles();
    void showResults();
    void clearResults();
    void showPatternMarkers(const QVector<int> &values);

    QPointer<cxta::IndicatorAttributes> m_attributes;
    TALib *m_library = nullptr;
    TAFuncInfo *m_info = nullptr;
    TAFunction *m_function = nullptr;
    // Computed price series bound to real inputs: TA-Lib holds pointers into them.
    QMap<int, QVector<double>> m_derivedInputs;
    // The price source of the previous run, whose inputs and state a tail carries on.
    int m_lastRunSource = -1;
    cxta::IndicatorParameters m_parameters;
    QString m_title;
    QString m_name;
    QVector<PlotCurve *> m_outputCurves;
    bool m_lastRunFailed = false;
};
