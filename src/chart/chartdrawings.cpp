/*
 * Carries a chart's drawing commands to its panes, asking the studies list for them anew on each
 * call. A tool choice goes out through rubberBandChanged and enableChartAction; finished picks
 * come back through the shared selection, and createDrawing builds the item on the pane that
 * selection names. Edit commands go to the pane with the keyboard focus, while pen, brush,
 * clearing and symbol filtering run over all panes. Context menu commands start from the item held
 * by the menu entry and reach its editor through the item's plot. A pane takes part only after
 * wirePane has connected it.
 */
#include "chart/chartdrawings.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "chart/chartstudies.h"
#include "chart/dialogs/texttooldialog.h"
#include "drawings/chartselection.h"
#include "drawings/drawingcommands.h"
#include "drawings/plotitemeditor.h"
#include "marketdata/candlestream.h"
#include "marketdata/ipricehistorymediator.h"
#include "plot/autoreplotguard.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "plot/paneitem.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/plotpicker.h"
#include "plot/qwtplotitemweakpointer.h"

namespace {

// Gives null when the sender is not an action, when its data is not an item pointer, or when the
// item has been erased since the menu was built.
QwtPlotItem *contextMenuItem(QObject *menuEntry)
{
    const auto *action = qobject_cast<QAction *>(menuEntry);
    return action ? action->data().value<QwtPlotItemPointer>().data() : nullptr;
}

// Goes from the item to its plot and on to that plot's editor. A null item, an item detached from
// its plot and an editor of another class all end in null, so callers test only the result.
PlotItemEditor *editorOfItem(const QwtPlotItem *item)
{
    auto *pane = item ? qobject_cast<QTAChartPlot *>(item->plot()) : nullptr;
    return pane ? qobject_cast<PlotItemEditor *>(pane->plotItemEditor()) : nullptr;
}

// Runs one of the item editor's commands on the item a context menu entry carries.
template<typename Result>
void onMenuItem(QObject *menuEntry, Result (PlotItemEditor::*command)(QwtPlotItem *))
{
    QwtPlotItem *item = contextMenuItem(menuEntry);
    // A null item comes back from editorOfItem as a null editor, so an entry whose item is already
    // gone does nothing.
    if (PlotItemEditor *editor = editorOfItem(item))
        (editor->*command)(item);
}

} // namespace

ChartDrawings::ChartDrawings(ChartStudies *studies, CandleStream *stream, ChartSelection *selection, QWidget *chart)
    : QObject(chart),
      m_studies(studies),
      m_stream(stream),
      m_selection(selection),
      m_chart(chart)
{
}

// Every pane's drawing picker feeds the one selection, its item editor's attribute requests
// and selection changes come here, and it follows the tool chosen.
void ChartDrawings::wirePane(QTAChartPlot *pane)
{
    // Run this once per pane: a second run would double the connections made here, and with them
    // each report. Only the drawing tool travels by this signal; the interaction mode is pushed by
    // activateTool.
    connect(this, &ChartDrawings::rubberBandChanged, pane, &QTAChartPlot::setRubberBand);
    m_selection->connectPicker(pane->picker());
    PanePlotItemEditor *itemEditor = pane->plotItemEditor();
    // The editor itself is handed over because takeSelectionChange finds the pane by comparing
    // editor pointers.
    connect(itemEditor, &PanePlotItemEditor::selectionChanged, this,
            [this, itemEditor] { takeSelectionChange(itemEditor); });
    if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
        connect(editor, &PlotItemEditor::editAttributes, this, &ChartDrawings::editDrawingAttributes);
}

void ChartDrawings::adoptStudyPane(QTAChartPlot *pane)
{
    // State first, then wiring: the signal brings only later changes, so a pane added after a tool
    // was chosen would otherwise miss that choice.
    pane->enableChartAction(Orvane::ChartAction(m_chartAction));
    pane->setRubberBand(m_rubberBand);
    wirePane(pane);
}

QTAChartPlot *ChartDrawings::activePane() const
{
    return m_activePane.data();
}

void ChartDrawings::takeToolBoxAction(QAction *action)
{
    if (!action)
        return;
    // Tool and mode are independent and both optional. An action without the property keeps the
    // current tool; one whose data is no integer clears ok and keeps the current mode.
    const QVariant band = action->property("rubberBand");
    if (band.isValid()) {
        m_rubberBand = band.toInt();
        // Sent before the mode is set, so the panes already hold the new tool when
        // enableChartAction runs.
        emit rubberBandChanged(m_rubberBand);
    }
    bool ok = false;
    const int mode = action->data().toInt(&ok);
    if (ok)
        activateTool(Orvane::ChartAction(mode));
}

