#pragma once

// What a chart window is, without any widget: its candle stream and the one bar series the
// panes read, the display properties the chart file and scripts set, the displayed time
// zone, the session-break positions of the bars and the countdown to the bar close, and the
// titles made from the stream's symbol, interval, side and feed. The chart widget shows
// this state; tests drive it without one.
//
// GUI thread only, like the stream.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimeZone>

#include "chart/chartperiods.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/tacandles.h"

class CandleStream;

namespace cxdata {
class ClockTimer;
}

class ChartDocument : public QObject
{
    Q_OBJECT

public:
    // The displayed time zone.
    enum TimeZoneMode : quint8 { LocalZone = 0, UtcZone = 1, ExchangeZone = 2, NamedZone = 3 };

    // The stream is not owned; it must outlive the document.
    explicit ChartDocument(CandleStream *stream, QObject *parent = nullptr);
    ~ChartDocument() override;

    CandleStream *stream() const { return m_stream; }
    QSharedPointer<TACandles> candles() const { return m_candles; }

    bool showSessionBreaks() const { return m_showSessionBreaks; }
    void setShowSessionBreaks(bool on);
    bool showCountdown() const { return m_showCountdown; }
    void setShowCountdown(bool on);
    bool showStudiesTabbed() const { return m_showStudiesTabbed; }
    void setShowStudiesTabbed(bool on);
    // A left edge time (ms) waiting to be applied once bars are there; 0 when none.
    double storedLeftPos() const { return m_leftPos; }
    void setLeftPos(double time);

    // The displayed time zone: the mode and, for the exchange's and a named zone, the zone
    // id applied (UTC when the wanted one is empty or unknown).
    TimeZoneMode timeZoneMode() const { return m_timeZoneMode; }
    QByteArray timeZoneId() const { return m_timeZoneId; }
    QTimeZone timeZone() const;
    // Qt's time spec of the mode: local time, UTC or a zone.
    int timeSpec() const;
    // "Local", "UTC", "Exchange" or the applied zone id, as settings keep it.
    QString timeZoneSettingValue() const;
    // The mode a settings value names: the three words, anything else a zone id.
    static TimeZoneMode timeZoneModeOf(const QByteArray &value);
    void setTimeZoneMode(TimeZoneMode mode) { m_timeZoneMode = mode; }
    // Takes a zone id (an empty or unknown one as UTC); false when it was applied already.
    bool applyTimeZoneId(const QByteArray &id);

    // "SYMBOL, INTERVAL Side, FEED": the chart's title on its pane; the window adds "[*]".
    QString chartTitle() const;
    QString windowTitle() const;
    // "SYMBOL, INTERVAL" and the symbol's name on a second line when known.
    QString watermarkText() const;

    // Called on every change of the bars: true when only the last bar changed in place (a
    // live tick inside it), which leaves the session breaks as they are; otherwise the
    // breaks are placed again for the bars and sessionBreaksChanged() is emitted.
    bool takeBarsChange(cxdata::marketdata::PriceUpdateReason reason);
    QList<double> sessionBreakPositions() const;

    // The text under the last-price tag; empty while the countdown is off.
    QString countdownText() const;
    // Starts or stops the one-second countdown tick.
    void runCountdown(bool on);

signals:
    void showSessionBreaksChanged(bool on);
    void showCountdownChanged(bool on);
    void showStudiesTabbedChanged(bool on);
    void leftPosChanged(double time);
    void sessionBreaksChanged(const QList<double> &positions);
    // Once a second while the countdown runs.
    void countdownTick();

private:
    CandleStream *m_stream = nullptr;
    QSharedPointer<TACandles> m_candles;
    bool m_showSessionBreaks = false;
    bool m_showCountdown = false;
    bool m_showStudiesTabbed = false;
    double m_leftPos = 0.0;
    TimeZoneMode m_timeZoneMode = LocalZone;
    QByteArray m_timeZoneId;
    cxdata::ClockTimer *m_countdownTimer = nullptr;
    // Computing the boundaries is not const, asking for positions is.
    mutable chartperiods::BoundaryCache m_boundaryCache;
    // The bars the session breaks were placed for: a live tick inside the last bar keeps them.
    int m_breaksBarCount = -1;
    double m_breaksLastTime = 0.0;
};
