// The spreadsheet grid: what a formula shows and how it aligns, `$` references and ranges,
// reference cycles, evaluation once per change (never per paint), the time limit, formulas
// held as text until the user allows them, the connections of runs that are no entering, held
// from sending orders, the grid's edit commands and the ".tab"/".js" pair.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJSEngine>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "scripting/sheetfile.h"
#include "scripting/spreadsheet.h"
#include "support/testfiles.h"

class tst_spreadsheet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cellShowsItsValue_data();
    void cellShowsItsValue();
    void referencesFollowChanges();
    void references_data();
    void references();
    void cyclesShowInvalid_data();
    void cyclesShowInvalid();
    void deepChainIsCutOff();
    void formulaRunsOncePerChange();
    void endlessFormulaIsInterrupted_data();
    void endlessFormulaIsInterrupted();
    void connectingCellConnectsOnce();
    void endlessHandlersHoldOneLimitPerEvent();
    void connectionsOverManyRunsWithCollection();
    void heldConnectionsOverManyRunsWithCollection();
    void disabledFormulasShowTheirText();
    void requireRunsAFile();
    void copyPasteAndDelete();
    void gridActions();

    void basePath_data();
    void basePath();
    void emptySheetWritesBlankTab();
    void roundTripKeepsFormulas();
    void longTabFillsTheGrid();
    void formulasWithBreaksAreNamed();
    void failedWritesAreReported();

private:
    QString show(int row, int column) const;
    bool rightAligned(int row, int column) const;
    // Paints the grid's viewport now, as the window system would.
    void paint();
    // Gives the sheet's scripts "Emitter", an object whose objectNameChanged the test emits.
    void addEmitter(QObject *emitter);

    std::unique_ptr<Spreadsheet> m_sheet;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_spreadsheet::init()
{
    m_sheet = std::make_unique<Spreadsheet>();
    m_sheet->resize(800, 600);
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void tst_spreadsheet::cleanup()
{
    m_sheet.reset();
    m_folder.reset();
}

QString tst_spreadsheet::show(int row, int column) const
{
    return m_sheet->model()->index(row, column).data(Qt::DisplayRole).toString();
}

bool tst_spreadsheet::rightAligned(int row, int column) const
{
    const int alignment = m_sheet->model()->index(row, column).data(Qt::TextAlignmentRole).toInt();
    return (alignment & Qt::AlignRight) != 0;
}

void tst_spreadsheet::paint()
{
    m_sheet->viewport()->repaint();
}

void tst_spreadsheet::addEmitter(QObject *emitter)
{
    QQmlEngine::setObjectOwnership(emitter, QQmlEngine::CppOwnership);
    m_sheet->engine()->globalObject().setProperty(QStringLiteral("Emitter"), m_sheet->engine()->newQObject(emitter));
}

void tst_spreadsheet::cellShowsItsValue_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("right");

    QTest::newRow("number") << "12" << "12" << true;
    QTest::newRow("quoted number is text") << "'12" << "12" << false;
    QTest::newRow("text") << "abc" << "abc" << false;
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("sum") << "=1+2" << "3" << true;
    QTest::newRow("infinity") << "=1/0" << "inf" << true;
    QTest::newRow("true is 1") << "=1==1" << "1" << true;
    QTest::newRow("numeric string is a number") << "=\"12\"" << "12" << true;
    QTest::newRow("unknown name") << "=undefinedName" << "#INVALID" << false;
    QTest::newRow("empty string") << "=\"\"" << "#INVALID" << false;
    QTest::newRow("array") << "=[1, 2]" << "#INVALID" << false;
    QTest::newRow("syntax error") << "=1 +* 2" << "#INVALID" << false;
    QTest::newRow("text result") << "=\"a\" + \"b\"" << "ab" << false;
}

void tst_spreadsheet::cellShowsItsValue()
{
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    QFETCH(bool, right);

    m_sheet->setFormulaAt(2, 1, formula);
    QCOMPARE(show(2, 1), shown);
    QCOMPARE(rightAligned(2, 1), right);
    QCOMPARE(m_sheet->formulaAt(2, 1), formula);
}

