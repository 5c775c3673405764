// The pane's item editor: the per-kind hit test and the stacking order of one item, then
// real mouse events on a shown pane's canvas in each interaction mode: selecting, dragging
// (with the item painted on an overlay), erasing.

#include <QPainterPath>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <qwt_plot_curve.h>
#include <qwt_scale_draw.h>
#include <qwt_symbol.h>

#include "drawingtestsupport.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "paneeventsupport.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"

using drawingobjects::AbstractDrawing;
using namespace paneevents;

namespace {

// A drawing over bars 10 to 30 and values 2 to 4, painted as nothing.
class BoxDrawing : public AbstractDrawing
{
public:
    // The z is set before the item is attached, so it has its place in the stack from the start.
    explicit BoxDrawing(double z = 0.0) { setZ(z); }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    // Every box covers the same area, so two in one pane overlap fully and the stacking order
    // decides which one a press at bar 20, value 3 finds. Bar 80, value 8 is the empty spot used
    // to miss them. The last two numbers are width and height, not the far corner.
    QRectF boundingRect() const override { return QRectF(10, 2, 20, 2); }
};

// Puts an item on the pane the way the tests need it and returns it with its own type, so that
// creating, adding and keeping it fits in one line. The item is both attached to the plot and
// registered as a drawing; the curve in hitTestByKind() gets only the first.
template <typename Item>
Item *addToPane(QTAChartPlot &pane, Item *item)
{
    // The tests turn pixels into values on the right axis, so an item on another axis would not
    // lie where they press.
    item->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    item->attach(&pane);
    pane.addDrawing(item);
    return item;
}

// Builds a marker that can be selected and dragged. Its x is left unset, and the line must react
// along its whole length all the same.
PlotMarker *horizontalLine(double value, double width)
{
    auto *marker = new PlotMarker;
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLinePen(QPen(Qt::red, width));
    marker->setYValue(value);
    // Markers get these two flags here, while the drawings in these tests are held back by the
    // Editable attribute or the lock.
    marker->setFlag(PaneItem::Movable, true);
    marker->setFlag(PaneItem::Selectable, true);
    return marker;
}

} // namespace

// Each test builds its own pane, so no selection, mode or stacking order carries over from one to
// the next.
class tst_plotitemeditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stacking_data();
    void stacking();
    void reorderingKeepsOnlyThatItemSelected();
    void markerLineTolerance_data();
    void markerLineTolerance();
    void hitTestByKind();
    void immovableItemShieldsTheOneBelow();

    void pressInSelectMode();
    void clickWithoutMovingEmitsOneMove();
    void dragMovesADrawingOnAnOverlay();
    void lockedDrawingDoesNotMove();
    void horizontalLineMarkerMovesOnlyUpAndDown();
    void tradeMarkerHearsTheDrop();
    void shapeVertexFollowsInPenMode();
    void detachingTheDraggedItemEndsTheDrag();
    void eraserRemovesEveryKind_data();
    void eraserRemovesEveryKind();
    void bulkChangesReachTheSelection();
};

// Items a (z 20, listed first), b (z 20) and c (z 30); -1 leaves an item out.
void tst_plotitemeditor::stacking_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("cZ");
    QTest::addColumn<double>("newZ");

    // Item a has b right above it at the same z, so it goes to 20 + 1 = 21: past b, still under c
    // at 30.
    QTest::newRow("forward under an equal") << "forward" << "a" << 30.0 << 21.0;
    QTest::newRow("forward past the one above") << "forward" << "b" << 30.0 << 31.0;
    // With nothing above it, c moves up by a fixed 10, from 30 to 40.
    QTest::newRow("forward topmost adds 10") << "forward" << "c" << 30.0 << 40.0;
    // Without c the highest z is 20, which a and b share. An equal does not count as above here,
    // so a goes up by 10 to 30 and not by 1.
    QTest::newRow("forward equals without above") << "forward" << "a" << -1.0 << 30.0;
    // The fraction is dropped before 1 is added: 30.75 becomes 30, then 31. The step of 10 seen
    // for a whole z of 30 does not apply.
    QTest::newRow("forward truncates") << "forward" << "c" << 30.75 << 31.0;
    // The mirror of going forward: the lowest item drops by 10, from 20 to 10.
    QTest::newRow("backward lowest subtracts 10") << "backward" << "a" << 30.0 << 10.0;
    // Item b lies above a at the same z, so it takes 20 - 1 = 19 and ends up below it.
    QTest::newRow("backward past an equal") << "backward" << "b" << 30.0 << 19.0;
    // The next one below c is at 20, so c goes to 19 and passes both a and b, as they are equal.
    QTest::newRow("backward below the next") << "backward" << "c" << 30.0 << 19.0;
    // One above the highest z, 30 + 1 = 31. An item that is already on top keeps its z, so
    // repeated calls do not push it up further.
    QTest::newRow("to front") << "front" << "a" << 30.0 << 31.0;
    QTest::newRow("to front topmost stays") << "front" << "c" << 30.0 << 30.0;
    // One below the lowest z, 20 - 1 = 19. Item a is first in the list and counts as lowest
    // although b has the same z, so the next row leaves it at 20.
    QTest::newRow("to back") << "back" << "c" << 30.0 << 19.0;
    QTest::newRow("to back lowest stays") << "back" << "a" << 30.0 << 20.0;
}

