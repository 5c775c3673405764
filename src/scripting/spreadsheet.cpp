#include "scripting/spreadsheet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJSEngine>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QQmlEngine>

#include <utility>

#include "scripting/scriptbounds.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scriptsheetobject.h"
#include "scripting/scripttimelimit.h"
#include "scripting/sheetcelldelegate.h"

namespace {

const QString InvalidText = QStringLiteral("#INVALID");

// The clipboard format that marks cells cut from a sheet: pasted, they are moved, not entered.
const QString MovedCellsFormat = QStringLiteral("application/x-orvane-sheet-cells-moved");

// The engine's connect and disconnect as the guard finds them: a function connected while the
// sheet holds connections (hold.holding()) is connected in a held version, which calls it with
// the sheet told that its orders are held. The guard connects its own function for each of
// the script's, which no script can reach, so the held version is kept on that one, under a
// symbol no script has; disconnecting it disconnects both versions.
const char *const ConnectionHoldSource = R"JS((function (hold) {
    'use strict';
    var nativeConnect = Function.prototype.connect;
    var nativeDisconnect = Function.prototype.disconnect;
    var apply = Reflect.apply;
    var defineProperty = Object.defineProperty;
    var heldKey = Symbol('held');

    function heldVersion(handler) {
        var held = handler[heldKey];
        if (held !== undefined)
            return held;
        var owner = hold.owner();
        var said = false;
        held = function () {
            hold.enter(owner, said);
            try {
                return apply(handler, this, arguments);
            } finally {
                said = hold.leave() || said;
            }
        };
        defineProperty(handler, heldKey, { value: held });
        return held;
    }

    function connect() {
        var withThis = arguments.length >= 2;
        var handler = withThis ? arguments[1] : arguments[0];
        if (typeof handler !== 'function' || !hold.holding())
            return apply(nativeConnect, this, arguments);
        var held = heldVersion(handler);
        return apply(nativeConnect, this, withThis ? [arguments[0], held] : [held]);
    }

    function disconnect() {
        var withThis = arguments.length >= 2;
        var handler = withThis ? arguments[1] : arguments[0];
        var held = typeof handler === 'function' ? handler[heldKey] : undefined;
        if (held !== undefined) {
            try {
                apply(nativeDisconnect, this, withThis ? [arguments[0], held] : [held]);
            } catch (error) {
                // Not connected to this signal in its held version.
            }
        }
        return apply(nativeDisconnect, this, arguments);
    }

    defineProperty(Function.prototype, 'connect', { value: connect, writable: true, configurable: true });
    defineProperty(Function.prototype, 'disconnect', { value: disconnect, writable: true, configurable: true });
}))JS";

// Every setting of a formula in any sheet gets the next number: a tag names one of them only.
quint64 g_formulaSerials = 0;

// A formula's script result as a cell value: a number when it converts to one, else its text,
// else "#INVALID" (undefined, null, "", arrays, objects, errors, and a result whose reading
// did not end within the limit). A result the program cannot read (a Symbol in it, a revoked
// Proxy) says why after "#INVALID".
QVariant formulaResult(const QJSValue &result, const ScriptTimeLimit &limit)
{
    if (result.isError())
        return InvalidText;
    QString refusal;
    const QVariant value = limit.variant(result, &refusal);
    if (!refusal.isEmpty())
        return Spreadsheet::tr("%1: the value cannot be read, %2").arg(InvalidText, refusal);
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (isNumber)
        return number;
    const QString text = value.toString();
    return text.isEmpty() ? QVariant(InvalidText) : QVariant(text);
}

} // namespace

// The sheet's side of the held connections, for the engine's connect alone: no script can
// reach it, so none can let its own orders go.
class SheetConnectionHold : public QObject
{
    Q_OBJECT

public:
    explicit SheetConnectionHold(Spreadsheet *sheet) : QObject(sheet), m_sheet(sheet) {}

