#include "chart/qtachartchart.h"

// The chart's context menu. A right-click on a time axis offers the time scale and the
// displayed time zone; anywhere else the menu is built from what lies under the mouse: the
// study pane and its overlays, the price scale, then the entries every pane shares, ending
// with the chart's properties. The menu is rebuilt for every click so each entry shows the
// chart as it is now; entries that name a study hold it weakly, since the study may go
// while the menu is open.
//
// On the price scale the menu offers entry orders and a price alert at the price under the
// mouse, rounded to the symbol's point size.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <cmath>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appcore.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/plotdisplayname.h"

namespace {

constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;
// How near the click an overlay's curve must pass for the overlay to be offered for editing.
constexpr double kOverlayPickDistance = 10.0;

// The price under a point of the price scale, on the symbol's grid of point sizes (halves
// away from zero); the grid is left out when the point size is unusable.
double rateOnGrid(double value, double pointSize)
{
    if (!std::isfinite(pointSize) || pointSize <= 0.0)
        return value;
    return std::round(value / pointSize) * pointSize;
}

// The rate as the price scale shows it: the stream's display digits, or, when the symbol
// gives none, fewer decimals the larger the price.
QString rateText(double rate, int displayDigits, const QLocale &locale)
{
    int decimals = displayDigits;
    if (decimals < 0)
        decimals = std::fabs(rate) < 10.0 ? 4 : (std::fabs(rate) > 1000.0 ? 1 : 2);
    return locale.toString(rate, 'f', decimals);
}

QVariant weakRef(QObject *object)
{
    return QVariant::fromValue(QPointer<QObject>(object));
}

QString displayName(const QTAChartPlot *pane)
{
    return pane->displayNameItem() ? pane->displayNameItem()->text().text() : QString();
}

// Whether one of the overlay's visible curves passes near the canvas position.
bool overlayNear(const IndicatorPlot *overlay, const QPoint &canvasPos)
{
    for (QwtPlotItem *item : overlay->curves()) {
        // Study curves carry their own type numbers, so the class decides, not rtti().
        auto *curve = dynamic_cast<QwtPlotCurve *>(item);
        if (!curve || !curve->isVisible() || !curve->plot())
            continue;
        double distance = 0.0;
        if (curve->closestPoint(canvasPos, &distance) >= 0 && distance < kOverlayPickDistance)
            return true;
    }
    return false;
}

} // namespace

void QTAChartChart::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu(QApplication::widgetAt(event->globalPos()), event->globalPos());
    AutoAltKeyAccelerator::assign(menu);
    menu->exec(event->globalPos());
    delete menu;
    event->accept();
}

QMenu *QTAChartChart::createContextMenu(QWidget *target, const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    auto *studyPane = target ? qobject_cast<IndicatorPlot *>(target->parentWidget()) : nullptr;
    if (studyPane && !studyPlots().contains(studyPane))
        studyPane = nullptr;
    const bool onTimeAxis = target
                            && (target == m_pricePlot->axisWidget(kTimeAxis)
                                || (studyPane && target == studyPane->axisWidget(kTimeAxis)));
    if (onTimeAxis)
        addTimeAxisMenuEntries(menu);
    else
        addPaneMenuEntries(menu, target, studyPane, globalPos);
    return menu;
}

void QTAChartChart::addTimeAxisMenuEntries(QMenu *menu)
{
    menu->addAction(tr("Reset Scale"), this, &QTAChartChart::resetTimeScale);
    menu->addAction(tr("Fit Data Range"), this, &QTAChartChart::fitDataRange);
    menu->addSeparator();

    QMenu *zones = menu->addMenu(tr("Displayed Time Zone"));
    const auto addZone = [this, zones](const QString &text, const QByteArray &data, bool checked) {
        QAction *zone = zones->addAction(text, this, &QTAChartChart::slotSetTimeZoneId);
        zone->setData(data);
        zone->setCheckable(true);
        zone->setChecked(checked);
    };
    addZone(tr("Local"), QByteArrayLiteral("Local"), timeZoneMode() == 0);
    addZone(tr("UTC"), QByteArrayLiteral("UTC"), timeZoneMode() == 1);
    addZone(tr("Exchange"), QByteArrayLiteral("Exchange"), timeZoneMode() == 2);
    if (timeZoneMode() == 3)
        addZone(tr("Other: %1").arg(QString::fromUtf8(timeZoneId())), timeZoneId(), true);
    zones->addSeparator();
    zones->addAction(tr("More..."), this, [this] { openChartProperties(QtaChartEditDialog::TimezonePage); });

    QAction *weekend = menu->addAction(tr("Show Weekend Data"));
    weekend->setCheckable(true);
    weekend->setChecked(m_stream->showWeekendData());
    weekend->setEnabled(!m_stream->symbolAttributes().tradesOnWeekends);
    connect(weekend, &QAction::triggered, m_stream, &CandleStream::setShowWeekendData);

    QAction *breaks = menu->addAction(tr("Show Session Breaks"));
    breaks->setCheckable(true);
    breaks->setChecked(showSessionBreaks());
    connect(breaks, &QAction::triggered, this, &QTAChartChart::setShowSessionBreaks);
}

