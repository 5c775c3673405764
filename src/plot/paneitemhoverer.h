#pragma once

// Hover detection: highlights the drawing (or only its handles) under the pointer. The
// plain version only keeps its settings; the drawing tools derive the working highlighter
// and hand it to the pane.

#include <QObject>

class QwtPlotItem;
class QwtPlot;

class PaneItemHoverer : public QObject
{
    Q_OBJECT

public:
    explicit PaneItemHoverer(QwtPlot *pane);

    QwtPlot *pane() const { return m_pane; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // 0 tests the whole drawing, 1 only its handles.
    virtual void setHitMode(int mode);
    int hitMode() const { return m_hitMode; }

public Q_SLOTS:
    virtual void onItemAttached(QwtPlotItem *item, bool on);

private:
    QwtPlot *m_pane;
    bool m_enabled = false;
    int m_hitMode = 0;
};
