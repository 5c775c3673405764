// Reshaping drawings by their handles (Pen mode through the drawing editor's own filter,
// Select mode through the item editor) and the hover highlight, with real mouse events on
// a shown pane's canvas.

#include <QSignalSpy>
#include <QtTest/QTest>

#include "drawingtestsupport.h"
#include "drawings/abstractdrawing.h"
#include "drawings/anchorhighlighter.h"
#include "drawings/drawingeditor.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawinggeometry.h"
#include "drawings/drawingoverlays.h"
#include "paneeventsupport.h"

using drawingobjects::AbstractDrawing;
using namespace paneevents;

namespace {

// A line from anchor 1 to anchor 2 that keeps the base's eight handles, so its corner
// handles lie off its body.
class DiagonalDrawing : public AbstractDrawing
{
public:
    // Runs initSamples() on construction, before hoverInPenModeCountsHandles() gives the drawing
    // its points and attaches it.
    DiagonalDrawing() { initSamples(); }
    // Only the stretch between the two anchors counts as body. A pointer on a corner handle away
    // from that line is a miss here, so a hover found there must come from the handles.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override
    {
        // Both anchors go through the scale maps first, because canvasPos is in canvas
        // coordinates. The limit of 8.0 is therefore a distance on screen and does not change with
        // the zoom.
        const QLineF line(xMap.transform(point1().x()), yMap.transform(point1().y()), xMap.transform(point2().x()),
                          yMap.transform(point2().y()));
        return drawingobjects::hitTestSegment(canvasPos, line, 8.0);
    }
};

// The pane hands its editor out under a more general type. The cast gives null if the object is of
// another class.
DrawingEditor *drawingEditorOf(const QTAChartPlot &pane)
{
    return qobject_cast<DrawingEditor *>(pane.drawingEditor());
}

AnchorHighlighter *highlighterOf(const QTAChartPlot &pane)
{
    return qobject_cast<AnchorHighlighter *>(pane.anchorHighlighter());
}

} // namespace

// Each test builds and shows its own pane with 200 hourly bars, so no mode, selection or held
// handle carries over from one test to the next.
class tst_drawingeditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handleDragInPenMode();
    void lockedDrawingKeepsItsShape();
    void handleUnderAnotherBodyNeedsSelection_data();
    void handleUnderAnotherBodyNeedsSelection();
    void selectModeHandsHandlesToTheDrawingEditor();
    void hoverHighlightsTheDrawingUnderThePointer();
    void hoverInPenModeCountsHandles();
    void switchingOffLetsGo();
};

void tst_drawingeditor::handleDragInPenMode()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    // Points are bar index and price: this line runs from bar 20 at 2 to bar 40 at 4.
    AbstractDrawing *trend = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    pane.enableChartAction(Orvane::Pen);
    // Listens to the item editor, not the drawing editor. A count of 0 at the end shows that
    // reshaping in Pen mode did not pass for a move of the whole item.
    QSignalSpy moved(pane.plotItemEditor(), &PanePlotItemEditor::plotItemMoved);
    DrawingEditor *editor = drawingEditorOf(pane);

    press(pane, at(pane, 40, 4));
    QVERIFY(editor->holdsHandle());
    // Handles count from 0, so the press on the second anchor takes handle 1.
    QCOMPARE(editor->handleIndex(), 1);
    // The drawing itself is hidden while its handle is dragged and has to be shown again on
    // release.
    QVERIFY(!trend->isVisible());
    move(pane, at(pane, 50, 6), Qt::LeftButton);
    move(pane, at(pane, 60, 8), Qt::LeftButton);
    release(pane, at(pane, 60, 8));

    // Only the dragged end follows the pointer, to (60, 8), the last position; the other anchor
    // stays at (20, 2).
    QCOMPARE(trend->point1(), QPointF(20, 2));
    QCOMPARE(trend->point2(), QPointF(60, 8));
    QVERIFY(trend->isVisible());
    QVERIFY(trend->isSelected());
    QCOMPARE(moved.count(), 0);
    // Held after the release until the next press.
    QVERIFY(editor->holdsHandle());
    // Bar 90 at price 1 is well clear of the line, which now ends at bar 60, so this press hits
    // nothing and the editor drops the drawing.
    press(pane, at(pane, 90, 1));
    QVERIFY(!editor->holdsDrawing());
}