void tst_spreadsheet::referencesFollowChanges()
{
    m_sheet->setFormulaAt(0, 0, QStringLiteral("2"));
    m_sheet->setFormulaAt(1, 0, QStringLiteral("3"));
    m_sheet->setFormulaAt(0, 1, QStringLiteral("=$(\"A1\") + $(\"A2\")"));
    QCOMPARE(show(0, 1), QStringLiteral("5"));

    // An edit of A1 as the in-place editor makes it, with no Calculate.
    m_sheet->model()->setData(m_sheet->model()->index(0, 0), QStringLiteral("4"), Qt::EditRole);
    QCOMPARE(show(0, 1), QStringLiteral("7"));

    // A cell that did not exist yet is made by the edit and seen too.
    m_sheet->setFormulaAt(0, 2, QStringLiteral("=$(\"D1\") * 2"));
    QCOMPARE(show(0, 2), QStringLiteral("nan"));
    m_sheet->model()->setData(m_sheet->model()->index(0, 3), QStringLiteral("21"), Qt::EditRole);
    QCOMPARE(show(0, 2), QStringLiteral("42"));
}

void tst_spreadsheet::references_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");

    QTest::newRow("one cell") << "$('A1')" << "1";
    QTest::newRow("lower case") << "$('b2')" << "4";
    QTest::newRow("range row by row") << "$('A1:B2')" << "[1,2,3,4]";
    QTest::newRow("reversed range") << "$('B2:A1')" << "[1,2,3,4]";
    QTest::newRow("one-cell range is bare") << "$('A1:A1')" << "1";
    QTest::newRow("blank list") << "$('A1 B1')" << "[1,2]";
    QTest::newRow("comma list") << "$('A1,B1')" << "[1,2]";
    QTest::newRow("bar list") << "$('A1|B1')" << "[1,2]";
    QTest::newRow("negated") << "$('-B2')" << "-4";
    QTest::newRow("negated text") << "$('-C1')" << "undefined";
    QTest::newRow("text cell") << "$('C1')" << "\"x\"";
    QTest::newRow("empty position") << "$('E5')" << "undefined";
    QTest::newRow("beyond Z") << "$('AA1')" << "undefined";
    QTest::newRow("row 0") << "$('A0')" << "undefined";
    QTest::newRow("too short") << "$('A')" << "undefined";
    QTest::newRow("nothing") << "$('')" << "[]";
    QTest::newRow("two colons") << "$('A1:B1:C1')" << "[]";
    QTest::newRow("rows clamp to 52") << "$('A1:A60').length" << "52";
    QTest::newRow("columns clamp to Z") << "$('Y1:[1').length" << "2";
    QTest::newRow("empty positions in a range") << "$('B2:C2')" << "[4,null]";
}

void tst_spreadsheet::references()
{
    QFETCH(QString, expression);
    QFETCH(QString, result);

    m_sheet->setFormulaAt(0, 0, QStringLiteral("1"));
    m_sheet->setFormulaAt(0, 1, QStringLiteral("2"));
    m_sheet->setFormulaAt(1, 0, QStringLiteral("3"));
    m_sheet->setFormulaAt(1, 1, QStringLiteral("=1+3"));
    m_sheet->setFormulaAt(0, 2, QStringLiteral("'x"));
    const Spreadsheet::Run run = m_sheet->run(QStringLiteral("var r = %1; r === undefined ? 'undefined' : "
                                                             "JSON.stringify(r)")
                                                  .arg(expression));
    QVERIFY2(!run.result.isError(), qPrintable(run.result.toString()));
    QCOMPARE(run.result.toString(), result);
}

