#pragma once

// The edit actions of a chart window on the drawings of one pane: copy, cut, paste,
// delete, duplicate, select all, deselect and the insertion of a new drawing. The window
// makes a command, runs redo() once and destroys it; every command also undoes what its
// redo did.
//
// Ownership: a drawing a command takes off the pane (cut, delete) or builds and keeps off
// it (an insert never redone, or undone) belongs to that command, which frees it when it
// is destroyed unless it is on a pane again by then. What is on the pane is the pane's.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QVariantMap>

class QwtPlotItem;
class QTAChartPlot;

class DeleteDrawingsCommand : public QUndoCommand
{
public:
    DeleteDrawingsCommand(const QList<QwtPlotItem *> &items, QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~DeleteDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    QPointer<QTAChartPlot> m_pane;
    QList<QwtPlotItem *> m_items;
    // The items this command took off the pane and holds.
    QSet<QwtPlotItem *> m_detached;
};

class CutCopyDrawingsCommand : public QUndoCommand
{
public:
    CutCopyDrawingsCommand(bool copyOnly, const QList<QwtPlotItem *> &items, QTAChartPlot *pane,
                           QUndoCommand *parent = nullptr);
    ~CutCopyDrawingsCommand() override;
    void undo() override;
    void redo() override;

    // The clipboard bytes, made at construction.
    QByteArray data() const { return m_data; }

private:
    bool m_copyOnly;
    QByteArray m_data;
    DeleteDrawingsCommand *m_delete = nullptr;
};

class SelectDrawingCommand : public QUndoCommand
{
public:
    explicit SelectDrawingCommand(QwtPlotItem *item, QUndoCommand *parent = nullptr);
    ~SelectDrawingCommand() override;
    void undo() override;
    void redo() override;

private:
    QwtPlotItem *m_item;
};

class SelectDrawingsCommand : public QUndoCommand
{
public:
    explicit SelectDrawingsCommand(const QList<QwtPlotItem *> &items, QUndoCommand *parent = nullptr);
    ~SelectDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    QList<QwtPlotItem *> m_items;
};

class DeselectDrawingsCommand : public QUndoCommand
{
public:
    explicit DeselectDrawingsCommand(const QList<QwtPlotItem *> &items, QUndoCommand *parent = nullptr);
    ~DeselectDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    QList<QwtPlotItem *> m_items;
};

class SelectAllDrawingsCommand : public QUndoCommand
{
public:
    explicit SelectAllDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~SelectAllDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    SelectDrawingsCommand *m_select;
};

class DeselectAllDrawingsCommand : public QUndoCommand
{
public:
    explicit DeselectAllDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~DeselectAllDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    DeselectDrawingsCommand *m_deselect;
};

class DeleteSelectedDrawingCommand : public QUndoCommand
{
public:
    explicit DeleteSelectedDrawingCommand(QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~DeleteSelectedDrawingCommand() override;
    void undo() override;
    void redo() override;

private:
    QPointer<QTAChartPlot> m_pane;
    DeleteDrawingsCommand *m_delete;
    DeselectDrawingsCommand *m_deselect;
};

class InsertDrawingCommand : public QUndoCommand
{
public:
    // Flag 1 selects the new drawing on redo; flag 2 first deselects what was selected
    // when the command was made.
    enum Flag : int {
        SelectNew = 0x1,
        DeselectOthers = 0x2
    };

    // From a tool request keyed by "drawingTool".
    InsertDrawingCommand(const QVariantMap &map, QTAChartPlot *pane, QUndoCommand *parent = nullptr, int flags = 0);
    // With newFormat set, from a drawing record keyed by "drawingType"; else as above.
    InsertDrawingCommand(bool newFormat, const QVariantMap &map, QTAChartPlot *pane, QUndoCommand *parent = nullptr,
                         int flags = 0);
    ~InsertDrawingCommand() override;
    void undo() override;
    void redo() override;

    // The new item, null when the factory made none.
    QwtPlotItem *item() const { return m_item; }

private:
    void build(bool newFormat, const QVariantMap &map);

    QPointer<QTAChartPlot> m_pane;
    QwtPlotItem *m_item = nullptr;
    SelectDrawingCommand *m_select = nullptr;
    DeselectAllDrawingsCommand *m_deselectAll = nullptr;
    int m_flags;
};

class DuplicateDrawingsCommand : public QUndoCommand
{
public:
    DuplicateDrawingsCommand(const QList<QwtPlotItem *> &items, QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~DuplicateDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    QList<InsertDrawingCommand *> m_inserts;
};

class DuplicateSelectedDrawingsCommand : public QUndoCommand
{
public:
    explicit DuplicateSelectedDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~DuplicateSelectedDrawingsCommand() override;
    void undo() override;
    void redo() override;

private:
    DuplicateDrawingsCommand *m_duplicate;
};

// Reads the clipboard at construction: one insert per drawing record found there; bytes
// that are not a sound list of records give none.
class PasteDrawingsCommand : public QUndoCommand
{
public:
    explicit PasteDrawingsCommand(QTAChartPlot *pane, QUndoCommand *parent = nullptr);
    ~PasteDrawingsCommand() override;
    void undo() override;
    void redo() override;

    QList<InsertDrawingCommand *> inserts() const { return m_inserts; }

private:
    QList<InsertDrawingCommand *> m_inserts;
};
