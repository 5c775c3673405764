#pragma once

// The crosshair that follows the pointer over the canvas. Other charts can drive it
// through the slots, so several charts show the same moment.

#include <QPoint>

#include <memory>

#include <qwt_picker_machine.h>
#include <qwt_plot_picker.h>

// Moves the cross on every mouse move and does nothing else: a selection never ends by
// itself, only when the pointer leaves the canvas or another chart ends it.
class CrossHairPickerMachine : public QwtPickerMachine
{
public:
    CrossHairPickerMachine();
    QList<Command> transition(const QwtEventPattern &pattern, const QEvent *event) override;
};

class CrossHairPlotPicker : public QwtPlotPicker
{
    Q_OBJECT

public:
    CrossHairPlotPicker(int xAxis, int yAxis, QWidget *canvas);
    ~CrossHairPlotPicker() override;

    // Called by the pane right after construction.
    void init();

    // The pane's axes show the cursor's price and time; the cross itself has no text.
    QRect trackerRect(const QFont &font) const override;
    void drawTracker(QPainter *painter) const override;

    // The scales moved under the pointer (a wheel scroll, a drag, new bars): the cross goes to
    // the pointer at pos (it was left where a drag began) and tells its listeners, also when
    // it stands there already, for it now stands on another bar and price.
    void follow(const QPoint &pos);
    // The pointer left the canvas: the cross ends and its listeners hear it. The pane calls it
    // for a leave the picker did not hear itself, being switched off for a pick or a pan.
    void pointerLeftCanvas();

Q_SIGNALS:
    // The pointer left the canvas; the cross is gone from it.
    void pointerLeft();

public Q_SLOTS:
    void setDisabled(bool disable);
    void doEnd(bool ok = true);
    // Begins a selection when none is active, then appends the point.
    void doAppend(QPoint pos);
    void doMove(QPoint pos);

protected:
    // The first point of a selection is where the cross appears: it is announced as a move,
    // or a pointer entering the canvas would be heard only at its second move.
    void append(const QPoint &pos) override;
    void widgetMouseMoveEvent(QMouseEvent *event) override;
    void widgetLeaveEvent(QEvent *event) override;
    // Empty: it only carries the tracker's colours.
    QwtText trackerTextF(const QPointF &pos) const override;

private:
    struct PrivateData;
    std::unique_ptr<PrivateData> d;
};
