/*
 * Binds the window's actions to numbers, names and key sequences, then passes the drawing and edit
 * slots on to the objects that do the work. Four tables of pointers to members name the actions,
 * and two setup methods read them through m_ui, so m_ui, m_drawing and both mappers have to exist
 * before setupShortcuts() runs. The drawing-tool and chart-type tables are each read twice, once
 * for the values and once for the exclusive groups, which keeps the two in step. The slots keep no
 * drawing state: they forward to m_drawing, or run a method on whatever activeChart() gives at
 * that moment.
 */
#include "mainwindow/orvanemainwindow.h"

// The vocabulary the commands share (the drawing tool numbers, the chart-type and study
// mappers, the exclusive tool group, the key sequences that depend on the platform), the edit
// commands on the active chart, and the window's drawing slots, which MainWindowDrawing
// serves (making a drawing from a pick, the format bar's work on the selection, the colours
// and the style presets).

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QPair>
#include <QSignalMapper>
#include <QVector>

#include "chart/drawingtoolsets.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "mainwindow/mainwindowdrawing.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/selectedplot.h"
#include "plot/drawingtypes.h"

namespace {
// Drawing tool actions and the drawing type each creates.
const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> &drawingToolTable()
{
    // An entry holds a pointer to a member of the form, not an action, so the table depends on no
    // particular window; m_ui->*entry.first picks out the action of one window. The table is built
    // on the first call and shared after that. A new drawing tool needs one row here to get both
    // its type in setupShortcuts() and its place in the exclusive group in setupToolBars().
    static const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> table = {
        {&Ui_OrvaneMainWindow::actionTypeTool, drawingtype::TextMarker},
        {&Ui_OrvaneMainWindow::actionLineTool, drawingtype::Trend},
        {&Ui_OrvaneMainWindow::actionArrowTool, drawingtype::Arrow},
        {&Ui_OrvaneMainWindow::actionArcTool, drawingtype::Arc},
        {&Ui_OrvaneMainWindow::actionVerticalLineTool, drawingtype::VLine},
        {&Ui_OrvaneMainWindow::actionHorizontalLineTool, drawingtype::HLine},
        {&Ui_OrvaneMainWindow::actionHorizontalRayTool, drawingtype::HRay},
        {&Ui_OrvaneMainWindow::actionPolylineTool, drawingtype::Polyline},
        {&Ui_OrvaneMainWindow::actionSymbolTool, drawingtype::SymbolMarker},
        {&Ui_OrvaneMainWindow::actionFibCircleTool, drawingtype::FibCircle},
        {&Ui_OrvaneMainWindow::actionFibTool, drawingtype::Fib},
        {&Ui_OrvaneMainWindow::actionFibExtensionTool, drawingtype::FibExtension},
        {&Ui_OrvaneMainWindow::actionFibTimeTool, drawingtype::FibTime},
        {&Ui_OrvaneMainWindow::actionGannRetracementTool, drawingtype::GannRetracement},
        {&Ui_OrvaneMainWindow::actionChannelTool, drawingtype::Channel},
        {&Ui_OrvaneMainWindow::actionRegressionTool, drawingtype::Regression},
        {&Ui_OrvaneMainWindow::actionQuadrantLinesTool, drawingtype::QuadrantLines},
        {&Ui_OrvaneMainWindow::actionPitchforkTool, drawingtype::Pitchfork},
        {&Ui_OrvaneMainWindow::actionCycleLinesTool, drawingtype::CycleLines},
        {&Ui_OrvaneMainWindow::actionHorizontalZoneTool, drawingtype::HZone},
        {&Ui_OrvaneMainWindow::actionVerticalZoneTool, drawingtype::VZone},
        {&Ui_OrvaneMainWindow::actionSpeedResistanceLinesTool, drawingtype::SpeedResistanceLines},
        {&Ui_OrvaneMainWindow::actionXabcdPatternTool, drawingtype::XabcdPattern},
        {&Ui_OrvaneMainWindow::actionAbcdPatternTool, drawingtype::AbcdPattern},
        {&Ui_OrvaneMainWindow::actionThreeDrivesPatternTool, drawingtype::ThreeDrivesPattern},
        {&Ui_OrvaneMainWindow::actionHeadAndShouldersPatternTool, drawingtype::HeadAndShouldersPattern},
        {&Ui_OrvaneMainWindow::actionElliottImpulseWave, drawingtype::ElliottImpulseWave},
        {&Ui_OrvaneMainWindow::actionElliottCorrectiveWave, drawingtype::ElliottCorrectiveWave},
        {&Ui_OrvaneMainWindow::actionRectangleTool, drawingtype::Rectangle},
        {&Ui_OrvaneMainWindow::actionPolygonTool, drawingtype::Polygon},
        {&Ui_OrvaneMainWindow::actionEllipseTool, drawingtype::Ellipse},
        {&Ui_OrvaneMainWindow::actionTriangleTool, drawingtype::Triangle},
        {&Ui_OrvaneMainWindow::actionRightPriceTagTool, drawingtype::RightPriceTag},
        {&Ui_OrvaneMainWindow::actionLeftPriceTagTool, drawingtype::LeftPriceTag},
        {&Ui_OrvaneMainWindow::actionArrowUpTool, drawingtype::ArrowUp},
        {&Ui_OrvaneMainWindow::actionArrowDownTool, drawingtype::ArrowDown},
        {&Ui_OrvaneMainWindow::actionRiskRewardCaliper, drawingtype::RiskRewardCaliper},
        {&Ui_OrvaneMainWindow::actionDateDimensionTool, drawingtype::DateDimension},
        {&Ui_OrvaneMainWindow::actionPriceDimensionTool, drawingtype::PriceDimension},
    };
    return table;
}

// Pairs a chart-type action with the number that m_chartTypeMapper sends when it is triggered. The
// rows are not sorted by number, so read the number off the row and don't count positions: the
// second row carries 11. The numbers 0 to 19 occur exactly once each; a repeated one would make
// two actions ask for the same type.
const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> &chartTypeTable()
{
    static const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, int>> table = {
        {&Ui_OrvaneMainWindow::actionCandlestick_Chart, 0},
        {&Ui_OrvaneMainWindow::actionCandle_Trend_Chart, 11},
        {&Ui_OrvaneMainWindow::actionHollow_Candlestick_Chart, 10},
        {&Ui_OrvaneMainWindow::actionReal_Body_Chart, 14},
        {&Ui_OrvaneMainWindow::actionOHLC_Chart, 1},
        {&Ui_OrvaneMainWindow::actionHLC_Chart, 4},
        {&Ui_OrvaneMainWindow::actionHL_Chart, 5},
        {&Ui_OrvaneMainWindow::actionArea_Chart, 2},
        {&Ui_OrvaneMainWindow::actionLine_Chart, 3},
        {&Ui_OrvaneMainWindow::actionColored_Line_Chart, 13},
        {&Ui_OrvaneMainWindow::actionStepChart, 8},
        {&Ui_OrvaneMainWindow::actionHistogramChart, 12},
        {&Ui_OrvaneMainWindow::actionDot_Chart, 6},
        {&Ui_OrvaneMainWindow::actionInvisible_Chart, 7},
        {&Ui_OrvaneMainWindow::actionEquiVolume_Chart, 15},
        {&Ui_OrvaneMainWindow::actionHeikinAshi_Chart, 9},
        {&Ui_OrvaneMainWindow::actionKagi_Chart, 16},
        {&Ui_OrvaneMainWindow::actionThreeLineBreak_Chart, 17},
        {&Ui_OrvaneMainWindow::actionPointAndFigure_Chart, 18},
        {&Ui_OrvaneMainWindow::actionRenko_Chart, 19},
    };
    return table;
}

// Pairs a study action with the text that m_studyMapper sends for it. Case and spaces are part of
// the text, so "Stoch" must not become "STOCH". Keep to Latin-1 characters, because
// setupShortcuts() converts the text with fromLatin1().
const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, const char *>> &studyTable()
{
    static const QVector<QPair<QAction *Ui_OrvaneMainWindow::*, const char *>> table = {
        {&Ui_OrvaneMainWindow::actionPlotIchimoku, "ICHIMOKU"},
        {&Ui_OrvaneMainWindow::actionMoving_Average, "MA"},
        {&Ui_OrvaneMainWindow::actionMACD, "MACD"},
        {&Ui_OrvaneMainWindow::actionPlotPivotPoints, "PIVOTS"},
        {&Ui_OrvaneMainWindow::actionRelativeStrengthIndex, "RSI"},
        {&Ui_OrvaneMainWindow::actionStochastic_Oscillator, "Stoch"},
        {&Ui_OrvaneMainWindow::actionPlotVolume, "Volume"},
        {&Ui_OrvaneMainWindow::actionPlotTrades, "Trades Plot"},
        {&Ui_OrvaneMainWindow::actionPlotClosedTrades, "Closed Trades Plot"},
        {&Ui_OrvaneMainWindow::actionPlotOrders, "Orders Plot"},
        {&Ui_OrvaneMainWindow::actionPlotAlarms, "Offer Alarm Plot"},
        {&Ui_OrvaneMainWindow::actionBest_Bid_Ask_Lines, "BestBidAskLines"},
    };
    return table;
}

// These tools have no drawing type, so they stay out of drawingToolTable(). setupToolBars() puts
// both lists into one group, so picking the eraser releases a drawing tool that was checked.
const QVector<QAction *Ui_OrvaneMainWindow::*> &interactionToolTable()
{
    static const QVector<QAction *Ui_OrvaneMainWindow::*> table = {
        &Ui_OrvaneMainWindow::actionSelectionTool,
        &Ui_OrvaneMainWindow::actionMoveTool,
        &Ui_OrvaneMainWindow::actionEraserTool,
        &Ui_OrvaneMainWindow::actionPenTool,
        &Ui_OrvaneMainWindow::actionMeasureTool,
        &Ui_OrvaneMainWindow::actionHandTool,
        &Ui_OrvaneMainWindow::actionZoomTool,
    };
    return table;
}
} // namespace

