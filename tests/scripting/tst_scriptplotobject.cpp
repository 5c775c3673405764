// The "Plot" object of a script study, called from the study's own engine: bar access by
// array index, index conversion, the value makers, drawings kept by id and the visible-bar
// properties. Studies run offscreen over 100 plain bars.

#include <QJSEngine>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>

#include <memory>

#include "marketdata/tacandles.h"
#include "plot/plotmarker.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/scriptplotobject.h"
#include "studies/indicatorattributes.h"

namespace {

TACandles bars(int count)
{
    TACandles candles;
    for (int i = 0; i < count; ++i) {
        const double close = 1000.0 + i;
        candles.append(TACandle{close - 0.5, close + 1.0, close - 1.0, close, 10.0 * i, 0.5 * i, 1.6e12 + i * 60000.0});
    }
    return candles;
}

} // namespace

class tst_ScriptPlotObject : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void barAccess_data();
    void barAccess();
    void seriesOldestFirst();
    void barAsAPlainObject();
    void verticalLinesStandAtNMinusX();
    void drawingsById();
    void shapesAndTexts();
    void visibleBars_data();
    void visibleBars();
    void valueMakers();

private:
    QJSValue run(const QString &code) { return m_study->engine()->evaluate(code); }

    std::unique_ptr<ScriptIndicatorPlot> m_study;
};

void tst_ScriptPlotObject::init()
{
    m_study = std::make_unique<ScriptIndicatorPlot>(QString(), QStringLiteral("var obj = { curves: [] };"),
                                                    new cxta::IndicatorAttributes, nullptr);
    m_study->setSamples(bars(100));
}

void tst_ScriptPlotObject::cleanup()
{
    m_study.reset();
}

void tst_ScriptPlotObject::barAccess_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("value");

    QTest::newRow("close(0) is the newest") << "Plot.close(0)" << 1099.0;
    QTest::newRow("close(99) is the oldest") << "Plot.close(99)" << 1000.0;
    QTest::newRow("close(100) is past the bars") << "Plot.close(100)" << 0.0;
    QTest::newRow("close(-1)") << "Plot.close(-1)" << 0.0;
    QTest::newRow("open") << "Plot.open(1)" << 1097.5;
    QTest::newRow("high") << "Plot.high(0)" << 1100.0;
    QTest::newRow("low") << "Plot.low(0)" << 1098.0;
    QTest::newRow("volume") << "Plot.volume(0)" << 990.0;
    QTest::newRow("openInterest") << "Plot.openInterest(2)" << 48.5;
    QTest::newRow("timestamp") << "Plot.timestamp(99)" << 1.6e12;
    QTest::newRow("toArrayIndex(0)") << "Plot.toArrayIndex(0)" << 100.0;
    QTest::newRow("toBarIndex(0)") << "Plot.toBarIndex(0)" << 100.0;
    QTest::newRow("toBarIndex(1)") << "Plot.toBarIndex(1)" << 99.0;
}

void tst_ScriptPlotObject::barAccess()
{
    QFETCH(QString, call);
    QFETCH(double, value);
    const QJSValue result = run(call);
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toNumber(), value);
}

void tst_ScriptPlotObject::seriesOldestFirst()
{
    const QJSValue closes = run(QStringLiteral("Plot.close()"));
    QVERIFY2(!closes.isError(), qPrintable(closes.toString()));
    QCOMPARE(closes.property("length").toInt(), 100);
    QCOMPARE(closes.property(0).toNumber(), 1000.0);
    QCOMPARE(closes.property(99).toNumber(), 1099.0);
    QCOMPARE(run(QStringLiteral("Plot.timestamp().length")).toInt(), 100);
}

void tst_ScriptPlotObject::barAsAPlainObject()
{
    const QJSValue bar = run(QStringLiteral("Plot.bar(0)"));
    QVERIFY2(bar.isObject() && !bar.isError(), qPrintable(bar.toString()));
    QCOMPARE(bar.property("open").toNumber(), 1098.5);
    QCOMPARE(bar.property("high").toNumber(), 1100.0);
    QCOMPARE(bar.property("low").toNumber(), 1098.0);
    QCOMPARE(bar.property("close").toNumber(), 1099.0);
    QCOMPARE(bar.property("volume").toNumber(), 990.0);
    QCOMPARE(bar.property("openInterest").toNumber(), 49.5);
    QCOMPARE(bar.property("time").toNumber(), 1.6e12 + 99 * 60000.0);
    QCOMPARE(run(QStringLiteral("Plot.bar(99).close")).toNumber(), 1000.0);
    QCOMPARE(run(QStringLiteral("var b = Plot.bar(100); b.open + b.close + b.time")).toNumber(), 0.0);
}

void tst_ScriptPlotObject::verticalLinesStandAtNMinusX()
{
    run(QStringLiteral("Plot.addVLine(0, Plot.newPen(1, 1, 'red'), 'right');"
                       "Plot.addVLine(1.9, Plot.newPen(1, 1, 'red'), 'newest');"));
    ScriptPlotObject *plot = m_study->plotObject();
    QCOMPARE(plot->drawingIds(), (QStringList{"newest", "right"}));
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("right"))->xValue(), 100.0);
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("newest"))->xValue(), 99.0);
    QCOMPARE(plot->drawing("right")->plot(), m_study.get());
    // Script drawings are not the user's: they stay out of the pane's drawing list.
    QVERIFY(m_study->drawings().isEmpty());
}

