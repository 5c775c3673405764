#include "plot/timescaledraw.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <qwt_date.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "marketdata/tacandles.h"
#include "plot/clampedround.h"
#include "plot/contrasttextcolor.h"

using cxdata::marketdata::DataIntervalType;

namespace {

const QString &defaultFormat()
{
    static const QString format = QStringLiteral("d MMM hh:mm");
    return format;
}

// Beyond this a time is no 64-bit millisecond count (and far beyond any date).
constexpr double kTimeLimitMs = 9.2e18;

} // namespace

TimeScaleDraw::TimeScaleDraw()
    : m_currentFormat(defaultFormat())
{
    m_labelFormats.insert(DataIntervalType::Tick, QStringLiteral("hh:mm:ss:zzz"));
    m_labelFormats.insert(DataIntervalType::Second, QStringLiteral("hh:mm:ss"));
    m_labelFormats.insert(DataIntervalType::Minute, QStringLiteral("d MMM hh:mm"));
    m_labelFormats.insert(DataIntervalType::Hour, QStringLiteral("d MMM hh:mm"));
    m_labelFormats.insert(DataIntervalType::Day, QStringLiteral("dd MMM yyyy"));
    m_labelFormats.insert(DataIntervalType::Week, QStringLiteral("Www yyyy"));
    m_labelFormats.insert(DataIntervalType::Month, QStringLiteral("MMM yyyy"));
    m_labelFormats.insert(DataIntervalType::Quarter, QStringLiteral("MMM yyyy"));
    m_labelFormats.insert(DataIntervalType::Year, QStringLiteral("yyyy"));
}

TimeScaleDraw::~TimeScaleDraw() = default;

void TimeScaleDraw::setCandles(const QSharedPointer<TACandles> &candles)
{
    m_candles = candles;
    invalidateCache();
}

QString TimeScaleDraw::labelFormat(DataIntervalType type) const
{
    return m_labelFormats.value(type, defaultFormat());
}

void TimeScaleDraw::setIntervalType(DataIntervalType type)
{
    m_currentFormat = labelFormat(type);
    invalidateCache();
}

void TimeScaleDraw::setTimeSpec(int spec)
{
    m_timeSpec = spec;
    invalidateCache();
}

void TimeScaleDraw::setTimeZone(const QTimeZone &zone)
{
    m_timeZone = zone;
    invalidateCache();
}

void TimeScaleDraw::setCursorValue(double value)
{
    m_cursorValue = value;
}

void TimeScaleDraw::setCursorBrush(const QBrush &brush)
{
    m_cursorBrush = brush;
    m_cursorPen = QPen(contrastTextColor(brush.color()));
}

bool TimeScaleDraw::hasBars() const
{
    return m_candles && !m_candles->isEmpty();
}

double TimeScaleDraw::timeAt(double value) const
{
    if (!hasBars() || std::isnan(value))
        return std::numeric_limits<double>::quiet_NaN();
    // Nearest bar, halves upwards; values beyond the int range stick to its ends so that a
    // far-off tick still gets an (extrapolated) time instead of an overflow.
    return m_candles->timeAt(clampedRound(value));
}

QwtText TimeScaleDraw::label(double value) const
{
    return QwtText(textAt(timeAt(value)));
}

QString TimeScaleDraw::textAt(double time) const
{
    if (!std::isfinite(time) || std::fabs(time) >= kTimeLimitMs)
        return QString();
    const qint64 msecs = qint64(time);

    QDateTime dateTime;
    if (m_timeSpec == Qt::TimeZone) {
        // A zone that failed to load would make every label empty; UTC keeps the axis
        // readable until a valid zone arrives.
        dateTime = QDateTime::fromMSecsSinceEpoch(msecs, m_timeZone.isValid() ? m_timeZone
                                                                             : QTimeZone::utc());
    } else {
        const Qt::TimeSpec spec = (m_timeSpec >= Qt::LocalTime && m_timeSpec <= Qt::OffsetFromUTC)
                                      ? Qt::TimeSpec(m_timeSpec)
                                      : Qt::UTC;
        dateTime = QDateTime::fromMSecsSinceEpoch(msecs, spec, 0);
    }

    if (m_currentFormat.contains(QLatin1Char('w')))
        return QwtDate::toString(dateTime, m_currentFormat, QwtDate::FirstThursday);
    return QLocale().toString(dateTime, m_currentFormat);
}

double TimeScaleDraw::extent(const QFont &font) const
{
    if (hasBars() || !hasComponent(QwtAbstractScaleDraw::Labels))
        return QwtScaleDraw::extent(font);
    // Empty labels take no room: the axis keeps the line of labels it has once the bars come,
    // measured as the toolkit measures a label (its tight layout), so the panes above it stay
    // where they are.
    QwtText line(QStringLiteral("0"));
    line.setLayoutAttribute(QwtText::MinimumLayout);
    double extent = std::ceil(line.textSize(font).height()) + spacing();
    if (hasComponent(QwtAbstractScaleDraw::Ticks))
        extent += maxTickLength();
    if (hasComponent(QwtAbstractScaleDraw::Backbone))
        extent += std::max(1, penWidth());
    return std::max(extent, minimumExtent());
}

void TimeScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    QwtScaleDraw::draw(painter, palette);
    if (m_cursorValue != 0.0)
        drawCursorLabel(painter);
}

void TimeScaleDraw::drawCursorLabel(QPainter *painter) const
{
    if (orientation() != Qt::Horizontal)
        return;

    QString text = label(m_cursorValue).text();
    if (text.isEmpty())
        return;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));

    const double extentHeight = extent(painter->font());

    painter->save();
    QFont font = painter->font();
    font.setCapitalization(QFont::AllUppercase);
    painter->setFont(font);
    painter->setPen(m_cursorPen);
    painter->setBrush(m_cursorBrush);

    const QFontMetricsF metrics(font, painter->device());
    const double width = metrics.horizontalAdvance(text) + 20.0;

    // Keep the whole box on the axis, also when the pointer is near either end.
    const QwtScaleMap &map = scaleMap();
    const double start = std::min(map.p1(), map.p2());
    const double end = std::max(map.p1(), map.p2());
    double anchor = map.transform(m_cursorValue);
    if (start + width / 2.0 <= end - width / 2.0)
        anchor = std::clamp(anchor, start + width / 2.0, end - width / 2.0);
    else
        anchor = (start + end) / 2.0;

    const int flags = labelAlignment();
    double left = anchor - 5.0;
    if (flags & Qt::AlignRight)
        left = anchor - width / 2.0;
    else if (flags & Qt::AlignLeft)
        left = anchor + width / 2.0;

    const double top = std::round(pos().y() - std::max(penWidth(), 1));
    const QRectF box(left, top, width, extentHeight);
    painter->fillRect(box, painter->brush());
    painter->drawText(box, Qt::AlignCenter, text);
    painter->restore();
}
