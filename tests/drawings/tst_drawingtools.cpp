// A pane wired with the drawing tools: the tools' helpers replace the pane's plain ones, and
// the drawing tools' items answer the pane through its item base, so clicks select and
// erase drawings, selected drawings get their frame, and per-symbol removal and series
// changes reach each kind as it should.

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSharedPointer>
#include <QtTest/QTest>

#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include "drawings/abstractdrawing.h"
#include "drawings/anchorhighlighter.h"
#include "drawings/drawingeditor.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plotitemeditor.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "marketdata/tacandles.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"

namespace {

// A drawing over bars 10 to 30 and values 2 to 4.
class BoxDrawing : public drawingobjects::AbstractDrawing
{
public:
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    QRectF boundingRect() const override { return QRectF(10, 2, 20, 2); }
};

class TextLabel : public PlotTextLabel
{
public:
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
};

// Hourly bars starting at `firstHour` hours after a fixed time.
QSharedPointer<TACandles> hourlyBars(int count, int firstHour)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.0;
        bar.timestamp = 1514764800000.0 + (firstHour + i) * 3600000.0;
        bars->append(bar);
    }
    return bars;
}

void showPane(QTAChartPlot &pane)
{
    pane.enableAxis(QwtPlot::yLeft, false);
    pane.enableAxis(QwtPlot::yRight, true);
    pane.setAxisScale(QwtPlot::xBottom, 0, 100);
    pane.setAxisScale(QwtPlot::yRight, 0, 10);
    pane.resize(800, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.replot();
}

QPoint canvasPoint(const QTAChartPlot &pane, double bar, double value)
{
    return QPoint(qRound(pane.transform(QwtPlot::xBottom, bar)), qRound(pane.transform(QwtPlot::yRight, value)));
}

// A left click: the press starts a drag of a movable item, the release selects it.
void click(QWidget *canvas, const QPoint &pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, canvas->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, canvas->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &release);
}

} // namespace

class tst_drawingtools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installTakesOverThePlainHelpers();
    void clickSelectsOrErases_data();
    void clickSelectsOrErases();
    void selectedDrawingGetsItsFrame();
    void itemKindsAnswerThePane();
};

void tst_drawingtools::installTakesOverThePlainHelpers()
{
    QTAChartPlot pane;
    pane.enableChartAction(Orvane::Pen);
    installDrawingTools(&pane);

    QVERIFY(qobject_cast<DrawingFactory *>(pane.drawingFactory()));
    auto *editor = qobject_cast<PlotItemEditor *>(pane.plotItemEditor());
    QVERIFY(editor);
    QCOMPARE(int(editor->mode()), int(Orvane::Pen));
    QVERIFY(editor->isEnabled());
    QVERIFY(qobject_cast<DrawingEditor *>(pane.drawingEditor()));
    QVERIFY(pane.drawingEditor()->isEnabled());
    auto *highlighter = qobject_cast<AnchorHighlighter *>(pane.anchorHighlighter());
    QVERIFY(highlighter);
    QCOMPARE(highlighter->hitMode(), 1);
    // The pane's own children: nothing is left over from the plain helpers.
    QCOMPARE(pane.findChildren<PanePlotItemEditor *>().size(), 1);
    QCOMPARE(pane.findChildren<PaneItemHoverer *>().size(), 1);

    installDrawingTools(nullptr); // nothing to wire
}

void tst_drawingtools::clickSelectsOrErases_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("onDrawing");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("erased");

    QTest::newRow("select") << int(Orvane::Selection) << true << true << false;
    QTest::newRow("select beside it") << int(Orvane::Selection) << false << false << false;
    QTest::newRow("erase") << int(Orvane::Eraser) << true << false << true;
    QTest::newRow("erase beside it") << int(Orvane::Eraser) << false << false << false;
}

void tst_drawingtools::clickSelectsOrErases()
{
    QFETCH(int, action);
    QFETCH(bool, onDrawing);
    QFETCH(bool, selected);
    QFETCH(bool, erased);

    QTAChartPlot pane;
    installDrawingTools(&pane);
    showPane(pane);
    auto *drawing = new BoxDrawing;
    drawing->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    drawing->attach(&pane);
    pane.addDrawing(drawing);
    pane.enableChartAction(Orvane::ChartAction(action));

    click(pane.canvas(), onDrawing ? canvasPoint(pane, 20, 3) : canvasPoint(pane, 60, 8));
    QCOMPARE(pane.drawings().contains(drawing), !erased);
    if (!erased) {
        QCOMPARE(drawing->isSelected(), selected);
        QCOMPARE(pane.plotItemEditor()->isSelected(drawing), selected);
    }
}

void tst_drawingtools::selectedDrawingGetsItsFrame()
{
    QTAChartPlot pane;
    installDrawingTools(&pane);
    showPane(pane);
    auto *drawing = new BoxDrawing;
    drawing->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    drawing->attach(&pane);

    const QColor highlight = pane.palette().color(QPalette::Highlight);
    const QPoint topEdge = canvasPoint(pane, 20, 4); // the middle of the box's top edge
    // Whether the frame's outline crosses the top edge's place (give or take a pixel of
    // rounding).
    auto framePainted = [&] {
        QImage image(pane.canvas()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        pane.drawCanvas(&painter);
        painter.end();
        for (int dy = -1; dy <= 1; ++dy) {
            if (image.pixelColor(topEdge + QPoint(0, dy)) == highlight)
                return true;
        }
        return false;
    };
    QVERIFY(!framePainted());
    drawing->setSelected(true);
    QVERIFY(framePainted());
}

// Removing a symbol's drawings takes drawings and text labels but keeps shapes; a change of
// series moves a shape to its bars' new places.
void tst_drawingtools::itemKindsAnswerThePane()
{
    QTAChartPlot pane;
    installDrawingTools(&pane);
    const auto bars = hourlyBars(50, 0);
    pane.setCandles(bars);
    const QString symbol = QStringLiteral("EUR/USD");

    auto *drawing = new BoxDrawing;
    drawing->setChartSymbol(symbol);
    auto *label = new TextLabel;
    label->setChartSymbol(symbol);
    auto *shape = new PlotShapeItem;
    shape->setTimePoints({QPointF(bars->timeAt(10), 1.0), QPointF(bars->timeAt(20), 2.0)}, bars);
    for (QwtPlotItem *item : {static_cast<QwtPlotItem *>(drawing), static_cast<QwtPlotItem *>(label),
                              static_cast<QwtPlotItem *>(shape)}) {
        item->attach(&pane);
        pane.addDrawing(item);
    }
    QCOMPARE(shape->shape().boundingRect().left(), 10.0);

    // The same times five bars later in a series that starts five hours earlier.
    pane.setCandles(hourlyBars(60, -5));
    pane.invalidateIndexCache();
    QCOMPARE(shape->shape().boundingRect().left(), 15.0);
    QCOMPARE(shape->shape().boundingRect().right(), 25.0);

    pane.removeAllDrawingToolsForSymbol(symbol);
    QCOMPARE(pane.drawings(), QList<QwtPlotItem *>({shape}));
}

QTEST_MAIN(tst_drawingtools)
#include "tst_drawingtools.moc"
