// The chart's context menu: which shape a right-click brings on the price pane, the price
// scale, a time axis and a study pane, and that its entries reach the chart, the properties
// dialog among them.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>

#include <memory>

#include "app/facade/appservices.h"
#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/dialogs/texttooldialog.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "plot/plotmarker.h"
#include "plot/plotitemtypes.h"
#include "marketdata/pricealertitem.h"
#include "marketdata/tradingrecords.h"
#include "chartrig.h"
#include "plot/candleplot.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "resources/resources.h"
#include "support/sessioncapabilities.h"
#include "support/testhome.h"

namespace {

// The entries as the user reads them (hidden ones left out); sub-menus end in ">" and
// separators show as "-".
QStringList texts(const QMenu *menu)
{
    // The order of the tests matters: visibility is asked first, so a hidden separator or sub-menu
    // leaves no trace, and separators are caught before their text could be added as an entry.
    QStringList result;
    for (QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator())
            result << QStringLiteral("-");
        else if (action->menu())
            result << action->text() + QStringLiteral(" >");
        else
            result << action->text();
    }
    return result;
}

// Matches the whole text of an action, hidden ones included, and the first match wins. Sub-menus
// are looked up by their plain text, "Interval" and not the "Interval >" that texts() shows. When
// nothing matches, the warning lists what the menu does show, so the test log explains the null
// that follows.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    qWarning("no entry %s in %s", qPrintable(text), qPrintable(texts(menu).join(QLatin1Char('|'))));
    return nullptr;
}

// The alert table as far as the chart reaches it: it keeps what it is given.
class AlertBook : public QStandardItemModel, public IPriceAlertBook
{
public:
    // The book owns the alerts handed to addAlarm. It has to outlive the chart that holds a
    // pointer to it, so a test declares the book before the rig.
    ~AlertBook() override { qDeleteAll(items); }
    // No row is added to the model and the index returned is invalid; the tests read what arrived
    // from items instead.
    QModelIndex addAlarm(PriceAlertItem *item) override
    {
        items.append(item);
        return QModelIndex();
    }
    // In order of arrival, owned by the book.
    QList<PriceAlertItem *> items;
};

// Global, because createContextMenu takes the click in screen coordinates and not in those of the
// widget it is given.
QPoint centreOf(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// A global point over the item in its pane (the canvas searched on a grid), or (-1, -1).
QPoint pointOver(QTAChartPlot *pane, QwtPlotItem *item)
{
    // The replot comes first so that the hit test works with the current scales and items. The
    // search goes row by row in steps of two pixels and returns the topmost hit, and the leftmost
    // in that row.
    QWidget *canvas = pane->canvas();
    pane->replot();
    for (int y = 2; y < canvas->height(); y += 2) {
        for (int x = 2; x < canvas->width(); x += 2) {
            // itemAt wants a position in the pane, not in its canvas, which is offset within it.
            // Going through the global point converts one to the other and is also the form the
            // caller needs.
            const QPoint global = canvas->mapToGlobal(QPoint(x, y));
            if (pane->itemAt(pane->mapFromGlobal(global)) == item)
                return global;
        }
    }
    return QPoint(-1, -1);
}

// Works on its own copy of the list. For tests that check the order of the entries but not how
// they are grouped.
QStringList withoutSeparators(QStringList shown)
{
    shown.removeAll(QStringLiteral("-"));
    return shown;
}

} // namespace

// Each test function builds its own ChartRig, so studies, drawings and scale settings do not carry
// over from one to the next. Qt Test runs the private slots in the order declared, after
// initTestCase, and calls a slot ending in _data to fill the rows of the function it is named
// after.
class TestChartContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void priceCanvasMenu();
    void propertiesOpensTheDialog();
    void rightClickRunsTheMenu();
    void priceScaleEntries();
    void priceScaleRateEntries_data();
    void priceScaleRateEntries();
    void timeAxisMenuAndMore();
    void studyPaneMenuRemovesThatPane();
    void overlayNearTheClickIsOfferedForEditing();
    void drawingUnderTheMouseBringsItsEntries();
    void studyPaneDrawingEntriesFollowEdit();

private:
    // Made in initTestCase and kept until the test object goes, so it outlives the charts built in
    // the test functions.
    std::unique_ptr<TestHome> m_home;
};

// Runs before the first chart is built. A failed check here makes Qt Test skip the test functions,
// so none runs without a valid home.
void TestChartContextMenu::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    orvane::initResources();
}

