#include "mainwindow/orvanemainwindow.h"

// How the menus and the format bar behave at run time. Menus whose contents depend on files
// or on the active chart are rebuilt or re-enabled just before they show, so nothing has to
// follow every change of the active pane or of a chart's selection. The format bar's drawing
// controls appear only where they mean something for the tool or the selected drawing.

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
#include "app/facade/appcore.h"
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

namespace {
// Option bits of a drawing that the format bar shows.
constexpr int kExtendRight = 0x2;
constexpr int kExtendLeft = 0x8;

struct IntervalSubmenu
{
    const char *prefix;
    const char *title;
};

// Codes grouped into a submenu instead of sitting in the Interval menu itself.
const QVector<IntervalSubmenu> &intervalSubmenus()
{
    static const QVector<IntervalSubmenu> table = {
        {"s", QT_TRANSLATE_NOOP("OrvaneMainWindow", "&Second")},
    };
    return table;
}

// The plot of a chart that keyboard work goes to: the pane holding the focus, else the price
// pane when it is the only one.
QTAChartPlot *findActivePlot(QTAChartChart *chart)
{
    QVector<QTAChartPlot *> panes;
    if (chart->pricePlot())
        panes << chart->pricePlot();
    for (IndicatorPlot *study : chart->studyPlots())
        panes << study;
    if (QWidget *focus = QApplication::focusWidget()) {
        for (QTAChartPlot *pane : panes) {
            if (pane == focus || pane->isAncestorOf(focus))
                return pane;
        }
    }
    return chart->studyPlots().isEmpty() ? chart->pricePlot() : nullptr;
}

// Stacking moves of a pane's last selected item; the item editor owns the rules.
enum class StackMove { ToFront, Forward, Backward, ToBack };

void moveInStack(QTAChartPlot *pane, StackMove move)
{
    auto *editor = pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr;
    if (!editor)
        return;
    switch (move) {
    case StackMove::ToFront:
        editor->bringSelectionToFront();
        break;
    case StackMove::Forward:
        editor->bringSelectionForward();
        break;
    case StackMove::Backward:
        editor->sendSelectionBackward();
        break;
    case StackMove::ToBack:
        editor->sendSelectionToBack();
        break;
    }
    pane->replot();
}
} // namespace

void runOnChart(QTAChartChart *chart, void (QTAChartChart::*command)())
{
    if (chart)
        (chart->*command)();
}

QTAChartPlot *selectedPlot(QTAChartChart *chart)
{
    return chart ? chart->activePlot() : nullptr;
}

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

