/*
 * Connects the window's menus to their slots and builds the drawing controls of the format bar.
 * Menus that depend on the current state are prepared when aboutToShow() fires: the signal lands
 * in a slot here, which passes it to m_menus. The bar's widgets and menus are kept in the struct
 * that m_drawing->controls() returns, so setupFormatBarDrawingControls() has to run before
 * connectMappers(), which takes the style preset menu from it. The helpers runOnChart(),
 * selectedPlot() and lastSelectedItem() accept null, so callers can pass on a missing chart or
 * pane untested.
 */
#include "mainwindow/orvanemainwindow.h"

// The menus' wiring and the format bar's drawing controls; how the menus and the format bar
// behave at run time is MainWindowMenus', which the window's menu slots forward to. The
// shared helpers of the commands (the active pane's selection, the interval codes, which
// drawing types take which controls) are here too.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalMapper>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appservices.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/chartperiods.h"
#include "chart/drawingtoolsets.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/chartselection.h"
#include "drawings/leveldrawing.h"
#include "drawings/plotitemeditor.h"
#include "mainwindow/intervalmenu.h"
#include "mainwindow/mainwindowdrawing.h"
#include "mainwindow/mainwindowmenus.h"
#include "mainwindow/selectedplot.h"
#include "mainwindow/menufromfolders.h"
#include "mainwindow/orvanemainwindowform.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/qwtplotitemweakpointer.h"
#include "studies/styledlevellisteditdialog.h"

// Runs a parameterless chart command through a member pointer. Without a chart it does nothing, so
// a slot can pass activeChart() straight in.
void runOnChart(QTAChartChart *chart, void (QTAChartChart::*command)())
{
    if (chart)
        (chart->*command)();
}

// The pane that commands act on is the chart's active plot. The result is null without a chart,
// which lastSelectedItem() accepts in turn.
QTAChartPlot *selectedPlot(QTAChartChart *chart)
{
    return chart ? chart->activePlot() : nullptr;
}

// With several items selected, the one at the end of the editor's list counts. Null means no pane,
// a pane without an editor, or an empty selection.
QwtPlotItem *lastSelectedItem(QTAChartPlot *pane)
{
    if (!pane || !pane->plotItemEditor())
        return nullptr;
    const QList<QwtPlotItem *> items = pane->plotItemEditor()->selectedItems();
    return items.isEmpty() ? nullptr : items.last();
}

const QStringList &orvaneIntervalList()
{
    // The menu offers exactly what a chart's toolbar offers.
    return chartperiods::offeredIntervals();
}

