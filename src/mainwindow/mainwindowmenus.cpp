/*
 * Turns the state of the active chart, or of the checked tool, into what the menus and the format
 * bar show. A chart's selection is never cached here but read afresh on each call. The format
 * bar's controls are reached through m_drawing and tested for null one by one. createIntervalGroup
 * has to run first for the Interval menu: without the group, setupIntervalMenu and
 * checkIntervalAction return at once. Work that touches a pane or a drawing later, from a menu
 * entry or after a dialog, goes through a guard that notices when the target is gone.
 */
#include "mainwindow/mainwindowmenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QMainWindow>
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
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/menufromfolders.h"
#include "mainwindow/selectedplot.h"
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
    // Only marked for translation here; setupIntervalMenu translates it under the same context
    // name, so the two must stay equal.
    const char *title;
};

// Codes grouped into a submenu instead of sitting in the Interval menu itself.
const QVector<IntervalSubmenu> &intervalSubmenus()
{
    // Rows are tried in order and a code taken by one row is gone for the next, so a longer prefix
    // would have to stand before a shorter one that it begins with.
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
    // The focus may sit on a widget inside the pane, such as its canvas, so ancestors count as
    // well as the pane itself.
    if (QWidget *focus = QApplication::focusWidget()) {
        for (QTAChartPlot *pane : panes) {
            if (pane == focus || pane->isAncestorOf(focus))
                return pane;
        }
    }
    // With study panes present and the focus elsewhere the target is ambiguous, so the answer is
    // null; a chart with only its price pane needs no focus.
    return chart->studyPlots().isEmpty() ? chart->pricePlot() : nullptr;
}

// Stacking moves of a pane's last selected item; the item editor owns the rules.
enum class StackMove { ToFront, Forward, Backward, ToBack };

// A null pane is accepted, because a menu entry can outlive the pane it was made for; a pane whose
// editor is not a PlotItemEditor is left alone too.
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