// A lock blocks the change of shape but not the press: the drawing is still taken up and ends
// selected.
void tst_drawingeditor::lockedDrawingKeepsItsShape()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *trend = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    trend->setLocked(true);
    pane.enableChartAction(Orvane::Pen);

    press(pane, at(pane, 20, 2));
    QVERIFY(!trend->isVisible()); // on the overlay meanwhile
    move(pane, at(pane, 10, 7), Qt::LeftButton);
    release(pane, at(pane, 10, 7));
    // Without the lock the drag would have left this anchor at (10, 7).
    QCOMPARE(trend->point1(), QPointF(20, 2));
    QVERIFY(trend->isSelected());
}

// The lower trend's end at (40, 4) lies on the upper trend's body (a line through it).
void tst_drawingeditor::handleUnderAnotherBodyNeedsSelection_data()
{
    QTest::addColumn<bool>("lowerSelected");
    QTest::newRow("selected") << true;
    QTest::newRow("not selected") << false;
}

// The upper line is flat at price 4 from bar 30 to bar 50, so the press at bar 40 meets its
// middle, ten bars from either of its own handles. The lower drawing's handle wins there only if
// that drawing is already selected.
void tst_drawingeditor::handleUnderAnotherBodyNeedsSelection()
{
    QFETCH(bool, lowerSelected);

    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *lower = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    AbstractDrawing *upper = addTrend(pane, QPointF(30, 4), QPointF(50, 4));
    // Sets the stacking explicitly, so that the body really covers the handle.
    editorOf(pane)->setItemZ(upper, lower->z() + 1);
    pane.enableChartAction(Orvane::Pen);
    if (lowerSelected)
        lower->setSelected(true);

    press(pane, at(pane, 40, 4));
    // In the unselected row the editor must hold nothing at all, not the upper drawing instead.
    QCOMPARE(drawingEditorOf(pane)->activeDrawing(), lowerSelected ? lower : nullptr);
    move(pane, at(pane, 45, 8), Qt::LeftButton);
    release(pane, at(pane, 45, 8));
    // Selected, the end follows the drag to (45, 8); otherwise it stays at (40, 4). The upper line
    // keeps both points in either row.
    QCOMPARE(lower->point2(), lowerSelected ? QPointF(45, 8) : QPointF(40, 4));
    QCOMPARE(upper->point1(), QPointF(30, 4));
    QCOMPARE(upper->point2(), QPointF(50, 4));
}

void tst_drawingeditor::selectModeHandsHandlesToTheDrawingEditor()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *trend = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    pane.enableChartAction(Orvane::Selection);
    QSignalSpy moved(pane.plotItemEditor(), &PanePlotItemEditor::plotItemMoved);

    // Unselected, a press on the end drags the whole line.
    drag(pane, at(pane, 40, 4), at(pane, 45, 4));
    // The drag covers five bars at constant price, so the start goes from bar 20 to 25 and the end
    // from 40 to 45. That is why the next drag begins at (45, 4).
    QCOMPARE(trend->point1(), QPointF(25, 2));
    QCOMPARE(moved.count(), 1);
    QVERIFY(trend->isSelected());

    // Selected, the same press takes its handle.
    drag(pane, at(pane, 45, 4), at(pane, 50, 6));
    QCOMPARE(trend->point1(), QPointF(25, 2));
    QCOMPARE(trend->point2(), QPointF(50, 6));
    // Still 1 from the first drag: taking a handle is not reported as a move of the item.
    QCOMPARE(moved.count(), 1);
    QVERIFY(trend->isSelected());
    QVERIFY(drawingEditorOf(pane)->holdsHandle());
}