void tst_plotitemeditor::stacking()
{
    QFETCH(QString, operation);
    QFETCH(QString, item);
    QFETCH(double, cZ);
    QFETCH(double, newZ);

    QTAChartPlot pane;
    showPane(pane);
    QMap<QString, QwtPlotItem *> items;
    items.insert("a", addToPane(pane, new BoxDrawing(20)));
    // Both have z 20, so the order of adding them decides that a lies below b; the rows for equals
    // depend on it.
    items.insert("b", addToPane(pane, new BoxDrawing(20)));
    if (cZ >= 0)
        items.insert("c", addToPane(pane, new BoxDrawing(cZ)));
    PlotItemEditor *editor = editorOf(pane);
    QwtPlotItem *target = items.value(item);
    if (operation == "forward")
        editor->bringForward(target);
    else if (operation == "backward")
        editor->sendBackward(target);
    else if (operation == "front")
        editor->bringToFront(target);
    else
        editor->sendToBack(target);
    QCOMPARE(target->z(), newZ);
    // The toolkit's list and the pane's drawings stay in ascending z.
    const QList<QwtPlotItem *> drawings = pane.drawings();
    for (int i = 1; i < drawings.size(); ++i)
        QVERIFY(drawings.at(i - 1)->z() <= drawings.at(i)->z());
    // Reordering must neither lose an item nor list one twice.
    QCOMPARE(drawings.size(), items.size());
}

void tst_plotitemeditor::reorderingKeepsOnlyThatItemSelected()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *low = addToPane(pane, new BoxDrawing(10));
    auto *high = addToPane(pane, new BoxDrawing(20));
    // Both are selected first, so the test can show that reordering one drops the other from the
    // selection.
    low->setSelected(true);
    high->setSelected(true);
    PlotItemEditor *editor = editorOf(pane);
    QSignalSpy changed(editor, &PanePlotItemEditor::selectionChanged);

    editor->bringToFront(low);
    // One above the other box: 20 + 1 = 21. The list runs in ascending z, so low comes last in it
    // below.
    QCOMPARE(low->z(), 21.0);
    QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>({low}));
    QVERIFY(!high->isSelected());
    QCOMPARE(pane.drawings(), QList<QwtPlotItem *>({high, low}));
    // Only a lower bound: how many signals one reordering sends is not fixed here.
    QVERIFY(changed.count() >= 1);

    // The selection moves: the last selected item goes back down.
    editor->sendSelectionToBack();
    // The other box is still at 20, so the lowest place is 20 - 1 = 19. The item stays selected
    // and can be moved again.
    QCOMPARE(low->z(), 19.0);
    QVERIFY(low->isSelected());
}

void tst_plotitemeditor::markerLineTolerance_data()
{
    // The distance is in pixels from the line and is added to y, so a positive one lies below the
    // line on screen and -3 above it.
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("hit");

    QTest::newRow("1 px line, on it") << 1.0 << 0 << true;
    // Half of a 1 px pen would be less than a pixel, yet 1 px off still hits; at 2 px the line is
    // missed.
    QTest::newRow("1 px line, 1 px off") << 1.0 << 1 << true;
    QTest::newRow("1 px line, 2 px off") << 1.0 << 2 << false;
    // For a wide pen the reach is half its width: 6 / 2 = 3 px hits on either side, 4 px misses.
    QTest::newRow("6 px line, 3 px off") << 6.0 << 3 << true;
    QTest::newRow("6 px line, 3 px off above") << 6.0 << -3 << true;
    QTest::newRow("6 px line, 4 px off") << 6.0 << 4 << false;
}

