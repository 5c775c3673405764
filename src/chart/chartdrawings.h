#pragma once

// The drawings of a chart window and the commands on them: the interaction mode and drawing
// tool every pane uses, a finished pick turned into a drawing, the edit commands on the
// selected drawings (each on the pane that holds the focus), pen and brush of the format bar,
// the order and erasing of one item from its context menu, the attribute editor of a
// drawing, and which drawings a symbol shows. The panes keep the drawings and their item
// editors; this part only asks them.
//
// GUI thread only.

#include <QBrush>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "plot/orvane.h"

class CandleStream;
class ChartSelection;
class ChartStudies;
class QAction;
class QTAChartPlot;
class QWidget;
class QwtPlotItem;

class ChartDrawings : public QObject
{
    Q_OBJECT

public:
    // The studies list the panes, the stream names the symbol, the selection holds the last
    // pick (none owned); dialogs and notes open on the chart widget.
    ChartDrawings(ChartStudies *studies, CandleStream *stream, ChartSelection *selection, QWidget *chart);

    int chartAction() const { return m_chartAction; }
    int rubberBand() const { return m_rubberBand; }
    // The pane whose item editor last reported a change of its selection, while it lives.
    QTAChartPlot *activePane() const;

    // Lets the pane's picker feed the selection and its item editor ask for attributes.
    void wirePane(QTAChartPlot *pane);
    // A new study pane takes the current mode and tool and follows later tool changes.
    void adoptStudyPane(QTAChartPlot *pane);

    // A tool-box action: its "rubberBand" property picks the tool, its data the mode.
    void takeToolBoxAction(QAction *action);
    void activateTool(Orvane::ChartAction action);
    // Every pane's pick in progress ends with nothing made (the chart shows another symbol).
    void endPicks();
    QwtPlotItem *createDrawing(QVariantMap options);

    void clearSelection();
    void removeSelectedItems();
    void removeAllForSymbol(const QString &symbol);
    bool hasVisibleDrawing() const;
    void cut();
    void copy();
    void paste();
    void deleteSelected();
    void selectAll();
    void duplicate();
    void deselect();
    void setItemBrush(const QBrush &brush);
    void setItemPen(const QPen &pen);
    void setRubberBandPen(const QPen &pen);

    // The item editor that sent a selection change makes its pane the active one.
    void takeSelectionChange(QObject *editor);
    void editDrawingAttributes(QwtPlotItem *item);
    void showForSymbol(const QString &symbol);
    void showForSymbol(QTAChartPlot *pane, const QString &symbol);

    // The context menu's item entries carry their item; the item's own pane editor acts.
    void editItemAttributes(QObject *menuEntry);
    void bringToFront(QObject *menuEntry);
    void bringForward(QObject *menuEntry);
    void sendBackward(QObject *menuEntry);
    void sendToBack(QObject *menuEntry);
    void eraseItem(QObject *menuEntry);

signals:
    void rubberBandChanged(int tool);
    void selectionChanged();

private:
    // The pane that holds the keyboard focus; without one, the price pane of a chart that
    // has no study panes.
    QTAChartPlot *editTargetPane() const;
    // That pane, when it has selected items.
    QTAChartPlot *paneWithSelection() const;

    ChartStudies *m_studies;
    CandleStream *m_stream;
    ChartSelection *m_selection;
    QWidget *m_chart;
    QPointer<QTAChartPlot> m_activePane;
    int m_chartAction = Orvane::DrawingTool;
    int m_rubberBand = 0;
};