    Q_INVOKABLE bool holding() const { return m_sheet->connectionsHeld(); }
    Q_INVOKABLE QString owner() const { return m_sheet->connectingOwner(); }
    Q_INVOKABLE void enter(const QString &owner, bool said) { m_sheet->m_heldCalls.append({owner, said}); }
    // Whether the refusal of the call's orders was said, before or during it.
    Q_INVOKABLE bool leave()
    {
        return !m_sheet->m_heldCalls.isEmpty() && m_sheet->m_heldCalls.takeLast().said;
    }

private:
    Spreadsheet *m_sheet;
};

Cell::Cell() : QTableWidgetItem(UserType)
{
}

// A copy connected nothing and sent nothing: what the original's formula did stays the
// original's.
Cell::Cell(const Cell &other)
    : QTableWidgetItem(other)
    , m_cachedValue(other.m_cachedValue)
    , m_generation(other.m_generation)
    , m_entryPending(other.m_entryPending)
{
}

Cell::~Cell()
{
    dropConnections();
}

QTableWidgetItem *Cell::clone() const
{
    return new Cell(*this);
}

Spreadsheet *Cell::sheet() const
{
    return qobject_cast<Spreadsheet *>(tableWidget());
}

QString Cell::formula() const
{
    return QTableWidgetItem::data(Qt::EditRole).toString();
}

void Cell::setFormula(const QString &formula)
{
    setData(Qt::EditRole, formula);
}

void Cell::loadFormula(const QString &formula)
{
    QTableWidgetItem::setData(Qt::EditRole, formula);
    replaceFormula(false);
}

void Cell::setData(int role, const QVariant &value)
{
    // The grid learns of every change through itemChanged and starts a new generation; a
    // cell outside a grid has nothing to tell. The grid's item model passes here when the
    // trader commits the cell's text, also unchanged (then without itemChanged).
    QTableWidgetItem::setData(role, value);
    if (role == Qt::EditRole || role == Qt::DisplayRole)
        replaceFormula(true);
}

void Cell::replaceFormula(bool entered)
{
    m_formulaSerial = ++g_formulaSerials;
    m_generation = 0;
    dropConnections();
    m_entryPending = entered;
    m_orderLeft = false;
    m_enteredValue = QVariant();
    m_orderAnswer.clear();
    m_lastRefused = false;
    if (Spreadsheet *grid = sheet(); grid && entered)
        grid->cellEntered(this);
}

void Cell::dropConnections() const
{
    // Only the engine's disconnect runs: no script code, so no limit.
    for (QJSValue &disconnect : std::exchange(m_disconnects, {}))
        disconnect.call();
}

bool Cell::needsEvaluation() const
{
    const Spreadsheet *grid = sheet();
    return !grid || (!holdsConnections() && m_generation != grid->generation());
}

QString Cell::note() const
{
    if (holdsConnections())
        return Spreadsheet::tr("The functions this formula connected stay connected, and the cell keeps its value, "
                               "until the formula is entered again.");
    if (!m_orderLeft && !m_orderAnswer.isEmpty())
        return Spreadsheet::tr("The order of this formula was not sent when it was entered: %1 Enter the formula "
                               "again to send another.")
            .arg(m_orderAnswer);
    if (!m_lastRefused)
        return QString();
    if (m_orderLeft)
        return Spreadsheet::tr("The order of this formula left when it was entered and is not sent again; the cell "
                               "shows what it showed then. Enter the formula again to send another.");
    return Spreadsheet::tr("The order of this formula was not sent: a sheet sends an order only when the formula of "
                           "its cell is entered. Enter the formula again to send it.");
}

QVariant Cell::literalValue(const QString &formula)
{
    if (formula.startsWith(QLatin1Char('\'')))
        return formula.mid(1);
    bool isNumber = false;
    const double number = formula.toDouble(&isNumber);
    if (isNumber)
        return number;
    return formula;
}