// Run this once per window. connect() adds a further connection on every run, so after a second
// one a single trigger would go through its mapper twice; the mappings themselves would only be
// replaced.
void OrvaneMainWindow::setupShortcuts()
{
    // Given a standard key, setShortcuts() takes all the bindings the platform has for that
    // command. Where the platform has none the list is empty, and the action is left without a
    // shortcut.
    m_ui->actionCut->setShortcuts(QKeySequence::Cut);
    m_ui->actionCopy->setShortcuts(QKeySequence::Copy);
    m_ui->actionPaste->setShortcuts(QKeySequence::Paste);
    m_ui->actionSelectAll->setShortcuts(QKeySequence::SelectAll);
    m_ui->actionDeselect->setShortcuts(QKeySequence::Deselect);
    m_ui->actionFullScreen->setShortcuts(QKeySequence::FullScreen);
    // QKeySequence has no standard key for duplicating, so the combination is spelled out. On
    // macOS Qt takes CTRL to mean the Command key.
    m_ui->actionDuplicate->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_D));

    // The type comes from the table and can't be read off the action's name: actionLineTool is
    // registered with Trend, and actionTypeTool with TextMarker.
    for (const auto &entry : drawingToolTable())
        m_drawing->setToolDrawingType(m_ui->*entry.first, entry.second);
    // The mapper adds the number that a plain trigger lacks. Choosing Renko fires triggered, map()
    // looks up the sending action, and the mapper emits 19, so the chart types don't need a slot
    // each.
    for (const auto &entry : chartTypeTable()) {
        QAction *action = m_ui->*entry.first;
        m_chartTypeMapper->setMapping(action, entry.second);
        // map() has one overload that takes a QObject and one that takes nothing, so QOverload<>
        // must name the second. That one finds the action through sender(), and the checked flag
        // of triggered is dropped.
        connect(action, &QAction::triggered, m_chartTypeMapper, QOverload<>::of(&QSignalMapper::map));
    }
    // The same path as for the chart types, with text in place of a number: triggering
    // actionRelativeStrengthIndex makes the mapper emit "RSI".
    for (const auto &entry : studyTable()) {
        QAction *action = m_ui->*entry.first;
        m_studyMapper->setMapping(action, QString::fromLatin1(entry.second));
        connect(action, &QAction::triggered, m_studyMapper, QOverload<>::of(&QSignalMapper::map));
    }
}

