#pragma once

// The price alerts of a chart's symbol and feed on that chart: one labelled line per level
// and, for Inside and Outside alerts, a band between the two levels. A line can be dragged to
// move its level and has a menu to remove the alert. The study follows the alert model
// through its id-carrying signals, so alerts made or edited anywhere appear, turn red and
// thick when they fire and disappear at once.

#include <QFont>
#include <QHash>
#include <QPen>
#include <QPointer>
#include <QSharedPointer>

#include "studies/overlays/indicatorplot2.h"
#include "studies/pricealertmodel.h"

class QwtPlotZoneItem;

class PriceAlertStudy : public IndicatorPlot2
{
    Q_OBJECT

public:
    // The given model (not owned; null shows nothing).
    PriceAlertStudy(QTAChartChart *chart, PriceAlertModel *model);
    ~PriceAlertStudy() override;

    QString indicatorName() const override;
    void removeAllIndicatorPlotItems() override;

    QSharedPointer<TradePlotMarker> y2Marker(const PriceAlertId &id) const { return m_y2Markers.value(id); }
    QSharedPointer<TradePlotMarker> y3Marker(const PriceAlertId &id) const { return m_y3Markers.value(id); }
    QSharedPointer<QwtPlotZoneItem> zone(const PriceAlertId &id) const { return m_zones.value(id); }

public Q_SLOTS:
    void calculate() override;

private Q_SLOTS:
    void onAlertInserted(PriceAlertId id);
    void onAlertUpdated(PriceAlertId id);
    void onAlertRemoved(PriceAlertId id);
    void insertMarkersForPriceAlert(PriceAlertItem *alert);
    void updateMarkersForPriceAlert(PriceAlertItem *alert);
    void removeMarkersForPriceAlert(PriceAlertId id);

private:
    bool belongsToChart(const PriceAlertItem &alert) const;
    QPen penOf(const PriceAlertItem &alert) const;
    // A level's line with its menu and drop handlers; the y3 line when `y2` is false.
    QSharedPointer<TradePlotMarker> addLevelLine(const PriceAlertItem &alert, bool y2);
    void addZone(const PriceAlertItem &alert);
    void styleZone(QwtPlotZoneItem *zone, const PriceAlertItem &alert) const;
    void moveLine(TradePlotMarker *line, double price, const QPen &pen);
    void dropped(TradePlotMarker *line, const PriceAlertId &id, bool y2);

    QPointer<PriceAlertModel> m_model;
    QPen m_waitingPen;
    QPen m_triggeredPen;
    QFont m_labelFont;
    QHash<PriceAlertId, QSharedPointer<TradePlotMarker>> m_y2Markers;
    QHash<PriceAlertId, QSharedPointer<TradePlotMarker>> m_y3Markers;
    QHash<PriceAlertId, QSharedPointer<QwtPlotZoneItem>> m_zones;
};