QVariant Cell::value() const
{
    Spreadsheet *grid = sheet();
    if (!grid)
        return literalValue(formula());
    if (!needsEvaluation())
        return m_cachedValue;
    if (m_evaluating)
        return QVariant();

    const quint64 generation = grid->generation();
    const QString text = formula();
    m_brokenByCycle = false;
    // Only the first evaluation after the trader entered the formula may send its orders; a
    // formula shown as text meanwhile (formulas not yet agreed to) has had its chance.
    const bool entering = std::exchange(m_entryPending, false);
    if (text.startsWith(QLatin1Char('=')) && grid->formulasEnabled()) {
        m_cachedValue = QVariant();
        m_evaluating = true;
        m_entering = entering;
        const int refusedBefore = m_refusedOrders;
        bool broken = false;
        bool threw = false;
        grid->beginCellEvaluation(this);
        QVariant result = grid->evaluateFormula(text.mid(1), &broken, &threw);
        grid->endCellEvaluation(this);
        m_evaluating = false;
        m_entering = false;
        m_brokenByCycle = broken;
        m_lastRefused = m_refusedOrders != refusedBefore;
        if (entering && (m_orderLeft || !m_orderAnswer.isEmpty())) {
            // An order call gives nothing to show; the cell says that it went, or what the
            // builder answered when it did not.
            if (m_orderLeft && !threw && result == QVariant(InvalidText))
                result = Spreadsheet::tr("Order sent");
            else if (!m_orderLeft && (threw || result == QVariant(InvalidText)))
                result = Spreadsheet::tr("Order not sent: %1").arg(m_orderAnswer);
            m_enteredValue = result;
        } else if (m_lastRefused) {
            result = m_enteredValue.isValid() ? m_enteredValue : QVariant(Spreadsheet::notSentText());
        }
        m_cachedValue = result;
    } else {
        m_lastRefused = false;
        m_cachedValue = literalValue(text);
    }
    m_generation = generation;
    return m_cachedValue;
}

QVariant Cell::data(int role) const
{
    if (role == Qt::DisplayRole) {
        const QVariant v = value();
        return v.isValid() ? QVariant(v.toString()) : QVariant(InvalidText);
    }
    if (role == Qt::TextAlignmentRole) {
        if (value().userType() != QMetaType::QString)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QTableWidgetItem::data(role);
    }
    if (role == Qt::ToolTipRole) {
        const QVariant own = QTableWidgetItem::data(role);
        if (own.isValid())
            return own;
        const QString text = note();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return QTableWidgetItem::data(role);
}

Spreadsheet::Spreadsheet(QWidget *parent) : QTableWidget(parent)
{
    setItemPrototype(new Cell);
    setItemDelegate(new SheetCellDelegate(this));
    setSelectionMode(ContiguousSelection);
    setRowCount(RowCount);
    setColumnCount(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem(QString(QChar('A' + column))));

    m_timeLimitMs = kDefaultScriptRunTimeLimitMs;
    m_engine = new QJSEngine(this);
    m_holdFailure = installConnectionHold();
    m_guard = setUpScriptEngine(m_engine, m_timeLimitMs);
    // Without the hold, a function connected by a formula read from a file could send orders.
    if (!m_holdFailure.isEmpty()) {
        qCritical("%s", qPrintable(m_holdFailure));
        ScriptTimeLimit::refuseRuns(m_engine, m_holdFailure);
    }
    // A function a formula's run queued (a promise's callback) runs later as a part of that
    // run: what it connects belongs to the cell, as what the formula connected itself.
    m_guard->setCollectingLater(true);
    // A held function called by its event runs under a tag of no cell's entering: what it
    // queues is held and refused as it is.
    m_guard->setEventTagger([this] {
        if (m_heldCalls.isEmpty())
            return QVariant();
        return QVariant(QVariantList{QVariant::fromValue(quintptr(0)), QVariant::fromValue(quint64(0)), false,
                                     QVariant::fromValue(m_generation)});
    });
    connect(m_guard, &ScriptCallbackGuard::connectionsCollectedLater, this,
            [this](const QVariant &tag) {
                // Only the callbacks of the evaluation the cell shows connect for it: one
                // queued by an earlier evaluation of the same formula connects nothing.
                const Cell *cell = cellOfTag(tag);
                const QVariantList parts = tag.toList();
                takeConnections(cell && parts.size() > 3 && cell->m_generation == parts.at(3).value<quint64>()
                                    ? cell
                                    : nullptr);
            });
    // A formula's function stopped at the limit is not connected again by the next edit.
    connect(m_guard, &ScriptCallbackGuard::callbackInterrupted, this, [this](const QString &message) {
        emit callbackInterrupted(message + QLatin1Char(' ')
                                 + tr("If a cell's formula connected it, it stays off until that formula is entered "
                                      "again."));
    });
    auto *sheetObject = new ScriptSheetObject(this, m_engine);
    m_engine->globalObject().setProperty(QStringLiteral("Sheet"), m_engine->newQObject(sheetObject));
    m_engine->evaluate(QStringLiteral("var $ = function(ref) { return Sheet.value(ref); }"), QString(), 1);
    m_engine->evaluate(QStringLiteral("var require = function(filePath) { return Sheet.require(filePath); }"),
                       QString(), 1);

    createActions();
    // Every change of a cell's formula, also by in-place editing of a position that had no
    // cell yet (whose text is set before the cell is in the grid), passes here.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        const auto *cell = dynamic_cast<const Cell *>(item);
        if (cell && cell->entryPending())
            cellEntered(cell);
        else
            invalidateValues();
    });
}

