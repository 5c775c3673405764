#pragma once

// Collects the points of a drawing tool while the user draws it. The picker mode (one per
// kind of drawing tool) chooses the state machine and the rubber band.

#include <QBrush>
#include <QTimeZone>

#include <qwt_plot_picker.h>

class PlotPicker : public QwtPlotPicker
{
    Q_OBJECT

public:
    PlotPicker(int xAxis, int yAxis, QWidget *canvas);
    PlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode, QWidget *canvas);

    int displayDigits() const { return m_displayDigits; }
    double pointSize() const { return m_pointSize; }
    int pickerMode() const { return m_pickerMode; }
    void setPickerMode(int mode);

    QBrush trackerBrush() const { return m_trackerBrush; }
    void setTrackerBrush(const QBrush &brush);

    int timeSpec() const { return m_timeSpec; }
    void setTimeSpec(int spec) { m_timeSpec = spec; }
    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone &zone) { m_timeZone = zone; }

public Q_SLOTS:
    void setDisplayDigits(int digits);
    // Ends a selection in progress as failed, then disables (true) or enables the picker.
    void setDisabled(bool b);
    void setPointSize(double pointSize);

private:
    int m_displayDigits = 0;
    double m_pointSize = 1.0;
    QBrush m_trackerBrush;
    QTimeZone m_timeZone;
    int m_pickerMode = 0;
    int m_timeSpec = 0;
};