void tst_plotitemeditor::markerLineTolerance()
{
    QFETCH(double, width);
    QFETCH(int, distance);
    QFETCH(bool, hit);

    QTAChartPlot pane;
    showPane(pane);
    // A value that falls on a whole pixel, so distances are exact.
    const double value = pane.invTransform(QwtPlot::yRight, 300);
    PlotMarker *marker = addToPane(pane, horizontalLine(value, width));
    const QPoint onLine(250, 300);
    // The cast gives both sides of QCOMPARE the same pointer type. A miss is reported as a null
    // pointer.
    QCOMPARE(editorOf(pane)->plotItemAt(onLine + QPoint(0, distance)), hit ? static_cast<QwtPlotItem *>(marker) : nullptr);
    // Anywhere along it: the marker's x is unset.
    QCOMPARE(editorOf(pane)->plotItemAt(QPoint(700, 300 + distance)), hit ? static_cast<QwtPlotItem *>(marker) : nullptr);
}

// Text labels by their text box, shapes by a small square around the cursor, curves never.
void tst_plotitemeditor::hitTestByKind()
{
    QTAChartPlot pane;
    showPane(pane);
    PlotItemEditor *editor = editorOf(pane);

    auto *curve = new QwtPlotCurve;
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    curve->setSamples(QVector<QPointF>{{0, 5}, {100, 5}});
    // The curve runs through the tested point and has the highest z in this test, so it would be
    // found first if curves could be hit.
    curve->setZ(100);
    curve->attach(&pane);
    QVERIFY(!editor->plotItemAt(at(pane, 50, 5)));

    auto *label = new PlotTextLabel;
    label->setText(QStringLiteral("Support"));
    // The label is placed in canvas pixels, not in bars and values. Its left edge is near x 100,
    // so 102 is just inside the text box and 98 just outside.
    label->setPosition(QPointF(100.4, 50.4));
    addToPane(pane, label);
    QCOMPARE(editor->plotItemAt(QPoint(102, 52)), static_cast<QwtPlotItem *>(label));
    QVERIFY(!editor->plotItemAt(QPoint(98, 52)));

    auto *shape = new PlotShapeItem;
    QPainterPath path;
    // The path is in bars and values: 60 to 70 and 1 to 2. That keeps it clear of the box added
    // below, so each check can meet one item only.
    path.addRect(QRectF(60, 1, 10, 1));
    shape->setShapeAndTimes(path);
    addToPane(pane, shape);
    QCOMPARE(editor->plotItemAt(at(pane, 65, 1.5)), static_cast<QwtPlotItem *>(shape));
    QVERIFY(!editor->plotItemAt(at(pane, 90, 1.5)));

    // An invisible item is passed over, and what lies below is found.
    auto *box = addToPane(pane, new BoxDrawing(50));
    QCOMPARE(editor->plotItemAt(at(pane, 20, 3)), static_cast<QwtPlotItem *>(box));
    box->setVisible(false);
    QVERIFY(!editor->plotItemAt(at(pane, 20, 3)));
}

void tst_plotitemeditor::immovableItemShieldsTheOneBelow()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *below = addToPane(pane, new BoxDrawing(10));
    auto *above = addToPane(pane, new BoxDrawing(20));
    // The upper box can no longer be moved, but it can still be hit and selected.
    above->setDrawingAttribute(AbstractDrawing::Editable, false);
    pane.enableChartAction(Orvane::Selection);
    PlotItemEditor *editor = editorOf(pane);

    // The search for a movable item ends at the topmost item under the cursor. It returns null
    // here and does not go on to the box below, which could be moved.
    QVERIFY(!editor->movablePlotItemAt(at(pane, 20, 3)));
    QSignalSpy moved(editor, &PanePlotItemEditor::plotItemMoved);
    press(pane, at(pane, 20, 3));
    // The press selects the upper box but starts no drag, so the release reports no move either.
    QVERIFY(!editor->isDragging());
    QVERIFY(above->isSelected());
    QVERIFY(!below->isSelected());
    release(pane, at(pane, 20, 3));
    QCOMPARE(moved.count(), 0);
}