void tst_spreadsheet::cyclesShowInvalid_data()
{
    QTest::addColumn<QStringList>("formulas");   // A1, B1, C1, D1
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("itself") << QStringList{"=$('A1')", "", "", "=5"} << QStringList{"#INVALID", "", "", "5"};
    QTest::newRow("through another")
        << QStringList{"=$('B1') + 1", "=$('A1') + 1", "", "=5"} << QStringList{"#INVALID", "#INVALID", "", "5"};
    QTest::newRow("reading a cycle") << QStringList{"=$('A1:B1')", "7", "=$('A1')", "=$('B1')"}
                                     << QStringList{"#INVALID", "7", "#INVALID", "7"};
    QTest::newRow("caught by the formula") << QStringList{"=try { $('A1') } catch (e) { 3 }", "", "", ""}
                                           << QStringList{"3", "", "", ""};
}

void tst_spreadsheet::cyclesShowInvalid()
{
    QFETCH(QStringList, formulas);
    QFETCH(QStringList, shown);

    for (int column = 0; column < formulas.size(); ++column)
        m_sheet->setFormulaAt(0, column, formulas.at(column));
    paint();
    for (int column = 0; column < shown.size(); ++column)
        QCOMPARE(show(0, column), shown.at(column));
    // The same, read in the other order after a change.
    m_sheet->recalculate();
    for (int column = shown.size() - 1; column >= 0; --column)
        QCOMPARE(show(0, column), shown.at(column));
}

void tst_spreadsheet::deepChainIsCutOff()
{
    // Each cell reads the next one down its column, then on into the next column: a chain of
    // 520 references, far beyond the depth cap.
    const int length = 520;
    for (int i = 0; i < length; ++i) {
        const int next = i + 1;
        const QString ref = Spreadsheet::cellName(next % Spreadsheet::RowCount, next / Spreadsheet::RowCount);
        m_sheet->setFormulaAt(i % Spreadsheet::RowCount, i / Spreadsheet::RowCount,
                              i + 1 < length ? QStringLiteral("=$('%1') + 1").arg(ref) : QStringLiteral("1"));
    }
    QCOMPARE(show(0, 0), QStringLiteral("#INVALID"));
    // Deep enough from the end, the chain has values.
    const int i = length - 10;
    QCOMPARE(show(i % Spreadsheet::RowCount, i / Spreadsheet::RowCount), QStringLiteral("10"));
}

void tst_spreadsheet::formulaRunsOncePerChange()
{
    m_sheet->engine()->evaluate(QStringLiteral("var calls = 0; function count() { return ++calls; }"));
    const auto calls = [this] { return m_sheet->engine()->globalObject().property("calls").toInt(); };
    m_sheet->setFormulaAt(0, 0, QStringLiteral("=count()"));
    m_sheet->setFormulaAt(1, 0, QStringLiteral("=$('A1') * 10"));
    m_sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sheet.get()));
    paint();
    paint();
    QCOMPARE(show(1, 0), QStringLiteral("10"));
    QCOMPARE(calls(), 1);

    // An edit anywhere is a change: one more evaluation however often the grid paints.
    m_sheet->setFormulaAt(5, 5, QStringLiteral("x"));
    paint();
    paint();
    QCOMPARE(show(0, 0), QStringLiteral("2"));
    QCOMPARE(calls(), 2);

    m_sheet->recalculate();
    paint();
    QCOMPARE(show(1, 0), QStringLiteral("30"));
    QCOMPARE(calls(), 3);
}

void tst_spreadsheet::endlessFormulaIsInterrupted_data()
{
    QTest::addColumn<QString>("formula");

    QTest::newRow("endless loop") << "=while (true) {}";
    // The value is script code as well when the cell reads it.
    QTest::newRow("endless getter") << "=({ get a() { while (true) {} } })";
    QTest::newRow("Proxy with an endless trap") << "=new Proxy({}, { ownKeys: function () { while (true) {} } })";
    QTest::newRow("from a cell with an endless getter") << "=$('C1')";
}

