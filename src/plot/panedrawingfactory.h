#pragma once

// Makes drawings for one pane. This plain version makes the horizontal price lines that
// studies and scripts ask for; the drawing tools derive the full factory from it, and
// whoever builds a chart with them hands it to the pane (QTAChartPlot::setDrawingTools).

#include <QObject>

class QPen;
class QString;
class PlotMarker;
class QwtPlot;

class PaneDrawingFactory : public QObject
{
    Q_OBJECT

public:
    explicit PaneDrawingFactory(QwtPlot *pane);

    QwtPlot *pane() const { return m_pane; }

    // A selectable horizontal line at the value on the right value axis, labelled at its
    // bottom left; an empty label shows the axis's own text for the value. The marker
    // belongs to the pane.
    virtual PlotMarker *createHLineMarker(double value, const QPen &pen, const QString &label);

private:
    QwtPlot *m_pane;
};
