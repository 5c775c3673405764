// The price alerts of a chart on the chart: lines and bands per alert, their colours as the
// alerts fire, drops that move a level (rounded to the symbol's step) and removal from a
// line's own menu.

#include <QSignalSpy>
#include <QtTest>

#include <limits>

#include <qwt_plot_zoneitem.h>

#include "overlayrig.h"
#include "studies/overlays/pricealertstudy.h"
#include "studies/pricealertmodel.h"

using overlaytest::dropLine;
using overlaytest::OverlayRig;
using overlaytest::runLineMenu;
using streamtest::kBase;

namespace {

// An alert of the chart's symbol and feed unless told otherwise; the model owns it.
PriceAlertId addAlert(PriceAlertModel &model, int condition, double y2, double y3 = 0.0,
                      const QString &feed = QStringLiteral("FXCM"))
{
    auto *item = new PriceAlertItem;
    item->id = createPriceAlertId();
    item->symbol = streamtest::kSymbol;
    item->dataFeed = feed;
    item->condition = condition;
    item->y2 = y2;
    item->y3 = y3;
    model.addAlarm(item);
    return item->id;
}

// The alert fired (or was edited) elsewhere; the model announces it by id.
void change(PriceAlertModel &model, const PriceAlertId &id, const std::function<void(PriceAlertItem *)> &edit)
{
    edit(model.findAlarm(id));
    emit model.priceAlertUpdated(id);
}

struct AlertRig
{
    AlertRig()
    {
        if (!r.load(streamtest::makeBars(kBase, 50)))
            qFatal("the chart did not load");
        study = new PriceAlertStudy(r.chart.get(), &model);
        r.chart->addOverlayIndicator(study);
        streamtest::spin();
    }
    int shown() const { return OverlayRig::shown(study, r.chart->pricePlot()).size(); }

    OverlayRig r;
    PriceAlertModel model{nullptr};
    PriceAlertStudy *study = nullptr;
};

} // namespace

class tst_pricealertoverlay : public QObject
{
    Q_OBJECT

private slots:
    void belowAlertTurnsRedWhenItFires();
    void insideAlertHasTwoLinesAndABand();
    void dropStoresTheRoundedLevel();
    void removeAlarmFromTheLinesOwnMenu();
    void followsTheChartsSymbol();
};

void tst_pricealertoverlay::belowAlertTurnsRedWhenItFires()
{
    AlertRig a;
    QCOMPARE(a.study->indicatorName(), QStringLiteral("Offer Alarm Plot"));
    const PriceAlertId id = addAlert(a.model, 1, 1.2345);
    addAlert(a.model, 1, 1.3, 0.0, QStringLiteral("GDAX")); // another feed's: not on this chart

    const auto line = a.study->y2Marker(id);
    QVERIFY(line);
    QCOMPARE(a.shown(), 1);
    QCOMPARE(line->label().text(), QStringLiteral("Alarm (y2)"));
    QCOMPARE(line->yValue(), 1.2345);
    QCOMPARE(line->linePen().color(), QColor(QStringLiteral("#7b7b4d")));
    QCOMPARE(line->linePen().widthF(), 2.0);
    QVERIFY(line->flags() & PaneItem::Movable);
    QVERIFY(!a.study->y3Marker(id));

    change(a.model, id, [](PriceAlertItem *item) { item->status = 1; });
    QCOMPARE(line->linePen().color(), QColor(QStringLiteral("#ff0000")));
    QCOMPARE(line->linePen().widthF(), 4.0);
    QCOMPARE(line->label().backgroundBrush().color(), QColor(QStringLiteral("#ff0000")));
    QCOMPARE(line->label().text(), QStringLiteral("Alarm (y2)"));

    // A calculation after the insertion draws nothing twice.
    a.study->calculate();
    a.study->calculate();
    QCOMPARE(a.shown(), 1);
}

