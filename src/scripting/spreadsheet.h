#pragma once

// The JavaScript spreadsheet: a fixed grid of 52 rows and 26 columns whose cells hold formula
// texts (a number, a piece of text, or a JavaScript expression after "="). Expressions run on
// the sheet's own script engine and read other cells through `$`.
//
// Values are cached. Any change to the sheet (an edit, a paste, a delete, a sheet script run,
// Calculate) starts a new generation and every cell evaluates again at its next read, once;
// painting never runs a formula a second time. A formula may place orders or load files, so
// running it once per repaint would repeat those side effects at the whim of the window system.
//
// An order is money: a formula's order leaves the sheet only in the first evaluation after the
// trader entered that cell's formula (typed it and committed it, committed it unchanged with
// Return or Tab, applied it in the cell editor, pasted a copy of it), whichever read causes
// that evaluation. Looking at a cell is no entering: the in-cell editor closed by a click
// elsewhere commits only a changed text. Neither is moving cells by cut and paste. Every other
// run refuses the order, sending nothing: another evaluation of the cell (an edit elsewhere,
// Calculate, a reference from another cell, which may only send its own order), a formula
// read from a file or moved, the sheet script, the cell editor's preview. An order counts as
// left only once the order request builder sent it; one the builder refused (a rate that is
// no number) did not, and the cell says what the builder answered. The cell then shows what it
// showed at its entering, or that its order was not sent and how to send it.
//
// Functions connected to a table's signals run outside every run of the sheet and send their
// orders on their events, if they were connected by the entering of their cell's formula (or
// by the sheet script as the trader evaluated it). A function connected by any other run (a
// formula read from a file, moved, or evaluated again; the sheet script run as a file was
// opened) runs, but its orders are refused, and said once under the grid, until the trader
// enters that formula: opening a sheet file sends no order.
//
// A cell that reads itself, directly or through other cells, ends its evaluation with a script
// error and shows "#INVALID": every cell carries a mark while it evaluates, and nesting deeper
// than MaxReferenceDepth is cut off the same way, before the native stack runs out.
//
// Every script run on the sheet's engine has the application's time limit, so a formula that
// never ends costs the user a few seconds instead of the program. The run's result is read
// (as a cell's value, as the editors' text) within the same limit: an object's getters,
// toString or Proxy traps are script code too. So is what a formula or the sheet script
// leaves to run later (a function connected to a table's signal, a promise's callback): its
// stop is announced by callbackInterrupted. A cell whose formula connected a function keeps it
// connected and is not evaluated again (it keeps its value) until its formula is entered again
// or the cell goes, which disconnects what it connected: an edit elsewhere neither runs it nor
// connects anew, and a function stopped at the limit stays off until then.

#include <QJSValue>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>
#include <QVector>

#include <functional>

class QAction;
class QJSEngine;
class ScriptCallbackGuard;
class ScriptTimeLimit;
class Spreadsheet;

class Cell : public QTableWidgetItem
{
public:
    Cell();
    Cell(const Cell &other);
    // Disconnects what the formula connected.
    ~Cell() override;
    Cell &operator=(const Cell &) = delete;

    QTableWidgetItem *clone() const override;
    QVariant data(int role) const override;
    // Setting the edit (or display) role is the trader entering the formula.
    void setData(int role, const QVariant &value) override;

    QString formula() const;
    void setFormula(const QString &formula);
    // A formula the trader did not enter now (read from a file, moved): it sends no order.
    void loadFormula(const QString &formula);

    // The formula connected functions: they stay connected, and the cell keeps its value,
    // until the formula is entered again.
    bool holdsConnections() const { return !m_disconnects.isEmpty(); }
    // The formula was entered and has not been evaluated since.
    bool entryPending() const { return m_entryPending; }

    // Evaluates the formula when the sheet changed since the last evaluation.
    QVariant value() const;
    bool needsEvaluation() const;
    bool isEvaluating() const { return m_evaluating; }
    // The last evaluation ended at a reference cycle (or the depth cap) rather than at an
    // ordinary error; cells that read this one then fail the same way.
    bool brokenByCycle() const { return m_brokenByCycle; }

    // A formula's value when no script may run: numbers, texts, and "=" formulas as their text.
    static QVariant literalValue(const QString &formula);

private:
    friend class Spreadsheet;

    Spreadsheet *sheet() const;
    // A new formula: what the old one connected goes, its orders are the new one's to send.
    void replaceFormula(bool entered);
    void dropConnections() const;
    // Why the last evaluation showed what it showed, for the tool tip (empty: nothing to say).
    QString note() const;