// Both groups are children of the window and are deleted with it. A QAction belongs to one group
// at a time, so adding a tool to a second group would take it out of the first and end its
// exclusivity there.
void OrvaneMainWindow::setupToolBars()
{
    // One tool at a time across the interaction and drawing tools; the hand is the resting tool.
    m_state.toolsGroup = new QActionGroup(this);
    m_state.toolsGroup->setExclusive(true);
    for (const auto member : interactionToolTable())
        m_state.toolsGroup->addAction(m_ui->*member);
    for (const auto &entry : drawingToolTable())
        m_state.toolsGroup->addAction(m_ui->*entry.first);
    // setChecked() emits toggled but not triggered, so the hand becomes the current tool without
    // running slots tied to triggered. Checking another tool in the group then unchecks it.
    m_ui->actionHandTool->setChecked(true);

    // Chart types get a group of their own, so choosing one leaves the current tool alone. Nothing
    // is checked here; the group starts from whatever state the actions bring with them.
    m_chartTypeGroup = new QActionGroup(this);
    m_chartTypeGroup->setExclusive(true);
    for (const auto &entry : chartTypeTable())
        m_chartTypeGroup->addAction(m_ui->*entry.first);
    setupToolsToolBar();
}

// The pen is fetched at each call and returned by value, so a caller that keeps it won't see later
// changes.
QPen OrvaneMainWindow::drawingPen() const
{
    return m_drawing->pen();
}