void tst_plotitemeditor::pressInSelectMode()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *box = addToPane(pane, new BoxDrawing(10));
    box->setDrawingAttribute(AbstractDrawing::Editable, false); // selected by the click, not dragged
    pane.enableChartAction(Orvane::Selection);
    PlotItemEditor *editor = editorOf(pane);
    QSignalSpy changed(editor, &PanePlotItemEditor::selectionChanged);

    press(pane, at(pane, 20, 3));
    release(pane, at(pane, 20, 3));
    QVERIFY(box->isSelected());
    // Press and release together announce one change, not one each.
    QCOMPARE(changed.count(), 1);

    // A right press on an empty spot leaves the selection alone; only the left press on the same
    // spot further down clears it.
    press(pane, at(pane, 80, 8), Qt::RightButton);
    QVERIFY(box->isSelected());
    QCOMPARE(changed.count(), 1);

    // Shift does not extend: the press clears first, then the click selects.
    press(pane, at(pane, 20, 3), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(box->isSelected());

    press(pane, at(pane, 80, 8));
    QVERIFY(!box->isSelected());
    QVERIFY(!editor->hasSelection());
    // Clearing an empty selection says nothing.
    const int before = changed.count();
    // Nothing is selected any more, so the count of signals must stay where it was.
    editor->clearSelection();
    QCOMPARE(changed.count(), before);
}

void tst_plotitemeditor::clickWithoutMovingEmitsOneMove()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *other = addToPane(pane, new BoxDrawing(5));
    // This box is selected beforehand and lies under the other at the same place. The last check
    // needs it: the press must select the upper box and drop this one.
    other->setSelected(true);
    auto *box = addToPane(pane, new BoxDrawing(10));
    pane.enableChartAction(Orvane::Selection);
    PlotItemEditor *editor = editorOf(pane);
    QSignalSpy moved(editor, &PanePlotItemEditor::plotItemMoved);

    press(pane, at(pane, 25, 3));
    // The drag begins with the press itself, before the mouse has moved.
    QVERIFY(editor->isDragging());
    QVERIFY(!box->isVisible()); // painted on the overlay meanwhile
    release(pane, at(pane, 25, 3));
    QVERIFY(!editor->isDragging());
    QVERIFY(box->isVisible());
    // The release reports a move even though the item is where it was, so a listener cannot take
    // the signal as proof of a new position.
    QCOMPARE(moved.count(), 1);
    // The signal's argument is read straight from the variant's storage as an item pointer, then
    // compared with the box as its base type.
    QCOMPARE(*static_cast<QwtPlotItem *const *>(moved.at(0).at(0).constData()), static_cast<QwtPlotItem *>(box));
    QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>({box}));
}

void tst_plotitemeditor::dragMovesADrawingOnAnOverlay()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *trend = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    pane.enableChartAction(Orvane::Move);
    QSignalSpy moved(editorOf(pane), &PanePlotItemEditor::plotItemMoved);

    // The press at (30, 3) is the middle of the line from (20, 2) to (40, 4), so it grips the
    // whole line and not an end. The mouse goes 10 bars right and 2 up, which should give (30, 4)
    // and (50, 6).
    drag(pane, at(pane, 30, 3), at(pane, 40, 5));
    QCOMPARE(moved.count(), 1);
    // Settled on whole bars after the move; the value follows the mouse.
    QCOMPARE(trend->point1().x(), 30.0);
    QCOMPARE(trend->point2().x(), 50.0);
    // The mouse works in whole pixels, so the value comes back slightly off; the bar is exact
    // because it is rounded to a whole one.
    QVERIFY(qAbs(trend->point1().y() - 4.0) < 0.05);
    QVERIFY(trend->isSelected());
}

void tst_plotitemeditor::lockedDrawingDoesNotMove()
{
    QTAChartPlot pane;
    pane.setCandles(drawingtest::hourlyBars(200));
    showPane(pane);
    AbstractDrawing *trend = addTrend(pane, QPointF(20, 2), QPointF(40, 4));
    // A locked drawing can still be pressed and selected; only its points must stay.
    trend->setLocked(true);
    pane.enableChartAction(Orvane::Move);
    QSignalSpy moved(editorOf(pane), &PanePlotItemEditor::plotItemMoved);

    drag(pane, at(pane, 30, 3), at(pane, 60, 7));
    // The drag is the same kind as in the test above but longer, and neither end may shift in bar
    // or value.
    QCOMPARE(trend->point1(), QPointF(20, 2));
    QCOMPARE(trend->point2(), QPointF(40, 4));
    // The move is still reported once, although nothing changed.
    QCOMPARE(moved.count(), 1);
    QVERIFY(trend->isSelected());
}

