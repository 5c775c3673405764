/*
 * Undoable commands that delete, cut, copy, select, insert, duplicate and paste drawings on a
 * pane. Each captures its items, records or clipboard data when constructed, so redo() repeats the
 * same action whatever has changed since. Larger commands are built from smaller ones created as
 * their children, which QUndoCommand deletes with the parent; redo() and undo() are overridden
 * without calling the base, so children run only where they are called, in the order written.
 * Items are held by plain pointer, and one that is off the pane belongs to the command that took
 * it off or created it.
 */
#include "drawings/drawingcommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingclipboard.h"
#include "drawings/drawingfactory.h"
#include "plot/autoreplotguard.h"
#include "plot/paneitem.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotitemtypes.h"
#include "plot/qtachartplot.h"

namespace {

using drawingobjects::AbstractDrawing;

// The rtti check is what makes the static_cast valid; null and other plot items give null.
AbstractDrawing *asDrawing(QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemType::Drawing ? static_cast<AbstractDrawing *>(item) : nullptr;
}

// Acts on drawings only; the drawing tells the pane's item editor.
void setDrawingSelected(QwtPlotItem *item, bool on)
{
    if (AbstractDrawing *drawing = asDrawing(item))
        drawing->setSelected(on);
}

// A pane that is null or has no item editor counts as having nothing selected.
QList<QwtPlotItem *> selectionOf(const QTAChartPlot *pane)
{
    return pane && pane->plotItemEditor() ? pane->plotItemEditor()->selectedItems() : QList<QwtPlotItem *>();
}

QList<QwtPlotItem *> drawingsOf(const QList<QwtPlotItem *> &items)
{
    QList<QwtPlotItem *> drawings;
    for (QwtPlotItem *item : items) {
        if (asDrawing(item))
            drawings << item;
    }
    return drawings;
}

// The cast result is used unchecked, so callers must pass drawings only, as drawingsOf() returns
// them.
QVariantMap recordOf(QwtPlotItem *item)
{
    return asDrawing(item)->toMap(PlotItemType::Drawing);
}

} // namespace

// ---- delete --------------------------------------------------------------------------

