/*
 * Builds the chart's context menu and refills a menu the caller keeps. createContextMenu sorts a
 * click by its target widget: a time axis gets the scale and time zone entries, anything else goes
 * to addPaneEntries, which adds parts for a study pane, the price canvas or the price scale.
 * Entries call slots of the chart, its stream or its price pane; those about one pane or drawing
 * carry it weakly in their data, and price entries carry the clicked price as a property. Ticks
 * and enabled states are read while building, so they show the state at that moment.
 */
#include "chart/chartmenus.h"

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

#include "chart/chartdrawings.h"
#include "chart/charttoolbar.h"
#include "chart/datatipwidget.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/qtachartchart.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/plotdisplayname.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qwtplotitemweakpointer.h"

namespace {

constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;
// How near the click an overlay's curve must pass for the overlay to be offered for editing.
constexpr double kOverlayPickDistance = 10.0;

// The price under a point of the price scale, on the symbol's grid of point sizes (halves
// away from zero); the grid is left out when the point size is unusable.
double rateOnGrid(double value, double pointSize)
{
    // A zero, negative, infinite or NaN point size would make the division below meaningless.
    if (!std::isfinite(pointSize) || pointSize <= 0.0)
        return value;
    // With a point size of 0.0001, 1.23456 is 12345.6 points, rounds to 12346 and gives 1.2346.
    return std::round(value / pointSize) * pointSize;
}

// The rate as the price scale shows it: the stream's display digits, or, when the symbol
// gives none, fewer decimals the larger the price.
QString rateText(double rate, int displayDigits, const QLocale &locale)
{
    int decimals = displayDigits;
    // Without display digits, 9.5 is shown with four decimals, 10 and 1000 with two, and 1000.5
    // with one. The size is taken without sign, so negative prices follow the same steps.
    if (decimals < 0)
        decimals = std::fabs(rate) < 10.0 ? 4 : (std::fabs(rate) > 1000.0 ? 1 : 2);
    return locale.toString(rate, 'f', decimals);
}

QVariant weakRef(QObject *object)
{
    // Study panes and overlays can be deleted while a menu is open; the QPointer then reads as
    // null instead of dangling. It is stored as a pointer to QObject for both, so a reader has to
    // ask the variant for that type and cast afterwards.
    return QVariant::fromValue(QPointer<QObject>(object));
}

QString displayName(const QTAChartPlot *pane)
{
    // A pane without a name item gives an empty name, which leaves the entry's text without one.
    return pane->displayNameItem() ? pane->displayNameItem()->text().text() : QString();
}

// A marker drawn by the text tool: its words can be edited, like a text label's.
constexpr int kTextMarkerTool = 6;

bool hasEditableText(const QwtPlotItem *item)
{
    if (item->rtti() == PlotItemType::TextLabel)
        return true;
    // The type number is checked first, so the cast is tried only on markers.
    const auto *marker = item->rtti() == PlotItemType::Marker ? dynamic_cast<const PlotMarker *>(item) : nullptr;
    return marker && marker->drawingTool() == kTextMarkerTool;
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
        // closestPoint gives -1 for a curve without points, so the distance counts only with a
        // valid index. It is measured in canvas pixels to the nearest data point, not to the line
        // between two points, and exactly 10 is already too far.
        if (curve->closestPoint(canvasPos, &distance) >= 0 && distance < kOverlayPickDistance)
            return true;
    }
    return false;
}

} // namespace

QMenu *ChartMenus::createContextMenu(QWidget *target, const QPoint &globalPos) const
{
    // The menu is a child of the chart and is not deleted here, so a caller that is done with it
    // has to dispose of it or it stays until the chart goes.
    auto *menu = new QMenu(m_chart);
    // Canvas and scale widgets are direct children of their plot, so the parent of the clicked
    // widget tells the pane. Price pane, foreign widgets and a null target leave this null.
    auto *studyPane = target ? qobject_cast<IndicatorPlot *>(target->parentWidget()) : nullptr;
    // An indicator plot that is not among the chart's study panes is treated as no study pane.
    if (studyPane && !m_chart->studyPlots().contains(studyPane))
        studyPane = nullptr;
    // The time axis of the price pane and that of the clicked study pane lead to the same entries.
    const bool onTimeAxis = target
                            && (target == m_chart->m_pricePlot->axisWidget(kTimeAxis)
                                || (studyPane && target == studyPane->axisWidget(kTimeAxis)));
    if (onTimeAxis)
        addTimeAxisEntries(menu);
    else
        addPaneEntries(menu, target, studyPane, globalPos);
    return menu;
}

