/*
 * Lets the user pick points, lines and shapes on a chart, with one mode number deciding how. The
 * mode selects the state machine that collects the points and the rubber band that shows them, and
 * it also decides what the tracker text says at the cursor: a slope, a value or a time. The
 * toolkit drives the selection and calls back into the overrides here to check the points, draw
 * the bands it does not know and ask for the text. Times come from the candles of the pane the
 * picker sits on.
 */
#include "plot/plotpicker.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <qwt_painter.h>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_text.h>

#include <climits>
#include <cmath>
#include <limits>

#include "marketdata/tacandles.h"
#include "plot/chartpane.h"
#include "plot/numberformat.h"
#include "plot/pickermachines.h"
#include "plot/rubberbands.h"

namespace {

// The caller owns the new machine and passes it to setStateMachine. Mode 0 gets none, which leaves
// the picker with nothing to pick by.
QwtPickerMachine *machineForMode(int mode)
{
    switch (mode) {
    case 1:
    case 7:
    case 8:
    case 9:
        return new QwtPickerDragPointMachine;
    case 2:
    case 3:
    case 17:
    case 18:
        return new QwtPickerDragRectMachine;
    case 4:
        return new PickerPolygonMachine;
    case 5:
        return new PickerChannelMachine;
    case 6:
    case 10:
        return new PickerLineMachine;
    case 11:
    case 16:
        return new PickerTriangleMachine;
    case 12:
        return new PickerPentagonMachine;
    case 13:
        return new PickerSquareMachine;
    case 14:
        return new PickerHexagonMachine;
    case 15:
        return new PickerSeptagonMachine;
    default:
        return nullptr;
    }
}

int rubberBandForMode(int mode)
{
    // The position in the table is the mode, and the lookup is unchecked, so callers must stay
    // within 0 to lastMode. A new mode needs an entry here, a higher lastMode and a case in
    // machineForMode.
    static const int bands[] = {
        QwtPicker::NoRubberBand,      // 0
        QwtPicker::CrossRubberBand,   // 1
        QwtPicker::RectRubberBand,    // 2
        QwtPicker::EllipseRubberBand, // 3
        QwtPicker::PolygonRubberBand, // 4
        PlotPicker::ChannelRubberBand, // 5
        QwtPicker::PolygonRubberBand, // 6
        QwtPicker::HLineRubberBand,   // 7
        QwtPicker::VLineRubberBand,   // 8
        QwtPicker::CrossRubberBand,   // 9
        PlotPicker::FibonacciRubberBand, // 10
        QwtPicker::PolygonRubberBand, // 11
        QwtPicker::PolygonRubberBand, // 12
        QwtPicker::PolygonRubberBand, // 13
        QwtPicker::PolygonRubberBand, // 14
        QwtPicker::PolygonRubberBand, // 15
        PlotPicker::HLinesRubberBand, // 16
        PlotPicker::HLinesRubberBand, // 17
        PlotPicker::VLinesRubberBand, // 18
    };
    return bands[mode];
}

constexpr int lastMode = 18;

// Takes milliseconds since the epoch. The value must be finite, as rounding NaN or infinity to an
// integer has no defined result; callers test that first.
qint64 toMSecs(double t)
{
    return qint64(std::llround(t));
}

} // namespace

PlotPicker::PlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, canvas)
{
}

PlotPicker::PlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode,
                       QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, rubberBand, trackerMode, canvas)
{
}

void PlotPicker::setPickerMode(int mode)
{
    // A mode outside the table is remembered too, but the machine and the rubber band stay as they
    // were.
    m_pickerMode = mode;
    if (mode < 0 || mode > lastMode)
        return;
    // The library deletes the previous machine and aborts its selection.
    setStateMachine(machineForMode(mode));
    setRubberBand(RubberBand(rubberBandForMode(mode)));
}

void PlotPicker::setTrackerBrush(const QBrush &brush)
{
    if (brush == m_trackerBrush)
        return;
    m_trackerBrush = brush;
    updateDisplay();
}

void PlotPicker::setDisplayDigits(int digits)
{
    // Used for the value shown in mode 7. No redraw is asked for, so the new count shows the next
    // time the tracker text is built.
    m_displayDigits = digits;
}

void PlotPicker::setDisabled(bool b)
{
    // Resetting the machine as well: one left halfway through a shape would take the next
    // clicks as further points of a selection that no longer exists.
    reset();
    setEnabled(!b);
}

void PlotPicker::widgetKeyPressEvent(QKeyEvent *event)
{
    // A key that started a pick would show a rubber band the user never asked for, at the
    // pointer wherever it rests, and ending it takes a key nothing tells of.
    if (!isActive() && (keyMatch(KeySelect1, event) || keyMatch(KeySelect2, event)))
        return;
    // Once a pick is running the select keys do reach the toolkit, so it can still be carried on
    // from the keyboard.
    QwtPlotPicker::widgetKeyPressEvent(event);
}

void PlotPicker::setPointSize(double pointSize)
{
    // Written as a negated comparison so that NaN is refused along with 0 and negative sizes;
    // slope divides by this value.
    if (!(pointSize > 0.0) || !std::isfinite(pointSize))
        return;
    m_pointSize = pointSize;
}

