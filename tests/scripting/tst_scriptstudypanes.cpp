// A script study's pane on a chart: on a small tile (615 x 245) its value axis shows whole
// numbers, as a TA-Lib study's pane of the same height does, whatever the values in view
// (a constant, values whose ticks fall on the range's ends, values that wander). The chart
// runs offscreen over fixed bars; the study's first result and the layout after it are
// waited for, then the labels are measured against the axis widget they are painted in.

#include <QtTest>

#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <cmath>

#include "app/facade/appservices.h"
#include "chart/chartrig.h"
#include "scripting/scriptindicatorplot.h"
#include "studies/indicatorattributes.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"
#include "support/testtime.h"

class tst_ScriptStudyPanes : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumbersOnASmallTile_data();
    void wholeNumbersOnASmallTile();
};

void tst_ScriptStudyPanes::wholeNumbersOnASmallTile_data()
{
    QTest::addColumn<QString>("value");

    // exec returns 40 values, newest first, each this expression of i.
    QTest::newRow("a constant") << "5";
    QTest::newRow("a large constant") << "43512.5";
    QTest::newRow("ticks on the range's ends") << "(i % 2 ? 60 : 40)";
    QTest::newRow("wandering values") << "50 + 20 * Math.sin(i * 0.3) + 7 * Math.cos(i)";
}

void tst_ScriptStudyPanes::wholeNumbersOnASmallTile()
{
    QFETCH(QString, value);
    DrivenClock clock;
    charttest::ChartRig r(charttest::cryptoServices());
    r.chart->resize(615, 245);
    QVERIFY(r.load(streamtest::makeBars(streamtest::kBase - 60 * streamtest::kM5, 60)));
    auto *study = new ScriptIndicatorPlot(
        AppServices(), QString(),
        QStringLiteral("var obj = { name: 'Values', curves: [{}], exec: function () {"
                       "    var values = []; for (var i = 0; i < 40; ++i) values.push(%1); return [values]; } };")
            .arg(value),
        new cxta::IndicatorAttributes, nullptr);
    r.chart->addIndicator(study);
    // The result comes from the study thread; the tick count follows the layout a turn later.
    QVERIFY(QTest::qWaitFor([&] {
        streamtest::spin();
        return !study->lastValues().isEmpty() && study->canvas()->height() > 0;
    }, testsupport::scaledMs(5000)));
    streamtest::spin();

    const QwtScaleWidget *axis = study->axisWidget(QwtPlot::yRight);
    const QwtScaleDraw *draw = study->axisScaleDraw(QwtPlot::yRight);
    const QwtScaleDiv div = study->axisScaleDiv(QwtPlot::yRight);
    int whole = 0;
    QStringList seen;
    for (const double tick : div.ticks(QwtScaleDiv::MajorTick)) {
        if (!div.contains(tick) || draw->label(tick).isEmpty())
            continue;
        // Where the label is painted, in the axis widget, which clips what lies beyond it.
        const QRectF rect = draw->labelRect(axis->font(), tick).translated(draw->labelPosition(tick));
        seen << QStringLiteral("%1 at %2..%3").arg(draw->label(tick).text()).arg(rect.top()).arg(rect.bottom());
        const bool inside = rect.top() >= 0.0 && rect.bottom() <= axis->height();
        QVERIFY2(inside, qPrintable(QStringLiteral("cut: %1 (axis %2 high)").arg(seen.constLast()).arg(axis->height())));
        ++whole;
    }
    QVERIFY2(whole >= 1, qPrintable(QStringLiteral("no number on an axis %1 high; range %2..%3")
                                        .arg(axis->height())
                                        .arg(div.lowerBound())
                                        .arg(div.upperBound())));
    // The same height as a TA-Lib study's pane: the one the chart gives every study.
    QVERIFY2(study->height() >= study->minimumHeight(), qPrintable(seen.join(QStringLiteral(", "))));
}

QTEST_MAIN(tst_ScriptStudyPanes)
#include "tst_scriptstudypanes.moc"