void tst_spreadsheet::endlessFormulaIsInterrupted()
{
    QFETCH(QString, formula);
    m_sheet->setTimeLimit(200);
    m_sheet->setFormulaAt(0, 2, QStringLiteral("=({ get a() { while (true) {} } })"));
    m_sheet->setFormulaAt(0, 0, formula);
    m_sheet->setFormulaAt(0, 1, QStringLiteral("=6 * 7"));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(show(0, 0), QStringLiteral("#INVALID"));
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(show(0, 1), QStringLiteral("42"));
    const Spreadsheet::Run run = m_sheet->run(QStringLiteral("for (;;) {}"));
    QVERIFY(run.interrupted);
    QVERIFY(run.result.isError());
    QVERIFY(run.text.isNull());
}

// A cell whose formula connected a function keeps it connected, once, and is not evaluated
// again however often the sheet is edited, shown or not.
void tst_spreadsheet::connectingCellConnectsOnce()
{
    QObject emitter;
    addEmitter(&emitter);
    m_sheet->engine()->evaluate(QStringLiteral("var count = 0;"));
    m_sheet->setFormulaAt(0, 0, QStringLiteral("=Emitter.objectNameChanged.connect(function () { ++count; }), 1"));
    QCOMPARE(show(0, 0), QStringLiteral("1"));
    for (int edit = 0; edit < 3; ++edit) {
        m_sheet->setFormulaAt(1, 1, QString::number(edit));
        // As the painting reads it.
        QCOMPARE(show(0, 0), QStringLiteral("1"));
    }
    // An edit after which nothing reads the cell.
    m_sheet->setFormulaAt(1, 1, QStringLiteral("x"));
    QCoreApplication::processEvents();
    emitter.setObjectName(QStringLiteral("price"));
    QCOMPARE(m_sheet->engine()->globalObject().property(QStringLiteral("count")).toInt(), 1);
}

// However many cells connect an endless handler and however often the sheet was edited, one
// event (a price update emitting several signals) holds the thread for one limit, and says which
// handler it stopped.
void tst_spreadsheet::endlessHandlersHoldOneLimitPerEvent()
{
    constexpr int LimitMs = 1000;
    QObject emitter;
    addEmitter(&emitter);
    m_sheet->setTimeLimit(LimitMs);
    QSignalSpy stops(m_sheet.get(), &Spreadsheet::callbackInterrupted);
    for (int row = 0; row < 3; ++row)
        m_sheet->setFormulaAt(
            row, 0,
            QStringLiteral("=Emitter.objectNameChanged.connect(function onPrice%1() { for (;;) {} }), 1").arg(row));
    for (int edit = 0; edit < 3; ++edit) {
        m_sheet->setFormulaAt(5, 5, QString::number(edit));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(show(row, 0), QStringLiteral("1"));
    }
    QCoreApplication::processEvents();
    for (int update = 0; update < 3; ++update) {
        QElapsedTimer hold;
        hold.start();
        emitter.setObjectName(QStringLiteral("bid %1").arg(update));
        emitter.setObjectName(QStringLiteral("ask %1").arg(update));
        QVERIFY2(hold.elapsed() < LimitMs + 1000, qPrintable(QString::number(hold.elapsed())));
        QCOMPARE(stops.count(), update + 1);
        QVERIFY(stops.constLast().constFirst().toString().contains(QStringLiteral("onPrice")));
        QCoreApplication::processEvents();
    }
    // Each update stopped another one.
    QSet<QString> stopped;
    for (const QList<QVariant> &stop : qAsConst(stops))
        stopped.insert(stop.constFirst().toString());
    QCOMPARE(stopped.size(), 3);
}