// The two lines have the same points, so only their z order and attributes can decide which one is
// highlighted.
void tst_drawingeditor::hoverHighlightsTheDrawingUnderThePointer()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *lower = addTrend(pane, QPointF(20, 2), QPointF(60, 2));
    AbstractDrawing *upper = addTrend(pane, QPointF(20, 2), QPointF(60, 2));
    editorOf(pane)->setItemZ(upper, lower->z() + 1);
    pane.enableChartAction(Orvane::Selection);
    AnchorHighlighter *highlighter = highlighterOf(pane);

    move(pane, at(pane, 30, 2));
    QCOMPARE(highlighter->hoveredItem(), static_cast<QwtPlotItem *>(upper));
    QVERIFY(highlighter->overlay());
    // Price 9 is far above both lines at price 2, so the highlight and its overlay must go.
    move(pane, at(pane, 30, 9));
    QVERIFY(!highlighter->hoveredItem());
    QVERIFY(!highlighter->overlay());

    // A drawing that cannot be selected is passed over for the one below.
    upper->setDrawingAttribute(AbstractDrawing::Selectable, false);
    move(pane, at(pane, 30, 2));
    QCOMPARE(highlighter->hoveredItem(), static_cast<QwtPlotItem *>(lower));

    // Taking the hovered drawing off the pane leaves it.
    pane.removeDrawing(lower, true);
    // No mouse move comes between the removal and this check, so the highlighter has to let go on
    // its own and not wait for the next hover.
    QVERIFY(!highlighter->hoveredItem());
    QVERIFY(!highlighter->overlay());

    // Zoom, measure and pan show none.
    pane.enableChartAction(Orvane::Zoom);
    move(pane, at(pane, 30, 2));
    QVERIFY(!highlighter->hoveredItem());
}

void tst_drawingeditor::hoverInPenModeCountsHandles()
{
    QTAChartPlot pane;
    const auto bars = drawingtest::hourlyBars(200);
    pane.setCandles(bars);
    showPane(pane);
    auto *diagonal = new DiagonalDrawing;
    diagonal->setPoints(QVector<QPointF>{QPointF(20, 2), QPointF(40, 4)}, *bars);
    diagonal->syncToSamples(*bars);
    diagonal->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    diagonal->attach(&pane);
    pane.addDrawing(diagonal);
    AnchorHighlighter *highlighter = highlighterOf(pane);
    // The corner takes its bar from the first anchor and its price from the second.
    const QPoint corner = at(pane, 20, 4); // handle 3, off the line

    // The pointer goes to the same spot in both modes, so the switch to Pen alone accounts for the
    // highlight.
    pane.enableChartAction(Orvane::Move);
    move(pane, corner);
    QVERIFY(!highlighter->hoveredItem());
    pane.enableChartAction(Orvane::Pen);
    move(pane, corner);
    QCOMPARE(highlighter->hoveredItem(), static_cast<QwtPlotItem *>(diagonal));
}

void tst_drawingeditor::switchingOffLetsGo()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *trend = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    pane.enableChartAction(Orvane::Pen);
    // No release follows, so the mode change below arrives in the middle of a drag.
    press(pane, at(pane, 20, 2));
    QVERIFY(!trend->isVisible());
    pane.enableChartAction(Orvane::Move);
    QVERIFY(trend->isVisible());
    QVERIFY(!drawingEditorOf(pane)->holdsDrawing());
    // Searches the canvas's children, so an overlay that was merely hidden would still be found
    // and fail the test.
    QVERIFY(!pane.canvas()->findChild<DrawingEditorOverlay *>());
}

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_drawingeditor)
#include "tst_drawingeditor.moc"