void ChartDrawings::activateTool(Orvane::ChartAction action)
{
    // Kept for study panes added later, which adoptStudyPane puts into the same mode.
    m_chartAction = action;
    for (QTAChartPlot *pane : m_studies->panes())
        pane->enableChartAction(action);
}

void ChartDrawings::endPicks()
{
    for (QTAChartPlot *pane : m_studies->panes())
        pane->endPicks();
}

// A finished pick becomes a drawing on the pane it was made on: the tool request gets the
// chart's symbol and the picked points, and one insert command builds it there.
QwtPlotItem *ChartDrawings::createDrawing(QVariantMap options)
{
    // A selection without a plot, or on a plot that is not a chart pane, makes no drawing and
    // returns null.
    auto *pane = qobject_cast<QTAChartPlot *>(m_selection->plot());
    if (!pane)
        return nullptr;
    // The guard has to stay a named local: it lasts until the return and so covers the whole
    // insertion.
    AutoReplotGuard guard(pane);
    // insert() replaces existing keys, so a symbol or points already in the options give way to
    // this chart's values. The map is a copy; the caller's stays as it was.
    options.insert(QStringLiteral("chartSymbol"), m_stream->symbol());
    options.insert(QStringLiteral("points"), m_selection->toVariantMap());
    InsertDrawingCommand insert(options, pane);
    insert.redo();
    return insert.item();
}

void ChartDrawings::clearSelection()
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
            editor->clearSelection();
    }
}

void ChartDrawings::removeSelectedItems()
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        // The list is held in a local, so removals that change the editor's selection do not
        // disturb the loop.
        const QList<QwtPlotItem *> items = pane->plotItemEditor()->selectedItems();
        for (QwtPlotItem *item : items)
            pane->removeDrawing(item, true);
    }
}

void ChartDrawings::removeAllForSymbol(const QString &symbol)
{
    for (QTAChartPlot *pane : m_studies->panes())
        pane->removeAllDrawingToolsForSymbol(symbol);
}

bool ChartDrawings::hasVisibleDrawing() const
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        const QList<QwtPlotItem *> drawings = pane->drawings();
        for (QwtPlotItem *item : drawings) {
            // Drawings that showForSymbol has hidden do not count: a pane holding only another
            // symbol's drawings gives false.
            if (item->isVisible())
                return true;
        }
    }
    return false;
}

QTAChartPlot *ChartDrawings::editTargetPane() const
{
    const QWidget *focus = QApplication::focusWidget();
    const QVector<QTAChartPlot *> panes = m_studies->panes();
    for (QTAChartPlot *pane : panes) {
        // The focus may sit on the pane itself or on a child such as its canvas.
        if (focus && (focus == pane || pane->isAncestorOf(focus)))
            return pane;
    }
    // With study panes present and the focus elsewhere, no pane is an obvious target, so the
    // result is null and nothing is guessed.
    return m_studies->studyPanes().isEmpty() ? m_studies->pricePane() : nullptr;
}

// The edit commands act on the pane that holds the keyboard focus, or on the price pane of
// a chart without study panes; each runs once.
QTAChartPlot *ChartDrawings::paneWithSelection() const
{
    QTAChartPlot *pane = editTargetPane();
    return pane && pane->plotItemEditor()->hasSelection() ? pane : nullptr;
}

void ChartDrawings::cut()
{
    // The flag is false to cut and true to copy. The command is a temporary that ends with the
    // statement, so it is run directly and not kept for undo.
    if (QTAChartPlot *pane = paneWithSelection())
        CutCopyDrawingsCommand(false, pane->plotItemEditor()->selectedItems(), pane).redo();
}

void ChartDrawings::copy()
{
    if (QTAChartPlot *pane = paneWithSelection())
        CutCopyDrawingsCommand(true, pane->plotItemEditor()->selectedItems(), pane).redo();
}

void ChartDrawings::paste()
{
    QTAChartPlot *pane = editTargetPane();
    if (!pane) {
        QMessageBox::information(m_chart, tr("No Active Plot"),
                                 tr("Please click on the plot you want to paste into and try again"));
        return;
    }
    PasteDrawingsCommand(pane).redo();
}

void ChartDrawings::deleteSelected()
{
    if (QTAChartPlot *pane = paneWithSelection())
        DeleteSelectedDrawingCommand(pane).redo();
}

