/*
 * Builds, edits and paints a measurement made of three lines and a text. One implementation serves
 * both orientations: measured() and placing() split a point into the coordinate being measured and
 * the one that positions the measuring line, and compose() joins them again. moveHandle() changes
 * the anchors and then calls dataChanged(), which derives the lines, the extra handles and the
 * text from them. hitTest() and drawCurve() rely on those derived values, so a change of anchors
 * needs dataChanged() before either sees it.
 */
#include "drawings/dimension.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include <qwt_date.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "drawings/drawinggeometry.h"
#include "drawings/shapeoutline.h"
#include "drawings/drawinglabels.h"
#include "plot/contrasttextcolor.h"

namespace drawingobjects {

namespace {
constexpr double kHitSize = 8.0;
constexpr double kBoxMargin = 6.0;
constexpr double kTwoDays = 172800.0;
constexpr double kHour = 3600.0;
constexpr double kMinute = 60.0;
} // namespace

Dimension::Dimension(bool price)
    : m_price(price)
    , m_lines(3)
{
    // m_price is already set here, which matters because the text computed during construction
    // depends on it.
    initSamples();
}

bool Dimension::hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    // The lines are mapped to canvas coordinates first, so the tolerance stays the same at every
    // zoom.
    for (const QLineF &line : m_lines) {
        if (hitTestSegment(canvasPos, mapLine(xMap, yMap, line), kHitSize))
            return true;
    }
    return false;
}

void Dimension::moveHandle(int handle, double x, double y, const TACandles &candles)
{
    const QPointF pointer(x, y);
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    // Read before any setter runs: handles that do not place the measuring line put this value
    // back.
    const double placing3 = placing(point3());
    switch (handle) {
    case 0:
        setPoint1(pointer, candles);
        break;
    case 1:
        setPoint2(pointer, candles);
        break;
    case 3:
    case 5:
        // Only the measured coordinate follows the pointer. With prices, dragging handle 3 from
        // anchor 1 at bar 10, price 50 to bar 30, price 55 moves the anchor to bar 10, price 55
        // and the measuring line to bar 30.
        setPoint1(compose(measured(pointer), placing(p1)), candles);
        break;
    case 4:
    case 6:
        setPoint2(compose(measured(pointer), placing(p2)), candles);
        break;
    case 2:
        break;
    default:
        return;
    }
    // Handles 2-4 place the measuring line where the pointer is; all keep it centred.
    const double middle = (measured(point1()) + measured(point2())) / 2.0;
    // Comes after the switch because the middle is taken from the updated anchors: prices 100 and
    // 110 centre anchor 3 at 105.
    const bool placed = handle >= 2 && handle <= 4;
    setPoint3(compose(middle, placed ? placing(pointer) : placing3), candles);
    dataChanged();
}

void Dimension::dataChanged()
{
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    const QPointF p3 = point3();
    // Each end takes its measured value from an anchor and its place from anchor 3: for prices,
    // anchor 1 at (10, 100) and anchor 3 at (20, 105) give (20, 100).
    const QPointF end1 = compose(measured(p1), placing(p3));
    const QPointF end2 = compose(measured(p2), placing(p3));
    m_lines = {QLineF(p1, end1), QLineF(p2, end2), QLineF(end1, end2)};
    const QPointF middle0 = m_lines.at(0).center();
    const QPointF middle1 = m_lines.at(1).center();
    setHandle(3, end1.x(), end1.y());
    setHandle(4, end2.x(), end2.y());
    setHandle(5, middle0.x(), middle0.y());
    setHandle(6, middle1.x(), middle1.y());
    // Handle 7 has no role here and rests on anchor 1; handles() leaves it out.
    setHandle(7, p1.x(), p1.y());
    m_text.setText(measurement());
    QwtPlotCurve::dataChanged();
}

void Dimension::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    if (offCanvas(*this, xMap, yMap, canvasRect, kLabelMargin))
        return;
    drawLines(painter, xMap, yMap, canvasRect, m_lines);
    const QPointF centre = QwtScaleMap::transform(xMap, yMap, m_lines.at(2).center());
    const QPointF p1 = point1();
    const QPointF p3 = point3();
    // The text goes on the side of the measuring line that faces away from anchor 1; when both
    // share the coordinate it goes right or below.
    const int position = m_price ? (p1.x() > p3.x() ? TextLeft : TextRight) : (p3.y() > p1.y() ? TextAbove : TextBelow);
    const QSizeF size = m_text.textSize(painter->font());
    const QRectF box(textPosition(centre, size, position), size);
    const QPen pen = painter->pen();
    QwtPainter::fillRect(painter, box.adjusted(-kBoxMargin, -kBoxMargin, kBoxMargin, kBoxMargin),
                         QBrush(pen.color(), Qt::SolidPattern));
    painter->setPen(contrastTextColor(pen.color()));
    m_text.draw(painter, box);
    painter->setPen(pen);
}

QString Dimension::measurement() const
{
    // Not virtual: the constructor already computes the text.
    return m_price ? priceChange() : timeSpan();
}

QString Dimension::priceChange() const
{
    const QPointF p1 = point1();
    const QPointF p2 = point2();
    // Measured from the earlier bar to the later one, whichever way the user drew.
    const bool forward = p2.x() > p1.x();
    // From 200 on the earlier bar to 210 on the later one this gives 10 and 5 percent. Anchors on
    // the same bar are measured from anchor 2 to anchor 1.
    const double change = forward ? p2.y() - p1.y() : p1.y() - p2.y();
    const double base = forward ? p1.y() : p2.y();
    QString text = QStringLiteral("(%1)").arg(localeNumber(change, 5));
    // A change from 0 has no percentage; printing inf or nan would be no measurement.
    if (base != 0.0)
        text += QLatin1Char(' ') + localeNumber(change / base * 100.0, 3) + QLocale().percent();
    return text;
}

QString Dimension::timeSpan() const
{
    const QLocale locale;
    const double bars = point2().x() - point1().x();
    const QDateTime from = QwtDate::toDateTime(anchorTime(0), Qt::UTC);
    const QDateTime to = QwtDate::toDateTime(anchorTime(1), Qt::UTC);
    // Anchor times are in milliseconds. The sign is kept for the text, while the unit is chosen by
    // the absolute length.
    const double seconds = (anchorTime(1) - anchorTime(0)) / 1000.0;
    const double length = std::fabs(seconds);
    QString duration;
    // daysTo() counts changes of date, not spans of 24 hours: 60 hours from 23:00 to 11:00 read as
    // 3 days. Exactly two days still reads in hours.
    if (length > kTwoDays)
        duration = locale.toString(from.daysTo(to)) + QStringLiteral(" days");
    else if (length > kHour)
        duration = localeNumber(seconds / kHour, 1) + QStringLiteral(" hours");
    else if (length > kMinute)
        duration = localeNumber(seconds / kMinute, 1) + QStringLiteral(" minutes");
    else
        duration = locale.toString(qint64(std::llround(seconds))) + QStringLiteral(" seconds");
    return QStringLiteral("(%1 bars) %2").arg(localeNumber(bars, 1), duration);
}

} // namespace drawingobjects
