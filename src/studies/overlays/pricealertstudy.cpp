/*
 * Shows the alert model's entries for the chart's symbol as draggable lines, adding a second line
 * and a shaded band for alerts with two levels. The model's signals carry an id, and the alert is
 * looked up afresh from it, so the study keeps no pointers to alerts. The y2 map records which
 * alerts are shown, and insertion, update and removal all consult it. A drag writes to the model,
 * after which the line is set to the level the model holds.
 */
#include "studies/overlays/pricealertstudy.h"

#include <algorithm>

#include <qwt_plot_zoneitem.h>

#include "chart/qtachartchart.h"
#include "marketdata/candlestream.h"

namespace {

constexpr int kZoneAlpha = 150;

bool hasTwoLevels(const PriceAlertItem &alert)
{
    return alert.condition == 2 || alert.condition == 3; // Inside, Outside
}

} // namespace

PriceAlertStudy::PriceAlertStudy(QTAChartChart *chart, PriceAlertModel *model)
    : IndicatorPlot2(chart)
    , m_model(model)
    , m_waitingPen(linePen(QColor(123, 123, 77), 2, Qt::SolidLine))
    , m_triggeredPen(linePen(QColor(255, 0, 0), 4, Qt::SolidLine))
    , m_labelFont(labelFont())
{
    initOverlay(tr("Alarms"));
    if (model) {
        connect(model, &PriceAlertModel::priceAlertInserted, this, &PriceAlertStudy::onAlertInserted);
        connect(model, &PriceAlertModel::priceAlertUpdated, this, &PriceAlertStudy::onAlertUpdated);
        connect(model, &PriceAlertModel::priceAlertRemoved, this, &PriceAlertStudy::onAlertRemoved);
    }
}

PriceAlertStudy::~PriceAlertStudy() = default;

QString PriceAlertStudy::indicatorName() const
{
    return QStringLiteral("Offer Alarm Plot");
}

void PriceAlertStudy::removeAllIndicatorPlotItems()
{
    IndicatorPlot2::removeAllIndicatorPlotItems();
    // These maps must be emptied along with the base's items: calculate() takes an id found in
    // m_y2Markers as already drawn and would not bring the alert back.
    m_y2Markers.clear();
    m_y3Markers.clear();
    m_zones.clear();
}

// A chart without a stream matches no alert, so an update arriving then takes the alert's lines
// off.
bool PriceAlertStudy::belongsToChart(const PriceAlertItem &alert) const
{
    const CandleStream *stream = chart() ? chart()->stream() : nullptr;
    return stream && alert.chartSymbol() == stream->chartSymbol();
}

QPen PriceAlertStudy::penOf(const PriceAlertItem &alert) const
{
    return alert.status == 1 ? m_triggeredPen : m_waitingPen;
}

void PriceAlertStudy::calculate()
{
    const CandleStream *stream = chart() ? chart()->stream() : nullptr;
    if (!m_model || !stream)
        return;
    const QList<PriceAlertItem *> alerts = m_model->alarmsForSymbol(stream->chartSymbol());
    for (PriceAlertItem *alert : alerts) {
        if (!m_y2Markers.contains(alert->id))
            insertMarkersForPriceAlert(alert);
    }
}

void PriceAlertStudy::onAlertInserted(PriceAlertId id)
{
    if (PriceAlertItem *alert = m_model ? m_model->findAlarm(id) : nullptr)
        insertMarkersForPriceAlert(alert);
}

void PriceAlertStudy::onAlertUpdated(PriceAlertId id)
{
    if (PriceAlertItem *alert = m_model ? m_model->findAlarm(id) : nullptr)
        updateMarkersForPriceAlert(alert);
}

void PriceAlertStudy::onAlertRemoved(PriceAlertId id)
{
    // Removal works from the id alone, so it does not depend on the model still holding the alert.
    removeMarkersForPriceAlert(id);
}

void PriceAlertStudy::insertMarkersForPriceAlert(PriceAlertItem *alert)
{
    // An alert already shown is brought up to date rather than drawn twice.
    if (!alert || !belongsToChart(*alert) || m_y2Markers.contains(alert->id))
        return;
    // The y2 line is made for one-level and two-level alerts alike, which is why its map can stand
    // for the whole alert.
    m_y2Markers.insert(alert->id, addLevelLine(*alert, true));
    if (hasTwoLevels(*alert)) {
        m_y3Markers.insert(alert->id, addLevelLine(*alert, false));
        addZone(*alert);
    }
}

void PriceAlertStudy::updateMarkersForPriceAlert(PriceAlertItem *alert)
{
    if (!alert)
        return;
    // An alert may have changed its symbol since it was drawn. One that left this chart loses its
    // lines here, and one that has just come to it has no y2 line yet and is inserted below.
    if (!belongsToChart(*alert)) {
        removeMarkersForPriceAlert(alert->id);
        return;
    }
    const QSharedPointer<TradePlotMarker> y2 = m_y2Markers.value(alert->id);
    if (!y2) {
        insertMarkersForPriceAlert(alert);
        return;
    }
    const QPen pen = penOf(*alert);
    moveLine(y2.data(), alert->y2, pen);
    // The condition may have changed too, so each part is updated if present and made if absent.
    // Going from condition 1 to 2 adds the y3 line and the band; going back removes both, with
    // take() finding and forgetting an entry in one step and giving null when there is none.
    if (hasTwoLevels(*alert)) {
        if (const QSharedPointer<TradePlotMarker> y3 = m_y3Markers.value(alert->id))
            moveLine(y3.data(), alert->y3, pen);
        else
            m_y3Markers.insert(alert->id, addLevelLine(*alert, false));
        if (const QSharedPointer<QwtPlotZoneItem> band = m_zones.value(alert->id))
            styleZone(band.data(), *alert);
        else
            addZone(*alert);
    } else {
        if (const QSharedPointer<TradePlotMarker> y3 = m_y3Markers.take(alert->id))
            removeIndicatorPlotItem(y3);
        if (const QSharedPointer<QwtPlotZoneItem> band = m_zones.take(alert->id))
            removeIndicatorPlotItem(band);
    }
}