QStringList takeStartingWith(QStringList &list, const QString &prefix)
{
    QStringList taken;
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

void OrvaneMainWindow::connectMappers()
{
    connect(m_stylePresetMenu, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowStylePresetMenu);
    connect(m_chartTypeMapper, &QSignalMapper::mappedInt, this, &OrvaneMainWindow::changeChartType);
    connect(m_studyMapper, &QSignalMapper::mappedString, this, &OrvaneMainWindow::attachBuiltInStudy);
}

void OrvaneMainWindow::connectMenus()
{
    // The studies' own menu of analysis functions joins the Studies menu with the study
    // commands; the scripts menu is filled by rescanning its folder.
    setupThemeMenu();
    createIndicatorMenu();
    m_ui->actionRescan_Scripts_Folder->trigger();
    connect(m_ui->menuStudyTemplate, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowStudyTemplatesMenu);
    slotAboutToShowStudyTemplatesMenu();
    connect(m_ui->menuEdit, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowEditMenu);
    connect(m_ui->menuView, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowViewMenu);
    m_ui->actionShowTabbed->setChecked(m_workspace->viewMode() == QMdiArea::TabbedView);
    connect(m_ui->menuWindow, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowWindowMenu);
    slotAboutToShowWindowMenu();
    connect(m_ui->menuWorkspaces, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowWorkspaceMenu);
    slotAboutToShowWorkspaceMenu();

    m_intervalGroup = new QActionGroup(this);
    m_intervalGroup->setExclusive(true);
    connect(m_intervalGroup, &QActionGroup::triggered, this, &OrvaneMainWindow::setChartInterval);
    connect(m_ui->menuInterval, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowIntervalMenu);
    setupIntervalMenu();
    AutoAltKeyAccelerator::assign(m_ui->menuBar);
}

void OrvaneMainWindow::setupIntervalMenu()
{
    if (!m_intervalGroup)
        return;
    for (QAction *action : m_intervalGroup->actions())
        m_intervalGroup->removeAction(action);
    QMenu *menu = m_ui->menuInterval;
    menu->clear();

    const auto addEntry = [this](QMenu *target, const QString &code) {
        QAction *action = target->addAction(code);
        action->setCheckable(true);
        action->setData(code);
        m_intervalGroup->addAction(action);
    };

    QStringList remaining = orvaneIntervalList();
    QVector<QPair<QString, QStringList>> submenus;
    for (const IntervalSubmenu &row : intervalSubmenus()) {
        const QStringList taken = takeStartingWith(remaining, QLatin1String(row.prefix));
        if (!taken.isEmpty())
            submenus.append({QCoreApplication::translate("OrvaneMainWindow", row.title), taken});
    }
    for (const auto &submenu : qAsConst(submenus)) {
        QMenu *sub = menu->addMenu(submenu.first);
        for (const QString &code : submenu.second)
            addEntry(sub, code);
    }
    for (const QString &code : qAsConst(remaining))
        addEntry(menu, code);
    AutoAltKeyAccelerator::assign(menu);
}

void OrvaneMainWindow::slotAboutToShowIntervalMenu()
{
    if (QTAChartChart *chart = activeChart())
        checkIntervalAction(chart->interval());
}

void OrvaneMainWindow::checkIntervalAction(const QString &interval)
{
    if (!m_intervalGroup)
        return;
    const QVariant wanted(interval);
    for (QAction *action : m_intervalGroup->actions()) {
        if (action->data() == wanted) {
            action->setChecked(true);
            return;
        }
    }
}

void OrvaneMainWindow::slotAboutToShowEditMenu()
{
    bool plotFound = false;
    bool selectionFound = false;
    if (QTAChartChart *chart = activeChart()) {
        if (QTAChartPlot *plot = findActivePlot(chart)) {
            plotFound = true;
            selectionFound = plot->plotItemEditor() && plot->plotItemEditor()->hasSelection();
        }
    }
    m_ui->actionCut->setEnabled(selectionFound);
    m_ui->actionCopy->setEnabled(selectionFound);
    m_ui->actionPaste->setEnabled(plotFound);
    m_ui->actionDelete->setEnabled(selectionFound);
    m_ui->actionSelectAll->setEnabled(plotFound);
    m_ui->actionDuplicate->setEnabled(selectionFound);
    m_ui->actionDeselect->setEnabled(selectionFound);
}

void OrvaneMainWindow::slotAboutToShowStylePresetMenu()
{
    QMenu *menu = m_stylePresetMenu;
    if (!menu)
        return;
    menu->clear();
    const QString folder = AppCore::settingsPath(QStringLiteral("presets/styles"));
    populateMenuFromFolders(menu, {folder}, {QStringLiteral("*.json"), QStringLiteral("*.ini")}, this,
                            SLOT(slotLoadStylePreset()));
    menu->addSeparator();
    QAction *save = menu->addAction(tr("Save Style Preset..."));
    connect(save, &QAction::triggered, this, &OrvaneMainWindow::saveStylePresetJson);
}

void OrvaneMainWindow::slotAboutToShowDrawingArrangeMenu()
{
    QMenu *menu = m_arrangeMenu;
    if (!menu)
        return;
    menu->clear();
    QTAChartPlot *plot = selectedPlot(activeChart());
    const bool selection = plot && plot->plotItemEditor() && plot->plotItemEditor()->hasSelection();
    const QPointer<QTAChartPlot> guarded(plot);
    const QVector<QPair<QString, StackMove>> entries = {
        {tr("Bring to Front"), StackMove::ToFront},
        {tr("Bring Forward"), StackMove::Forward},
        {tr("Send Backward"), StackMove::Backward},
        {tr("Send to Back"), StackMove::ToBack},
    };
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(entry.first);
        action->setEnabled(selection);
        if (selection) {
            const StackMove move = entry.second;
            connect(action, &QAction::triggered, this, [guarded, move] { moveInStack(guarded.data(), move); });
        }
    }
}