// Follows one chart as a study and then a drawing are added. The entries reflect the chart at the
// moment the menu is made, so the menu is created anew after each change. It is declared after the
// rig and is therefore deleted before the chart.
void TestChartContextMenu::priceCanvasMenu()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    QWidget *canvas = chart->pricePlot()->canvas();
    std::unique_ptr<QMenu> menu(chart->createContextMenu(canvas, centreOf(canvas)));
    // Without studies or drawings only the shared entries remain.
    QStringList shown = texts(menu.get());
    shown.removeAll(QStringLiteral("-"));
    QCOMPARE(shown, (QStringList{"Interval >", "Reload All Data", "Show Toolbar", "Export as Image...", "Properties"}));
    // The menu is never shown here, so the intervals must be there as soon as it is created and
    // not be filled in on opening.
    QVERIFY(!entry(menu.get(), QStringLiteral("Interval"))->menu()->actions().isEmpty());

    // The study gets its own pane, yet the price pane's menu must offer its removal: one study, so
    // one entry in the sub-menu. A study does not count as a drawing.
    chart->addIndicator(new MacdPlot);
    streamtest::spin();
    menu.reset(chart->createContextMenu(canvas, centreOf(canvas)));
    QVERIFY(entry(menu.get(), QStringLiteral("Remove Study")));
    QVERIFY(entry(menu.get(), QStringLiteral("Remove All Studies")));
    QCOMPARE(entry(menu.get(), QStringLiteral("Remove Study"))->menu()->actions().size(), 1);
    QVERIFY(!texts(menu.get()).contains(QStringLiteral("Remove All Drawings")));

    // A visible drawing on any pane offers to remove them all; a hidden one does not.
    auto *marker = new QwtPlotMarker;
    // A bare marker stands in for a drawing; it is attached to the plot by hand and then
    // registered among the pane's drawings.
    marker->attach(chart->pricePlot());
    chart->pricePlot()->addDrawing(marker);
    menu.reset(chart->createContextMenu(canvas, centreOf(canvas)));
    QVERIFY(texts(menu.get()).contains(QStringLiteral("Remove All Drawings")));
    // The marker is neither detached nor unregistered, so its visibility alone makes the entry
    // disappear.
    marker->setVisible(false);
    menu.reset(chart->createContextMenu(canvas, centreOf(canvas)));
    QVERIFY(!texts(menu.get()).contains(QStringLiteral("Remove All Drawings")));
}

void TestChartContextMenu::propertiesOpensTheDialog()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    QWidget *canvas = chart->pricePlot()->canvas();
    std::unique_ptr<QMenu> menu(chart->createContextMenu(canvas, centreOf(canvas)));
    QCOMPARE(texts(menu.get()).constLast(), QStringLiteral("Properties"));
    // The dialog is not modal, so trigger() returns while it is still open and the test can go on
    // to look for it among the chart's children.
    entry(menu.get(), QStringLiteral("Properties"))->trigger();

    // A QPointer, since it turns null once the dialog is deleted, which the last check depends on.
    QPointer<QtaChartEditDialog> dialog = chart->findChild<QtaChartEditDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Chart Properties"));
    dialog->close();
    // A dialog that deletes itself on closing does so through a deferred delete, which waits for
    // an event loop to deliver it. Sending it by hand lets the next check tell a deleted dialog
    // from one that is merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

// A real right-click: the menu runs at the pointer and goes away when closed.
void TestChartContextMenu::rightClickRunsTheMenu()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    QWidget *canvas = chart->pricePlot()->canvas();
    // Counted beforehand because the chart may have menus of its own among its children; just the
    // difference matters.
    const int menusBefore = chart->findChildren<QMenu *>().size();
    QStringList seen;
    // The menu blocks in its own event loop until it closes, so the timer is set up before the
    // click and fires inside that loop. It reads the entries first and then closes the menu, which
    // lets sendEvent below return. If no popup is up, seen stays empty and the check after the
    // click fails.
    QTimer::singleShot(0, [&seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = texts(menu);
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, canvas->rect().center(), centreOf(canvas));
    QApplication::sendEvent(canvas, &event);
    QVERIFY(!seen.isEmpty());
    QVERIFY(seen.constLast().endsWith(QStringLiteral("Properties")));
    // The menu must be gone by the time the click has been handled; otherwise the chart would
    // gather one more menu with each right-click.
    QCOMPARE(chart->findChildren<QMenu *>().size(), menusBefore);
}