// What each formula connected is held by its cell, as script values: over many enterings,
// edits elsewhere, Calculate and deletions, with the collector run between, every function is
// connected exactly while its cell's formula stands, once.
void tst_spreadsheet::connectionsOverManyRunsWithCollection()
{
    QObject emitter;
    addEmitter(&emitter);
    QJSEngine *engine = m_sheet->engine();
    engine->evaluate(QStringLiteral("var count = 0, runs = 0;"));
    const auto count = [engine] { return engine->globalObject().property(QStringLiteral("count")).toInt(); };
    int expected = 0;
    for (int run = 0; run < 60; ++run) {
        // Entered afresh: the function of the formula before goes.
        m_sheet->setFormulaAt(0, 0, QStringLiteral("=++runs, Emitter.objectNameChanged.connect(function () { ++count; }), "
                                                   "%1")
                                        .arg(run));
        QCOMPARE(show(0, 0), QString::number(run));
        // A cell that reads it does not run it again.
        m_sheet->setFormulaAt(1, 0, QStringLiteral("=$('A1') + 1"));
        QCOMPARE(show(1, 0), QString::number(run + 1));
        engine->collectGarbage();
        m_sheet->setFormulaAt(2, 2, QString::number(run));
        m_sheet->recalculate();
        paint();
        engine->collectGarbage();
        emitter.setObjectName(QStringLiteral("price %1").arg(run));
        QCOMPARE(count(), ++expected);
        if (run % 10 == 9) {
            m_sheet->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
            m_sheet->del();
            m_sheet->clearSelection();
            engine->collectGarbage();
            emitter.setObjectName(QStringLiteral("after %1").arg(run));
            QCOMPARE(count(), expected);
        }
    }
    QCOMPARE(engine->globalObject().property(QStringLiteral("runs")).toInt(), 60);
}

namespace {

// What the sheet answers an order sent now, for the sheet's scripts as "Gate.order()": empty
// when it may go.
class OrderGate : public QObject
{
    Q_OBJECT

public:
    explicit OrderGate(Spreadsheet *sheet) : m_sheet(sheet) {}
    Q_INVOKABLE QString order() { return m_sheet->orderRefusal(); }

private:
    Spreadsheet *m_sheet;
};

} // namespace

// A function connected by a formula read from a file, moved, or evaluated again, or by a sheet
// script run as a file opens, is called on its events, but its orders are refused and said once
// per function; the function of a formula the trader entered may send. Over many openings,
// enterings and moves with the collector run between, each live connection is called once per
// event with its own answer, and a script's disconnect finds a held function too.
void tst_spreadsheet::heldConnectionsOverManyRunsWithCollection()
{
    QObject emitter;
    addEmitter(&emitter);
    OrderGate gate(m_sheet.get());
    QQmlEngine::setObjectOwnership(&gate, QQmlEngine::CppOwnership);
    QJSEngine *engine = m_sheet->engine();
    engine->globalObject().setProperty(QStringLiteral("Gate"), engine->newQObject(&gate));
    engine->evaluate(QStringLiteral("var answers = [];"));
    QSignalSpy said(m_sheet.get(), &Spreadsheet::ordersHeld);
    // Connected without and with an object for "this".
    const QStringList formulas{
        QStringLiteral("=Emitter.objectNameChanged.connect(function trade() { answers.push(Gate.order() === '' ? "
                       "'sent' : 'held'); }), 1"),
        QStringLiteral("=Emitter.objectNameChanged.connect({ side: 'B' }, function trade() { answers.push(this.side "
                       "+ (Gate.order() === '' ? 'sent' : 'held')); }), 1")};
    // The answers of one event, in order.
    int event = 0;
    const auto answers = [&] {
        engine->evaluate(QStringLiteral("answers = [];"));
        emitter.setObjectName(QStringLiteral("price %1").arg(++event));
        return engine->evaluate(QStringLiteral("answers.join()")).toString();
    };

    for (int run = 0; run < 20; ++run) {
        const QString formula = formulas.at(run % 2);
        // The answer of one function, which says its "this" in the second form.
        const QString sent = run % 2 ? QStringLiteral("Bsent") : QStringLiteral("sent");
        const QString held = run % 2 ? QStringLiteral("Bheld") : QStringLiteral("held");
        said.clear();
        m_sheet->setFormulaRows(QVector<QStringList>{QStringList{formula}});
        QCOMPARE(show(0, 0), QStringLiteral("1"));
        engine->collectGarbage();
        QCOMPARE(answers(), held);
        QCOMPARE(answers(), held);
        QCOMPARE(said.count(), 1);
        QVERIFY(said.constFirst().constFirst().toString().contains(QStringLiteral("formula of A1")));

        m_sheet->setFormulaAt(0, 0, formula);
        QCOMPARE(show(0, 0), QStringLiteral("1"));
        engine->collectGarbage();
        QCOMPARE(answers(), sent);

        // Moved, it is held again; the trader's copy elsewhere is not.
        m_sheet->setCurrentCell(0, 0);
        m_sheet->cut();
        m_sheet->setCurrentCell(2, 1);
        m_sheet->paste();
        QCOMPARE(show(2, 1), QStringLiteral("1"));
        engine->collectGarbage();
        QCOMPARE(answers(), held);
        m_sheet->setCurrentCell(2, 1);
        m_sheet->copy();
        m_sheet->setCurrentCell(3, 1);
        m_sheet->paste();
        QCOMPARE(show(3, 1), QStringLiteral("1"));
        QCOMPARE(answers(), held + "," + sent);
        m_sheet->clearCells();
        engine->collectGarbage();
        QCOMPARE(answers(), QString());
        QCOMPARE(said.count(), 2);
    }

    // The sheet script run as a file opens holds what it connects, and its disconnect finds it.
    m_sheet->run(QStringLiteral("function later() { answers.push(Gate.order() === '' ? 'sent' : 'held'); }\n"
                                "Emitter.objectNameChanged.connect(later);"));
    QCOMPARE(answers(), QStringLiteral("held"));
    m_sheet->run(QStringLiteral("Emitter.objectNameChanged.disconnect(later);"));
    QCOMPARE(answers(), QString());
    m_sheet->runEntered(QStringLiteral("Emitter.objectNameChanged.connect(later);"));
    QCOMPARE(answers(), QStringLiteral("sent"));
}