QPolygon PlotPicker::adjustedPoints(const QPolygon &points) const
{
    switch (m_pickerMode) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
        // Until the pointer leaves the first point, the shape has no extent and an empty polygon
        // hides it. The toolkit's selection() passes through here as well, so the slope text of
        // mode 6 stays empty for that time.
        if (points.size() >= 2 && points.at(0) == points.at(1))
            return QPolygon();
        break;
    default:
        break;
    }
    return points;
}

bool PlotPicker::accept(QPolygon &points) const
{
    // The cast also matches machines derived from the triangle one. With a pointCount() of 3, a
    // selection of 3 points is refused and one of 4 goes on to the toolkit's own check.
    if (const auto *clicks = dynamic_cast<const PickerTriangleMachine *>(stateMachine())) {
        // The n clicked points and the one that followed the cursor.
        if (points.size() < clicks->pointCount() + 1)
            return false;
    }
    return QwtPlotPicker::accept(points);
}

void PlotPicker::drawRubberBand(QPainter *painter) const
{
    const int band = rubberBand();
    // Bands numbered below UserRubberBand are the toolkit's and it draws them itself; the rest are
    // drawn by this class.
    if (band < UserRubberBand) {
        QwtPlotPicker::drawRubberBand(painter);
        return;
    }
    if (!isActive() || rubberBandPen().style() == Qt::NoPen)
        return;

    const QPolygon points = adjustedPoints(pickedPoints());
    // Lines span the bounding box of the pick area, and each collected point gets its own,
    // including the one that follows the cursor.
    const QRectF area = pickArea().boundingRect();
    switch (band) {
    case HLinesRubberBand:
        for (const QPoint &p : points)
            QwtPainter::drawLine(painter, area.left(), p.y(), area.right(), p.y());
        break;
    case VLinesRubberBand:
        for (const QPoint &p : points)
            QwtPainter::drawLine(painter, p.x(), area.top(), p.x(), area.bottom());
        break;
    case ChannelRubberBand:
        drawChannelRubberBand(painter, points);
        break;
    case FibonacciRubberBand:
        drawFibRubberBand(painter, points);
        break;
    default:
        break;
    }
}

QwtText PlotPicker::trackerTextF(const QPointF &pos) const
{
    QString text;
    switch (m_pickerMode) {
    case 6: {
        const QPolygon points = selection();
        if (!points.isEmpty()) {
            // The picked point is in pixels and has to be converted, while pos already arrives in
            // axis coordinates.
            const double m = slope(invTransform(points.first()), pos);
            text = QStringLiteral("<big><i>m</i></big> = ") + trackerLocale().toString(m, 'f', 4);
        }
        break;
    }
    case 7:
        text = formatNumber(trackerLocale(), pos.y(), m_displayDigits);
        break;
    case 8: {
        const double t = timeAt(pos.x());
        // A position without a known time leaves the text empty, and so do the modes without a
        // case here.
        if (!std::isfinite(t))
            break;
        const qint64 ms = toMSecs(t);
        QDateTime time;
        if (m_timeSpec == Qt::TimeZone)
            time = QDateTime::fromMSecsSinceEpoch(ms, m_timeZone);
        else if (m_timeSpec == Qt::UTC || m_timeSpec == Qt::OffsetFromUTC)
            time = QDateTime::fromMSecsSinceEpoch(ms, Qt::TimeSpec(m_timeSpec));
        else
            time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        if (time.isValid())
            text = trackerLocale().toString(time, QLocale::ShortFormat);
        break;
    }
    default:
        break;
    }
    return trackerRichText(text);
}

double PlotPicker::slope(const QPointF &p0, const QPointF &p) const
{
    // The rise is counted in points and the result is points per minute. From 1.2000 to 1.2050
    // with a point size of 0.0001 is 50 points, and over 10 minutes that gives 5.
    const double rise = p.y() / m_pointSize - p0.y() / m_pointSize;
    const double t0 = timeAt(p0.x());
    const double t1 = timeAt(p.x());
    qint64 minutes = 0;
    if (std::isfinite(t0) && std::isfinite(t1)) {
        // Both divisions drop the remainder, so 119 seconds count as 1 minute. A cursor left of
        // the first point gives negative minutes and turns the sign of the slope.
        const qint64 seconds = (toMSecs(t1) - toMSecs(t0)) / 1000;
        minutes = seconds / 60;
    }
    // Under a minute apart: the division gives the infinity (or NaN for no rise) shown.
    return rise / double(minutes);
}

double PlotPicker::timeAt(double x) const
{
    const ChartPane *pane = ChartPane::of(plot());
    // On a plot that is not a chart pane, x itself is taken as the time.
    if (!pane)
        return x;
    const QSharedPointer<TACandles> candles = pane->candles();
    // Rounds halves upwards, so 12.5 belongs to bar 13 and -0.5 to bar 0.
    const double index = std::floor(x + 0.5);
    if (!candles || !std::isfinite(index))
        return std::numeric_limits<double>::quiet_NaN();
    // The index is limited to the range of int before the cast, which would be undefined for a
    // larger value. NaN and infinity have already been turned away above.
    return candles->timeAt(int(qBound(double(INT_MIN), index, double(INT_MAX))));
}

QLocale PlotPicker::trackerLocale() const
{
    const QWidget *widget = canvas();
    return widget ? widget->locale() : QLocale();
}

QwtText PlotPicker::trackerRichText(const QString &text) const
{
    // The format is set explicitly because the slope text carries markup that would otherwise
    // depend on detection.
    QwtText label(text, QwtText::RichText);
    label.setBackgroundBrush(m_trackerBrush);
    return label;
}