Spreadsheet::~Spreadsheet()
{
    // The cells' script values go before their engine; the engine's end disconnects everything.
    for (int row = 0; row < RowCount; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            if (const Cell *cell = cellAt(row, column))
                cell->m_disconnects.clear();
        }
    }
    // The engine goes first, while the cells its objects might name still exist.
    delete m_engine;
    m_engine = nullptr;
}

void Spreadsheet::createActions()
{
    const auto make = [this](const QString &text, const QKeySequence &shortcut) {
        auto *action = new QAction(text, this);
        action->setShortcut(shortcut);
        // Only while the grid has the focus: the formula editors beside it have their own
        // cut, copy, paste and select-all.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        return action;
    };
    m_undoAction = make(tr("Undo"), QKeySequence::Undo);
    m_undoAction->setEnabled(false);
    m_redoAction = make(tr("Redo"), QKeySequence::Redo);
    m_redoAction->setEnabled(false);
    m_cutAction = make(tr("Cut"), QKeySequence::Cut);
    connect(m_cutAction, &QAction::triggered, this, &Spreadsheet::cut);
    m_copyAction = make(tr("Copy"), QKeySequence::Copy);
    connect(m_copyAction, &QAction::triggered, this, &Spreadsheet::copy);
    m_pasteAction = make(tr("Paste"), QKeySequence::Paste);
    connect(m_pasteAction, &QAction::triggered, this, &Spreadsheet::paste);
    m_deleteAction = make(tr("Delete"), QKeySequence::Delete);
    connect(m_deleteAction, &QAction::triggered, this, &Spreadsheet::del);
    m_selectRowAction = make(tr("Select Row"), QKeySequence(Qt::SHIFT + Qt::Key_Space));
    connect(m_selectRowAction, &QAction::triggered, this, &Spreadsheet::selectCurrentRow);
    m_selectColumnAction = make(tr("Select Column"), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Space));
    connect(m_selectColumnAction, &QAction::triggered, this, &Spreadsheet::selectCurrentColumn);
    m_selectAllAction = make(tr("Select All"), QKeySequence::SelectAll);
    connect(m_selectAllAction, &QAction::triggered, this, &QAbstractItemView::selectAll);

    addActions({m_cutAction, m_copyAction, m_pasteAction, m_deleteAction, m_selectRowAction, m_selectColumnAction,
                m_selectAllAction});
}

void Spreadsheet::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_undoAction);
    menu.addAction(m_redoAction);
    menu.addSeparator();
    menu.addActions({m_cutAction, m_copyAction, m_pasteAction, m_deleteAction});
    menu.addSeparator();
    menu.addAction(m_selectAllAction);
    menu.exec(event->globalPos());
}

QString Spreadsheet::cellName(int row, int column)
{
    return QString(QChar('A' + column)) + QString::number(row + 1);
}

Cell *Spreadsheet::cellAt(int row, int column) const
{
    return static_cast<Cell *>(item(row, column));
}

QString Spreadsheet::formulaAt(int row, int column) const
{
    const Cell *cell = cellAt(row, column);
    return cell ? cell->formula() : QString();
}

