#pragma once

// Collects the points of a drawing tool while the user draws it. The picker mode (one per
// kind of drawing tool) chooses the state machine and the rubber band; a tracker next to
// the cursor shows the slope, the price or the time for the tools that need one.

#include <QBrush>
#include <QTimeZone>

#include <qwt_plot_picker.h>

class QKeyEvent;
class QLocale;

class PlotPicker : public QwtPlotPicker
{
    Q_OBJECT

public:
    // Rubber bands the picker draws itself, beyond the plotting library's own.
    enum OwnRubberBand {
        ChannelRubberBand = 103,
        FibonacciRubberBand = 104,
        HLinesRubberBand = 110,
        VLinesRubberBand = 113
    };

    PlotPicker(int xAxis, int yAxis, QWidget *canvas);
    PlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode, QWidget *canvas);

    int displayDigits() const { return m_displayDigits; }
    double pointSize() const { return m_pointSize; }
    int pickerMode() const { return m_pickerMode; }
    // Modes 0 to 18 install their machine and rubber band; any other value is only stored.
    void setPickerMode(int mode);

    QBrush trackerBrush() const { return m_trackerBrush; }
    void setTrackerBrush(const QBrush &brush);

    // Qt::TimeSpec of the vertical-line tracker's times; 3 (Qt::TimeZone) uses timeZone().
    int timeSpec() const { return m_timeSpec; }
    void setTimeSpec(int spec) { m_timeSpec = spec; }
    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone &zone) { m_timeZone = zone; }

    void drawRubberBand(QPainter *painter) const override;
    // Ends a pick in progress without a selection: its points make no drawing.
    void abort() { reset(); }

public Q_SLOTS:
    void setDisplayDigits(int digits);
    // Aborts a selection in progress, then disables (true) or enables the picker.
    void setDisabled(bool b);
    // Price units per point. A size that is not a positive number is ignored: it would
    // turn every distance into an infinity.
    void setPointSize(double pointSize);

protected:
    // A click without movement gives no shape in the modes whose first two points span it.
    QPolygon adjustedPoints(const QPolygon &points) const override;
    // A machine of n clicks ended with fewer points than its clicks give (a drag in place of
    // the first click) makes no selection.
    bool accept(QPolygon &points) const override;
    QwtText trackerTextF(const QPointF &pos) const override;
    // A pick starts with the mouse only: the selection keys (Return, Space) add to or end a
    // pick in progress and do nothing while none runs.
    void widgetKeyPressEvent(QKeyEvent *event) override;

    // Points per whole minute from p0 to p (plot coordinates); bar times come from the
    // pane's bars. Times less than a minute apart give an infinite or undefined slope.
    double slope(const QPointF &p0, const QPointF &p) const;
    // Milliseconds since the epoch at x: the time of the nearest bar on a chart pane (NaN
    // when it has no bar series), x itself on any other plot.
    double timeAt(double x) const;
    QLocale trackerLocale() const;
    // Rich text on the tracker brush; empty text stays empty, so no tracker shows.
    QwtText trackerRichText(const QString &text) const;

private:
    int m_displayDigits = 0;
    double m_pointSize = 1.0;
    QBrush m_trackerBrush;
    QTimeZone m_timeZone;
    int m_pickerMode = 0;
    int m_timeSpec = 0;
};