void QTAChartChart::addPaneMenuEntries(QMenu *menu, QWidget *target, IndicatorPlot *studyPane,
                                       const QPoint &globalPos)
{
    const bool anyDrawing = hasVisibleDrawing();
    if (studyPane) {
        QAction *edit = menu->addAction(tr("Edit %1").arg(displayName(studyPane)), this,
                                        &QTAChartChart::editIndicatorAttributes);
        edit->setData(weakRef(studyPane));
        // The shared entry removes the pane this menu was opened on.
        m_removeStudyAction->setData(weakRef(studyPane));
        menu->addAction(m_removeStudyAction);
        if (anyDrawing)
            menu->addAction(tr("Remove All Drawings"), this, &QTAChartChart::slotRemoveAllDrawingToolsForSymbol);
        menu->addSeparator();
    }

    if (target && target == m_pricePlot->canvas()) {
        const QVector<IndicatorPlot *> overlays = m_pricePlot->overlayIndicators();
        if (!overlays.isEmpty()) {
            const QPoint canvasPos = target->mapFromGlobal(globalPos);
            for (IndicatorPlot *overlay : overlays) {
                if (!overlayNear(overlay, canvasPos))
                    continue;
                QAction *edit = menu->addAction(tr("Edit %1").arg(displayName(overlay)), this,
                                                &QTAChartChart::editOverlayAttributes);
                edit->setData(weakRef(overlay));
                break;
            }
            QMenu *remove = menu->addMenu(tr("Remove Overlay"));
            for (IndicatorPlot *overlay : overlays) {
                remove->addAction(displayName(overlay), this, &QTAChartChart::slotRemoveOverlayIndicator)
                    ->setData(weakRef(overlay));
            }
        }
        if (!studyPlots().isEmpty()) {
            QMenu *remove = menu->addMenu(tr("Remove Study"));
            for (IndicatorPlot *pane : m_studies->studyPanes()) {
                remove->addAction(displayName(pane), this, qOverload<>(&QTAChartChart::removeIndicator))
                    ->setData(weakRef(pane));
            }
        }
        if (!overlays.isEmpty() || !studyPlots().isEmpty())
            menu->addAction(tr("Remove All Studies"), this, &QTAChartChart::removeAllIndicators);
        if (anyDrawing)
            menu->addAction(tr("Remove All Drawings"), this, &QTAChartChart::slotRemoveAllDrawingToolsForSymbol);
        menu->addSeparator();
    }

    const bool onPriceScale = target && target == m_pricePlot->axisWidget(kValueAxis);
    if (onPriceScale) {
        menu->addSeparator();
        const double y = target->mapFromGlobal(globalPos).y();
        const double rate = rateOnGrid(m_pricePlot->canvasMap(kValueAxis).invTransform(y), m_stream->pointSize());
        const QString text = rateText(rate, m_stream->displayDigits(), locale());
        const bool entryOrders = AppCore::brokerType() == BrokerType::Fxcm;
        auto addRateEntry = [&](const QString &label, void (QTAChartChart::*slot)()) {
            QAction *action = menu->addAction(label, this, slot);
            action->setProperty("rate", rate);
            return action;
        };
        addRateEntry(tr("Create Limit Entry at %1").arg(text), &QTAChartChart::createEntryLimitOrder)
            ->setVisible(entryOrders);
        addRateEntry(tr("Create Stop Entry at %1").arg(text), &QTAChartChart::createEntryStopOrder)
            ->setVisible(entryOrders);
        addRateEntry(tr("Create At Market Entry"), &QTAChartChart::createEntryAtMarketOrder)->setVisible(entryOrders);
        menu->addSeparator();
        addRateEntry(tr("Create Alarm at %1").arg(text), &QTAChartChart::createAlarm);
    }

    menu->addSeparator();
    menu->addMenu(tr("Interval"))->addActions(m_intervalActions->actions());
    menu->addAction(m_reloadAction);
    menu->addSeparator();
    menu->addAction(m_showToolbarAction);
    menu->addSeparator();
    menu->addAction(m_exportImageAction);

    if (onPriceScale) {
        menu->addAction(tr("Reset Scale"), this, &QTAChartChart::resetPriceScale);
        menu->addSeparator();
        QAction *autoScale = menu->addAction(tr("Auto Scale"));
        autoScale->setCheckable(true);
        autoScale->setChecked(m_pricePlot->autoScale());
        connect(autoScale, &QAction::triggered, m_pricePlot, &QTAChartPlot::setAutoScale);
        menu->addSeparator();
        QAction *linear = menu->addAction(tr("Linear Scale"));
        linear->setCheckable(true);
        linear->setChecked(m_pricePlot->axisScaleType() == Orvane::Linear);
        connect(linear, &QAction::triggered, m_pricePlot, &QTAChartPlot::setLinearAxisScaleType);
        QAction *logarithmic = menu->addAction(tr("Log Scale"));
        logarithmic->setCheckable(true);
        logarithmic->setChecked(m_pricePlot->axisScaleType() == Orvane::Logarithmic);
        connect(logarithmic, &QAction::triggered, m_pricePlot, &QTAChartPlot::setLogarithmicAxisScaleType);
        menu->addSeparator();
        QAction *countdown = menu->addAction(tr("Show Countdown"));
        countdown->setCheckable(true);
        countdown->setChecked(showCountdown());
        connect(countdown, &QAction::triggered, this, &QTAChartChart::setShowCountdown);
    }

    menu->addSeparator();
    menu->addAction(tr("Properties"), this, &QTAChartChart::onEditChart);
}

bool QTAChartChart::hasVisibleDrawing() const
{
    for (QTAChartPlot *pane : panes()) {
        const QList<QwtPlotItem *> drawings = pane->drawings();
        for (QwtPlotItem *item : drawings) {
            if (item->isVisible())
                return true;
        }
    }
    return false;
}
