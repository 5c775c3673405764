#pragma once

// A ruler line across the canvas that follows the pointer while it is over an axis widget,
// and reports the value under it. Pressing a button on the axis hides the ruler (the axis
// scaler's drag takes over); releasing shows it again where the button was let go.

#include <QObject>
#include <QPen>
#include <QPointer>

#include <qwt_widget_overlay.h>

class QMouseEvent;
class QwtPlot;
class QwtPlotMarker;
class QwtScaleWidget;
class PlotDraftingScale;

// Draws the drafting scale's ruler over the pane's canvas; it lives only while the pointer
// is over a watched axis widget and no button is held.
class PlotDraftingScaleOverlay : public QwtWidgetOverlay
{
public:
    PlotDraftingScaleOverlay(PlotDraftingScale *scale, QWidget *canvas);

protected:
    void drawOverlay(QPainter *painter) const override;

private:
    QPointer<PlotDraftingScale> m_scale;
};

class PlotDraftingScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)

public:
    explicit PlotDraftingScale(QwtPlot *pane);
    ~PlotDraftingScale() override;

    QwtPlot *plot() const { return m_pane; }
    // Axis 0 to 3; other numbers are ignored.
    void setAxisEnabled(int axis, bool on);
    bool isAxisEnabled(int axis) const;
    QPen pen() const;
    void setPen(const QPen &pen);
    // While false the ruler is not drawn, but the overlay still comes and goes and
    // positions are still reported.
    bool isVisible() const { return m_visible; }

    // The ruler line (never attached to the pane) and its overlay, which exists only while
    // the pointer is over a watched axis.
    const QwtPlotMarker *marker() const { return m_marker; }
    QwtWidgetOverlay *overlay() const { return m_overlay; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // (value, 0) over a bottom or top axis, (0, value) over a left or right axis.
    void cursorLocationChanged(double, double);
    void visibleChanged(bool arg);

public Q_SLOTS:
    void setVisible(bool arg);

protected:
    virtual void showOverlay();
    virtual void moveTo(const QPoint &pos);
    virtual void hideOverlay();
    virtual void mousePressEvent(QMouseEvent *event);
    virtual void mouseReleaseEvent(QMouseEvent *event);
    virtual void mouseMoveEvent(QMouseEvent *event);
    virtual void enterEvent(QEvent *event);
    virtual void leaveEvent(QEvent *event);

private:
    friend class PlotDraftingScaleOverlay;
    void drawRuler(QPainter *painter) const;

    QwtPlot *m_pane;
    bool m_enabled[4] = {false, false, false, false};
    bool m_visible = true;
    bool m_savedMouseTracking = false;
    int m_currentAxis = 0;
    QwtPlotMarker *m_marker;
    QPointer<PlotDraftingScaleOverlay> m_overlay;
    // The axis widgets as they were when enabled: an axis widget still sends events while
    // the pane is being destroyed, when the pane can no longer be asked for them.
    QPointer<QwtScaleWidget> m_widgets[4];
};