void tst_plotitemeditor::horizontalLineMarkerMovesOnlyUpAndDown()
{
    QTAChartPlot pane;
    showPane(pane);
    PlotMarker *marker = addToPane(pane, horizontalLine(5.0, 1.0));
    marker->setLabel(QwtText(QStringLiteral("5")));
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    pane.enableChartAction(Orvane::Move);

    // The mouse also goes 30 bars to the right, which a horizontal line must ignore: its x stays
    // at the unset 0.
    drag(pane, at(pane, 30, 5), at(pane, 60, 7));
    QCOMPARE(marker->xValue(), 0.0);
    // The new value comes from a whole pixel, hence the tolerance.
    QVERIFY(qAbs(marker->yValue() - 7.0) < 0.05);
    // The label shows the value axis's text for the new value.
    QCOMPARE(marker->label().text(), pane.axisScaleDraw(QwtPlot::yRight)->label(marker->yValue()).text());
    QVERIFY(marker->isSelected());
}

void tst_plotitemeditor::tradeMarkerHearsTheDrop()
{
    QTAChartPlot pane;
    showPane(pane);
    // The marker gets a null pointer for its bars, so the drag and the handler have to work
    // without any.
    auto *marker = new TradePlotMarker(QSharedPointer<TACandles>());
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setYValue(5.0);
    marker->setFlag(PaneItem::Movable, true);
    marker->setFlag(PaneItem::Selectable, true);
    QList<double> drops;
    // The handler writes to a local list by reference, so it must not be called after this test
    // has returned.
    marker->setDragFinishedHandler([&drops](TradePlotMarker *dropped) { drops << dropped->yValue(); });
    addToPane(pane, marker);
    pane.enableChartAction(Orvane::Move);

    drag(pane, at(pane, 30, 5), at(pane, 30, 6));
    // A single entry means the handler ran once, at the drop and not during the drag, and that the
    // marker already had its new value by then.
    QCOMPARE(drops, QList<double>({6.0}));
    QVERIFY(marker->isSelected());
}

void tst_plotitemeditor::shapeVertexFollowsInPenMode()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *shape = new PlotShapeItem;
    QPainterPath path;
    path.moveTo(20, 2);
    path.lineTo(40, 2);
    // This point is element 2 of the path, after the start at 0 and the first line at 1. The drag
    // below presses exactly on it.
    path.lineTo(30, 6);
    path.closeSubpath();
    shape->setShapeAndTimes(path);
    addToPane(pane, shape);
    pane.enableChartAction(Orvane::Pen);

    // The mouse goes straight up from value 6 to 8, so the vertex must keep its bar.
    drag(pane, at(pane, 30, 6), at(pane, 30, 8));
    const QPainterPath moved = shape->shape();
    // Only the pressed vertex follows. If the whole shape moved, its first point would leave (20,
    // 2).
    QCOMPARE(QPointF(moved.elementAt(0).x, moved.elementAt(0).y), QPointF(20, 2));
    QCOMPARE(moved.elementAt(2).x, 30.0);
    QVERIFY(qAbs(moved.elementAt(2).y - 8.0) < 0.05);
}

void tst_plotitemeditor::detachingTheDraggedItemEndsTheDrag()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *box = addToPane(pane, new BoxDrawing(10));
    pane.enableChartAction(Orvane::Move);
    PlotItemEditor *editor = editorOf(pane);
    QSignalSpy moved(editor, &PanePlotItemEditor::plotItemMoved);

    press(pane, at(pane, 20, 3));
    QVERIFY(editor->isDragging());
    // The item goes away between press and release. The editor must let go of it at once, and the
    // test does not touch box after this line either.
    pane.removeDrawing(box, true);
    QVERIFY(!editor->isDragging());
    QVERIFY(!editor->draggedItem());
    // The rest of the gesture still arrives: a move with the button held and a release. With no
    // dragged item both must pass without a move being reported.
    move(pane, at(pane, 30, 3), Qt::LeftButton);
    release(pane, at(pane, 30, 3));
    QCOMPARE(moved.count(), 0);

    // A change of mode in the middle of a drag shows the item again.
    auto *other = addToPane(pane, new BoxDrawing(10));
    press(pane, at(pane, 20, 3));
    QVERIFY(!other->isVisible());
    // A dragged item is hidden while the overlay shows it. If leaving the mode did not end the
    // drag, the item would stay invisible.
    pane.enableChartAction(Orvane::Zoom);
    QVERIFY(other->isVisible());
    QVERIFY(!editor->isDragging());
}

