#pragma once

// The overlays the editors paint on while the mouse moves, so that the pane's canvas with
// its curves is not redrawn at each move: the item being dragged, the drawing whose handle
// is being dragged, and the outline and handles of the hovered drawing. Each sits on the
// pane's canvas and paints through the canvas maps of its item's axes.

#include <qwt_widget_overlay.h>

class AnchorHighlighter;
class DrawingEditor;
class PlotItemEditor;

class PlotItemEditorOverlay : public QwtWidgetOverlay
{
    Q_OBJECT

public:
    PlotItemEditorOverlay(QWidget *canvas, PlotItemEditor *editor);

protected:
    // The dragged item, and a shape's vertices as small squares.
    void drawOverlay(QPainter *painter) const override;

private:
    PlotItemEditor *m_editor;
};

class DrawingEditorOverlay : public QwtWidgetOverlay
{
    Q_OBJECT

public:
    DrawingEditorOverlay(QWidget *canvas, DrawingEditor *editor);

protected:
    void drawOverlay(QPainter *painter) const override;

private:
    DrawingEditor *m_editor;
};

class AnchorHighlighterOverlay : public QwtWidgetOverlay
{
    Q_OBJECT

public:
    AnchorHighlighterOverlay(QWidget *canvas, AnchorHighlighter *highlighter);

protected:
    // The hovered drawing's outline and handles, unless it is selected (the pane frames
    // selected drawings itself) or hidden.
    void drawOverlay(QPainter *painter) const override;

private:
    AnchorHighlighter *m_highlighter;
};