void ChartMenus::addTimeAxisEntries(QMenu *menu) const
{
    CandleStream *stream = m_chart->m_stream;
    menu->addAction(QTAChartChart::tr("Reset Scale"), m_chart, &QTAChartChart::resetTimeScale);
    menu->addAction(QTAChartChart::tr("Fit Data Range"), m_chart, &QTAChartChart::fitDataRange);
    menu->addSeparator();

    QMenu *zones = menu->addMenu(QTAChartChart::tr("Displayed Time Zone"));
    const auto addZone = [chart = m_chart, zones](const QString &text, const QByteArray &data, bool checked) {
        // All zone entries share one slot; what tells them apart is the data set below, either one
        // of the three words or a zone id.
        QAction *zone = zones->addAction(text, chart, &QTAChartChart::slotSetTimeZoneId);
        zone->setData(data);
        zone->setCheckable(true);
        zone->setChecked(checked);
    };
    // The numbers are the values of ChartDocument::TimeZoneMode: local 0, UTC 1, exchange 2 and a
    // named zone 3.
    addZone(QTAChartChart::tr("Local"), QByteArrayLiteral("Local"), m_chart->timeZoneMode() == 0);
    addZone(QTAChartChart::tr("UTC"), QByteArrayLiteral("UTC"), m_chart->timeZoneMode() == 1);
    addZone(QTAChartChart::tr("Exchange"), QByteArrayLiteral("Exchange"), m_chart->timeZoneMode() == 2);
    // A named zone matches none of the three fixed entries, so it gets its own ticked one.
    // Otherwise the menu would show no zone as chosen.
    if (m_chart->timeZoneMode() == 3)
        addZone(QTAChartChart::tr("Other: %1").arg(QString::fromUtf8(m_chart->timeZoneId())), m_chart->timeZoneId(),
                true);
    zones->addSeparator();
    zones->addAction(QTAChartChart::tr("More..."), m_chart,
                     [chart = m_chart] { chart->openChartProperties(QtaChartEditDialog::TimezonePage); });

    QAction *weekend = menu->addAction(QTAChartChart::tr("Show Weekend Data"));
    weekend->setCheckable(true);
    weekend->setChecked(stream->showWeekendData());
    // The choice is greyed out for a symbol that trades on weekends, though the tick still shows
    // the stream's setting.
    weekend->setEnabled(!stream->symbolAttributes().tradesOnWeekends);
    // triggered() comes only from the user's choice, not from setChecked(), so filling in the tick
    // does not write the setting back.
    QObject::connect(weekend, &QAction::triggered, stream, &CandleStream::setShowWeekendData);

    QAction *breaks = menu->addAction(QTAChartChart::tr("Show Session Breaks"));
    breaks->setCheckable(true);
    breaks->setChecked(m_chart->showSessionBreaks());
    QObject::connect(breaks, &QAction::triggered, m_chart, &QTAChartChart::setShowSessionBreaks);
}