void Spreadsheet::setFormulaAt(int row, int column, const QString &text)
{
    Cell *cell = cellAt(row, column);
    if (!cell) {
        cell = new Cell;
        setItem(row, column, cell);
    }
    cell->setFormula(text);
}

QString Spreadsheet::currentLocation() const
{
    return cellName(currentRow(), currentColumn());
}

QString Spreadsheet::currentFormula() const
{
    return formulaAt(currentRow(), currentColumn());
}

QVector<QStringList> Spreadsheet::formulaRows() const
{
    QVector<QStringList> rows;
    rows.reserve(RowCount);
    for (int row = 0; row < RowCount; ++row) {
        QStringList fields;
        fields.reserve(ColumnCount);
        for (int column = 0; column < ColumnCount; ++column)
            fields << formulaAt(row, column);
        rows << fields;
    }
    return rows;
}

void Spreadsheet::setFormulaRows(const QVector<QStringList> &rows)
{
    {
        const QSignalBlocker blocker(this);
        clearContents();
        for (int row = 0; row < qMin(RowCount, rows.size()); ++row) {
            const QStringList &fields = rows.at(row);
            for (int column = 0; column < qMin(ColumnCount, fields.size()); ++column) {
                auto *cell = new Cell;
                cell->loadFormula(fields.at(column));
                setItem(row, column, cell);
            }
        }
    }
    contentsReplaced();
}

void Spreadsheet::clearCells()
{
    {
        const QSignalBlocker blocker(this);
        clearContents();
    }
    contentsReplaced();
}

void Spreadsheet::contentsReplaced()
{
    // Changes made many cells at a time pass with the grid's signals blocked, so that those
    // who follow the current cell hear of it once, here.
    invalidateValues();
    if (currentRow() >= 0 && currentColumn() >= 0)
        emit cellChanged(currentRow(), currentColumn());
}

void Spreadsheet::setTimeLimit(int milliseconds)
{
    m_timeLimitMs = milliseconds;
    m_guard->setTimeLimit(milliseconds);
}

void Spreadsheet::setFormulasEnabled(bool enabled)
{
    if (m_formulasEnabled == enabled)
        return;
    m_formulasEnabled = enabled;
    invalidateValues();
}

QString Spreadsheet::scriptsRefused() const
{
    if (!m_holdFailure.isEmpty())
        return m_holdFailure;
    return m_guard->installed() ? QString() : m_guard->failure();
}

void Spreadsheet::invalidateValues()
{
    ++m_generation;
    viewport()->update();
}

void Spreadsheet::cellEntered(const Cell *cell)
{
    invalidateValues();
    if (m_enteredCells.isEmpty())
        QMetaObject::invokeMethod(this, &Spreadsheet::evaluateEnteredCells, Qt::QueuedConnection);
    m_enteredCells.insert(qMakePair(cell->row(), cell->column()));
}

void Spreadsheet::evaluateEnteredCells()
{
    for (const auto &position : std::exchange(m_enteredCells, {})) {
        const Cell *cell = cellAt(position.first, position.second);
        if (cell && cell->entryPending())
            cell->value();
    }
}

void Spreadsheet::beginCellEvaluation(const Cell *cell)
{
    takeConnections(m_evaluatingCells.isEmpty() ? nullptr : m_evaluatingCells.constLast());
    m_evaluatingCells.append(cell);
}

void Spreadsheet::endCellEvaluation(const Cell *cell)
{
    takeConnections(cell);
    m_evaluatingCells.removeLast();
}

void Spreadsheet::takeConnections(const Cell *owner)
{
    if (m_guard->collectedConnections() == m_takenConnections)
        return;
    m_takenConnections = m_guard->collectedConnections();
    QJSValue disconnect = m_guard->takeCollected();
    if (owner)
        owner->m_disconnects.append(disconnect);
    else
        disconnect.call();
}

QString Spreadsheet::installConnectionHold()
{
    auto *hold = new SheetConnectionHold(this);
    QQmlEngine::setObjectOwnership(hold, QQmlEngine::CppOwnership);
    QJSValue install = m_engine->evaluate(QString::fromUtf8(ConnectionHoldSource));
    if (install.isCallable())
        install = install.call({m_engine->newQObject(hold)});
    if (!install.isError())
        return QString();
    return tr("No script runs in this sheet: the hold on its connections could not be installed (%1).")
        .arg(install.toString());
}

