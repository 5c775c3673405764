/*
 * Keeps a chart's view settings and builds its titles, session breaks and countdown text from the
 * candle stream. The setters emit their signal only when the value really changes.
 * takeBarsChange() is meant to be called after the bars change: it remembers the bar count and
 * last time it saw and signals new break positions when needed.
 */
#include "chart/chartdocument.h"

#include "core/clock.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"

using cxdata::marketdata::PriceUpdateReason;

namespace {

constexpr int kCountdownMs = 1000;

QString sideWord(QuotationSide side)
{
    switch (side) {
    case QuotationSide::Bid:
        return ChartDocument::tr("Bid");
    case QuotationSide::Ask:
        return ChartDocument::tr("Ask");
    case QuotationSide::Mid:
        return ChartDocument::tr("Mid");
    case QuotationSide::Last:
        return ChartDocument::tr("Last");
    }
    return QString();
}

} // namespace

// The stream must not be null: its series handle is taken here, and the bars are read through it
// from then on.
ChartDocument::ChartDocument(CandleStream *stream, QObject *parent)
    : QObject(parent),
      m_stream(stream),
      m_candles(stream->series()->handle())
{
    m_countdownTimer = new cxdata::ClockTimer(this);
    connect(m_countdownTimer, &cxdata::ClockTimer::timeout, this, &ChartDocument::countdownTick);
}

ChartDocument::~ChartDocument() = default;

void ChartDocument::setShowSessionBreaks(bool on)
{
    if (m_showSessionBreaks == on)
        return;
    m_showSessionBreaks = on;
    emit showSessionBreaksChanged(on);
}

void ChartDocument::setShowCountdown(bool on)
{
    if (m_showCountdown == on)
        return;
    m_showCountdown = on;
    emit showCountdownChanged(on);
}

void ChartDocument::setShowStudiesTabbed(bool on)
{
    if (m_showStudiesTabbed == on)
        return;
    m_showStudiesTabbed = on;
    emit showStudiesTabbedChanged(on);
}

void ChartDocument::setLeftPos(double time)
{
    if (m_leftPos == time)
        return;
    m_leftPos = time;
    emit leftPosChanged(time);
}

// --- time zone

QTimeZone ChartDocument::timeZone() const
{
    const QTimeZone zone(m_timeZoneId);
    return m_timeZoneId.isEmpty() || !zone.isValid() ? QTimeZone::utc() : zone;
}

// Exchange and named zones both give Qt::TimeZone, which needs the zone from timeZone() to go with
// it.
int ChartDocument::timeSpec() const
{
    switch (m_timeZoneMode) {
    case LocalZone:
        return Qt::LocalTime;
    case UtcZone:
        return Qt::UTC;
    case ExchangeZone:
    case NamedZone:
        break;
    }
    return Qt::TimeZone;
}

QString ChartDocument::timeZoneSettingValue() const
{
    switch (m_timeZoneMode) {
    case LocalZone:
        return QStringLiteral("Local");
    case UtcZone:
        return QStringLiteral("UTC");
    case ExchangeZone:
        return QStringLiteral("Exchange");
    case NamedZone:
        return QString::fromUtf8(m_timeZoneId);
    }
    return QString();
}

// Reads back what timeZoneSettingValue() writes. Anything but the three exact words is taken as a
// zone id without a check, so "local" in lower case gives NamedZone.
ChartDocument::TimeZoneMode ChartDocument::timeZoneModeOf(const QByteArray &value)
{
    if (value == "Local")
        return LocalZone;
    if (value == "UTC")
        return UtcZone;
    if (value == "Exchange")
        return ExchangeZone;
    return NamedZone;
}

// Returns false only when a non-empty id is already set. An empty or unknown id is stored as UTC
// and returns true, even when it is passed again.
bool ChartDocument::applyTimeZoneId(const QByteArray &id)
{
    if (id == m_timeZoneId && !id.isEmpty())
        return false;
    const QTimeZone zone(id);
    m_timeZoneId = id.isEmpty() || !zone.isValid() ? QByteArrayLiteral("UTC") : id;
    return true;
}

// --- titles

QString ChartDocument::chartTitle() const
{
    return QStringLiteral("%1, %2 %3, %4")
        .arg(m_stream->symbol(), m_stream->interval(), sideWord(m_stream->bidAskSide()), m_stream->dataFeed().name());
}

QString ChartDocument::windowTitle() const
{
    // Qt replaces [*] with the modified mark when the window has unsaved changes.
    return chartTitle() + QStringLiteral("[*]");
}

QString ChartDocument::watermarkText() const
{
    const QString name = m_stream->symbolName();
    if (name.isEmpty())
        return QStringLiteral("%1, %2").arg(m_stream->symbol(), m_stream->interval());
    return QStringLiteral("%1, %2\n%3").arg(m_stream->symbol(), m_stream->interval(), name);
}

// --- session breaks

bool ChartDocument::takeBarsChange(PriceUpdateReason reason)
{
    const TACandles &bars = *m_candles;
    const double lastTime = bars.isEmpty() ? 0.0 : bars.timestamp.constLast();
    const bool sameBars = bars.size() == m_breaksBarCount && lastTime == m_breaksLastTime;
    // True means that only the last bar's values moved, so the breaks still hold. If a new bar
    // opens, the count and last time differ, and the breaks are sent anew. Other reasons always
    // send them, since those two values do not show a change in earlier bars.
    if (reason == PriceUpdateReason::LastBarUpdated && sameBars)
        return true;
    m_breaksBarCount = bars.size();
    m_breaksLastTime = lastTime;
    emit sessionBreaksChanged(sessionBreakPositions());
    return false;
}

QList<double> ChartDocument::sessionBreakPositions() const
{
    QList<double> positions;
    // constFirst() and constLast() below need at least one bar.
    if (m_candles->isEmpty())
        return positions;
    const auto first = qint64(m_candles->timestamp.constFirst());
    const auto last = qint64(m_candles->timestamp.constLast());
    const QVector<qint64> times = m_boundaryCache.boundaries(m_stream->interval(), first, last, m_stream->schedule());
    positions.reserve(times.size());
    // The boundaries are times, while the breaks are reported as bar indexes.
    for (qint64 t : times)
        positions.append(m_candles->indexOf(double(t), true));
    return positions;
}

// --- countdown

QString ChartDocument::countdownText() const
{
    if (!m_showCountdown)
        return QString();
    return chartperiods::countdownText(m_stream->lastBarCloseTime(), cxdata::Clock::instance()->currentMSecsSinceEpoch(),
                                       m_stream->schedule());
}

// Independent of the show flag: setShowCountdown() only signals, so the caller has to start and
// stop the ticking.
void ChartDocument::runCountdown(bool on)
{
    if (on)
        m_countdownTimer->start(kCountdownMs);
    else
        m_countdownTimer->stop();
}