void tst_ScriptPlotObject::drawingsById()
{
    ScriptPlotObject *plot = m_study->plotObject();
    const auto attachedMarkers = [this] {
        int count = 0;
        for (QwtPlotItem *item : m_study->itemList())
            count += dynamic_cast<PlotMarker *>(item) ? 1 : 0;
        return count;
    };
    const int before = attachedMarkers();
    run(QStringLiteral("var pen = Plot.newPen(1, 1, '#00ff00');"
                       "Plot.addHLine(10, pen, 'a'); Plot.addHLine(20, pen, 'a');"));
    QCOMPARE(plot->drawingIds(), QStringList{"a"});
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("a"))->yValue(), 20.0);
    QCOMPARE(attachedMarkers(), before + 1);

    run(QStringLiteral("Plot.addHLine(30, pen, 'b');"));
    QCOMPARE(attachedMarkers(), before + 2);
    run(QStringLiteral("Plot.removeDrawing('a'); Plot.removeDrawing('never');"));
    QCOMPARE(plot->drawingIds(), QStringList{"b"});
    QCOMPARE(attachedMarkers(), before + 1);
    run(QStringLiteral("Plot.addHLine(40, pen, 'c'); Plot.removeAllDrawings();"));
    QVERIFY(plot->drawingIds().isEmpty());
    QCOMPARE(attachedMarkers(), before);
}

void tst_ScriptPlotObject::shapesAndTexts()
{
    const QJSValue result = run(QStringLiteral(
        "var pen = Plot.newPen(2, 2, 'blue'), brush = Plot.newBrush('yellow', 1);"
        "Plot.addLine(Plot.newLine(10, 1000, 1, 1090), pen, 'line');"
        "Plot.addRect(Plot.newRect(20, 1080, 10, -10), pen, brush, 'rect');"
        "Plot.addEllipse(Plot.newRect(20, 1080, 10, -10), pen, brush, 'ellipse');"
        "Plot.addSymbol(Plot.newPoint(5, 1095), Plot.newSize(8, 8), 2, brush, pen, 'symbol');"
        "Plot.addText(Plot.newPoint(5, 1095), 'text', Plot.newFont('Sans', 9), pen, brush, 'text');"
        "Plot.addLabel(Plot.newPoint(5, 1095), 'label', Plot.newFont('Sans'), pen, brush, 'label');"
        "Plot.replot();"));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    ScriptPlotObject *plot = m_study->plotObject();
    QCOMPARE(plot->drawingIds(), (QStringList{"ellipse", "label", "line", "rect", "symbol", "text"}));
    for (const QString &id : plot->drawingIds())
        QVERIFY2(plot->drawing(id) && plot->drawing(id)->plot() == m_study.get(), qPrintable(id));
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("symbol"))->xValue(), 95.0);
}

void tst_ScriptPlotObject::visibleBars_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("visible");

    QTest::newRow("bars 50 to 99") << 50.0 << 99.0 << 49.0 << 0.0 << -49.0;
    QTest::newRow("past the newest bar") << 80.0 << 130.0 << 19.0 << 0.0 << -19.0;
    QTest::newRow("fractional bounds") << 10.5 << 20.5 << 88.0 << 78.0 << -10.0;
    QTest::newRow("before the oldest bar") << -10.0 << 20.0 << 99.0 << 79.0 << -20.0;
}

void tst_ScriptPlotObject::visibleBars()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, visible);

    m_study->setAxisScale(QwtPlot::xBottom, lower, upper);
    m_study->updateAxes();
    QCOMPARE(run(QStringLiteral("Plot.barVisibleFirst")).toNumber(), first);
    QCOMPARE(run(QStringLiteral("Plot.barVisibleLast")).toNumber(), last);
    QCOMPARE(run(QStringLiteral("Plot.barsVisible")).toNumber(), visible);
}

void tst_ScriptPlotObject::valueMakers()
{
    ScriptPlotObject *plot = m_study->plotObject();
    const QPen pen = plot->newPen(3, 2, QStringLiteral("#ff0000"));
    QCOMPARE(pen.color(), QColor(Qt::red));
    QCOMPARE(pen.width(), 3);
    QCOMPARE(pen.style(), Qt::DashLine);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
    QVERIFY(!plot->newPen(1, 1, QStringLiteral("no such colour")).color().isValid());
    QCOMPARE(plot->newBrush(QStringLiteral("blue"), 1).style(), Qt::SolidPattern);
    const QFont font = plot->newFont(QStringLiteral("Serif"));
    QCOMPARE(font.family(), QStringLiteral("Serif"));
    QVERIFY(!font.italic());
    QVERIFY(plot->newFont(QStringLiteral("Serif"), 12, 75, true).italic());
    QCOMPARE(plot->newRect(1, 2, 3, 4), QRectF(1, 2, 3, 4));
    QCOMPARE(plot->newLine(1, 2, 3, 4), QLineF(1, 2, 3, 4));
    // Values made in a script come back whole to the drawing calls.
    QCOMPARE(run(QStringLiteral("Plot.newPoint(1, 2)")).toVariant().toPointF(), QPointF(1, 2));
}

QTEST_MAIN(tst_ScriptPlotObject)
#include "tst_scriptplotobject.moc"