void TestChartContextMenu::priceScaleEntries()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *price = chart->pricePlot();
    QWidget *scale = price->axisWidget(QwtPlot::yRight);
    std::unique_ptr<QMenu> menu(chart->createContextMenu(scale, centreOf(scale)));
    // The alarm entry ends in a rate that depends on the scale under the click, so it is taken off
    // the front by its prefix and the remaining entries are compared exactly.
    QStringList shown = texts(menu.get());
    shown.removeAll(QStringLiteral("-"));
    // The price entries are priceScaleRateEntries' business; the alarm is always offered.
    QVERIFY(!shown.isEmpty() && shown.takeFirst().startsWith(QStringLiteral("Create Alarm at ")));
    QCOMPARE(shown, (QStringList{"Interval >", "Reload All Data", "Show Toolbar", "Export as Image...", "Reset Scale",
                                 "Auto Scale", "Linear Scale", "Log Scale", "Show Countdown", "Properties"}));
    QAction *linear = entry(menu.get(), QStringLiteral("Linear Scale"));
    QAction *logarithmic = entry(menu.get(), QStringLiteral("Log Scale"));
    QVERIFY(linear->isChecked());
    QVERIFY(!logarithmic->isChecked());
    // The trigger goes through to the plot, so the result is read from the plot's scale type and
    // not from the action's check mark.
    logarithmic->trigger();
    QCOMPARE(price->axisScaleType(), Orvane::Logarithmic);

    // Compared with the plot before and after, not with a fixed value, so the test holds whichever
    // way a new chart starts. trigger() flips the check mark of a checkable action before its
    // handler runs.
    QAction *autoScale = entry(menu.get(), QStringLiteral("Auto Scale"));
    QCOMPARE(autoScale->isChecked(), price->autoScale());
    autoScale->trigger();
    QCOMPARE(price->autoScale(), autoScale->isChecked());

    const bool countdown = chart->showCountdown();
    entry(menu.get(), QStringLiteral("Show Countdown"))->trigger();
    QCOMPARE(chart->showCountdown(), !countdown);

    // A fresh menu has fresh actions, so their check marks can only come from the scale type that
    // the plot now has.
    menu.reset(chart->createContextMenu(scale, centreOf(scale)));
    QVERIFY(entry(menu.get(), QStringLiteral("Log Scale"))->isChecked());
    QVERIFY(!entry(menu.get(), QStringLiteral("Linear Scale"))->isChecked());
}

void TestChartContextMenu::priceScaleRateEntries_data()
{
    // The flags travel as a plain int, a type Qt Test can store without registration, and are
    // turned back into flags by the test.
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<QStringList>("rateEntries");
    // The order is part of the expectation: the test picks limit, stop and market by index 0, 1
    // and 2, and takes the last entry as the alarm in each row.
    const QStringList entryOrders{"Create Limit Entry at 1.2346", "Create Stop Entry at 1.2346",
                                  "Create At Market Entry", "Create Alarm at 1.2346"};
    QTest::newRow("crypto") << int(sessiontest::cryptoCapabilities()) << QStringList{"Create Alarm at 1.2346"};
    QTest::newRow("broker") << int(sessiontest::brokerCapabilities()) << entryOrders;
    // The flag by itself brings the same entries as the full broker set, so no other capability is
    // needed for them.
    QTest::newRow("entry orders alone") << int(cxdata::BrokerCapability::EntryOrders) << entryOrders;
}