// The levels of the active chart's last selected level drawing, edited in the levels dialog.
// The dialog closes unapplied when the drawing leaves its pane while it is open.
void OrvaneMainWindow::onLevelsEditClicked()
{
    QwtPlotItem *item = lastSelectedItem(selectedPlot(activeChart()));
    if (!item || item->rtti() != PlotItemType::Drawing)
        return;
    auto *drawing = dynamic_cast<drawingobjects::LevelDrawing *>(item);
    if (!drawing || !drawingSupportsLevels(drawing->drawingType()))
        return;
    QwtPlotItemWeakPointer guard(item);
    auto *dialog = new StyledLevelListEditDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    connect(&guard, &QwtPlotItemWeakPointer::detached, dialog, &QDialog::reject);
    dialog->setUseStrokeForAllLines(!(drawing->drawingOptions() & drawingobjects::AbstractDrawing::LevelsOwnStyle));
    dialog->setLevels(drawing->levels());
    if (dialog->exec() == QDialog::Accepted && !guard.isNull()) {
        drawing->setDrawingOption(drawingobjects::AbstractDrawing::LevelsOwnStyle, !dialog->useStrokeForAllLines());
        drawing->setLevels(dialog->levels());
    }
    delete dialog;
}

void OrvaneMainWindow::updateControlPanelDisplay(QTAChartChart *object)
{
    bool levelsOffered = false;
    bool drawingSelected = false;
    QTAChartChart *chart = object ? object : activeChart();
    QwtPlotItem *item = lastSelectedItem(selectedPlot(chart));
    if (item && item->rtti() == PlotItemType::Drawing) {
        auto *drawing = static_cast<drawingobjects::AbstractDrawing *>(item);
        const int type = drawing->drawingType();
        // Showing a drawing's style in the pickers is no choice of a style: they stay quiet,
        // so nothing is restyled.
        if (drawingSupportsFill(type) && m_brushToolSet)
            m_brushToolSet->setBrush(drawing->brush());
        if (m_penToolSet)
            m_penToolSet->setPen(drawing->pen());
        levelsOffered = drawingSupportsLevels(type);
        const bool left = drawingSupportsExtendLeft(type);
        if (m_extendLeftAction)
            m_extendLeftAction->setVisible(left);
        if (left && m_extendLeftBox)
            m_extendLeftBox->setChecked(drawing->drawingOptions() & kExtendLeft);
        const bool right = drawingSupportsExtendRight(type);
        if (m_extendRightAction)
            m_extendRightAction->setVisible(right);
        if (right && m_extendRightBox)
            m_extendRightBox->setChecked(drawing->drawingOptions() & kExtendRight);
        drawingSelected = true;
        if (m_lockBox)
            m_lockBox->setChecked(drawing->isLocked());
    } else if (item && item->rtti() == PlotItemType::Marker) {
        auto *marker = static_cast<PlotMarker *>(item);
        if (marker->lineStyle() != QwtPlotMarker::NoLine) {
            if (m_penToolSet)
                m_penToolSet->setPen(marker->linePen());
        } else if (!marker->label().text().isEmpty()) {
            if (m_brushToolSet)
                m_brushToolSet->setBrush(marker->label().backgroundBrush());
            if (m_penToolSet)
                m_penToolSet->setPen(QPen(marker->label().color()));
        }
        if (m_extendLeftAction)
            m_extendLeftAction->setVisible(false);
        if (m_extendRightAction)
            m_extendRightAction->setVisible(false);
    }
    if (m_levelsAction)
        m_levelsAction->setVisible(levelsOffered);
    if (m_lockAction)
        m_lockAction->setVisible(drawingSelected);
}

void OrvaneMainWindow::updateControlPanelDisplay()
{
    updateControlPanelDisplay(nullptr);
}

void OrvaneMainWindow::onPlotItemSelectionChanged()
{
    // Charts in the background keep their selection to themselves.
    auto *chart = qobject_cast<QTAChartChart *>(sender());
    if (chart && chart == activeChart())
        updateControlPanelDisplay(chart);
}