QBrush OrvaneMainWindow::drawingBrush() const
{
    return m_drawing->brush();
}

// The three tool-set getters hand out the pointers held in controls(), so a caller works on the
// same object as m_drawing, not on a copy.
PenToolSet *OrvaneMainWindow::penToolSet() const
{
    return m_drawing->controls().pens;
}

BrushToolSet *OrvaneMainWindow::brushToolSet() const
{
    return m_drawing->controls().brushes;
}

SymbolToolSet *OrvaneMainWindow::symbolToolSet() const
{
    return m_drawing->controls().symbols;
}

// The name follows the on_object_signal pattern that Qt's connectSlotsByName() matches, so
// renaming such a slot or its action separately would break a connection made that way.
void OrvaneMainWindow::on_actionDefaultColorsTool_triggered()
{
    m_drawing->setDefaultColors();
}

void OrvaneMainWindow::createLineStudy()
{
    m_drawing->createDrawing();
}

void OrvaneMainWindow::onBrushSelected(QBrush brush)
{
    m_drawing->setSelectionBrush(brush);
}

void OrvaneMainWindow::onPenSelected(QPen pen)
{
    m_drawing->setSelectionPen(pen);
}

// Shared by the two extend slots: flag selects one AbstractDrawing option and checked switches it.
// Ticking "extend left" passes ExtendLeft with true and doesn't mention ExtendRight.
void OrvaneMainWindow::setDrawingOptionOnActivePlotItem(int flag, bool checked)
{
    m_drawing->setDrawingOption(flag, checked);
}

void OrvaneMainWindow::onExtendLeftChanged(bool checked)
{
    setDrawingOptionOnActivePlotItem(drawingobjects::AbstractDrawing::ExtendLeft, checked);
}

void OrvaneMainWindow::onExtendRightChanged(bool checked)
{
    setDrawingOptionOnActivePlotItem(drawingobjects::AbstractDrawing::ExtendRight, checked);
}

void OrvaneMainWindow::onDrawingLockedChanged(bool checked)
{
    m_drawing->setSelectionLocked(checked);
}

void OrvaneMainWindow::on_actionSwapColorsTool_triggered()
{
    m_drawing->swapColors();
}

// The argument selects the form of the preset: false here, true in saveStylePresetJson().
void OrvaneMainWindow::saveStylePreset()
{
    m_drawing->saveStylePreset(false);
}

void OrvaneMainWindow::saveStylePresetJson()
{
    m_drawing->saveStylePreset(true);
}

// sender() describes the slot now running on this object, so it has to be read here and handed
// over. It is null when the method is called directly and not through a signal.
void OrvaneMainWindow::slotLoadStylePreset()
{
    m_drawing->loadStylePreset(sender());
}

// Edit commands go to the active chart, which runs them on its visible drawings.
void OrvaneMainWindow::on_actionCut_triggered() { runOnChart(activeChart(), &QTAChartChart::cut); }
void OrvaneMainWindow::on_actionCopy_triggered() { runOnChart(activeChart(), &QTAChartChart::copy); }
void OrvaneMainWindow::on_actionPaste_triggered() { runOnChart(activeChart(), &QTAChartChart::paste); }
// delete is a C++ keyword, so the chart's method carries a trailing underscore.
void OrvaneMainWindow::on_actionDelete_triggered() { runOnChart(activeChart(), &QTAChartChart::delete_); }
void OrvaneMainWindow::on_actionSelectAll_triggered() { runOnChart(activeChart(), &QTAChartChart::selectAll); }
void OrvaneMainWindow::on_actionDuplicate_triggered() { runOnChart(activeChart(), &QTAChartChart::duplicate); }
void OrvaneMainWindow::on_actionDeselect_triggered() { runOnChart(activeChart(), &QTAChartChart::deselect); }