// A right-click on the price scale at 1.234567 with point size 0.0001 and four digits: the
// entries name 1.2346, entry orders only for a session that takes them, and each entry
// carries the rate to the order ticket's request or to a new alert of the chart's symbol.
void TestChartContextMenu::priceScaleRateEntries()
{
    QFETCH(int, capabilities);
    // Taken from the flag and not from the row's name, so a new row needs no change here.
    const bool entryOrders = cxdata::BrokerCapabilities(capabilities).testFlag(cxdata::BrokerCapability::EntryOrders);
    QFETCH(QStringList, rateEntries);
    // The signal spy below stores the ticket prefill in a QVariant, for which its type must be
    // known to the meta-object system before the spy is made.
    cxdata::trading::registerTradingMetaTypes();
    // Book and services come before the rig, so the chart is destroyed while the book it points to
    // still exists.
    AlertBook book;
    AppServices services;
    services.priceAlerts = &book;
    services.capabilities = cxdata::BrokerCapabilities(capabilities);

    charttest::ChartRig rig(services);
    QTAChartChart *chart = rig.chart.get();
    chart->stream()->setPointSize(0.0001);
    chart->stream()->setDisplayDigits(4);
    CandlePlot *price = chart->pricePlot();
    // Auto scaling is turned off first, or the next replot could replace the fixed range.
    // setAxisScale takes effect with the replot, so canvasMap gives the right pixel only after it.
    price->setAutoScale(false);
    price->setAxisScale(QwtPlot::yRight, 1.23, 1.24);
    price->replot();
    QWidget *scale = price->axisWidget(QwtPlot::yRight);
    // Rounding to a whole pixel shifts the rate a little. With a canvas 500 pixels high, the range
    // of 0.01 gives 0.00002 a pixel, so the shift is at most 0.00001; 1.234567 lies 0.000017 above
    // 1.23455, the lowest value that rounds to 1.2346, so the expected text still holds.
    const int y = qRound(price->canvasMap(QwtPlot::yRight).transform(1.234567));
    std::unique_ptr<QMenu> menu(chart->createContextMenu(scale, scale->mapToGlobal(QPoint(5, y))));

    QStringList shown = texts(menu.get());
    shown.removeAll(QStringLiteral("-"));
    // Just the head of the menu is compared. In the crypto row that is the alarm alone, which also
    // proves that no order entry stands before it.
    QCOMPARE(shown.mid(0, rateEntries.size()), rateEntries);

    QSignalSpy prefills(chart, &QTAChartChart::newEntryStopLimitOrder);
    if (entryOrders) {
        entry(menu.get(), rateEntries.at(0))->trigger();
        entry(menu.get(), rateEntries.at(1))->trigger();
        entry(menu.get(), rateEntries.at(2))->trigger();
        QCOMPARE(prefills.size(), 3);
        // No price yet: the limit lies above the market (a sell), the stop does not (a buy).
        const auto limit = prefills.at(0).at(0).value<cxdata::trading::OrderTicketPrefill>();
        // The order type tells the three entries apart: 2 for the limit, 3 for the stop and 1 for
        // the market entry below.
        QCOMPARE(limit.orderType, 2);
        QCOMPARE(limit.buySell, 2);
        QVERIFY(qFuzzyCompare(limit.rate, 1.2346));
        const auto stop = prefills.at(1).at(0).value<cxdata::trading::OrderTicketPrefill>();
        QCOMPARE(stop.orderType, 3);
        QCOMPARE(stop.buySell, 1);
        const auto market = prefills.at(2).at(0).value<cxdata::trading::OrderTicketPrefill>();
        QCOMPARE(market.orderType, 1);
        // Unlike the other two, the market entry does not settle a side: the value is neither the
        // 2 of the sell nor the 1 of the buy above.
        QCOMPARE(market.buySell, 0);
        QCOMPARE(market.symbol, chart->stream()->symbol());
    }

    // The alarm comes last in each row, with or without order entries. Exactly one alert in the
    // book also shows that the order entries triggered before it created none.
    entry(menu.get(), rateEntries.constLast())->trigger();
    QCOMPARE(book.items.size(), 1);
    const PriceAlertItem *alert = book.items.constFirst();
    // The alert carries the rounded rate of the entry's text, not the 1.234567 under the click,
    // and holds it twice, in y2 and y3.
    QVERIFY(qFuzzyCompare(alert->y2, 1.2346));
    QCOMPARE(alert->y3, alert->y2);
    QCOMPARE(alert->condition, 0);
    QCOMPARE(int(alert->y1), 3);
    QCOMPARE(alert->symbol, chart->stream()->symbol());

    // Called without an entry, the limit and stop commands have no rate and ask for nothing.
    QMetaObject::invokeMethod(chart, "createEntryLimitOrder");
    QMetaObject::invokeMethod(chart, "createEntryStopOrder");
    // The calls above run directly, as the chart lives in this thread, so the count can be checked
    // at once: still the three from the menu, or none where there were no order entries.
    QCOMPARE(prefills.size(), entryOrders ? 3 : 0);
}