void ChartDrawings::selectAll()
{
    if (QTAChartPlot *pane = editTargetPane())
        SelectAllDrawingsCommand(pane).redo();
}

void ChartDrawings::duplicate()
{
    if (QTAChartPlot *pane = paneWithSelection())
        DuplicateSelectedDrawingsCommand(pane).redo();
}

void ChartDrawings::deselect()
{
    if (QTAChartPlot *pane = editTargetPane())
        DeselectAllDrawingsCommand(pane).redo();
}

// The format bar's brush and pen go to the selected items of every pane (the selection
// lives in one of them).
void ChartDrawings::setItemBrush(const QBrush &brush)
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
            editor->setSelectedItemsBrush(brush);
    }
}

void ChartDrawings::setItemPen(const QPen &pen)
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
            editor->setSelectedItemsPen(pen);
    }
}

void ChartDrawings::setRubberBandPen(const QPen &pen)
{
    for (QTAChartPlot *pane : m_studies->panes())
        pane->picker()->setRubberBandPen(pen);
}

void ChartDrawings::takeSelectionChange(QObject *editor)
{
    for (QTAChartPlot *pane : m_studies->panes()) {
        // Only addresses are compared. An editor that belongs to no listed pane leaves the active
        // pane as it was, and the signal below is still sent.
        if (pane->plotItemEditor() == editor)
            m_activePane = pane;
    }
    emit selectionChanged();
}

// Only text items have attributes of their own to edit: the text dialog opens on them.
void ChartDrawings::editDrawingAttributes(QwtPlotItem *item)
{
    if (!item)
        return;
    auto *marker = item->rtti() == PlotItemType::Marker ? dynamic_cast<PlotMarker *>(item) : nullptr;
    // The same test as hasEditableText in the chart's menus. The two must agree, or the menu
    // offers an edit that ends in the note below.
    if ((marker && marker->drawingTool() == 6) || item->rtti() == PlotItemType::TextLabel) {
        auto *dialog = new TextToolEditDialog(m_chart);
        // show() returns at once and no pointer is kept, so the dialog has to delete itself when
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setPlotItem(item);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    QMessageBox box(QMessageBox::Information, tr("Edit Drawing Attributes"),
                    tr("This drawing does not have any editable attributes."), QMessageBox::Close, m_chart);
    box.exec();
}

void ChartDrawings::showForSymbol(const QString &symbol)
{
    for (QTAChartPlot *pane : m_studies->panes())
        showForSymbol(pane, symbol);
}

// A chart keeps the drawings of every symbol it has shown; only the current symbol's, and
// those that belong to no symbol, are drawn and can be picked.
void ChartDrawings::showForSymbol(QTAChartPlot *pane, const QString &symbol)
{
    if (!pane)
        return;
    AutoReplotGuard guard(pane);
    for (QwtPlotItem *item : pane->drawings()) {
        const int rtti = item->rtti();
        // Items of other types keep the visibility they have.
        if (rtti != PlotItemType::Drawing && rtti != PlotItemType::Marker && rtti != PlotItemType::TextLabel)
            continue;
        PaneItem *paneItem = PaneItem::of(item);
        if (!paneItem)
            continue;
        // The empty symbol stands for drawings tied to none. With EUR/USD shown, a EUR/USD line
        // and a line without symbol appear, while a GBP/USD line is hidden.
        const bool shown = paneItem->belongsToSymbol(symbol) || paneItem->belongsToSymbol(QString());
        // An edit command must never reach a drawing the user cannot see.
        if (!shown && paneItem->isSelected())
            paneItem->setSelected(false);
        item->setVisible(shown);
    }
}

void ChartDrawings::editItemAttributes(QObject *menuEntry)
{
    onMenuItem(menuEntry, &PlotItemEditor::editPlotItemAttributes);
}

void ChartDrawings::bringToFront(QObject *menuEntry)
{
    onMenuItem(menuEntry, &PlotItemEditor::bringToFront);
}

void ChartDrawings::bringForward(QObject *menuEntry)
{
    onMenuItem(menuEntry, &PlotItemEditor::bringForward);
}

void ChartDrawings::sendBackward(QObject *menuEntry)
{
    onMenuItem(menuEntry, &PlotItemEditor::sendBackward);
}

void ChartDrawings::sendToBack(QObject *menuEntry)
{
    onMenuItem(menuEntry, &PlotItemEditor::sendToBack);
}

void ChartDrawings::eraseItem(QObject *menuEntry)
{
    onMenuItem(menuEntry, &PlotItemEditor::erasePlotItem);
}
