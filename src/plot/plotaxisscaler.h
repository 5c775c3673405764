#pragma once

// Rescales an axis while the user drags on the axis widget.

#include <QObject>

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
    void setAxisAlignment(int axis, int alignment);
    int axisAlignment(int axis) const;

Q_SIGNALS:
    void axisScaled(int axis);

private:
    QwtPlot *m_pane;
    bool m_enabled[4] = {false, false, false, false};
    int m_alignment[4] = {0x84, 0x84, 0x84, 0x84};
};