void TestChartContextMenu::timeAxisMenuAndMore()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    // Set explicitly, so that the checked zone does not depend on the machine or on a default.
    chart->setTimeZone("UTC");
    QWidget *axis = chart->pricePlot()->axisWidget(QwtPlot::xBottom);
    std::unique_ptr<QMenu> menu(chart->createContextMenu(axis, centreOf(axis)));
    // Separators are kept in this comparison, so the grouping is checked along with the entries.
    QCOMPARE(texts(menu.get()), (QStringList{"Reset Scale", "Fit Data Range", "-", "Displayed Time Zone >",
                                             "Show Weekend Data", "Show Session Breaks"}));
    QMenu *zones = entry(menu.get(), QStringLiteral("Displayed Time Zone"))->menu();
    QCOMPARE(texts(zones), (QStringList{"Local", "UTC", "Exchange", "-", "More..."}));
    QVERIFY(entry(zones, QStringLiteral("UTC"))->isChecked());
    QVERIFY(!entry(zones, QStringLiteral("Local"))->isChecked());

    entry(zones, QStringLiteral("Local"))->trigger();
    QCOMPARE(int(chart->timeZoneMode()), 0);

    const bool breaks = chart->showSessionBreaks();
    entry(menu.get(), QStringLiteral("Show Session Breaks"))->trigger();
    QCOMPARE(chart->showSessionBreaks(), !breaks);

    // A zone of its own is listed with its id and checked.
    chart->setTimeZone("Asia/Tokyo");
    // Resetting the menu also deletes its sub-menus, so zones is looked up again before it is
    // used.
    menu.reset(chart->createContextMenu(axis, centreOf(axis)));
    zones = entry(menu.get(), QStringLiteral("Displayed Time Zone"))->menu();
    QAction *other = entry(zones, QStringLiteral("Other: Asia/Tokyo"));
    QVERIFY(other);
    QVERIFY(other->isChecked());
    // The id travels in the action's data, apart from the displayed text with its "Other: "
    // prefix.
    QCOMPARE(other->data().toByteArray(), QByteArray("Asia/Tokyo"));

    // Opens the same dialog class as Properties does, told apart by its title. No dialog was
    // opened earlier on this chart, so findChild cannot pick up another one.
    entry(zones, QStringLiteral("More..."))->trigger();
    QPointer<QtaChartEditDialog> dialog = chart->findChild<QtaChartEditDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Timezone"));
    dialog->close();
}

void TestChartContextMenu::studyPaneMenuRemovesThatPane()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    // Two studies of the same kind, so that a removal going by type or by position instead of by
    // the clicked pane would show.
    chart->addIndicator(new MacdPlot);
    chart->addIndicator(new MacdPlot);
    streamtest::spin();
    QCOMPARE(chart->studyPlots().size(), 2);
    QPointer<IndicatorPlot> second = chart->studyPlots().at(1);
    QWidget *canvas = second->canvas();
    std::unique_ptr<QMenu> menu(chart->createContextMenu(canvas, centreOf(canvas)));
    const QStringList shown = texts(menu.get());
    QVERIFY2(shown.first().startsWith(QStringLiteral("Edit ")), qPrintable(shown.join(QLatin1Char('|'))));
    // A plain action here, without the " >" it has on the price pane, where it opens a list of the
    // studies: the clicked pane already says which one is meant.
    QCOMPARE(shown.at(1), QStringLiteral("Remove Study"));
    QVERIFY(!shown.contains(QStringLiteral("Remove Overlay >")));
    QCOMPARE(shown.constLast(), QStringLiteral("Properties"));

    entry(menu.get(), QStringLiteral("Remove Study"))->trigger();
    streamtest::spin();
    QCOMPARE(chart->studyPlots().size(), 1);
    // The pointer is null if the pane has been deleted by now and still set if it was just taken
    // out; the check holds in both cases.
    QVERIFY(!chart->studyPlots().contains(second.data()));
}