void ChartMenus::addPaneEntries(QMenu *menu, QWidget *target, IndicatorPlot *studyPane,
                                const QPoint &globalPos) const
{
    CandlePlot *price = m_chart->m_pricePlot;
    CandleStream *stream = m_chart->m_stream;
    // Asked once and used in both branches below. A clicked widget belongs to one pane, so the
    // study pane part and the price canvas part do not both add the entry.
    const bool anyDrawing = m_chart->m_drawings->hasVisibleDrawing();
    if (studyPane) {
        QAction *edit = menu->addAction(QTAChartChart::tr("Edit %1").arg(displayName(studyPane)), m_chart,
                                        &QTAChartChart::editIndicatorAttributes);
        // The slot takes no argument, so the pane to edit travels in the action's data.
        edit->setData(weakRef(studyPane));
        addItemEntries(menu, studyPane, globalPos);
        // The shared entry removes the pane this menu was opened on.
        m_chart->m_removeStudyAction->setData(weakRef(studyPane));
        // This action belongs to the chart and is used again by each menu, so its data always
        // names the pane of the menu built last.
        menu->addAction(m_chart->m_removeStudyAction);
        if (anyDrawing)
            menu->addAction(QTAChartChart::tr("Remove All Drawings"), m_chart,
                            &QTAChartChart::slotRemoveAllDrawingToolsForSymbol);
        menu->addSeparator();
    } else {
        addItemEntries(menu, price, globalPos);
    }

    if (target && target == price->canvas()) {
        const QVector<IndicatorPlot *> overlays = price->overlayIndicators();
        if (!overlays.isEmpty()) {
            // Curve distances are measured in canvas coordinates, so the global position is mapped
            // to the canvas and not to the pane.
            const QPoint canvasPos = target->mapFromGlobal(globalPos);
            for (IndicatorPlot *overlay : overlays) {
                if (!overlayNear(overlay, canvasPos))
                    continue;
                QAction *edit = menu->addAction(QTAChartChart::tr("Edit %1").arg(displayName(overlay)), m_chart,
                                                &QTAChartChart::editOverlayAttributes);
                edit->setData(weakRef(overlay));
                // Only one edit entry is offered: the first overlay in list order that is near
                // enough, even if a later one is nearer.
                break;
            }
            // Unlike the edit entry, this lists the overlays wherever the click was on the canvas.
            QMenu *remove = menu->addMenu(QTAChartChart::tr("Remove Overlay"));
            for (IndicatorPlot *overlay : overlays) {
                remove->addAction(displayName(overlay), m_chart, &QTAChartChart::slotRemoveOverlayIndicator)
                    ->setData(weakRef(overlay));
            }
        }
        if (!m_chart->studyPlots().isEmpty()) {
            QMenu *remove = menu->addMenu(QTAChartChart::tr("Remove Study"));
            for (IndicatorPlot *pane : m_chart->m_studies->studyPanes()) {
                // removeIndicator is overloaded; the empty qOverload picks the form without
                // arguments, which leaves the pane to the action's data.
                remove->addAction(displayName(pane), m_chart, qOverload<>(&QTAChartChart::removeIndicator))
                    ->setData(weakRef(pane));
            }
        }
        // Offered as soon as there is an overlay or a study pane, since either alone is enough to
        // remove.
        if (!overlays.isEmpty() || !m_chart->studyPlots().isEmpty())
            menu->addAction(QTAChartChart::tr("Remove All Studies"), m_chart, &QTAChartChart::removeAllIndicators);
        if (anyDrawing)
            menu->addAction(QTAChartChart::tr("Remove All Drawings"), m_chart,
                            &QTAChartChart::slotRemoveAllDrawingToolsForSymbol);
        menu->addSeparator();
    }

    const bool onPriceScale = target && target == price->axisWidget(kValueAxis);
    if (onPriceScale) {
        menu->addSeparator();
        const double y = target->mapFromGlobal(globalPos).y();
        // The height in the scale is turned into a price by the right axis's map and then put on
        // the symbol's grid. The label is made from this same rounded value, so text and stored
        // rate agree up to the decimals shown.
        const double rate = rateOnGrid(price->canvasMap(kValueAxis).invTransform(y), stream->pointSize());
        const QString text = rateText(rate, stream->displayDigits(), m_chart->locale());
        const bool entryOrders = m_capabilities.testFlag(cxdata::BrokerCapability::EntryOrders);
        auto addRateEntry = [&](const QString &label, void (QTAChartChart::*slot)()) {
            QAction *action = menu->addAction(label, m_chart, slot);
            // The price is fixed when the menu is built. Later scrolling or scaling of the axis
            // does not change what the entry carries.
            action->setProperty("rate", rate);
            return action;
        };
        // Entry orders are hidden, not greyed out, when the broker lacks that capability. The
        // alarm entry below does not depend on it.
        addRateEntry(QTAChartChart::tr("Create Limit Entry at %1").arg(text), &QTAChartChart::createEntryLimitOrder)
            ->setVisible(entryOrders);
        addRateEntry(QTAChartChart::tr("Create Stop Entry at %1").arg(text), &QTAChartChart::createEntryStopOrder)
            ->setVisible(entryOrders);
        // The text names no price, but the clicked rate is carried here as well.
        addRateEntry(QTAChartChart::tr("Create At Market Entry"), &QTAChartChart::createEntryAtMarketOrder)
            ->setVisible(entryOrders);
        menu->addSeparator();
        addRateEntry(QTAChartChart::tr("Create Alarm at %1").arg(text), &QTAChartChart::createAlarm);
    }

    // Several branches above may end with a separator. QMenu by default merges neighbouring
    // separators and hides those at either end, so the branches need not know of each other.
    menu->addSeparator();
    // The submenu shows the toolbar's own interval actions without owning them: ticks stay common
    // to both, and deleting this menu leaves the actions alive.
    menu->addMenu(QTAChartChart::tr("Interval"))->addActions(m_chart->m_toolBar->intervalActions()->actions());
    menu->addAction(m_chart->m_reloadAction);
    menu->addSeparator();
    menu->addAction(m_chart->m_showToolbarAction);
    menu->addSeparator();
    menu->addAction(m_chart->m_exportImageAction);

    if (onPriceScale) {
        menu->addAction(QTAChartChart::tr("Reset Scale"), m_chart, &QTAChartChart::resetPriceScale);
        menu->addSeparator();
        QAction *autoScale = menu->addAction(QTAChartChart::tr("Auto Scale"));
        autoScale->setCheckable(true);
        autoScale->setChecked(price->autoScale());
        QObject::connect(autoScale, &QAction::triggered, price, &QTAChartPlot::setAutoScale);
        menu->addSeparator();
        // Both scale ticks are read from the one scale type, so at most one of them is set when
        // the menu opens.
        QAction *linear = menu->addAction(QTAChartChart::tr("Linear Scale"));
        linear->setCheckable(true);
        linear->setChecked(price->axisScaleType() == Orvane::Linear);
        QObject::connect(linear, &QAction::triggered, price, &QTAChartPlot::setLinearAxisScaleType);
        QAction *logarithmic = menu->addAction(QTAChartChart::tr("Log Scale"));
        logarithmic->setCheckable(true);
        logarithmic->setChecked(price->axisScaleType() == Orvane::Logarithmic);
        QObject::connect(logarithmic, &QAction::triggered, price, &QTAChartPlot::setLogarithmicAxisScaleType);
        menu->addSeparator();
        QAction *countdown = menu->addAction(QTAChartChart::tr("Show Countdown"));
        countdown->setCheckable(true);
        countdown->setChecked(m_chart->showCountdown());
        QObject::connect(countdown, &QAction::triggered, m_chart, &QTAChartChart::setShowCountdown);
    }

    menu->addSeparator();
    menu->addAction(QTAChartChart::tr("Properties"), m_chart, &QTAChartChart::onEditChart);
}