void tst_pricealertoverlay::insideAlertHasTwoLinesAndABand()
{
    AlertRig a;
    const PriceAlertId id = addAlert(a.model, 2, 1.25, 1.2);
    QCOMPARE(a.shown(), 3);
    QCOMPARE(a.study->y3Marker(id)->label().text(), QStringLiteral("Alarm (y3)"));
    const auto band = a.study->zone(id);
    QVERIFY(band);
    QCOMPARE(band->orientation(), Qt::Horizontal);
    QCOMPARE(band->interval().minValue(), 1.2);
    QCOMPARE(band->interval().maxValue(), 1.25);
    QColor expected(QStringLiteral("#7b7b4d"));
    expected.setAlpha(150);
    QCOMPARE(band->brush().color(), expected);

    change(a.model, id, [](PriceAlertItem *item) { item->y3 = 1.3; });
    QCOMPARE(band->interval().maxValue(), 1.3);
    QCOMPARE(a.study->y3Marker(id)->yValue(), 1.3);

    // Edited into an Above alert: the y2 line alone remains.
    change(a.model, id, [](PriceAlertItem *item) { item->condition = 0; });
    QVERIFY(!a.study->y3Marker(id));
    QVERIFY(!a.study->zone(id));
    QVERIFY(!band->plot());
    QCOMPARE(a.shown(), 1);
}

void tst_pricealertoverlay::dropStoresTheRoundedLevel()
{
    AlertRig a;
    const PriceAlertId id = addAlert(a.model, 1, 1.2345);
    change(a.model, id, [](PriceAlertItem *item) { item->status = 1; });
    const auto line = a.study->y2Marker(id);
    QSignalSpy updated(&a.model, &PriceAlertModel::priceAlertUpdated);

    dropLine(line.data(), 1.234567);
    QCOMPARE(a.model.findAlarm(id)->y2, 1.2346);
    QCOMPARE(a.model.findAlarm(id)->status, 0); // waiting again
    QCOMPARE(line->yValue(), 1.2346);
    QCOMPARE(line->linePen().color(), QColor(QStringLiteral("#7b7b4d")));
    QCOMPARE(updated.count(), 1);

    // Rounds to the stored level: nothing changes, the line stays on it.
    dropLine(line.data(), 1.23461);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(line->yValue(), 1.2346);

    // A price that is no number never reaches the model.
    dropLine(line.data(), std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(a.model.findAlarm(id)->y2, 1.2346);
    QCOMPARE(line->yValue(), 1.2346);
}

void tst_pricealertoverlay::removeAlarmFromTheLinesOwnMenu()
{
    AlertRig a;
    const PriceAlertId id = addAlert(a.model, 2, 1.25, 1.2);
    QWeakPointer<TradePlotMarker> line = a.study->y3Marker(id);
    // The removal takes the line off the chart while its own menu handler runs: the marker
    // must still be alive then, and go only after the handler returned.
    bool aliveDuringRemoval = false;
    connect(&a.model, &PriceAlertModel::priceAlertRemoved, this, [&] {
        aliveDuringRemoval = !a.study->y3Marker(id) && line.toStrongRef();
    });

    const overlaytest::MenuSeen seen = runLineMenu(line.toStrongRef().data(), QStringLiteral("Remove Alarm"));
    QVERIFY(seen.handled);
    QCOMPARE(seen.texts, QStringList{QStringLiteral("Remove Alarm")});
    QCOMPARE(a.model.rowCount(), 0);
    QVERIFY(aliveDuringRemoval);
    QVERIFY(line.isNull());
    QCOMPARE(a.shown(), 0);
    QVERIFY(a.study->indicatorPlotItems().isEmpty());
}

void tst_pricealertoverlay::followsTheChartsSymbol()
{
    AlertRig a;
    addAlert(a.model, 0, 1.3);
    QCOMPARE(a.shown(), 1);
    a.r.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), a.r.rig.feed.feed()));
    QVERIFY(a.study->indicatorPlotItems().isEmpty());

    auto *eth = new PriceAlertItem;
    eth->id = createPriceAlertId();
    eth->symbol = QStringLiteral("ETH-USD");
    eth->dataFeed = QStringLiteral("FXCM");
    eth->y2 = 2.0;
    a.model.addAlarm(eth);
    QVERIFY(a.study->y2Marker(eth->id));
    QCOMPARE(a.study->indicatorPlotItems().size(), 1);

    // An alert moved to another symbol leaves this chart.
    change(a.model, eth->id, [](PriceAlertItem *item) { item->symbol = QStringLiteral("BTC-USD"); });
    QVERIFY(a.study->indicatorPlotItems().isEmpty());
}

QTEST_MAIN(tst_pricealertoverlay)
#include "tst_pricealertoverlay.moc"