// Two overlays with the same curve both pass the click: only the first is offered.
void TestChartContextMenu::overlayNearTheClickIsOfferedForEditing()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    // The overlays are added before the bars arrive and get their curves from the load.
    chart->addOverlayIndicator(new MovingAveragePlot);
    chart->addOverlayIndicator(new MovingAveragePlot);
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    streamtest::spin();
    CandlePlot *price = chart->pricePlot();
    price->replot();
    const QVector<IndicatorPlot *> overlays = price->overlayIndicators();
    QCOMPARE(overlays.size(), 2);

    // Picks the last visible curve with more than 20 points, enough for the sample taken below.
    // The items come as the base type of plot items, which is no QObject, hence the dynamic_cast.
    QwtPlotCurve *curve = nullptr;
    for (QwtPlotItem *item : overlays.first()->curves()) {
        if (auto *c = dynamic_cast<QwtPlotCurve *>(item); c && c->isVisible() && c->dataSize() > 20)
            curve = c;
    }
    QVERIFY(curve);
    QVERIFY(curve->dataSize() > 20);
    // Ten from the end, so index 90 of 100 samples: late enough to be in view, which the check on
    // the canvas rectangle confirms before the click.
    const QPointF sample = curve->sample(int(curve->dataSize()) - 10);
    const QPoint onCurve(qRound(price->canvasMap(curve->xAxis()).transform(sample.x())),
                         qRound(price->canvasMap(curve->yAxis()).transform(sample.y())));
    QWidget *canvas = price->canvas();
    QVERIFY(canvas->rect().contains(onCurve));

    std::unique_ptr<QMenu> menu(chart->createContextMenu(canvas, canvas->mapToGlobal(onCurve)));
    QStringList edits = texts(menu.get()).filter(QRegularExpression(QStringLiteral("^Edit ")));
    QCOMPARE(edits.size(), 1);
    QAction *edit = entry(menu.get(), edits.first());
    // The entry holds a weak pointer to the overlay it edits. The variant is read as exactly
    // QPointer<QObject>, the type it has to be stored as; another type would give null here.
    QCOMPARE(edit->data().value<QPointer<QObject>>().data(), overlays.first());
    // The click narrows down what can be edited, not what can be removed: both overlays are
    // listed.
    QCOMPARE(entry(menu.get(), QStringLiteral("Remove Overlay"))->menu()->actions().size(), 2);
    QVERIFY(entry(menu.get(), QStringLiteral("Remove All Studies")));

    // Far from every curve: removal only.
    menu.reset(chart->createContextMenu(canvas, canvas->mapToGlobal(QPoint(2, 2))));
    QVERIFY(texts(menu.get()).filter(QRegularExpression(QStringLiteral("^Edit "))).isEmpty());
    QVERIFY(entry(menu.get(), QStringLiteral("Remove Overlay")));
}

