// The "Plot" object of a script study, called from the study's own engine on the study
// thread: bar access by array index, index conversion, the value makers, drawings kept by id
// (made on the GUI thread when the answer comes back) and the visible-bar properties. Studies
// run offscreen over 100 plain bars.

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <memory>

#include "marketdata/tacandles.h"
#include "plot/plotmarker.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
#include "scripting/scriptplotobject.h"
#include "scripting/scriptstudydrawings.h"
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
    void textsInAnUnsoundFont();
    void visibleBars_data();
    void visibleBars();
    void valueMakers();

private:
    // The value of the code run in the study's engine; m_error tells whether it threw.
    QVariant run(const QString &code)
    {
        QSignalSpy evaluated(m_study.get(), &ScriptIndicatorPlot::evaluated);
        m_study->evaluate(code);
        if (!evaluated.wait(10000))
            return QStringLiteral("<no answer>");
        m_error = evaluated.first().at(1).toBool();
        return evaluated.first().at(0);
    }
    bool m_error = false;

    StudyHost m_host; // the studies' host, as a main window has one for its charts
    std::unique_ptr<ScriptIndicatorPlot> m_study;
};

void tst_ScriptPlotObject::init()
{
    m_study = std::make_unique<ScriptIndicatorPlot>(AppServices(), &m_host, QString(),
                                                    QStringLiteral("var obj = { curves: [] };"),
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
    const QVariant result = run(call);
    QVERIFY2(!m_error, qPrintable(result.toString()));
    QCOMPARE(result.toDouble(), value);
}

void tst_ScriptPlotObject::seriesOldestFirst()
{
    const QVariantList closes = run(QStringLiteral("var c = Plot.close(); [c.length, c[0], c[99]]")).toList();
    QVERIFY(!m_error);
    QCOMPARE(closes, (QVariantList{100, 1000.0, 1099.0}));
    QCOMPARE(run(QStringLiteral("Plot.timestamp().length")).toInt(), 100);
}

void tst_ScriptPlotObject::barAsAPlainObject()
{
    // Plain: the script reads its fields and can add its own.
    const QVariantMap bar = run(QStringLiteral("var b = Plot.bar(0); b.mine = 1; b")).toMap();
    QVERIFY(!m_error);
    QCOMPARE(bar.value("open").toDouble(), 1098.5);
    QCOMPARE(bar.value("high").toDouble(), 1100.0);
    QCOMPARE(bar.value("low").toDouble(), 1098.0);
    QCOMPARE(bar.value("close").toDouble(), 1099.0);
    QCOMPARE(bar.value("volume").toDouble(), 990.0);
    QCOMPARE(bar.value("openInterest").toDouble(), 49.5);
    QCOMPARE(bar.value("time").toDouble(), 1.6e12 + 99 * 60000.0);
    QCOMPARE(bar.value("mine").toInt(), 1);
    QCOMPARE(run(QStringLiteral("Plot.bar(99).close")).toDouble(), 1000.0);
    QCOMPARE(run(QStringLiteral("var b = Plot.bar(100); b.open + b.close + b.time")).toDouble(), 0.0);
}

void tst_ScriptPlotObject::verticalLinesStandAtNMinusX()
{
    run(QStringLiteral("Plot.addVLine(0, Plot.newPen(1, 1, 'red'), 'right');"
                       "Plot.addVLine(1.9, Plot.newPen(1, 1, 'red'), 'newest');"));
    ScriptStudyDrawings *plot = m_study->scriptDrawings();
    QCOMPARE(plot->drawingIds(), (QStringList{"newest", "right"}));
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("right"))->xValue(), 100.0);
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("newest"))->xValue(), 99.0);
    QCOMPARE(plot->drawing("right")->plot(), m_study.get());
    // Script drawings are not the user's: they stay out of the pane's drawing list.
    QVERIFY(m_study->drawings().isEmpty());
}

void tst_ScriptPlotObject::drawingsById()
{
    ScriptStudyDrawings *plot = m_study->scriptDrawings();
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
    const QVariant result = run(QStringLiteral(
        "var pen = Plot.newPen(2, 2, 'blue'), brush = Plot.newBrush('yellow', 1);"
        "Plot.addLine(Plot.newLine(10, 1000, 1, 1090), pen, 'line');"
        "Plot.addRect(Plot.newRect(20, 1080, 10, -10), pen, brush, 'rect');"
        "Plot.addEllipse(Plot.newRect(20, 1080, 10, -10), pen, brush, 'ellipse');"
        "Plot.addSymbol(Plot.newPoint(5, 1095), Plot.newSize(8, 8), 2, brush, pen, 'symbol');"
        "Plot.addText(Plot.newPoint(5, 1095), 'text', Plot.newFont('Sans', 9), pen, brush, 'text');"
        "Plot.addLabel(Plot.newPoint(5, 1095), 'label', Plot.newFont('Sans'), pen, brush, 'label');"
        "Plot.replot();"));
    QVERIFY2(!m_error, qPrintable(result.toString()));
    ScriptStudyDrawings *plot = m_study->scriptDrawings();
    QCOMPARE(plot->drawingIds(), (QStringList{"ellipse", "label", "line", "rect", "symbol", "text"}));
    for (const QString &id : plot->drawingIds())
        QVERIFY2(plot->drawing(id) && plot->drawing(id)->plot() == m_study.get(), qPrintable(id));
    QCOMPARE(static_cast<QwtPlotMarker *>(plot->drawing("symbol"))->xValue(), 95.0);
}

// A study file is from outside: its text in a font of 2^31 - 1 points and weight 1000 is
// painted in the application font's size and a normal weight.
void tst_ScriptPlotObject::textsInAnUnsoundFont()
{
    // The host that runs the study says what it replaced, on its own standard error.
    const QVariant result = run(QStringLiteral(
        "Plot.addText(Plot.newPoint(5, 1095), 'text', Plot.newFont('Sans', 2147483647, 1000), "
        "Plot.newPen(1, 1, 'blue'), Plot.newBrush('yellow', 1), 'huge'); Plot.replot();"));
    QVERIFY2(!m_error, qPrintable(result.toString()));
    auto *marker = dynamic_cast<PlotMarker *>(m_study->scriptDrawings()->drawing("huge"));
    QVERIFY(marker);
    const QFont font = marker->label().font();
    QCOMPARE(font.pointSizeF(), QFont().pointSizeF());
    QCOMPARE(font.weight(), int(QFont::Normal));
    QCOMPARE(font.family(), QStringLiteral("Sans"));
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
    QCOMPARE(run(QStringLiteral("Plot.barVisibleFirst")).toDouble(), first);
    QCOMPARE(run(QStringLiteral("Plot.barVisibleLast")).toDouble(), last);
    QCOMPARE(run(QStringLiteral("Plot.barsVisible")).toDouble(), visible);
}

void tst_ScriptPlotObject::valueMakers()
{
    // The value makers are plain functions of the object, whichever engine calls them.
    ScriptPlotObject made;
    ScriptPlotObject *plot = &made;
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
    QCOMPARE(run(QStringLiteral("Plot.newPoint(1, 2)")).toPointF(), QPointF(1, 2));
}

QTEST_MAIN(tst_ScriptPlotObject)
#include "tst_scriptplotobject.moc"