DeleteDrawingsCommand::DeleteDrawingsCommand(const QList<QwtPlotItem *> &items, QTAChartPlot *pane,
                                             QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_pane(pane)
    , m_items(items)
{
}

// m_detached holds what redo() removed and undo() has not put back. Items that are on a plot again
// are left to it.
DeleteDrawingsCommand::~DeleteDrawingsCommand()
{
    for (QwtPlotItem *item : qAsConst(m_detached)) {
        if (!item->plot())
            delete item;
    }
}

void DeleteDrawingsCommand::redo()
{
    if (!m_pane)
        return;
    for (QwtPlotItem *item : qAsConst(m_items)) {
        // An item that has left the pane by other means is skipped and not recorded, so undo()
        // will not bring it back.
        if (!m_pane->drawings().contains(item))
            continue;
        m_pane->removeDrawing(item, false);
        // From here this command keeps the item alive, since undo() attaches the same object and
        // other commands may hold its pointer.
        m_detached.insert(item);
    }
}

void DeleteDrawingsCommand::undo()
{
    if (!m_pane)
        return;
    for (QwtPlotItem *item : qAsConst(m_items)) {
        // remove() is false for an item redo() did not take, which keeps undo() from adding it to
        // the pane twice.
        if (!m_detached.remove(item))
            continue;
        item->attach(m_pane);
        m_pane->addDrawing(item);
        // It left the pane with its selected flag set; the editor dropped it then and
        // takes it back now, so its set again holds exactly the flagged items.
        const PaneItem *paneItem = PaneItem::of(item);
        if (paneItem && paneItem->isSelected() && m_pane->plotItemEditor())
            m_pane->plotItemEditor()->itemSelectionChanged(item, true);
    }
}

// ---- cut and copy --------------------------------------------------------------------

CutCopyDrawingsCommand::CutCopyDrawingsCommand(bool copyOnly, const QList<QwtPlotItem *> &items, QTAChartPlot *pane,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_copyOnly(copyOnly)
{
    // Other plot items are dropped first because recordOf() needs drawings. The bytes are written
    // now, so a later redo() puts the drawings on the clipboard as they were at this moment.
    const QList<QwtPlotItem *> drawings = drawingsOf(items);
    QVector<QVariantMap> records;
    for (QwtPlotItem *item : drawings)
        records << recordOf(item);
    m_data = drawingclipboard::write(records);
    // A plain copy has no delete command, which is why redo() and undo() test m_delete.
    if (!copyOnly)
        m_delete = new DeleteDrawingsCommand(drawings, pane, this);
}

CutCopyDrawingsCommand::~CutCopyDrawingsCommand() = default;

void CutCopyDrawingsCommand::redo()
{
    if (m_delete)
        m_delete->redo();
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        // The clipboard takes ownership of the mime data, so each run needs a new object.
        auto *mimeData = new QMimeData;
        mimeData->setData(drawingclipboard::mimeType(), m_data);
        clipboard->setMimeData(mimeData, QClipboard::Clipboard);
    }
}

// Only the deletion is reversed; the clipboard keeps the copied drawings.
void CutCopyDrawingsCommand::undo()
{
    if (m_delete)
        m_delete->undo();
}

// ---- selection -----------------------------------------------------------------------

SelectDrawingCommand::SelectDrawingCommand(QwtPlotItem *item, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_item(item)
{
}

SelectDrawingCommand::~SelectDrawingCommand() = default;

void SelectDrawingCommand::redo()
{
    // Also called from InsertDrawingCommand, which must have put the item on its pane first so
    // that the pane's editor learns of the selection.
    setDrawingSelected(m_item, true);
}

void SelectDrawingCommand::undo()
{
    setDrawingSelected(m_item, false);
}

SelectDrawingsCommand::SelectDrawingsCommand(const QList<QwtPlotItem *> &items, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_items(items)
{
}

SelectDrawingsCommand::~SelectDrawingsCommand() = default;

void SelectDrawingsCommand::redo()
{
    for (QwtPlotItem *item : qAsConst(m_items))
        setDrawingSelected(item, true);
}

void SelectDrawingsCommand::undo()
{
    for (QwtPlotItem *item : qAsConst(m_items))
        setDrawingSelected(item, false);
}

DeselectDrawingsCommand::DeselectDrawingsCommand(const QList<QwtPlotItem *> &items, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_items(items)
{
}

DeselectDrawingsCommand::~DeselectDrawingsCommand() = default;

void DeselectDrawingsCommand::redo()
{
    for (QwtPlotItem *item : qAsConst(m_items))
        setDrawingSelected(item, false);
}

void DeselectDrawingsCommand::undo()
{
    for (QwtPlotItem *item : qAsConst(m_items))
        setDrawingSelected(item, true);
}

// Takes the pane's drawings as they are now; ones added later are not selected by redo(). A null
// pane gives an empty list.
SelectAllDrawingsCommand::SelectAllDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_select(new SelectDrawingsCommand(pane ? pane->drawings() : QList<QwtPlotItem *>(), this))
{
}

SelectAllDrawingsCommand::~SelectAllDrawingsCommand() = default;

void SelectAllDrawingsCommand::redo()
{
    m_select->redo();
}

void SelectAllDrawingsCommand::undo()
{
    m_select->undo();
}

// The selection is captured here, not in redo(), and InsertDrawingCommand depends on that when
// several inserts run in a row.
DeselectAllDrawingsCommand::DeselectAllDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_deselect(new DeselectDrawingsCommand(selectionOf(pane), this))
{
}

DeselectAllDrawingsCommand::~DeselectAllDrawingsCommand() = default;

void DeselectAllDrawingsCommand::redo()
{
    m_deselect->redo();
}

void DeselectAllDrawingsCommand::undo()
{
    m_deselect->undo();
}

// Both children capture the selection before anything is removed. m_deselect is never redone; only
// its undo() is used, to select the items again after they return.
DeleteSelectedDrawingCommand::DeleteSelectedDrawingCommand(QTAChartPlot *pane, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_pane(pane)
    , m_delete(new DeleteDrawingsCommand(selectionOf(pane), pane, this))
    , m_deselect(new DeselectDrawingsCommand(selectionOf(pane), this))
{
}

DeleteSelectedDrawingCommand::~DeleteSelectedDrawingCommand() = default;

void DeleteSelectedDrawingCommand::redo()
{
    if (!m_pane)
        return;
    // The guard lives to the end of the function, so it spans all the removals.
    AutoReplotGuard guard(m_pane);
    m_delete->redo();
}

void DeleteSelectedDrawingCommand::undo()
{
    if (!m_pane)
        return;
    AutoReplotGuard guard(m_pane);
    m_delete->undo();
    // Back on the pane the items are selected again.
    m_deselect->undo();
}

// ---- insert, duplicate, paste --------------------------------------------------------

InsertDrawingCommand::InsertDrawingCommand(const QVariantMap &map, QTAChartPlot *pane, QUndoCommand *parent,
                                           int flags)
    : InsertDrawingCommand(false, map, pane, parent, flags)
{
}

InsertDrawingCommand::InsertDrawingCommand(bool newFormat, const QVariantMap &map, QTAChartPlot *pane,
                                           QUndoCommand *parent, int flags)
    : QUndoCommand(parent)
    , m_pane(pane)
    , m_flags(flags)
{
    // The item is created once, during construction, so every redo() puts back the same object and
    // pointers held by later commands stay valid.
    build(newFormat, map);
}

void InsertDrawingCommand::build(bool newFormat, const QVariantMap &map)
{
    auto *factory = m_pane ? qobject_cast<DrawingFactory *>(m_pane->drawingFactory()) : nullptr;
    // Without a pane or a drawing factory m_item stays null, and redo() and undo() then do
    // nothing.
    if (!factory)
        return;
    m_item = newFormat ? factory->createDrawing(map) : factory->createLegacyItem(map);
    if (!m_item)
        return;
    // The factory put it on the pane; it joins the pane only when the command runs.
    m_item->detach();
    if (m_flags & SelectNew)
        m_select = new SelectDrawingCommand(m_item, this);
    // This records the selection as it is at construction, without the new item, so running it
    // does not clear the item's own selection.
    if (m_flags & DeselectOthers)
        m_deselectAll = new DeselectAllDrawingsCommand(m_pane, this);
}

InsertDrawingCommand::~InsertDrawingCommand()
{
    // Never run, or undone: nobody else holds it.
    if (m_item && !m_item->plot())
        delete m_item;
}

void InsertDrawingCommand::redo()
{
    if (!m_item || !m_pane)
        return;
    // The old selection is cleared first, and the new item is selected last because it has to be
    // on the pane for the editor to be told.
    if (m_deselectAll)
        m_deselectAll->redo();
    m_item->attach(m_pane);
    m_pane->addDrawing(m_item);
    if (m_select)
        m_select->redo();
}

void InsertDrawingCommand::undo()
{
    // The item leaves the pane but stays alive for the next redo(); the destructor deletes it if
    // it is still off the plot.
    if (m_item && m_pane)
        m_pane->removeDrawing(m_item, false);
}

DuplicateDrawingsCommand::DuplicateDrawingsCommand(const QList<QwtPlotItem *> &items, QTAChartPlot *pane,
                                                   QUndoCommand *parent)
    : QUndoCommand(parent)
{
    // All inserts are built before any runs, so each one deselects only what was selected
    // beforehand. Duplicating three drawings therefore leaves all three copies selected.
    const int flags = InsertDrawingCommand::SelectNew | InsertDrawingCommand::DeselectOthers;
    for (QwtPlotItem *item : drawingsOf(items))
        m_inserts << new InsertDrawingCommand(true, recordOf(item), pane, this, flags);
}

DuplicateDrawingsCommand::~DuplicateDrawingsCommand() = default;

void DuplicateDrawingsCommand::redo()
{
    for (InsertDrawingCommand *insert : qAsConst(m_inserts))
        insert->redo();
}

void DuplicateDrawingsCommand::undo()
{
    // Each insert removes only its own item, so the order does not matter.
    for (InsertDrawingCommand *insert : qAsConst(m_inserts))
        insert->undo();
}

DuplicateSelectedDrawingsCommand::DuplicateSelectedDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_duplicate(new DuplicateDrawingsCommand(selectionOf(pane), pane, this))
{
}

DuplicateSelectedDrawingsCommand::~DuplicateSelectedDrawingsCommand() = default;

void DuplicateSelectedDrawingsCommand::redo()
{
    m_duplicate->redo();
}

void DuplicateSelectedDrawingsCommand::undo()
{
    m_duplicate->undo();
}

PasteDrawingsCommand::PasteDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent)
    : QUndoCommand(parent)
{
    // The clipboard is read now and not in redo(), so redoing a paste gives the same drawings even
    // after something else was copied.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mimeData = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    // Without data in the drawing format the command has no inserts, and running it changes
    // nothing.
    if (!mimeData || !mimeData->hasFormat(drawingclipboard::mimeType()))
        return;
    // read() gives an empty list for malformed bytes and leaves out maps that are not drawing
    // records, so fewer drawings may be pasted than the clipboard held.
    const QVector<QVariantMap> records = drawingclipboard::read(mimeData->data(drawingclipboard::mimeType()));
    const int flags = InsertDrawingCommand::SelectNew | InsertDrawingCommand::DeselectOthers;
    for (const QVariantMap &record : records)
        m_inserts << new InsertDrawingCommand(true, record, pane, this, flags);
}

PasteDrawingsCommand::~PasteDrawingsCommand() = default;

void PasteDrawingsCommand::redo()
{
    for (InsertDrawingCommand *insert : qAsConst(m_inserts))
        insert->redo();
}

void PasteDrawingsCommand::undo()
{
    for (InsertDrawingCommand *insert : qAsConst(m_inserts))
        insert->undo();
}