bool Spreadsheet::connectionsHeld() const
{
    // What a held function connects is held in turn.
    if (!m_heldCalls.isEmpty())
        return true;
    if (!m_evaluatingCells.isEmpty())
        return !m_evaluatingCells.constLast()->m_entering;
    if (m_runDepth > 0)
        return !m_scriptEntered;
    // A function a run left to run later (a promise's callback) connects as that run did: armed
    // only for the entering of its cell's formula. So a formula read from a file, or a held
    // function, cannot arm a function by queuing the connect.
    const QVariant tag = ScriptTimeLimit::currentTag(m_engine);
    if (tag.isValid())
        return !(cellOfTag(tag) && tag.toList().at(2).toBool());
    return false;
}

QString Spreadsheet::connectingOwner() const
{
    if (!m_heldCalls.isEmpty())
        return m_heldCalls.constLast().owner;
    if (!m_evaluatingCells.isEmpty()) {
        const Cell *cell = m_evaluatingCells.constLast();
        return cellName(cell->row(), cell->column());
    }
    if (m_runDepth == 0) {
        if (const Cell *cell = cellOfTag(ScriptTimeLimit::currentTag(m_engine)))
            return cellName(cell->row(), cell->column());
    }
    return QString();
}

QString Spreadsheet::heldOrderRefusal(bool *quiet)
{
    HeldCall &call = m_heldCalls.last();
    const QString why = call.owner.isEmpty()
        ? tr("not sent. A function the sheet script connected as its file was opened sends no orders; evaluate "
             "the sheet script in its editor to connect functions that may.")
        : tr("not sent. A function the formula of %1 connected when it was not entered (read from a file, moved, "
             "or evaluated again) sends no orders until that formula is entered.")
              .arg(call.owner);
    if (quiet)
        *quiet = call.said;
    if (!call.said) {
        call.said = true;
        emit ordersHeld(tr("Order %1").arg(why));
    }
    return why;
}

QVariant Spreadsheet::runTag() const
{
    const Cell *cell = m_evaluatingCells.isEmpty() ? nullptr : m_evaluatingCells.constLast();
    return QVariantList{QVariant::fromValue(quintptr(cell)), QVariant::fromValue(cell ? cell->m_formulaSerial : 0),
                        cell && cell->m_entering, QVariant::fromValue(m_generation)};
}

const Cell *Spreadsheet::cellOfTag(const QVariant &tag) const
{
    const QVariantList parts = tag.toList();
    if (parts.size() != 4)
        return nullptr;
    const auto address = parts.at(0).value<quintptr>();
    const quint64 serial = parts.at(1).value<quint64>();
    if (address == 0)
        return nullptr;
    for (int row = 0; row < RowCount; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            const Cell *cell = cellAt(row, column);
            if (quintptr(cell) == address)
                return cell->m_formulaSerial == serial ? cell : nullptr;
        }
    }
    return nullptr;
}

QString Spreadsheet::orderRefusal(bool *quiet)
{
    m_gatedCell = nullptr;
    // A function whose connection is held, called by its event or within a run.
    if (!m_heldCalls.isEmpty())
        return heldOrderRefusal(quiet);
    // A function a run of the sheet queued (a promise's callback) is a part of that run: its
    // order leaves only when that run was the entering of its cell's formula, once.
    if (m_runDepth == 0) {
        const QVariant tag = ScriptTimeLimit::currentTag(m_engine);
        if (!tag.isValid())
            // No run of the sheet: a function connected to a table, called by its event.
            return QString();
        const Cell *cell = cellOfTag(tag);
        if (cell && tag.toList().at(2).toBool()) {
            // It has not left yet: the builder may still refuse it.
            m_gatedCell = cell;
            return QString();
        }
        return tr("not sent. A function that a formula's run left to run later (a promise's callback) sends "
                  "orders only as a part of the entering of that formula.");
    }
    // The cell whose formula makes the call, not one whose formula reads it: each cell's
    // entering sends only its own orders.
    const Cell *cell = m_evaluatingCells.isEmpty() ? nullptr : m_evaluatingCells.constLast();
    if (!cell)
        return tr("not sent. A sheet sends an order only when the formula of its cell is entered, or from a "
                  "function connected to a table's signal.");
    if (cell->m_entering) {
        // It has not left yet: the builder may still refuse it.
        m_gatedCell = cell;
        return QString();
    }
    ++cell->m_refusedOrders;
    return tr("not sent again. The order of %1 leaves only when its formula is entered; enter the formula again "
              "to send it.")
        .arg(cellName(cell->row(), cell->column()));
}