// The entries of the drawing under the mouse, each holding the item weakly: the item may be
// erased by other means while the menu is open.
void ChartMenus::addItemEntries(QMenu *menu, QTAChartPlot *pane, const QPoint &globalPos) const
{
    // itemAt is given a position in the pane, not in its canvas as the overlay test is. Where no
    // item lies there, the menu gets no item entries at all.
    QwtPlotItem *item = pane->itemAt(pane->mapFromGlobal(globalPos));
    if (!item)
        return;
    // ChartDrawings takes the item back out as this same pointer type; another type here would
    // make its commands find nothing.
    const QVariant reference = QVariant::fromValue(QwtPlotItemPointer(pane, item));
    const auto add = [this, &reference](QMenu *into, const QString &text, void (QTAChartChart::*slot)()) {
        QAction *action = into->addAction(text, m_chart, slot);
        action->setData(reference);
        return action;
    };
    // Left out for drawings without words, for which ChartDrawings would only show a note.
    if (hasEditableText(item))
        add(menu, QTAChartChart::tr("Edit Attributes..."), &QTAChartChart::slotEditAttributes);
    QMenu *arrange = menu->addMenu(QTAChartChart::tr("Arrange"));
    add(arrange, QTAChartChart::tr("Bring to Front"), &QTAChartChart::slotBringToFront);
    add(arrange, QTAChartChart::tr("Bring Forward"), &QTAChartChart::slotBringForward);
    add(arrange, QTAChartChart::tr("Send Backward"), &QTAChartChart::slotSendBackward);
    add(arrange, QTAChartChart::tr("Send to Back"), &QTAChartChart::slotSendToBack);
    QString remove = QTAChartChart::tr("Remove Item");
    // Only the wording depends on the type; the command is the same, and a text label keeps the
    // general "Remove Item".
    if (item->rtti() == PlotItemType::Marker)
        remove = QTAChartChart::tr("Remove Marker");
    else if (item->rtti() == PlotItemType::Shape)
        remove = QTAChartChart::tr("Remove Shape");
    // A child of the chart, as the other item commands are.
    QAction *erase = add(menu, remove, &QTAChartChart::slotEraseItem);
    // Taking the action from the menu keeps it alive when the menu is deleted.
    erase->setParent(m_chart);
    // The chart would otherwise gather one such action for each menu opened on an item.
    // deleteLater waits for the event loop, so a slot still running on the action can finish
    // first.
    QObject::connect(menu, &QObject::destroyed, erase, &QObject::deleteLater);
    menu->addSeparator();
}

