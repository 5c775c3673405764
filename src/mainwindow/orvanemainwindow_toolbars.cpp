/*
 * Fills the tools toolbar and the right-hand end of the format bar. setupToolsToolBar() first
 * stamps each tool action with its mode and rubber band from a table, then places the actions,
 * triggers the hand tool and finally has the format bar built. The stamping has to come before the
 * trigger, since whoever reacts to a tool reads these values from the action. The format bar's
 * drawing controls are added before its window controls, because the stretch that pushes the
 * latter to the right has to follow everything on the left.
 */
#include "mainwindow/orvanemainwindow.h"

// The toolbars' contents. The tools toolbar at the left: the interaction tools, the drawing tools in families (each
// family one button whose face follows the member used last), the zoom, the magnet and the
// chart types. Every tool action tells a chart two things when it becomes current: the
// interaction mode (its data) and the rubber band the pick shows (its "rubberBand" property).

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QSizePolicy>
#include <QToolBar>
#include <QToolButton>
#include <QVector>

#include <initializer_list>

#include "widgets/toolbuttonmenuaction.h"
#include "mainwindow/mainwindowworkspaces.h"
#include "mainwindow/orvanemainwindowform.h"
#include "plot/orvane.h"
#include "plot/drawingtypes.h"

namespace {
using ActionMember = QAction *Ui_OrvaneMainWindow::*;

// One row of the tool table. Mode and rubber band together do not identify a drawing: the line and
// the arrow tool both have TwoPoints and DrawingTool, so the action itself has to tell them apart.
struct ToolMode
{
    // A pointer to a member of the form class, not an action. It yields a real QAction only when
    // combined with a particular window's form.
    ActionMember action;
    int rubberBand;
    int mode;
};

// Built on the first call and shared from then on. That works for several windows because the rows
// name members of the form and hold no window's actions.
const QVector<ToolMode> &toolModeTable()
{
    using U = Ui_OrvaneMainWindow;
    // The order of the rows has no effect on the toolbar. A row does not place a tool either: Move
    // and Pen have rows but are not added to the bar below. A new tool needs a row here and a
    // place in setupToolsToolBar().
    static const QVector<ToolMode> table = {
        {&U::actionSelectionTool, pickercode::None, Orvane::Selection},
        {&U::actionMoveTool, pickercode::None, Orvane::Move},
        {&U::actionEraserTool, pickercode::None, Orvane::Eraser},
        {&U::actionZoomTool, pickercode::None, Orvane::Zoom},
        {&U::actionMeasureTool, pickercode::TwoPoints, Orvane::Measure},
        {&U::actionHandTool, pickercode::None, Orvane::Hand},
        {&U::actionPenTool, pickercode::None, Orvane::Pen},
        {&U::actionLineTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionVerticalLineTool, pickercode::VerticalLine, Orvane::DrawingTool},
        {&U::actionHorizontalLineTool, pickercode::HorizontalLine, Orvane::DrawingTool},
        {&U::actionFibTool, pickercode::Fibonacci, Orvane::DrawingTool},
        {&U::actionRectangleTool, pickercode::Rectangle, Orvane::DrawingTool},
        {&U::actionEllipseTool, pickercode::Ellipse, Orvane::DrawingTool},
        {&U::actionTypeTool, pickercode::Point, Orvane::DrawingTool},
        {&U::actionSymbolTool, pickercode::Point, Orvane::DrawingTool},
        {&U::actionChannelTool, pickercode::Channel, Orvane::DrawingTool},
        {&U::actionTriangleTool, pickercode::ThreePoints, Orvane::DrawingTool},
        {&U::actionPolylineTool, pickercode::Polygon, Orvane::DrawingTool},
        {&U::actionPitchforkTool, pickercode::ThreePoints, Orvane::DrawingTool},
        {&U::actionSpeedResistanceLinesTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionRegressionTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionPolygonTool, pickercode::Polygon, Orvane::DrawingTool},
        {&U::actionFibCircleTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionFibExtensionTool, pickercode::ThreePoints, Orvane::DrawingTool},
        {&U::actionFibTimeTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionArcTool, pickercode::ThreePoints, Orvane::DrawingTool},
        {&U::actionXabcdPatternTool, pickercode::FivePoints, Orvane::DrawingTool},
        {&U::actionAbcdPatternTool, pickercode::FourPoints, Orvane::DrawingTool},
        {&U::actionThreeDrivesPatternTool, pickercode::SevenPoints, Orvane::DrawingTool},
        {&U::actionArrowTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionHeadAndShouldersPatternTool, pickercode::SevenPoints, Orvane::DrawingTool},
        {&U::actionElliottImpulseWave, pickercode::SixPoints, Orvane::DrawingTool},
        {&U::actionElliottCorrectiveWave, pickercode::FourPoints, Orvane::DrawingTool},
        {&U::actionGannRetracementTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionQuadrantLinesTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionHorizontalRayTool, pickercode::HorizontalLine, Orvane::DrawingTool},
        {&U::actionCycleLinesTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionRiskRewardCaliper, pickercode::Caliper, Orvane::DrawingTool},
        {&U::actionRightPriceTagTool, pickercode::Point, Orvane::DrawingTool},
        {&U::actionLeftPriceTagTool, pickercode::Point, Orvane::DrawingTool},
        {&U::actionArrowUpTool, pickercode::Point, Orvane::DrawingTool},
        {&U::actionArrowDownTool, pickercode::Point, Orvane::DrawingTool},
        {&U::actionPriceDimensionTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionDateDimensionTool, pickercode::TwoPoints, Orvane::DrawingTool},
        {&U::actionHorizontalZoneTool, pickercode::HorizontalZone, Orvane::DrawingTool},
        {&U::actionVerticalZoneTool, pickercode::VerticalZone, Orvane::DrawingTool},
    };
    return table;
}
} // namespace

