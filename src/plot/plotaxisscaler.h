#pragma once

// Rescales an axis while the user drags on the axis widget itself. The axis alignment says
// which end moves: centred scales move both ends, left or top moves the lower end, right or
// bottom the upper end.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;
class QwtPlot;

class PlotAxisScaler : public QObject
{
    Q_OBJECT

public:
    explicit PlotAxisScaler(QwtPlot *pane);

    QwtPlot *plot() const { return m_pane; }
    // Axis 0 to 3; other numbers are ignored.
    void setAxisEnabled(int axis, bool on);
    bool isAxisEnabled(int axis) const;
    // Qt alignment flags; axis 0 to 3, other numbers are ignored.
    void setAxisAlignment(int axis, int alignment);
    int axisAlignment(int axis) const;
    bool isDragging() const { return m_dragging; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // At every drag step, before the axis changes.
    void axisScaled(int axis);

protected:
    virtual void mousePressEvent(QMouseEvent *event);
    virtual void mouseReleaseEvent(QMouseEvent *event);
    virtual void mouseMoveEvent(QMouseEvent *event);

private:
    QwtPlot *m_pane;
    bool m_enabled[4] = {false, false, false, false};
    int m_alignment[4] = {0x84, 0x84, 0x84, 0x84};
    bool m_dragging = false;
    bool m_savedMouseTracking = false;
    QPoint m_lastPosition;
    int m_currentAxis = 0;
    // The axis widgets as they were when enabled: an axis widget still sends events while
    // the pane is being destroyed, when the pane can no longer be asked for them.
    QPointer<QWidget> m_widgets[4];
};
