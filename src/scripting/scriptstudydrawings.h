#pragma once

// The drawings a script study's "Plot" asked for, made on the GUI thread: the study's engine
// records its drawing calls (scriptplotobject.h) and the pane carries them out here, in call
// order, when the run's result arrives. Each drawing is kept under the id the script chose;
// the same id replaces the older drawing.
//
// The drawings are attached to the pane but kept out of its list of user drawings, so the
// user does not edit or save them (the script draws them again on its next run) and only the
// script takes them away.

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "scripting/scriptstudyrun.h"

class DrawingFactory;
class QTAChartPlot;
class QwtPlotItem;

class ScriptStudyDrawings
{
public:
    explicit ScriptStudyDrawings(QTAChartPlot *pane);

    // Carries out the commands; true when one of them asked for a repaint.
    bool apply(const QVector<ScriptDrawingCommand> &commands);

    // The ids in use, in id order.
    QStringList drawingIds() const { return m_drawings.keys(); }
    QwtPlotItem *drawing(const QString &id) const { return m_drawings.value(id); }
    // Takes every drawing off the pane (the study's text was replaced).
    void removeAll();

private:
    void remove(const QString &id);
    // The pane's factory, the drawing tools' one installed first when the pane has only its
    // plain helpers (a study not yet shown on a chart).
    DrawingFactory *factory() const;
    QwtPlotItem *make(const ScriptDrawingCommand &command);
    // Keeps the item under the id, taking an older one of that id off the pane.
    void store(const QString &id, QwtPlotItem *item);
    // Takes an item off the pane and frees it; one the pane no longer holds is left alone.
    void discard(QwtPlotItem *item);

    QPointer<QTAChartPlot> m_pane;
    QMap<QString, QwtPlotItem *> m_drawings;
};