// A right-click on a drawing of the price pane offers it first: its text (only a text marker
// or label has one), its place among the items and its removal; each entry acts on that item.
void TestChartContextMenu::drawingUnderTheMouseBringsItsEntries()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *price = chart->pricePlot();
    auto *factory = qobject_cast<DrawingFactory *>(price->drawingFactory());
    QVERIFY(factory);
    // The drawings are placed by shares of the visible price range, so they are in view whatever
    // the bars cost: on a scale from 1.0 to 2.0, low is 1.2 and high is 1.8. Along the x axis the
    // trend runs from 10 to 40 and the rectangle from 60 to 90, with the text at 50 between them.
    const QwtInterval prices = price->axisScaleDiv(QwtPlot::yRight).interval();
    const double low = prices.minValue() + prices.width() * 0.2;
    const double high = prices.minValue() + prices.width() * 0.8;
    QwtPlotItem *trend = factory->createTrend(QPointF(10, low), QPointF(40, high), QPen(Qt::blue, 2));
    price->addDrawing(trend);
    QwtPlotItem *rectangle = factory->createRectangle(QRectF(QPointF(60, high), QPointF(90, low)), QPen(Qt::red, 2),
                                                      QBrush(Qt::yellow));
    price->addDrawing(rectangle);
    PlotMarker *text = factory->createTextMarker(QPointF(50, (low + high) / 2), QStringLiteral("Breakout here"),
                                                 QFont(), QPen(Qt::white), QBrush(Qt::darkBlue), 0.0);
    price->addDrawing(text);
    streamtest::spin();

    // A trend line: no text to edit, removed as an item.
    const QPoint onTrend = pointOver(price, trend);
    // Without this check a failed search would pass on (-1, -1), and the menu would be made for a
    // spot away from the drawing.
    QVERIFY(onTrend.x() >= 0);
    std::unique_ptr<QMenu> menu(chart->createContextMenu(price->canvas(), onTrend));
    QStringList shown = withoutSeparators(texts(menu.get()));
    QCOMPARE(shown.mid(0, 2), (QStringList{"Arrange >", "Remove Item"}));
    QMenu *arrange = entry(menu.get(), QStringLiteral("Arrange"))->menu();
    QCOMPARE(texts(arrange), (QStringList{"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"}));
    QVERIFY(shown.contains(QStringLiteral("Remove All Drawings")));

    // Arrange moves that item up the stacking order.
    QVERIFY(trend->z() < text->z());
    // The trend starts out below the text, as checked above, so the two comparisons that follow
    // can only hold if the entry moved it.
    entry(arrange, QStringLiteral("Bring to Front"))->trigger();
    QVERIFY(trend->z() > text->z());
    QVERIFY(trend->z() > rectangle->z());
    // A new stacking place re-attaches the item, which the entries' weak references see as
    // leaving: the next right-click brings fresh ones.
    menu.reset(chart->createContextMenu(price->canvas(), pointOver(price, trend)));
    entry(menu.get(), QStringLiteral("Remove Item"))->trigger();
    streamtest::spin();
    // The item may be deleted by now, so its pointer serves as an address to compare and must not
    // be followed.
    QVERIFY(!price->drawings().contains(trend));

    // A text marker: its text first, then removed as a marker.
    const QPoint onText = pointOver(price, text);
    QVERIFY(onText.x() >= 0);
    menu.reset(chart->createContextMenu(price->canvas(), onText));
    shown = withoutSeparators(texts(menu.get()));
    QCOMPARE(shown.mid(0, 3), (QStringList{"Edit Attributes...", "Arrange >", "Remove Marker"}));
    entry(menu.get(), QStringLiteral("Edit Attributes..."))->trigger();
    streamtest::spin();
    auto *dialog = chart->findChild<TextToolEditDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    dialog->close();
    // Comes from the same menu as the edit: the dialog was closed without a change, so the marker
    // stayed attached and the entry's weak reference still finds it.
    entry(menu.get(), QStringLiteral("Remove Marker"))->trigger();
    streamtest::spin();
    QVERIFY(!price->drawings().contains(text));

    // Over nothing: no item entries.
    menu.reset(chart->createContextMenu(price->canvas(), price->canvas()->mapToGlobal(QPoint(3, 3))));
    // The point near the corner lies clear of the drawings, which keep to the middle 60 percent of
    // the height.
    QVERIFY(!texts(menu.get()).contains(QStringLiteral("Arrange >")));
}

// On a study pane the drawing's entries come after "Edit %1" and before "Remove Study".
void TestChartContextMenu::studyPaneDrawingEntriesFollowEdit()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    // Added before the load, so the pane has values, and with them a scale to place the drawing
    // on, once the bars are in.
    chart->addIndicator(new MacdPlot);
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    IndicatorPlot *pane = chart->studyPlots().first();
    pane->replot();
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    QVERIFY(factory);
    // Again shares of the visible range, here 30 and 70 percent, since the study's values have
    // nothing to do with the prices.
    const QwtInterval values = pane->axisScaleDiv(QwtPlot::yRight).interval();
    QwtPlotItem *trend = factory->createTrend(QPointF(20, values.minValue() + values.width() * 0.3),
                                              QPointF(70, values.minValue() + values.width() * 0.7), QPen(Qt::blue, 2));
    pane->addDrawing(trend);
    streamtest::spin();
    const QPoint onTrend = pointOver(pane, trend);
    QVERIFY(onTrend.x() >= 0);
    std::unique_ptr<QMenu> menu(chart->createContextMenu(pane->canvas(), onTrend));
    const QStringList shown = withoutSeparators(texts(menu.get()));
    // The study's name follows the prefix, so the prefix alone is checked; the three entries after
    // it are compared exactly.
    QVERIFY2(shown.first().startsWith(QStringLiteral("Edit ")), qPrintable(shown.join(QLatin1Char('|'))));
    QCOMPARE(shown.mid(1, 3), (QStringList{"Arrange >", "Remove Item", "Remove Study"}));
    entry(menu.get(), QStringLiteral("Remove Item"))->trigger();
    streamtest::spin();
    QVERIFY(!pane->drawings().contains(trend));
    // "Remove Item" and "Remove Study" stand next to each other in this menu: the first must take
    // the drawing and leave the pane in place.
    QCOMPARE(chart->studyPlots().size(), 1);
}

// Provides the QApplication that widgets and popups need and runs the slots. The class is declared
// in this source file, so its moc output is included after it.
QTEST_MAIN(TestChartContextMenu)
#include "tst_chartcontextmenu.moc"