    mutable QVariant m_cachedValue;
    // The sheet generation the cached value belongs to; 0 never matches a sheet's.
    mutable quint64 m_generation = 0;
    mutable bool m_evaluating = false;
    mutable bool m_brokenByCycle = false;
    mutable bool m_entryPending = false;
    // The evaluation under way is the first one after the formula was entered: it may send.
    mutable bool m_entering = false;
    // An order of the formula left at its entering, and what the cell showed then.
    mutable bool m_orderLeft = false;
    mutable QVariant m_enteredValue;
    // What the order request builder answered at the entering to an order that did not leave.
    mutable QString m_orderAnswer;
    // Orders refused so far, and whether the last evaluation refused one.
    mutable int m_refusedOrders = 0;
    mutable bool m_lastRefused = false;
    // Calling each disconnects what one evaluation of the formula connected.
    mutable QVector<QJSValue> m_disconnects;
    // Which setting of the formula this is: a callback queued by an evaluation of an earlier one
    // finds another here.
    quint64 m_formulaSerial = 0;
};

class Spreadsheet : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int RowCount = 52;
    static constexpr int ColumnCount = 26;
    static constexpr int MaxReferenceDepth = 256;

    // The outcome of one script run on the sheet's engine.
    struct Run
    {
        QJSValue result;
        // The result's text, read within the run's limit; null when the run was interrupted.
        QString text;
        bool interrupted = false;
    };

    explicit Spreadsheet(QWidget *parent = nullptr);
    ~Spreadsheet() override;

    QJSEngine *engine() const { return m_engine; }

    QString formulaAt(int row, int column) const;
    void setFormulaAt(int row, int column, const QString &text);
    Cell *cellAt(int row, int column) const;
    QString currentLocation() const;
    QString currentFormula() const;
    // "A1" for row 0, column 0.
    static QString cellName(int row, int column);

    // The whole grid as RowCount rows of ColumnCount formulas (empty where there is no cell).
    QVector<QStringList> formulaRows() const;
    // Replaces every cell: field j of row i becomes the formula at (i, j), a cell being made
    // for every field given (empty ones included); rows and fields beyond the grid are ignored.
    void setFormulaRows(const QVector<QStringList> &rows);
    // Deletes every cell; the headers stay.
    void clearCells();

    // Whether "=" formulas run. A sheet read from a file the user has not yet agreed to run
    // shows its formulas as text.
    bool formulasEnabled() const { return m_formulasEnabled; }
    void setFormulasEnabled(bool enabled);

    // The limit of one run in milliseconds; the default script time limit at first (the sheet
    // window sets the one of the program's options).
    int timeLimit() const { return m_timeLimitMs; }
    // Why no formula of this sheet runs (its engine's guard could not be installed), or empty.
    QString scriptsRefused() const;
    void setTimeLimit(int milliseconds);

    // Runs a program on the sheet's engine (no file name, line 1) under the time limit and
    // reads its result's text within it; a run nested in another one shares the outer run's
    // limit. The functions it connects send no orders.
    Run run(const QString &program);
    // The same for the sheet script as the trader evaluated it: the functions it connects send
    // their orders on their events.
    Run runEntered(const QString &program);
    // The same for a look at a formula that changes nothing: what it connects is disconnected
    // once it has run (it sends no order either, as no run outside a cell's entering does).
    Run preview(const QString &program);

    // The value of the cell at a position, for `$` and ranges: invalid for an empty position or
    // one outside the grid. Inside a script run, reading a cell that is being evaluated (a
    // cycle), one whose value came from a cycle, or reading deeper than MaxReferenceDepth
    // throws a script error.
    QVariant referenceValue(int row, int column);

    // Increases with every change of the sheet; cached values of older generations are stale.
    quint64 generation() const { return m_generation; }

    // Whether an order a script of the sheet sends now may go: empty when it may (the entering
    // of the evaluating cell's formula, or no run of the sheet under way: a connected function
    // called by its event, unless its connection is held), otherwise why not. A refusal is
    // noted on the evaluating cell; *quiet is set for a held function's refusal said before.
    QString orderRefusal(bool *quiet = nullptr);
    // What became of the order orderRefusal let go: empty when it left, otherwise what the
    // order request builder answered.
    void orderOutcome(const QString &answer);
    // What a cell shows whose order was refused and never left for its formula as entered.
    static QString notSentText();

    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    QAction *cutAction() const { return m_cutAction; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *pasteAction() const { return m_pasteAction; }
    QAction *deleteAction() const { return m_deleteAction; }
    QAction *selectRowAction() const { return m_selectRowAction; }
    QAction *selectColumnAction() const { return m_selectColumnAction; }
    QAction *selectAllAction() const { return m_selectAllAction; }

signals:
    // A function the sheet's scripts left to run later was stopped at the time limit: which
    // one, and what became of it.
    void callbackInterrupted(const QString &message);
    // A function whose connection is held tried to send an order, which was refused: said once
    // per function until the formula that connected it is entered.
    void ordersHeld(const QString &message);

public slots:
    void recalculate();
    void cut();
    void copy();
    void paste();
    void del();
    void selectCurrentRow();
    void selectCurrentColumn();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class Cell;
    friend class SheetConnectionHold;

    // A cell cut to be moved: where it was within the cut range, and what its entering left.
    struct CutCell
    {
        int row = 0;
        int column = 0;
        QString formula;
        bool orderLeft = false;
        QVariant enteredValue;
        QString orderAnswer;
    };
    // A function whose connection is held, being called.
    struct HeldCall
    {
        QString owner;
        bool said = false;
    };

    void createActions();
    // Starts a new generation and repaints, so every cell evaluates once more.
    void invalidateValues();
    // A cell's formula was entered: it evaluates soon, shown or not, so that its orders leave
    // when the trader entered them.
    void cellEntered(const Cell *cell);
    void evaluateEnteredCells();
    // Around one cell's evaluation: what was connected before it belongs to the cell around it,
    // what is connected during it to the cell.
    void beginCellEvaluation(const Cell *cell);
    void endCellEvaluation(const Cell *cell);
    // Hands the connections collected since the last call to owner (none: disconnects them).
    void takeConnections(const Cell *owner);
    // What a sheet run's time account carries, so that the callbacks it queued are known as its
    // own (scripttimelimit.h): the cell evaluated, its formula's serial, whether its formula
    // was being entered, and the sheet's generation. The cell of such a tag, when it still
    // holds that formula.
    QVariant runTag() const;
    const Cell *cellOfTag(const QVariant &tag) const;
    // After many cells changed at once with the grid's signals blocked.
    void contentsReplaced();
    // Runs a program under the limit (its own, or the outer run's for a nested one) and hands
    // its result to read while the limit still holds. True when the limit has passed.
    bool runLimited(const QString &program, const std::function<void(const QJSValue &, const ScriptTimeLimit &)> &read);
    // Evaluates one formula's program to the cell's value; threw tells whether it ended in an
    // error, brokenByCycle whether that was at a cycle.
    QVariant evaluateFormula(const QString &program, bool *brokenByCycle, bool *threw);
    void throwCycleError(int row, int column);
    // Sets up the engine's connect so that it holds what runs that are no entering connect;
    // before the guard, whose connect passes through it.
    // Empty when it was installed, otherwise why no script of the sheet runs.
    QString installConnectionHold();
    // Whether a function connected now is held, and by what (a cell's name, or empty for the
    // sheet script).
    bool connectionsHeld() const;
    QString connectingOwner() const;
    QString heldOrderRefusal(bool *quiet);
    QString selectionText(const QTableWidgetSelectionRange &range) const;
    // A formula the trader did not enter, at a position.
    void loadFormulaAt(int row, int column, const QString &text);

    QJSEngine *m_engine = nullptr;
    ScriptCallbackGuard *m_guard = nullptr;
    QString m_holdFailure;
    quint64 m_generation = 1;
    bool m_formulasEnabled = true;
    int m_timeLimitMs = 0;
    int m_runDepth = 0;
    // The limit of the outermost run while one is under way.
    const ScriptTimeLimit *m_limit = nullptr;
    int m_evaluationDepth = 0;
    int m_cycleBreaks = 0;
    // The cells being evaluated, innermost last.
    QVector<const Cell *> m_evaluatingCells;
    // The guard's count of collected connections when they were last handed over.
    quint64 m_takenConnections = 0;
    // Where formulas were entered and await their first evaluation.
    QSet<QPair<int, int>> m_enteredCells;
    // The cell whose entering orderRefusal let an order go, until the outcome is known.
    const Cell *m_gatedCell = nullptr;
    // A run of the sheet script that the trader evaluated is under way.
    bool m_scriptEntered = false;
    // The held functions being called, innermost last.
    QVector<HeldCall> m_heldCalls;
    // The cells of the last cut of this sheet, and the mark its clipboard data carries.
    QVector<CutCell> m_cut;
    QByteArray m_cutMark;

    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_selectRowAction = nullptr;
    QAction *m_selectColumnAction = nullptr;
    QAction *m_selectAllAction = nullptr;
};