void tst_spreadsheet::disabledFormulasShowTheirText()
{
    m_sheet->engine()->evaluate(QStringLiteral("var calls = 0; function count() { return ++calls; }"));
    m_sheet->setFormulasEnabled(false);
    m_sheet->setFormulaAt(0, 0, QStringLiteral("=count() + 1"));
    m_sheet->setFormulaAt(0, 1, QStringLiteral("12"));
    QCOMPARE(show(0, 0), QStringLiteral("=count() + 1"));
    QVERIFY(!rightAligned(0, 0));
    QCOMPARE(show(0, 1), QStringLiteral("12"));
    QCOMPARE(m_sheet->engine()->globalObject().property("calls").toInt(), 0);

    m_sheet->setFormulasEnabled(true);
    QCOMPARE(show(0, 0), QStringLiteral("2"));
}

void tst_spreadsheet::requireRunsAFile()
{
    const QString library = m_folder->filePath(QStringLiteral("lib.js"));
    QVERIFY(writeFile(library, "function twice(x) { return 2 * x; }\nvar greeting = \"gr\\u00fc\\u00df\";\n"));
    m_sheet->setFormulaAt(0, 0, QStringLiteral("=require(\"%1\"); twice(21)").arg(library));
    QCOMPARE(show(0, 0), QStringLiteral("42"));
    // Its globals stay in the sheet's engine.
    m_sheet->setFormulaAt(0, 1, QStringLiteral("=greeting"));
    QCOMPARE(show(0, 1), QStringLiteral("grüß"));
    // A file that is not there does nothing.
    m_sheet->setFormulaAt(0, 2, QStringLiteral("=require(\"%1\"); 5").arg(m_folder->filePath("missing.js")));
    QCOMPARE(show(0, 2), QStringLiteral("5"));
}