void tst_plotitemeditor::eraserRemovesEveryKind_data()
{
    QTest::addColumn<int>("kind");
    // The lock stops a drawing from being moved but not from being erased.
    QTest::newRow("locked drawing") << int(PlotItemType::Drawing);
    QTest::newRow("marker") << int(PlotItemType::Marker);
    QTest::newRow("shape") << int(PlotItemType::Shape);
    QTest::newRow("text label") << int(PlotItemType::TextLabel);
}

void tst_plotitemeditor::eraserRemovesEveryKind()
{
    QFETCH(int, kind);

    QTAChartPlot pane;
    showPane(pane);
    QwtPlotItem *item = nullptr;
    // Bar 20, value 3 lies inside the box and the shape and on the marker's line, so one point
    // serves these three kinds.
    QPoint where = at(pane, 20, 3);
    switch (kind) {
    case PlotItemType::Drawing: {
        auto *box = new BoxDrawing;
        box->setLocked(true);
        item = addToPane(pane, box);
        break;
    }
    case PlotItemType::Marker:
        item = addToPane(pane, horizontalLine(3.0, 1.0));
        break;
    case PlotItemType::Shape: {
        auto *shape = new PlotShapeItem;
        QPainterPath path;
        path.addRect(QRectF(10, 2, 20, 2));
        shape->setShapeAndTimes(path);
        item = addToPane(pane, shape);
        break;
    }
    // The text label is placed in pixels, so it needs its own point to press, 3 px in from its
    // corner at (100, 100).
    default: {
        auto *label = new PlotTextLabel;
        label->setText(QStringLiteral("Note"));
        label->setPosition(QPointF(100, 100));
        item = addToPane(pane, label);
        where = QPoint(103, 103);
        break;
    }
    }
    pane.enableChartAction(Orvane::Eraser);
    // The right button must not erase, so the item is still there; the left press at the same
    // point removes it.
    press(pane, where, Qt::RightButton);
    QVERIFY(pane.drawings().contains(item));
    press(pane, where);
    QVERIFY(pane.drawings().isEmpty());
    // The item must also leave the list kept for its kind, not only the list of drawings. Its
    // pointer is not used after the erasing press.
    QVERIFY(pane.itemList(kind).isEmpty());
}

void tst_plotitemeditor::bulkChangesReachTheSelection()
{
    QTAChartPlot pane;
    showPane(pane);
    auto *box = addToPane(pane, new BoxDrawing(10));
    auto *other = addToPane(pane, new BoxDrawing(20));
    PlotMarker *marker = addToPane(pane, horizontalLine(5.0, 1.0));
    // A drawing and a marker are selected and one box is not, so each change can be checked for
    // both reach and limits.
    box->setSelected(true);
    marker->setSelected(true);
    PlotItemEditor *editor = editorOf(pane);
    QSignalSpy edit(editor, &PlotItemEditor::editAttributes);

    editor->setSelectedItemsLocked(true);
    editor->setSelectedItemsPen(QPen(Qt::green, 3));
    editor->setSelectedItemsBrush(QBrush(Qt::yellow));
    QVERIFY(box->isLocked());
    QVERIFY(!other->isLocked());
    QCOMPARE(box->pen(), QPen(Qt::green, 3));
    QCOMPARE(box->brush(), QBrush(Qt::yellow));
    // For a marker the pen ends up as its line pen, so one call serves both kinds of item.
    QCOMPARE(marker->linePen(), QPen(Qt::green, 3));
    QVERIFY(other->pen().color() != QColor(Qt::green));

    // A null item is ignored, so the two calls give one signal.
    editor->editPlotItemAttributes(nullptr);
    editor->editPlotItemAttributes(box);
    QCOMPARE(edit.count(), 1);

    // Both selected items go, whatever their kind, and the selection is empty afterwards, so it
    // holds no pointer to a removed item.
    editor->removeSelectedItems();
    QCOMPARE(pane.drawings(), QList<QwtPlotItem *>({other}));
    QVERIFY(!editor->hasSelection());
}

QTEST_MAIN(tst_plotitemeditor)
#include "tst_plotitemeditor.moc"
