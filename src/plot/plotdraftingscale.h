#pragma once

// A ruler line across the canvas that follows the pointer while it is over an axis.

#include <QObject>
#include <QPen>
#include <QPointer>
#include <QWidget>

class QwtPlot;

class PlotDraftingScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)

public:
    explicit PlotDraftingScale(QwtPlot *pane);

    QwtPlot *plot() const { return m_pane; }
    // Axis 0 to 3; other numbers are ignored.
    void setAxisEnabled(int axis, bool on);
    bool isAxisEnabled(int axis) const;
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen) { m_pen = pen; }
    bool isVisible() const { return m_visible; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void cursorLocationChanged(double, double);
    void visibleChanged(bool arg);

public Q_SLOTS:
    void setVisible(bool arg);

private:
    QwtPlot *m_pane;
    bool m_enabled[4] = {false, false, false, false};
    QPointer<QWidget> m_widgets[4];
    bool m_visible = true;
    bool m_savedMouseTracking = false;
    QPen m_pen;
};
