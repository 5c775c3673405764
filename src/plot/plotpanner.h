#pragma once

// Moves the visible range of a pane: by dragging on the canvas, by the wheel, and on behalf
// of the pane's event filter by the wheel over an axis. Every drag step rescales the axes at
// once, so the pane redraws live instead of sliding a grabbed picture of the canvas.

#include <QPointF>

#include <qwt_plot_panner.h>

class QWheelEvent;

class PlotPanner : public QwtPlotPanner
{
    Q_OBJECT

public:
    explicit PlotPanner(QWidget *canvas);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Keeps a price pane's time axis from leaving its bars: the left edge never passes the
    // bar ten before the last one, the right edge never passes bar 10, and the width stays.
    // Other axes and other panes are left unchanged.
    virtual void boundTimeRange(int axis, double &lower, double &upper) const;
    // Shifts one axis by a number of pixels; nothing when the panner has the axis disabled.
    void panAxis(int axis, int pixels);
    // Pans by minus the wheel delta, so turning away from the user shows later bars.
    void panAxisByWheel(int axis, QWheelEvent *event);

    bool isWheelPanning() const { return m_wheelPanning; }
    void setWheelPanning(bool on) { m_wheelPanning = on; }
    Qt::KeyboardModifiers wheelModifiers() const { return m_wheelModifiers; }
    // A wheel turn over the canvas pans only with exactly these modifiers held.
    void setWheelModifiers(Qt::KeyboardModifiers modifiers) { m_wheelModifiers = modifiers; }
    bool isDragging() const { return m_dragging; }

Q_SIGNALS:
    void activated(bool on);

public Q_SLOTS:
    void slotMoveCanvas(int dx, int dy);

private:
    void dragTo(const QPointF &pos);
    void endDrag();

    bool m_wheelPanning = true;
    Qt::KeyboardModifiers m_wheelModifiers = Qt::NoModifier;
    QPointF m_lastPosition;
    bool m_dragging = false;
};
