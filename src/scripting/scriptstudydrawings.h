#pragma once

// The drawings a script study's "Plot" asked for, made on the GUI thread: the study's engine
// records its drawing calls (scriptplotobject.h) and the pane carries them out here, in call
// order, when the run's result arrives. Each drawing is kept under the id the script chose;
// the same id replaces the older drawing.
//
// The drawings go where the study is shown: its own pane, or the price pane for an overlay
// (whose own pane the chart keeps hidden). The study hands the chart an empty, hidden item
// among its pane items, which the chart puts on the price pane with an overlay's other items:
// where that item is, the drawings go, a study without curves as well. Drawings made before
// the chart took the overlay follow at the next result. They are attached to that pane but kept
// out of its list of user drawings, so the user does not edit or save them (the script draws
// them again on its next run) and only the script, or the study's going, takes them away.
//
// A study keeps at most kLimit drawings. Every drawing is an item the pane walks at each
// repaint and memory of the program; a study that adds new ids at every
// run would otherwise grow the program without end and slow every chart it shares the GUI
// thread with. A run that would pass the bound makes none of the drawings past it and says so
// (Applied::overLimit); the study then stops (scriptindicatorplot.h). A run's commands come
// with only what the run left (scriptplotobject.h), so a script that redraws an id many times
// in one exec costs one item.

#include <QHash>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "scripting/scriptstudyrun.h"

class DrawingFactory;
class IndicatorPlot;
class QTAChartPlot;
class QwtPlotItem;

class ScriptStudyDrawings
{
public:
    // The most drawings one study keeps: a mark and a label on each of the thousand bars a
    // wide chart shows at once. A run that redraws this many replaces them in about one 16 ms
    // frame, and a repaint of the pane with them takes one or two milliseconds; at 5,000 the
    // redraw took about four frames (doc/benchmarks.md).
    static constexpr int kLimit = 2000;

    struct Applied
    {
        bool repaint = false;   // a command asked for a repaint
        bool overLimit = false; // the run wanted more than kLimit drawings; those past it were not made
    };

    // study: the study whose drawings these are; they are shown where it is.
    explicit ScriptStudyDrawings(IndicatorPlot *study);
    // Takes the drawings off the pane that shows them.
    ~ScriptStudyDrawings();
    ScriptStudyDrawings(const ScriptStudyDrawings &) = delete;
    ScriptStudyDrawings &operator=(const ScriptStudyDrawings &) = delete;

    Applied apply(const QVector<ScriptDrawingCommand> &commands);

    // The ids in use, in id order.
    QStringList drawingIds() const;
    int count() const { return m_drawings.size(); }
    QwtPlotItem *drawing(const QString &id) const { return m_drawings.value(id); }
    // The pane the drawings are attached to.
    QTAChartPlot *pane() const { return m_shownOn; }
    // Takes every drawing off the pane (the study's text was replaced, or it stopped).
    void removeAll();

private:
    // Where the study is shown now; the drawings made earlier move there.
    void followStudy();
    void remove(const QString &id);
    // Takes every drawing off the pane; repaint: the pane repaints once after.
    void takeAll(bool repaint);
    // The pane's factory, the drawing tools' one installed first when the pane has only its
    // plain helpers (a study not yet shown on a chart).
    DrawingFactory *factory() const;
    QwtPlotItem *make(const ScriptDrawingCommand &command);
    // Keeps the item under the id, taking an older one of that id off the pane.
    void store(const QString &id, QwtPlotItem *item);
    // Takes an item off the pane and frees it. Once the pane is gone, so is the item: a plot
    // deletes the items still attached to it.
    void discard(QwtPlotItem *item);

    QPointer<IndicatorPlot> m_study;
    // Put on the pane that shows an overlay, by the chart (IndicatorPlot::addIndicatorPlotItem).
    QSharedPointer<QwtPlotItem> m_anchor;
    QPointer<QTAChartPlot> m_shownOn;
    QHash<QString, QwtPlotItem *> m_drawings;
};
