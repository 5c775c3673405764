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
#include "mainwindow/orvanemainwindowform.h"
#include "plot/orvane.h"

namespace {
using ActionMember = QAction *Ui_OrvaneMainWindow::*;

struct ToolMode
{
    ActionMember action;
    int rubberBand;
    int mode;
};

// Rubber bands: 0 none, 1 horizontal line, 2 vertical line, 4 rectangle, 5 ellipse,
// 6 polygon; from 101 up the chart's own bands.
const QVector<ToolMode> &toolModeTable()
{
    using U = Ui_OrvaneMainWindow;
    static const QVector<ToolMode> table = {
        {&U::actionSelectionTool, 0, Orvane::Selection},
        {&U::actionMoveTool, 0, Orvane::Move},
        {&U::actionEraserTool, 0, Orvane::Eraser},
        {&U::actionZoomTool, 0, Orvane::Zoom},
        {&U::actionMeasureTool, 101, Orvane::Measure},
        {&U::actionHandTool, 0, Orvane::Hand},
        {&U::actionPenTool, 0, Orvane::Pen},
        {&U::actionLineTool, 101, Orvane::DrawingTool},
        {&U::actionVerticalLineTool, 2, Orvane::DrawingTool},
        {&U::actionHorizontalLineTool, 1, Orvane::DrawingTool},
        {&U::actionFibTool, 104, Orvane::DrawingTool},
        {&U::actionRectangleTool, 4, Orvane::DrawingTool},
        {&U::actionEllipseTool, 5, Orvane::DrawingTool},
        {&U::actionTypeTool, 102, Orvane::DrawingTool},
        {&U::actionSymbolTool, 102, Orvane::DrawingTool},
        {&U::actionChannelTool, 103, Orvane::DrawingTool},
        {&U::actionTriangleTool, 105, Orvane::DrawingTool},
        {&U::actionPolylineTool, 6, Orvane::DrawingTool},
        {&U::actionPitchforkTool, 105, Orvane::DrawingTool},
        {&U::actionSpeedResistanceLinesTool, 101, Orvane::DrawingTool},
        {&U::actionRegressionTool, 101, Orvane::DrawingTool},
        {&U::actionPolygonTool, 6, Orvane::DrawingTool},
        {&U::actionFibCircleTool, 101, Orvane::DrawingTool},
        {&U::actionFibExtensionTool, 105, Orvane::DrawingTool},
        {&U::actionFibTimeTool, 101, Orvane::DrawingTool},
        {&U::actionArcTool, 105, Orvane::DrawingTool},
        {&U::actionXabcdPatternTool, 106, Orvane::DrawingTool},
        {&U::actionAbcdPatternTool, 107, Orvane::DrawingTool},
        {&U::actionThreeDrivesPatternTool, 109, Orvane::DrawingTool},
        {&U::actionArrowTool, 101, Orvane::DrawingTool},
        {&U::actionHeadAndShouldersPatternTool, 109, Orvane::DrawingTool},
        {&U::actionElliottImpulseWave, 108, Orvane::DrawingTool},
        {&U::actionElliottCorrectiveWave, 107, Orvane::DrawingTool},
        {&U::actionGannRetracementTool, 101, Orvane::DrawingTool},
        {&U::actionQuadrantLinesTool, 101, Orvane::DrawingTool},
        {&U::actionHorizontalRayTool, 1, Orvane::DrawingTool},
        {&U::actionCycleLinesTool, 101, Orvane::DrawingTool},
        {&U::actionRiskRewardCaliper, 111, Orvane::DrawingTool},
        {&U::actionRightPriceTagTool, 102, Orvane::DrawingTool},
        {&U::actionLeftPriceTagTool, 102, Orvane::DrawingTool},
        {&U::actionArrowUpTool, 102, Orvane::DrawingTool},
        {&U::actionArrowDownTool, 102, Orvane::DrawingTool},
        {&U::actionPriceDimensionTool, 101, Orvane::DrawingTool},
        {&U::actionDateDimensionTool, 101, Orvane::DrawingTool},
        {&U::actionHorizontalZoneTool, 112, Orvane::DrawingTool},
        {&U::actionVerticalZoneTool, 114, Orvane::DrawingTool},
    };
    return table;
}
} // namespace

void OrvaneMainWindow::setupToolsToolBar()
{
    Ui_OrvaneMainWindow *ui = m_ui;
    for (const ToolMode &entry : toolModeTable()) {
        QAction *action = ui->*entry.action;
        action->setProperty("rubberBand", entry.rubberBand);
        action->setData(entry.mode);
    }
    connect(m_toolsGroup, &QActionGroup::triggered, this, &OrvaneMainWindow::updateDrawingToolBar);

    QToolBar *bar = m_toolsBar;
    // A family button: its face is the default action, its menu the family in order (a null
    // entry is a separator).
    const auto family = [this, bar](QAction *defaultAction, std::initializer_list<QAction *> members) {
        auto *button = new ToolButtonMenuAction(this);
        button->setDefaultAction(defaultAction);
        bar->addAction(button);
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
    family(ui->actionFibTool, {ui->actionFibCircleTool, ui->actionFibTool, ui->actionFibExtensionTool,
                               ui->actionFibTimeTool, nullptr, ui->actionGannRetracementTool});
    family(ui->actionChannelTool, {ui->actionChannelTool, ui->actionRegressionTool, ui->actionQuadrantLinesTool,
                                   ui->actionPitchforkTool, ui->actionCycleLinesTool, ui->actionHorizontalZoneTool,
                                   ui->actionVerticalZoneTool});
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
    auto *zoom = new QToolButton(bar);
    zoom->setObjectName(QStringLiteral("zoomToolButton"));
    zoom->setDefaultAction(ui->actionZoomTool);
    auto *zoomMenu = new QMenu(zoom);
    zoomMenu->setTearOffEnabled(true);
    zoomMenu->addAction(ui->actionZoomTool);
    zoomMenu->addSeparator();
    zoomMenu->addAction(ui->actionReset_Scales);
    zoom->setMenu(zoomMenu);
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

    setupFormatBarDrawingControls();
    setupFormatBarWindowControls();
}

void OrvaneMainWindow::setupFormatBarWindowControls()
{
    // Right-aligned after a stretch: the docks' switches and the workspace chooser.
    auto *stretch = new QWidget(m_formatBar);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHorizontalStretch(2);
    stretch->setSizePolicy(policy);
    m_formatBarStretch = m_formatBar->addWidget(stretch);
    m_formatBar->addAction(m_ui->actionTables);
    m_formatBar->addAction(m_ui->actionMarkets);
    m_formatBar->addSeparator();
    m_workspaceButton = new QPushButton(m_formatBar);
    m_workspaceButton->setObjectName(QStringLiteral("workspaceButton"));
    m_workspaceButton->setFlat(true);
    m_workspaceButton->setToolTip(tr("View another workspace"));
    m_workspaceButton->setMenu(m_ui->menuWorkspaces);
    QSizePolicy buttonPolicy = m_workspaceButton->sizePolicy();
    buttonPolicy.setVerticalPolicy(QSizePolicy::Expanding);
    m_workspaceButton->setSizePolicy(buttonPolicy);
    m_formatBar->addWidget(m_workspaceButton);
}