void tst_spreadsheet::copyPasteAndDelete()
{
    m_sheet->setFormulaAt(0, 0, QStringLiteral("1"));
    m_sheet->setFormulaAt(1, 1, QStringLiteral("=$('A1') + 1"));
    m_sheet->setFormulaAt(2, 2, QStringLiteral("=$('D4')"));
    m_sheet->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    m_sheet->copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t\n\t=$('A1') + 1"));

    m_sheet->clearSelection();
    m_sheet->setRangeSelected(QTableWidgetSelectionRange(2, 2, 2, 2), true);
    m_sheet->paste();
    QCOMPARE(m_sheet->formulaAt(2, 2), QStringLiteral("1"));
    QCOMPARE(m_sheet->formulaAt(3, 3), QStringLiteral("=$('A1') + 1"));
    QCOMPARE(show(3, 3), QStringLiteral("2"));
    // Pasting near the edge drops what falls outside the grid.
    m_sheet->clearSelection();
    m_sheet->setRangeSelected(QTableWidgetSelectionRange(51, 25, 51, 25), true);
    m_sheet->paste();
    QCOMPARE(m_sheet->formulaAt(51, 25), QStringLiteral("1"));

    m_sheet->clearSelection();
    m_sheet->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
    m_sheet->cut();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1"));
    QVERIFY(!m_sheet->cellAt(0, 0));
    // The cells that read the deleted one see it gone.
    QCOMPARE(show(1, 1), QStringLiteral("nan"));
    QCOMPARE(show(3, 3), QStringLiteral("nan"));
}

void tst_spreadsheet::gridActions()
{
    QVERIFY(!m_sheet->undoAction()->isEnabled());
    QVERIFY(!m_sheet->redoAction()->isEnabled());
    QCOMPARE(m_sheet->actions(),
             (QList<QAction *>{m_sheet->cutAction(), m_sheet->copyAction(), m_sheet->pasteAction(),
                               m_sheet->deleteAction(), m_sheet->selectRowAction(), m_sheet->selectColumnAction(),
                               m_sheet->selectAllAction()}));
    QCOMPARE(m_sheet->deleteAction()->shortcut(), QKeySequence(QKeySequence::Delete));
    QCOMPARE(m_sheet->selectRowAction()->shortcut(), QKeySequence(QStringLiteral("Shift+Space")));
    QCOMPARE(m_sheet->selectColumnAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Space")));
    QCOMPARE(m_sheet->horizontalHeaderItem(25)->text(), QStringLiteral("Z"));

    m_sheet->setCurrentCell(3, 4);
    QCOMPARE(m_sheet->currentLocation(), QStringLiteral("E4"));
    m_sheet->selectRowAction()->trigger();
    QCOMPARE(m_sheet->selectedRanges().value(0).columnCount(), 26);
    m_sheet->setCurrentCell(3, 4);
    m_sheet->selectColumnAction()->trigger();
    QCOMPARE(m_sheet->selectedRanges().value(0).rowCount(), 52);
    // Delete on the selected column removes its cells only.
    m_sheet->setFormulaAt(0, 4, QStringLiteral("1"));
    m_sheet->setFormulaAt(0, 3, QStringLiteral("2"));
    m_sheet->deleteAction()->trigger();
    QVERIFY(!m_sheet->cellAt(0, 4));
    QCOMPARE(m_sheet->formulaAt(0, 3), QStringLiteral("2"));
}

void tst_spreadsheet::basePath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("base");

    QTest::newRow("tab") << "/d/q.tab" << "/d/q";
    QTest::newRow("js") << "/d/q.js" << "/d/q";
    QTest::newRow("none") << "/d/q" << "/d/q";
    QTest::newRow("dotted folder") << "/d.x/q" << "/d.x/q";
    QTest::newRow("last dot only") << "/d/q.v2.tab" << "/d/q.v2";
}

void tst_spreadsheet::basePath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, base);
    QCOMPARE(sheetfile::basePath(chosen), base);
    QCOMPARE(sheetfile::tabPath(chosen), base + ".tab");
    QCOMPARE(sheetfile::jsPath(chosen), base + ".js");
}

void tst_spreadsheet::emptySheetWritesBlankTab()
{
    const QString chosen = m_folder->filePath(QStringLiteral("empty"));
    QVERIFY(sheetfile::write(chosen, m_sheet->formulaRows(), QString()).isEmpty());
    const QByteArray tab = readFile(chosen + ".tab");
    const QList<QByteArray> lines = tab.split('\n');
    QCOMPARE(lines.size(), 52);
    for (const QByteArray &line : lines)
        QCOMPARE(line, QByteArray(25, '\t'));
    QVERIFY(!QFile::exists(chosen + ".js"));
}