void PriceAlertStudy::removeMarkersForPriceAlert(PriceAlertId id)
{
    const QSharedPointer<TradePlotMarker> y2 = m_y2Markers.take(id);
    // Without a y2 line there is no y3 line or band either, since those are added only to an alert
    // that already has one.
    if (!y2)
        return;
    removeIndicatorPlotItem(y2);
    if (const QSharedPointer<TradePlotMarker> y3 = m_y3Markers.take(id))
        removeIndicatorPlotItem(y3);
    if (const QSharedPointer<QwtPlotZoneItem> band = m_zones.take(id))
        removeIndicatorPlotItem(band);
}

QSharedPointer<TradePlotMarker> PriceAlertStudy::addLevelLine(const PriceAlertItem &alert, bool y2)
{
    const QSharedPointer<TradePlotMarker> line =
        addLineMarker(y2 ? alert.y2 : alert.y3, y2 ? QStringLiteral("Alarm (y2)") : QStringLiteral("Alarm (y3)"),
                      penOf(alert), m_labelFont);
    line->setFlag(PaneItem::Movable, true);
    // The handlers hold the id instead of the alert, so they do not depend on that object staying
    // alive, and the QPointer lets them do nothing once the study itself is gone.
    const PriceAlertId id = alert.id;
    QPointer<PriceAlertStudy> self(this);
    setLineHandlers(
        line,
        [self, id](TradePlotMarker *) {
            if (!self)
                return false;
            // The removal takes this very line off the chart while its menu runs; the line is
            // held until the handler returns (setLineHandlers).
            return runMenu({{tr("Remove Alarm"), [self, id] {
                                 if (self && self->m_model)
                                     self->m_model->removeAlarmById(id);
                             }}});
        },
        [self, id, y2](TradePlotMarker *marker) {
            if (self)
                self->dropped(marker, id, y2);
        });
    return line;
}

void PriceAlertStudy::dropped(TradePlotMarker *line, const PriceAlertId &id, bool y2)
{
    const PriceAlertItem *alert = m_model ? m_model->findAlarm(id) : nullptr;
    // draggedPrice() may give no value, in which case the model is left alone and the line is put
    // back.
    const std::optional<double> price = draggedPrice(line->yValue());
    if (!alert || !price) {
        // Nothing to store: the line goes back to the level the alert holds.
        if (alert)
            line->setYValue(y2 ? alert->y2 : alert->y3);
        return;
    }
    // After the move the alert is looked up again instead of being read through the earlier
    // pointer, because the model's handling of the change may have replaced or removed it.
    if (y2)
        m_model->moveY2(id, *price);
    else
        m_model->moveY3(id, *price);
    // The model announces a change only when the level changed; a drop that rounds back to
    // the stored level still puts the line on it.
    if (const PriceAlertItem *moved = m_model->findAlarm(id))
        line->setYValue(y2 ? moved->y2 : moved->y3);
}

void PriceAlertStudy::moveLine(TradePlotMarker *line, double price, const QPen &pen)
{
    line->setYValue(price);
    line->setLinePen(pen);
    // The label is rebuilt from its present text because its look is made from the pen, which
    // changes when the alert triggers.
    line->setLabel(labelText(line->label().text(), pen, m_labelFont));
}

void PriceAlertStudy::addZone(const PriceAlertItem &alert)
{
    QSharedPointer<QwtPlotZoneItem> band(new QwtPlotZoneItem);
    // In Qwt a horizontal zone runs across the whole canvas and takes its interval on the y axis,
    // here the right one. The zone is styled before it is added, so it does not appear with an
    // empty interval.
    band->setOrientation(Qt::Horizontal);
    band->setYAxis(QwtPlot::yRight);
    styleZone(band.data(), alert);
    addIndicatorPlotItem(band);
    m_zones.insert(alert.id, band);
}

void PriceAlertStudy::styleZone(QwtPlotZoneItem *band, const PriceAlertItem &alert) const
{
    // The levels can be in either order, for instance after one line is dragged past the other,
    // and Qwt does not draw an interval whose minimum exceeds its maximum. A y2 of 1.30 and a y3
    // of 1.20 give a band from 1.20 to 1.30.
    band->setInterval(std::min(alert.y2, alert.y3), std::max(alert.y2, alert.y3));
    QColor color = penOf(alert).color();
    // The alpha is set on a copy of the pen's colour, so the lines stay opaque while the band is
    // about 59 percent opaque (150 of 255).
    color.setAlpha(kZoneAlpha);
    band->setBrush(QBrush(color, Qt::SolidPattern));
}