void ChartMenus::fillMoreMenu(QMenu *menu) const
{
    QTAChartChart *chart = m_chart;
    // The same menu is filled again and again; without clearing it the entries would pile up.
    menu->clear();
    QAction *tips = menu->addAction(QTAChartChart::tr("Show Data Tips"));
    tips->setCheckable(true);
    // Each mode except NeverVisible shows as ticked.
    tips->setChecked(chart->m_dataTip->visibilityMode() != NeverVisible);
    // toggled() also fires on setChecked(), so the connection has to follow it. Made earlier, the
    // initial tick would itself set VisibleOnHover, in place of any other visible mode.
    QObject::connect(tips, &QAction::toggled, chart,
                     [chart](bool on) { chart->setShowDataTips(on ? VisibleOnHover : NeverVisible); });
    menu->addSeparator();

    QMenu *overlays = menu->addMenu(QTAChartChart::tr("Remove Overlay"));
    const QVector<IndicatorPlot *> overlayList = chart->m_pricePlot->overlayIndicators();
    for (IndicatorPlot *overlay : overlayList) {
        QAction *a = overlays->addAction(overlay->displayNameItem()->text().text(), chart,
                                         &QTAChartChart::slotRemoveOverlayIndicator);
        a->setData(weakRef(overlay));
    }
    // A greyed "Empty" entry stands in, so that the submenu still opens with something to show.
    if (overlayList.isEmpty())
        overlays->addAction(QTAChartChart::tr("Empty"))->setEnabled(false);

    QMenu *studies = menu->addMenu(QTAChartChart::tr("Remove Study"));
    for (IndicatorPlot *pane : chart->m_studies->studyPanes()) {
        QAction *a = studies->addAction(pane->displayNameItem()->text().text(), chart,
                                        qOverload<>(&QTAChartChart::removeIndicator));
        a->setData(weakRef(pane));
    }
    if (chart->studyPlots().isEmpty())
        studies->addAction(QTAChartChart::tr("Empty"))->setEnabled(false);

    QAction *removeAll =
        menu->addAction(QTAChartChart::tr("Remove All Studies"), chart, &QTAChartChart::removeAllIndicators);
    // Here the entries stay in place and are greyed out when there is nothing to remove, whereas
    // the context menu leaves them out.
    removeAll->setEnabled(!overlayList.isEmpty() || !chart->studyPlots().isEmpty());

    QAction *removeDrawings = menu->addAction(QTAChartChart::tr("Remove All Drawings"), chart,
                                              &QTAChartChart::slotRemoveAllDrawingToolsForSymbol);
    // Looks at visible drawings only, so those hidden for another symbol do not enable the entry.
    removeDrawings->setEnabled(chart->m_drawings->hasVisibleDrawing());
    menu->addSeparator();
    menu->addAction(QTAChartChart::tr("Reset Price Scale"), chart, &QTAChartChart::resetPriceScale);
    menu->addAction(QTAChartChart::tr("Reset Time Scale"), chart, &QTAChartChart::resetTimeScale);
    menu->addAction(QTAChartChart::tr("Fit Data Range"), chart, &QTAChartChart::fitDataRange);
}
