#pragma once

// How a chart window's panes move together: one time axis shared by the price pane, the
// study panes and the overlays (a scale change or a pan of one pane reaches the others),
// scrolling, fitting and resetting the scales, the value-axis extents kept equal so the
// canvases line up, the edges of the visible range and the loading of older bars while the
// view reaches the first bar, and the repaint after a live tick.
//
// GUI thread only.

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantMap>

#include "marketdata/marketdatatypes.h"

class CandlePlot;
class QEvent;
class ChartDocument;
class ChartStudies;
class PriceCurveController;
class QSettings;
class QTAChartPlot;

namespace cxdata {
class ClockTimer;
}

class ChartViewSync : public QObject
{
    Q_OBJECT

public:
    ChartViewSync(ChartDocument *document, ChartStudies *studies, PriceCurveController *priceLine, QObject *parent);

    // Lets the pane's time-axis changes, pans and cursor moves reach the other panes.
    void followPane(QTAChartPlot *pane);

    bool atXBeginning() const { return m_atXBeginning; }
    bool atXEnd() const { return m_atXEnd; }
    // The time (ms) at the left edge: the stored one while it waits for bars, else the
    // time of the bar at the lower bound of the time axis.
    double leftPos() const;

    // A time-axis scale change of the source pane goes to every other pane.
    void scaleDivChanged(QObject *sourceAxis);
    void pannerMoved();
    void pannerPanned(QObject *sourcePanner, int dx, int dy);
    void cursorMoved(QObject *sourcePane, double x);
    void setCrosshairDisabled(bool disabled);

    void scrollToBar(double bar);
    void scrollToBarUpper(double bar);
    void scrollToDate(double lowerBound);
    void scrollToDateUpper(double upperBound);
    void scrollToEnd();
    void resetTimeScale();
    void resetPriceScale();
    void resetScales();
    void fitDataRange();

    QFont axisFont(int axisId) const;
    void setAxisFont(int axisId, const QFont &font);
    void setAxisMinimumExtent(int axisId, const QFont &font);
    void setMinimumExtent(int axisId, double extent);
    void syncYAxisMinimumExtent();
    void syncScaleBorderDist(int axisId);
    // An axis font kept in a group of the chart file ("font"); a missing or unreadable one
    // leaves the font as it is.
    void writeAxisFont(QSettings &settings, const QString &group, int axisId) const;
    void readAxisFont(QSettings &settings, const QString &group, int axisId);

    // The displayed time zone of the document on every pane's time axis and picker.
    void applyTimeSpec();
    // Applies a zone id (see ChartDocument::applyTimeZoneId); false when nothing changed.
    bool applyTimeZoneId(const QByteArray &id);

    // Every pane's values at the bar under a global position; equal titles of several panes
    // stay as several entries.
    QVariantMap valuesAt(const QPoint &globalPos) const;

    // Hands a new study pane the shared time axis, its value-axis extent and canvas margin.
    void alignPane(QTAChartPlot *pane);

    // After a change of the bars other than a tick inside the last bar: the price line, the
    // cached indexes and labels, the visible range (older bars keep the right edge where it
    // was) and the value axis.
    void takeBars(cxdata::marketdata::PriceUpdateReason reason);
    // A tick inside the last bar: the price line, and the value axis when the price left it;
    // only a change of the axis repaints the whole pane.
    void applyLiveTick();
    // A load is complete: a stored left edge is applied once.
    void barsLoaded();

    void fetchMoreLater();
    void fetchMoreNow();

    // Kept by the view itself from the shared time axis; settable for scripts.
    void setAtXBeginning(bool at);
    void setAtXEnd(bool at);

    // A release of the mouse on a pane's canvas may end the input that held the view.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void atXBeginningChanged(bool at);
    void atXEndChanged(bool at);

private:
    void applyXDivToAll(QTAChartPlot *source);
    // The time axis back to its default bar width and, when kept there, to the last bar.
    void resetTimeAxis();
    void onFetchMoreTimeout();
    CandlePlot *pricePane() const;
    // While a pick or a drag runs on any pane the view holds still: its points are pixels,
    // read against the axes only when it ends. True (and the catch-up owed) when it holds.
    bool holdView();
    // Once the input has ended (after the release has been handled, so a pick's drawing is
    // made first): the scroll and rescale that new bars and prices asked for meanwhile.
    void catchUpLater();
    void catchUpAfterInput();

    ChartDocument *m_document;
    ChartStudies *m_studies;
    PriceCurveController *m_priceLine;
    cxdata::ClockTimer *m_fetchMoreTimer = nullptr;
    bool m_syncingScales = false;
    bool m_panning = false;
    double m_rightEdgeTime = 0.0;
    bool m_atXBeginning = true;
    bool m_atXEnd = false;
    bool m_viewHeld = false;
    bool m_catchUpQueued = false;
};