// Meant to run once per window, since a second run would add the buttons and the group's
// connection again.
void OrvaneMainWindow::setupToolsToolBar()
{
    Ui_OrvaneMainWindow *ui = m_ui;
    for (const ToolMode &entry : toolModeTable()) {
        // The dot binds tighter than ->*, so this reads as ui->*(entry.action): the row's member
        // looked up in this window's form.
        QAction *action = ui->*entry.action;
        // For the channel tool this stores pickercode::Channel as the property and the next line
        // Orvane::DrawingTool as the data. The property name is a plain string, so readers have to
        // spell it exactly the same.
        action->setProperty("rubberBand", entry.rubberBand);
        action->setData(entry.mode);
    }
    // The signal carries the triggered action, which the slot does not take; Qt drops surplus
    // arguments. The slot therefore has to find the current tool by itself.
    connect(m_state.toolsGroup, &QActionGroup::triggered, this, &OrvaneMainWindow::updateDrawingToolBar);

    QToolBar *bar = m_toolsBar;
    // A family button: its face is the default action, its menu the family in order (a null
    // entry is a separator).
    const auto family = [this, bar](QAction *defaultAction, std::initializer_list<QAction *> members) {
        // Owned by the window and added to the bar as an action, not as a widget.
        auto *button = new ToolButtonMenuAction(this);
        button->setDefaultAction(defaultAction);
        bar->addAction(button);
        // A button without a menu still works with its default action alone; its members are then
        // left out.
        if (QMenu *menu = button->menu()) {
            for (QAction *member : members) {
                if (member)
                    menu->addAction(member);
                else
                    menu->addSeparator();
            }
        }
        return button;
    };

    bar->addAction(ui->actionSelectionTool);
    bar->addAction(ui->actionEraserTool);
    bar->addSeparator();
    // The face need not be the first member: here the menu begins with the circle tool while the
    // button starts on the Fibonacci tool. The nullptr puts a separator between the four Fibonacci
    // tools and the Gann retracement.
    family(ui->actionFibTool, {ui->actionFibCircleTool, ui->actionFibTool, ui->actionFibExtensionTool,
                               ui->actionFibTimeTool, nullptr, ui->actionGannRetracementTool});
    family(ui->actionChannelTool, {ui->actionChannelTool, ui->actionRegressionTool, ui->actionQuadrantLinesTool,
                                   ui->actionPitchforkTool, ui->actionCycleLinesTool, ui->actionHorizontalZoneTool,
                                   ui->actionVerticalZoneTool});
    // A family of one keeps the look and handling of its neighbours, and its menu holds just that
    // tool.
    family(ui->actionTypeTool, {ui->actionTypeTool});
    family(ui->actionLineTool, {ui->actionLineTool, ui->actionArrowTool, ui->actionHorizontalLineTool,
                                ui->actionHorizontalRayTool, ui->actionVerticalLineTool, ui->actionArcTool,
                                ui->actionPolylineTool, ui->actionSpeedResistanceLinesTool});
    family(ui->actionRectangleTool,
           {ui->actionRectangleTool, ui->actionEllipseTool, ui->actionTriangleTool, ui->actionPolygonTool});
    family(ui->actionXabcdPatternTool,
           {ui->actionXabcdPatternTool, ui->actionAbcdPatternTool, ui->actionThreeDrivesPatternTool,
            ui->actionHeadAndShouldersPatternTool, ui->actionElliottImpulseWave, ui->actionElliottCorrectiveWave});
    family(ui->actionSymbolTool, {ui->actionSymbolTool, ui->actionRightPriceTagTool, ui->actionLeftPriceTagTool,
                                  ui->actionArrowUpTool, ui->actionArrowDownTool});
    family(ui->actionRiskRewardCaliper,
           {ui->actionRiskRewardCaliper, ui->actionDateDimensionTool, ui->actionPriceDimensionTool});
    bar->addSeparator();

    bar->addAction(ui->actionMeasureTool);
    bar->addAction(ui->actionHandTool);
    // A plain QToolButton instead of a family, so its face stays on the zoom tool even after Reset
    // Scales has been picked from its menu.
    auto *zoom = new QToolButton(bar);
    zoom->setObjectName(QStringLiteral("zoomToolButton"));
    zoom->setDefaultAction(ui->actionZoomTool);
    auto *zoomMenu = new QMenu(zoom);
    zoomMenu->setTearOffEnabled(true);
    zoomMenu->addAction(ui->actionZoomTool);
    zoomMenu->addSeparator();
    // This is a one-off command and not a tool: it resets the active chart's scales and has no row
    // in the tool table.
    zoomMenu->addAction(ui->actionReset_Scales);
    zoom->setMenu(zoomMenu);
    // Splits the button: the face triggers the zoom tool and only the arrow beside it opens the
    // menu.
    zoom->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(zoom);
    bar->addSeparator();

    bar->addAction(ui->actionSnapMode);
    bar->addSeparator();

    // The chart types in one family; the group keeps one checked.
    family(ui->actionCandlestick_Chart,
           {ui->actionCandlestick_Chart, ui->actionCandle_Trend_Chart, ui->actionHollow_Candlestick_Chart,
            ui->actionReal_Body_Chart, ui->actionOHLC_Chart, ui->actionHLC_Chart, ui->actionHL_Chart,
            ui->actionArea_Chart, ui->actionLine_Chart, ui->actionColored_Line_Chart, ui->actionStepChart,
            ui->actionHistogramChart, ui->actionDot_Chart, ui->actionInvisible_Chart, ui->actionHeikinAshi_Chart});

    // Every window starts panning.
    ui->actionHandTool->trigger();

    // Runs after the hand tool has been triggered, so the updateDrawingToolBar() call at its end
    // already meets the starting tool. It also creates the style preset menu that connectMappers()
    // needs.
    setupFormatBarDrawingControls();
    setupFormatBarWindowControls();
}

// Has to come after the drawing controls, since anything added to the bar later would land to the
// right of the stretch.
void OrvaneMainWindow::setupFormatBarWindowControls()
{
    // Right-aligned after a stretch: the docks' switches and the workspace chooser.
    auto *stretch = new QWidget(m_formatBar);
    // An empty widget with an expanding width takes up the bar's spare room. A toolbar has no
    // alignment of its own for its actions, so this is what moves the following buttons to the
    // right edge.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHorizontalStretch(2);
    stretch->setSizePolicy(policy);
    // The action is kept because it is the toolbar's handle on the stretch, needed to insert
    // something before it or to hide it.
    m_formatBarStretch = m_formatBar->addWidget(stretch);
    // These are the same actions that readSettings() checks and writeSettings() saves, so the
    // buttons show the stored state without code of their own.
    m_formatBar->addAction(m_ui->actionTables);
    m_formatBar->addAction(m_ui->actionMarkets);
    m_formatBar->addSeparator();
    // m_workspaces makes the button with the format bar as its parent, so it has to exist before
    // the toolbars are set up.
    m_formatBar->addWidget(m_workspaces->createSwitcherButton(m_formatBar));
}