void Spreadsheet::orderOutcome(const QString &answer)
{
    const Cell *cell = std::exchange(m_gatedCell, nullptr);
    if (!cell)
        return;
    if (answer.isEmpty())
        cell->m_orderLeft = true;
    else
        cell->m_orderAnswer = answer;
}

QString Spreadsheet::notSentText()
{
    return tr("Order not sent: enter the formula again to send it");
}

bool Spreadsheet::runLimited(const QString &program,
                             const std::function<void(const QJSValue &, const ScriptTimeLimit &)> &read)
{
    bool expired = false;
    // A held function stopped by the limit did not say that it ended.
    const int heldCalls = m_heldCalls.size();
    ++m_runDepth;
    if (m_limit) {
        read(evaluateScript(m_engine, program), *m_limit);
        expired = m_limit->expired();
    } else {
        ScriptTimeLimit limit(m_engine, m_timeLimitMs);
        limit.setTag(runTag());
        m_limit = &limit;
        read(evaluateScript(m_engine, program), limit);
        m_limit = nullptr;
        expired = limit.expired();
    }
    --m_runDepth;
    m_heldCalls.resize(heldCalls);
    return expired;
}

Spreadsheet::Run Spreadsheet::run(const QString &program)
{
    Run run;
    run.interrupted = runLimited(program, [&run](const QJSValue &result, const ScriptTimeLimit &limit) {
        run.result = result;
        run.text = limit.text(result);
    });
    return run;
}

Spreadsheet::Run Spreadsheet::runEntered(const QString &program)
{
    const bool wasEntered = std::exchange(m_scriptEntered, true);
    const Run entered = run(program);
    m_scriptEntered = wasEntered;
    return entered;
}

Spreadsheet::Run Spreadsheet::preview(const QString &program)
{
    const Cell *outer = m_evaluatingCells.isEmpty() ? nullptr : m_evaluatingCells.constLast();
    takeConnections(outer);
    const bool wasCollecting = m_guard->isCollecting();
    m_guard->setCollecting(true);
    const Run previewed = run(program);
    m_guard->setCollecting(wasCollecting);
    takeConnections(nullptr);
    return previewed;
}

QVariant Spreadsheet::evaluateFormula(const QString &program, bool *brokenByCycle, bool *threw)
{
    const int cycleBreaksBefore = m_cycleBreaks;
    ++m_evaluationDepth;
    bool isError = false;
    QVariant value;
    // What a formula connects is its cell's until the cell's formula changes (a sheet
    // script's stays).
    const bool wasCollecting = m_guard->isCollecting();
    m_guard->setCollecting(true);
    runLimited(program, [&isError, &value](const QJSValue &result, const ScriptTimeLimit &limit) {
        isError = result.isError();
        value = formulaResult(result, limit);
    });
    m_guard->setCollecting(wasCollecting);
    --m_evaluationDepth;
    *brokenByCycle = isError && m_cycleBreaks != cycleBreaksBefore;
    *threw = isError;
    return value;
}

void Spreadsheet::throwCycleError(int row, int column)
{
    ++m_cycleBreaks;
    // Only a script that is running can take an exception; from C++ the value is just invalid.
    if (m_runDepth > 0)
        m_engine->throwError(tr("Circular reference to %1").arg(cellName(row, column)));
}