void tst_spreadsheet::roundTripKeepsFormulas()
{
    const QString chosen = m_folder->filePath(QStringLiteral("budget.js"));
    QVERIFY(writeFile(m_folder->filePath("budget.js"), "// kept"));
    m_sheet->setFormulaAt(0, 0, QStringLiteral("Überschuss €"));
    m_sheet->setFormulaAt(3, 25, QStringLiteral("=$('A1') + \"x\""));
    m_sheet->setFormulaAt(51, 0, QStringLiteral("'12"));
    // No script: the ".js" already there stays as it is.
    QVERIFY(sheetfile::write(chosen, m_sheet->formulaRows(), QString()).isEmpty());
    QCOMPARE(readFile(m_folder->filePath("budget.js")), QByteArray("// kept"));

    sheetfile::Contents contents;
    QVERIFY(sheetfile::read(m_folder->filePath("budget.tab"), &contents));
    QVERIFY(contents.hasScript);
    QCOMPARE(contents.script, QStringLiteral("// kept"));
    QCOMPARE(contents.rows, m_sheet->formulaRows());

    QVERIFY(sheetfile::write(chosen, m_sheet->formulaRows(), QStringLiteral("function f() {}")).isEmpty());
    QCOMPARE(readFile(m_folder->filePath("budget.js")), QByteArray("function f() {}"));
}

void tst_spreadsheet::longTabFillsTheGrid()
{
    QByteArray text;
    for (int line = 0; line < 60; ++line)
        text += "r" + QByteArray::number(line + 1) + "\t\tc\r\n";
    QVERIFY(writeFile(m_folder->filePath("long.tab"), "\xef\xbb\xbf" + text));
    sheetfile::Contents contents;
    QVERIFY(sheetfile::read(m_folder->filePath("long"), &contents));
    QVERIFY(!contents.hasScript);
    m_sheet->setFormulaAt(10, 10, QStringLiteral("gone"));
    m_sheet->setFormulaRows(contents.rows);

    QCOMPARE(m_sheet->formulaAt(0, 0), QStringLiteral("r1"));
    QCOMPARE(m_sheet->formulaAt(51, 0), QStringLiteral("r52"));
    QCOMPARE(m_sheet->formulaAt(51, 2), QStringLiteral("c"));
    // Empty fields become empty cells; positions beyond a short line stay without one.
    QVERIFY(m_sheet->cellAt(51, 1));
    QVERIFY(!m_sheet->cellAt(51, 3));
    QVERIFY(!m_sheet->cellAt(10, 10));
    QCOMPARE(m_sheet->rowCount(), 52);
}

void tst_spreadsheet::formulasWithBreaksAreNamed()
{
    m_sheet->setFormulaAt(2, 1, QStringLiteral("=1\t+ 1"));
    m_sheet->setFormulaAt(0, 25, QStringLiteral("=1\n+ 1"));
    m_sheet->setFormulaAt(4, 0, QStringLiteral("ok"));
    QCOMPARE(sheetfile::unstorableCells(m_sheet->formulaRows()), (QStringList{"Z1", "B3"}));
}

void tst_spreadsheet::failedWritesAreReported()
{
    const QString tab = m_folder->filePath(QStringLiteral("kept.tab"));
    QVERIFY(writeFile(tab, "old"));
    // A folder where the ".js" should go: the ".tab" is written, the script is reported.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("kept.js")));
    QCOMPARE(sheetfile::write(tab, m_sheet->formulaRows(), QStringLiteral("var a;")),
             QStringList{m_folder->filePath("kept.js")});
    QCOMPARE(readFile(tab).count('\n'), 51);

    const QString missing = m_folder->filePath(QStringLiteral("no/such/folder/q.tab"));
    QCOMPARE(sheetfile::write(missing, m_sheet->formulaRows(), QString()), QStringList{missing});
}

QTEST_MAIN(tst_spreadsheet)
#include "tst_spreadsheet.moc"
