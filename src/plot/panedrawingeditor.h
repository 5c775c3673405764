#pragma once

// Handle editing of the hovered drawing in Pen mode. The plain version only keeps its
// switch; the drawing tools derive the working editor and hand it to the pane.

#include <QObject>

class QwtPlot;

class PaneDrawingEditor : public QObject
{
    Q_OBJECT

public:
    explicit PaneDrawingEditor(QwtPlot *pane);

    QwtPlot *pane() const { return m_pane; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

private:
    QwtPlot *m_pane;
    bool m_enabled = false;
};