void OrvaneMainWindow::updateDrawingToolBar()
{
    QAction *checked = m_toolsGroup ? m_toolsGroup->checkedAction() : nullptr;
    const int type = m_drawingToolNumbers.value(checked, -1);
    if (m_symbolPickerAction)
        m_symbolPickerAction->setVisible(isSymbolMarkerTool(type));
    if (m_extendLeftAction)
        m_extendLeftAction->setVisible(drawingSupportsExtendLeft(type));
    if (m_extendRightAction)
        m_extendRightAction->setVisible(drawingSupportsExtendRight(type));
}

void OrvaneMainWindow::setupFormatBarDrawingControls()
{
    QToolBar *bar = m_formatBar;
    // Every colour dialog of the application starts from the same swatches.
    applyDefaultColorSwatches();
    m_penToolSet = new PenToolSet(bar);
    m_penToolSet->setObjectName(QStringLiteral("penToolSet"));
    bar->addWidget(m_penToolSet);
    bar->addSeparator();
    bar->addAction(m_ui->actionSwapColorsTool);
    bar->addSeparator();
    m_brushToolSet = new BrushToolSet(bar);
    m_brushToolSet->setObjectName(QStringLiteral("brushToolSet"));
    bar->addWidget(m_brushToolSet);
    bar->addSeparator();
    connect(m_penToolSet, &PenToolSet::penSelected, this, &OrvaneMainWindow::onPenSelected);
    connect(m_brushToolSet, &BrushToolSet::brushSelected, this, &OrvaneMainWindow::onBrushSelected);

    auto *styles = new QToolButton(bar);
    styles->setObjectName(QStringLiteral("stylesButton"));
    styles->setIcon(QIcon(QStringLiteral(":/icons/toolbar_format-painter.svg")));
    styles->setText(tr("Styles"));
    styles->setToolTip(tr("Styles"));
    styles->setPopupMode(QToolButton::InstantPopup);
    m_stylePresetMenu = new QMenu(styles);
    m_stylePresetMenu->setTearOffEnabled(true);
    styles->setMenu(m_stylePresetMenu);
    bar->addWidget(styles);
    bar->addSeparator();

    m_symbolToolSet = new SymbolToolSet(bar);
    m_symbolToolSet->setObjectName(QStringLiteral("symbolToolSet"));
    m_symbolPickerAction = bar->addWidget(m_symbolToolSet);

    auto *levels = new QPushButton(tr("Levels"), bar);
    levels->setObjectName(QStringLiteral("levelsButton"));
    connect(levels, &QPushButton::clicked, this, &OrvaneMainWindow::onLevelsEditClicked);
    m_levelsAction = bar->addWidget(levels);
    m_levelsAction->setVisible(false);

    const auto checkBox = [this, bar](const QString &name, const QString &text, QAction **action,
                                      void (OrvaneMainWindow::*slot)(bool)) {
        auto *box = new QCheckBox(text, bar);
        box->setObjectName(name);
        connect(box, &QCheckBox::clicked, this, slot);
        *action = bar->addWidget(box);
        return box;
    };
    m_extendLeftBox = checkBox(QStringLiteral("extendLeftBox"), tr("Extend Left"), &m_extendLeftAction,
                               &OrvaneMainWindow::onExtendLeftChanged);
    m_extendRightBox = checkBox(QStringLiteral("extendRightBox"), tr("Extend Right"), &m_extendRightAction,
                                &OrvaneMainWindow::onExtendRightChanged);

    auto *arrange = new QToolButton(bar);
    arrange->setObjectName(QStringLiteral("arrangeButton"));
    arrange->setText(tr("Arrange"));
    arrange->setToolTip(tr("Change the stacking order"));
    arrange->setPopupMode(QToolButton::InstantPopup);
    m_arrangeMenu = new QMenu(arrange);
    m_arrangeMenu->setTearOffEnabled(true);
    connect(m_arrangeMenu, &QMenu::aboutToShow, this, &OrvaneMainWindow::slotAboutToShowDrawingArrangeMenu);
    arrange->setMenu(m_arrangeMenu);
    bar->addWidget(arrange);

    m_lockBox = checkBox(QStringLiteral("lockBox"), tr("Lock"), &m_lockAction,
                         &OrvaneMainWindow::onDrawingLockedChanged);
    // The active tool decides the extend boxes from the start.
    updateDrawingToolBar();
}