QVariant Spreadsheet::referenceValue(int row, int column)
{
    if (row < 0 || row >= RowCount || column < 0 || column >= ColumnCount)
        return QVariant();
    const Cell *cell = cellAt(row, column);
    if (!cell)
        return QVariant();
    if (cell->isEvaluating() || m_evaluationDepth >= MaxReferenceDepth) {
        throwCycleError(row, column);
        return QVariant();
    }
    const QVariant value = cell->value();
    if (cell->brokenByCycle()) {
        throwCycleError(row, column);
        return QVariant();
    }
    return value;
}

void Spreadsheet::recalculate()
{
    invalidateValues();
}

QString Spreadsheet::selectionText(const QTableWidgetSelectionRange &range) const
{
    QStringList lines;
    for (int row = range.topRow(); row >= 0 && row <= range.bottomRow(); ++row) {
        QStringList fields;
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column)
            fields << formulaAt(row, column);
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void Spreadsheet::copy()
{
    QApplication::clipboard()->setText(selectionText(selectedRanges().value(0)));
}

// Cut cells are moved, not entered, where they are pasted: their clipboard data says so, and
// the sheet keeps what their enterings left (an order that left, what they showed) for the
// first paste here.
void Spreadsheet::cut()
{
    const QTableWidgetSelectionRange range = selectedRanges().value(0);
    static quint64 cuts = 0;
    m_cutMark = QByteArray::number(quintptr(this)) + '-' + QByteArray::number(++cuts);
    m_cut.clear();
    for (int row = range.topRow(); row >= 0 && row <= range.bottomRow(); ++row) {
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
            if (const Cell *cell = cellAt(row, column))
                m_cut.append({row - range.topRow(), column - range.leftColumn(), cell->formula(), cell->m_orderLeft,
                              cell->m_enteredValue, cell->m_orderAnswer});
        }
    }
    auto *data = new QMimeData;
    data->setText(selectionText(range));
    data->setData(MovedCellsFormat, m_cutMark);
    QApplication::clipboard()->setMimeData(data);
    del();
}

void Spreadsheet::del()
{
    const QList<QTableWidgetItem *> items = selectedItems();
    if (items.isEmpty())
        return;
    {
        const QSignalBlocker blocker(this);
        for (QTableWidgetItem *item : items)
            delete takeItem(item->row(), item->column());
    }
    contentsReplaced();
}

void Spreadsheet::loadFormulaAt(int row, int column, const QString &text)
{
    Cell *cell = cellAt(row, column);
    if (!cell) {
        cell = new Cell;
        setItem(row, column, cell);
    }
    cell->loadFormula(text);
}

void Spreadsheet::paste()
{
    QTableWidgetSelectionRange range = selectedRanges().value(0);
    int top = range.topRow();
    int left = range.leftColumn();
    // With nothing selected the text goes to the current cell, if there is one.
    if (top < 0 || left < 0) {
        top = currentRow();
        left = currentColumn();
    }
    if (top < 0 || left < 0)
        return;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const bool moved = data && data->hasFormat(MovedCellsFormat);
    const bool movedFromHere = moved && !m_cutMark.isEmpty() && data->data(MovedCellsFormat) == m_cutMark;
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    {
        const QSignalBlocker blocker(this);
        for (int i = 0; i < lines.size() && top + i < RowCount; ++i) {
            const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
            for (int j = 0; j < fields.size() && left + j < ColumnCount; ++j) {
                if (moved)
                    loadFormulaAt(top + i, left + j, fields.at(j));
                else
                    setFormulaAt(top + i, left + j, fields.at(j));
            }
        }
        // What the cells' enterings left moves with them, once.
        if (movedFromHere) {
            for (const CutCell &was : qAsConst(m_cut)) {
                const Cell *cell = cellAt(top + was.row, left + was.column);
                if (!cell || cell->formula() != was.formula)
                    continue;
                cell->m_orderLeft = was.orderLeft;
                cell->m_enteredValue = was.enteredValue;
                cell->m_orderAnswer = was.orderAnswer;
            }
            m_cut.clear();
            m_cutMark.clear();
        }
    }
    contentsReplaced();
}

void Spreadsheet::selectCurrentRow()
{
    selectRow(currentRow());
}

void Spreadsheet::selectCurrentColumn()
{
    selectColumn(currentColumn());
}

#include "spreadsheet.moc"