// The state is kept by reference and must outlive this object, while the form's pointers are
// copied. The drawing concern is used without a null test, so it must be given and stay alive.
MainWindowMenus::MainWindowMenus(MainWindowState &state, const Form &form, MainWindowDrawing *drawing, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_form(form),
      m_drawing(drawing)
{
}

QActionGroup *MainWindowMenus::createIntervalGroup()
{
    // Later calls return the same group, so connections made to it survive each refill of the
    // menu. The window is its parent and deletes it.
    if (!m_intervalGroup) {
        m_intervalGroup = new QActionGroup(m_state.window);
        m_intervalGroup->setExclusive(true);
    }
    return m_intervalGroup;
}

void MainWindowMenus::setupIntervalMenu()
{
    if (!m_intervalGroup)
        return;
    // Empties the group but keeps it, so the old entries are out before the menu is cleared.
    // actions() returns a copy of the list, which lets the loop remove from the group as it goes.
    for (QAction *action : m_intervalGroup->actions())
        m_intervalGroup->removeAction(action);
    QMenu *menu = m_form.menuInterval;
    menu->clear();

    const auto addEntry = [this](QMenu *target, const QString &code) {
        QAction *action = target->addAction(code);
        action->setCheckable(true);
        // The code is stored as data as well as text, because checkIntervalAction finds an entry
        // by its data and does not depend on how the text is displayed.
        action->setData(code);
        m_intervalGroup->addAction(action);
    };

    QStringList remaining = orvaneIntervalList();
    QVector<QPair<QString, QStringList>> submenus;
    for (const IntervalSubmenu &row : intervalSubmenus()) {
        // Matching codes leave the remaining list, so each lands in one place: "s30" starts with
        // "s" and goes to the Second submenu, and what no row takes is added to the menu itself
        // below.
        const QStringList taken = takeStartingWith(remaining, QLatin1String(row.prefix));
        // A prefix without codes makes no empty submenu.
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

// Without an active chart the previous check mark stays.
void MainWindowMenus::aboutToShowIntervalMenu()
{
    if (QTAChartChart *chart = m_state.activeChart())
        checkIntervalAction(chart->interval());
}

void MainWindowMenus::checkIntervalAction(const QString &interval)
{
    if (!m_intervalGroup)
        return;
    const QVariant wanted(interval);
    for (QAction *action : m_intervalGroup->actions()) {
        if (action->data() == wanted) {
            // The exclusive group unchecks the previous entry. setChecked emits toggled but not
            // triggered, so showing the interval does not act like a user's choice of it.
            action->setChecked(true);
            return;
        }
    }
}

void MainWindowMenus::aboutToShowEditMenu()
{
    // Both flags start false, so without an active chart, or without a pane that findActivePlot
    // can settle on, all the commands below are disabled. Paste and Select All need only a pane;
    // the others need a selection on it.
    bool plotFound = false;
    bool selectionFound = false;
    if (QTAChartChart *chart = m_state.activeChart()) {
        if (QTAChartPlot *plot = findActivePlot(chart)) {
            plotFound = true;
            selectionFound = plot->plotItemEditor() && plot->plotItemEditor()->hasSelection();
        }
    }
    m_form.actionCut->setEnabled(selectionFound);
    m_form.actionCopy->setEnabled(selectionFound);
    m_form.actionPaste->setEnabled(plotFound);
    m_form.actionDelete->setEnabled(selectionFound);
    m_form.actionSelectAll->setEnabled(plotFound);
    m_form.actionDuplicate->setEnabled(selectionFound);
    m_form.actionDeselect->setEnabled(selectionFound);
}

void MainWindowMenus::aboutToShowStylePresetMenu()
{
    QMenu *menu = m_drawing->controls().stylePresetMenu;
    if (!menu)
        return;
    menu->clear();
    const QString folder = m_state.services.settingsPath(QStringLiteral("presets/styles"));
    populateMenuFromFolders(menu, {folder}, {QStringLiteral("*.json"), QStringLiteral("*.ini")}, nullptr, nullptr);
    // Connected before the separator and the Save entry are added; run later, this loop would make
    // Save load a preset as well.
    for (QAction *entry : menu->actions())
        connect(entry, &QAction::triggered, m_drawing, [drawing = m_drawing, entry] { drawing->loadStylePreset(entry); });
    menu->addSeparator();
    QAction *save = menu->addAction(MainWindowText::tr("Save Style Preset..."));
    connect(save, &QAction::triggered, m_drawing, [drawing = m_drawing] { drawing->saveStylePreset(true); });
}

void MainWindowMenus::aboutToShowDrawingArrangeMenu()
{
    QMenu *menu = m_drawing->controls().arrangeMenu;
    if (!menu)
        return;
    menu->clear();
    QTAChartPlot *plot = selectedPlot(m_state.activeChart());
    const bool selection = plot && plot->plotItemEditor() && plot->plotItemEditor()->hasSelection();
    // The pane can be destroyed between the filling of the menu and the click. The guard then
    // turns null and moveInStack does nothing.
    const QPointer<QTAChartPlot> guarded(plot);
    const QVector<QPair<QString, StackMove>> entries = {
        {MainWindowText::tr("Bring to Front"), StackMove::ToFront},
        {MainWindowText::tr("Bring Forward"), StackMove::Forward},
        {MainWindowText::tr("Send Backward"), StackMove::Backward},
        {MainWindowText::tr("Send to Back"), StackMove::ToBack},
    };
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(entry.first);
        // The four entries are listed even without a selection, only disabled, and then no handler
        // is connected.
        action->setEnabled(selection);
        if (selection) {
            const StackMove move = entry.second;
            connect(action, &QAction::triggered, this, [guarded, move] { moveInStack(guarded.data(), move); });
        }
    }
}

void MainWindowMenus::editLevels()
{
    QwtPlotItem *item = lastSelectedItem(selectedPlot(m_state.activeChart()));
    if (!item || item->rtti() != PlotItemType::Drawing)
        return;
    // The rtti value says that the item is a drawing but not which kind. A plot item is no
    // QObject, so dynamic_cast finds out whether it has levels.
    auto *drawing = dynamic_cast<drawingobjects::LevelDrawing *>(item);
    if (!drawing || !drawingSupportsLevels(drawing->drawingType()))
        return;
    // exec() below runs its own event loop, in which the drawing can be detached or deleted. The
    // guard rejects the dialog when that happens and is asked again before the drawing is touched.
    QwtPlotItemWeakPointer guard(item);
    auto *dialog = new StyledLevelListEditDialog(m_state.services, m_state.window);
    dialog->setWindowModality(Qt::WindowModal);
    connect(&guard, &QwtPlotItemWeakPointer::detached, dialog, &QDialog::reject);
    // The dialog's box is the inverse of the option: LevelsOwnStyle set means the box is off. The
    // same inversion is applied when the result is written back.
    dialog->setUseStrokeForAllLines(!(drawing->drawingOptions() & drawingobjects::AbstractDrawing::LevelsOwnStyle));
    dialog->setLevels(drawing->levels());
    if (dialog->exec() == QDialog::Accepted && !guard.isNull()) {
        drawing->setDrawingOption(drawingobjects::AbstractDrawing::LevelsOwnStyle, !dialog->useStrokeForAllLines());
        drawing->setLevels(dialog->levels());
    }
    // Deleted only after its levels and box have been read.
    delete dialog;
}

// The last selected item decides. A drawing sets the pickers and boxes, a marker lends its colours
// to the pickers and hides the extend controls, and with anything else or nothing selected the
// pickers and extend controls stay as they were.
void MainWindowMenus::updateControlPanelDisplay(QTAChartChart *object)
{
    const FormatBarControls &bar = m_drawing->controls();
    bool levelsOffered = false;
    bool drawingSelected = false;
    QTAChartChart *chart = object ? object : m_state.activeChart();
    QwtPlotItem *item = lastSelectedItem(selectedPlot(chart));
    if (item && item->rtti() == PlotItemType::Drawing) {
        auto *drawing = static_cast<drawingobjects::AbstractDrawing *>(item);
        const int type = drawing->drawingType();
        // Showing a drawing's style in the pickers is no choice of a style: they stay quiet,
        // so nothing is restyled.
        if (drawingSupportsFill(type) && bar.brushes)
            bar.brushes->setBrush(drawing->brush());
        if (bar.pens)
            bar.pens->setPen(drawing->pen());
        levelsOffered = drawingSupportsLevels(type);
        const bool left = drawingSupportsExtendLeft(type);
        if (bar.extendLeftAction)
            bar.extendLeftAction->setVisible(left);
        // The option bits are tested singly: options of 0x8 check the left box, as 0x8 & 0x8 is
        // not zero, and clear the right one, as 0x8 & 0x2 is zero. A box the type does not support
        // keeps its state for the next drawing.
        if (left && bar.extendLeftBox)
            bar.extendLeftBox->setChecked(drawing->drawingOptions() & kExtendLeft);
        const bool right = drawingSupportsExtendRight(type);
        if (bar.extendRightAction)
            bar.extendRightAction->setVisible(right);
        if (right && bar.extendRightBox)
            bar.extendRightBox->setChecked(drawing->drawingOptions() & kExtendRight);
        drawingSelected = true;
        if (bar.lockBox)
            bar.lockBox->setChecked(drawing->isLocked());
    } else if (item && item->rtti() == PlotItemType::Marker) {
        auto *marker = static_cast<PlotMarker *>(item);
        // A marker with a line shows the line's pen. One without a line but with text shows the
        // label's background as the fill and its text colour as the stroke; one with neither
        // leaves the pickers alone.
        if (marker->lineStyle() != QwtPlotMarker::NoLine) {
            if (bar.pens)
                bar.pens->setPen(marker->linePen());
        } else if (!marker->label().text().isEmpty()) {
            if (bar.brushes)
                bar.brushes->setBrush(marker->label().backgroundBrush());
            if (bar.pens)
                bar.pens->setPen(QPen(marker->label().color()));
        }
        if (bar.extendLeftAction)
            bar.extendLeftAction->setVisible(false);
        if (bar.extendRightAction)
            bar.extendRightAction->setVisible(false);
    }
    // Set on every path, so the levels and lock controls of an earlier selection disappear when
    // the new one does not offer them.
    if (bar.levelsAction)
        bar.levelsAction->setVisible(levelsOffered);
    if (bar.lockAction)
        bar.lockAction->setVisible(drawingSelected);
}

void MainWindowMenus::selectionChanged(QObject *sender)
{
    // Charts in the background keep their selection to themselves.
    auto *chart = qobject_cast<QTAChartChart *>(sender);
    // The null test matters: a sender that is no chart would otherwise equal a missing active
    // chart.
    if (chart && chart == m_state.activeChart())
        updateControlPanelDisplay(chart);
}

// Without a drawing tool the type is -1 and goes through the same tests. The extend actions are
// also set by updateControlPanelDisplay, so whichever ran last decides; levels and lock depend on
// the selection and are not touched here.
void MainWindowMenus::updateDrawingToolBar()
{
    const FormatBarControls &bar = m_drawing->controls();
    const int type = m_drawing->checkedToolDrawingType();
    if (bar.symbolPickerAction)
        bar.symbolPickerAction->setVisible(isSymbolMarkerTool(type));
    if (bar.extendLeftAction)
        bar.extendLeftAction->setVisible(drawingSupportsExtendLeft(type));
    if (bar.extendRightAction)
        bar.extendRightAction->setVisible(drawingSupportsExtendRight(type));
}
