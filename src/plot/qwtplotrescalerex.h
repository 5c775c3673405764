#pragma once

// The price pane's rescaler. The library rescales from the old size a resize event carries,
// but while a pane is laid out, hidden and shown again those sizes do not chain up, and the
// bar width drifts. This one always rescales from the size it last handled itself.

#include <QObject>
#include <QSize>

#include <qwt_plot_rescaler.h>

class QwtPlotRescalerEx : public QwtPlotRescaler
{
    Q_OBJECT

public:
    explicit QwtPlotRescalerEx(QWidget *canvas, int referenceAxis = QwtPlot::xBottom,
                               RescalePolicy policy = Expanding);
    ~QwtPlotRescalerEx() override;

protected:
    void canvasResizeEvent(QResizeEvent *event) override;

private:
    QSize m_lastSize;
};
