#pragma once

// Reshaping a drawing by one of its handles. It works through its own event filter on the
// canvas in Pen mode (installed after the item editor's, so it sees each event first), and
// on behalf of the item editor in Select mode. A press over a handle of an editable drawing
// hides the drawing and paints it on an overlay while the mouse drags the handle; the
// release shows it again, selected. Handles of selected drawings are looked for first;
// among the others a drawing's body hides the handles of the drawings below it.
//
// The drawing and handle stay held after the release until the next press, the editor is
// switched off or the drawing leaves the pane; meanwhile the item editor keeps routing
// releases and moves here.

#include <QPointer>

#include "plot/panedrawingeditor.h"

class QMouseEvent;
class QwtPlotItem;
class DrawingEditorOverlay;
class QTAChartPlot;

namespace drawingobjects {
class AbstractDrawing;
}

class DrawingEditor : public PaneDrawingEditor
{
    Q_OBJECT

public:
    explicit DrawingEditor(QTAChartPlot *pane);
    // The chart pane it was made for; the base keeps it as a plain plot.
    QTAChartPlot *pane() const { return m_chartPane; }
    ~DrawingEditor() override;

    // Switching off also lets go of the held drawing.
    void setEnabled(bool enabled) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    drawingobjects::AbstractDrawing *activeDrawing() const { return m_active; }
    int handleIndex() const { return m_handle; }
    bool holdsDrawing() const { return m_active != nullptr; }
    bool holdsHandle() const { return m_active != nullptr && m_handle != -1; }

    // The three steps of a handle drag; the item editor calls them in Select mode.
    void mousePressed(const QMouseEvent *event);
    void mouseReleased(const QMouseEvent *event);
    void mouseMoved(const QMouseEvent *event);

public Q_SLOTS:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

private:
    QTAChartPlot *m_chartPane;
    void reset();

    QPointer<DrawingEditorOverlay> m_overlay;
    drawingobjects::AbstractDrawing *m_active = nullptr;
    int m_handle = -1;
    bool m_buttonDown = false;
};