// Moves the matching entries out of the caller's list and returns them in their old order. With
// {"M1", "H1", "M5"} and the prefix "M" it returns {"M1", "M5"} and leaves {"H1"}. The comparison
// is case-sensitive, so "m1" would stay.
QStringList takeStartingWith(QStringList &list, const QString &prefix)
{
    QStringList taken;
    // The iterator advances by hand because erase() invalidates it and returns the next valid
    // position. Stepping on after an erase as well would skip the entry that follows a match.
    for (auto it = list.begin(); it != list.end();) {
        if (it->startsWith(prefix, Qt::CaseSensitive)) {
            taken << *it;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// The drawing library owns which tools take which options; the menus ask it.
bool drawingSupportsExtendLeft(int drawingType)
{
    return drawingobjects::supportsExtendLeft(drawingType);
}

bool drawingSupportsExtendRight(int drawingType)
{
    return drawingobjects::supportsExtendRight(drawingType);
}

bool drawingSupportsFill(int drawingType)
{
    return drawingobjects::supportsFill(drawingType);
}

bool drawingSupportsLevels(int drawingType)
{
    return drawingobjects::supportsLevels(drawingType);
}

bool isSymbolMarkerTool(int drawingType)
{
    return drawingobjects::isSymbolMarkerTool(drawingType);
}

// The style preset menu is created in setupFormatBarDrawingControls(). Called earlier than that,
// the first connect() would have no sender and the menu would never be prepared. The two mappers
// bring many actions to one slot each: chart types by number, studies by name.
void OrvaneMainWindow::connectMappers()
{
    connect(m_drawing->controls().stylePresetMenu, &QMenu::aboutToShow, this,
            &OrvaneMainWindow::slotAboutToShowStylePresetMenu);
    connect(m_chartTypeMapper, &QSignalMapper::mappedInt, this, &OrvaneMainWindow::changeChartType);
    connect(m_studyMapper, &QSignalMapper::mappedString, this, &OrvaneMainWindow::attachBuiltInStudy);
}

// The template, window and workspace slots are connected and then also called once, so those menus
// are prepared before they are first opened. The Edit and View menus wait for their first
// aboutToShow().
void OrvaneMainWindow::connectMenus()
{
    // The studies' own menu of analysis functions joins the Studies menu with the study
    // commands; the scripts menu is filled by rescanning its folder.
    setupThemeMenu();
    createIndicatorMenu();
    // Going through the action runs the same slot as a user's click,
    // on_actionRescan_Scripts_Folder_triggered(). A disabled action would do nothing here.
    m_ui->actionRescan_Scripts_Folder->trigger();
    connect(m_ui->menuStudyTemplate, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowStudyTemplatesMenu);
    slotAboutToShowStudyTemplatesMenu();
    connect(m_ui->menuEdit, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowEditMenu);
    connect(m_ui->menuView, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowViewMenu);
    // The check mark is taken from the workspace's actual view mode, so the two agree from the
    // start.
    m_ui->actionShowTabbed->setChecked(m_state.workspace->viewMode() == QMdiArea::TabbedView);
    connect(m_ui->menuWindow, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowWindowMenu);
    slotAboutToShowWindowMenu();
    connect(m_ui->menuWorkspaces, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowWorkspaceMenu);
    slotAboutToShowWorkspaceMenu();

    // One connection on the group covers each interval action in it, including those added to the
    // group later. The group is therefore made before setupIntervalMenu() runs.
    connect(m_menus->createIntervalGroup(), &QActionGroup::triggered, this, &OrvaneMainWindow::setChartInterval);
    connect(m_ui->menuInterval, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowIntervalMenu);
    setupIntervalMenu();
    // Comes last so that the menus and entries added above are already in place when the menu bar
    // is handed over.
    AutoAltKeyAccelerator::assign(m_ui->menuBar);
}

// Runs from connectMenus() and again from tablesLoaded(), so the work behind it has to bear being
// repeated.
void OrvaneMainWindow::setupIntervalMenu()
{
    m_menus->setupIntervalMenu();
}

void OrvaneMainWindow::slotAboutToShowIntervalMenu()
{
    m_menus->aboutToShowIntervalMenu();
}

void OrvaneMainWindow::checkIntervalAction(const QString &interval)
{
    m_menus->checkIntervalAction(interval);
}

void OrvaneMainWindow::slotAboutToShowEditMenu()
{
    m_menus->aboutToShowEditMenu();
}

void OrvaneMainWindow::slotAboutToShowStylePresetMenu()
{
    m_menus->aboutToShowStylePresetMenu();
}

void OrvaneMainWindow::slotAboutToShowDrawingArrangeMenu()
{
    m_menus->aboutToShowDrawingArrangeMenu();
}

void OrvaneMainWindow::onLevelsEditClicked()
{
    m_menus->editLevels();
}

void OrvaneMainWindow::updateControlPanelDisplay(QTAChartChart *object)
{
    m_menus->updateControlPanelDisplay(object);
}

// For callers with no particular chart. It passes null on, so the implementation behind the other
// overload has to accept null.
void OrvaneMainWindow::updateControlPanelDisplay()
{
    updateControlPanelDisplay(nullptr);
}

// sender() has to be read here, in the slot of the object that received the signal; m_menus could
// not ask for it itself. Outside a signal delivery it is null.
void OrvaneMainWindow::onPlotItemSelectionChanged()
{
    m_menus->selectionChanged(sender());
}

// Connected to the tools group in setupToolsToolBar(), so picking a tool brings the bar up to
// date, and called once directly when the controls are complete.
void OrvaneMainWindow::updateDrawingToolBar()
{
    m_menus->updateDrawingToolBar();
}

// The order of the add calls is the order on the bar. The widgets are created as children of the
// bar or of its buttons, so the pointers stored in controls do not own them and must not outlive
// the bar.
void OrvaneMainWindow::setupFormatBarDrawingControls()
{
    QToolBar *bar = m_formatBar;
    FormatBarControls &controls = m_drawing->controls();
    // Every colour dialog of the application starts from the same swatches.
    applyDefaultColorSwatches();
    controls.pens = new PenToolSet(m_state.services, bar);
    controls.pens->setObjectName(QStringLiteral("penToolSet"));
    bar->addWidget(controls.pens);
    bar->addSeparator();
    bar->addAction(m_ui->actionSwapColorsTool);
    bar->addSeparator();
    controls.brushes = new BrushToolSet(m_state.services, bar);
    controls.brushes->setObjectName(QStringLiteral("brushToolSet"));
    bar->addWidget(controls.brushes);
    bar->addSeparator();
    connect(controls.pens, &PenToolSet::penSelected, this, &OrvaneMainWindow::onPenSelected);
    connect(controls.brushes, &BrushToolSet::brushSelected, this, &OrvaneMainWindow::onBrushSelected);

    auto *styles = new QToolButton(bar);
    styles->setObjectName(QStringLiteral("stylesButton"));
    styles->setIcon(QIcon(QStringLiteral(":/icons/toolbar_format-painter.svg")));
    styles->setText(tr("Styles"));
    styles->setToolTip(tr("Styles"));
    styles->setPopupMode(QToolButton::InstantPopup);
    // Starts out empty; its aboutToShow() is connected in connectMappers(), not here.
    controls.stylePresetMenu = new QMenu(styles);
    controls.stylePresetMenu->setTearOffEnabled(true);
    styles->setMenu(controls.stylePresetMenu);
    bar->addWidget(styles);
    bar->addSeparator();

    controls.symbols = new SymbolToolSet(bar);
    controls.symbols->setObjectName(QStringLiteral("symbolToolSet"));
    // The action that addWidget() returns is kept because a toolbar shows or hides an embedded
    // widget through that action, not through the widget's own setVisible().
    controls.symbolPickerAction = bar->addWidget(controls.symbols);

    auto *levels = new QPushButton(tr("Levels"), bar);
    levels->setObjectName(QStringLiteral("levelsButton"));
    connect(levels, &QPushButton::clicked, this, &OrvaneMainWindow::onLevelsEditClicked);
    controls.levelsAction = bar->addWidget(levels);
    // The button starts hidden, since nothing with levels is selected yet.
    controls.levelsAction->setVisible(false);

    // Makes one check box, stores its toolbar action through the pointer argument and returns the
    // box, so the caller keeps both: the box for its state, the action for its visibility.
    const auto checkBox = [this, bar](const QString &name, const QString &text, QAction **action,
                                      void (OrvaneMainWindow::*slot)(bool)) {
        auto *box = new QCheckBox(text, bar);
        box->setObjectName(name);
        // Uses clicked() and not toggled(), because setChecked() emits only the latter. Code can
        // thus show a drawing's state in the box without it being taken for a change by the user.
        connect(box, &QCheckBox::clicked, this, slot);
        *action = bar->addWidget(box);
        return box;
    };
    controls.extendLeftBox = checkBox(QStringLiteral("extendLeftBox"), tr("Extend Left"), &controls.extendLeftAction,
                               &OrvaneMainWindow::onExtendLeftChanged);
    controls.extendRightBox = checkBox(QStringLiteral("extendRightBox"), tr("Extend Right"), &controls.extendRightAction,
                                &OrvaneMainWindow::onExtendRightChanged);

    auto *arrange = new QToolButton(bar);
    arrange->setObjectName(QStringLiteral("arrangeButton"));
    arrange->setText(tr("Arrange"));
    arrange->setToolTip(tr("Change the stacking order"));
    arrange->setPopupMode(QToolButton::InstantPopup);
    controls.arrangeMenu = new QMenu(arrange);
    controls.arrangeMenu->setTearOffEnabled(true);
    connect(controls.arrangeMenu, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowDrawingArrangeMenu);
    arrange->setMenu(controls.arrangeMenu);
    bar->addWidget(arrange);

    controls.lockBox = checkBox(QStringLiteral("lockBox"), tr("Lock"), &controls.lockAction,
                         &OrvaneMainWindow::onDrawingLockedChanged);
    // The active tool decides the extend boxes from the start.
    updateDrawingToolBar();
}
