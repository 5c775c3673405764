// The spreadsheet window and its two formula editors: titles after saving and opening, a sheet
// from a file that runs nothing until the user agrees, saving refused for formulas the ".tab"
// cannot keep, the sheet script and its output, the cell editor's preview, Apply and colouring;
// a function a formula connects to a table's signal, held to the time limit when prices come;
// a formula's order, which leaves only when the trader enters its cell's formula (not when he
// looks at the cell or moves it, not when the builder refused it, not from an opened file), and
// its connected functions, which stay connected once and stay off once stopped, whatever is
// edited, and send nothing when a file's formula connected them, also from a callback.

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QJSEngine>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <QMutex>
#include <QTimer>

#include <atomic>
#include <memory>

#include "app/facade/appservices.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/shippeddemo.h"
#include "platform/forexconnect/standinsession.h"
#include "enginedeadline.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/stoplimitrejections.h"
#include "scriptedbroker.h"
#include "scripting/celleditorwidget.h"
#include "scripting/qjsedit.h"
#include "scripting/qjshighlighter.h"
#include "scripting/qtasheetwidget.h"
#include "scripting/scriptorvaneobject.h"
#include "scripting/sheetformulaeditorwidget.h"
#include "scripting/spreadsheet.h"
#include "support/processlog.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "widgets/noticelabel.h"

class tst_qtasheetwidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titleNamesTheChosenFile();
    void openedSheetRunsNothingBeforeConsent();
    void consentIsAskedOncePerFile();
    void savingADeclinedSheetTrustsNothing();
    void plainSheetOpensWithoutAsking();
    void unstorableFormulasRefuseSaving();
    void sheetScriptDefinesFunctions();
    void sheetScriptReportsErrorsAndLimits();
    void cellPreview_data();
    void cellPreview();
    void cellEditorFollowsTheGrid();
    void onlyFormulasAreColoured();
    void editorSwitchHidesTheTabs();
    void timeLimitOfTheHandedOptions_data();
    void timeLimitOfTheHandedOptions();
    void formulaHandlersAreHeldToTheLimit_data();
    void formulaHandlersAreHeldToTheLimit();
    void editedSheetHoldsOneLimitPerPrice_data();
    void editedSheetHoldsOneLimitPerPrice();
    void brokerAnswersAreSaidUnderTheGrid();
    void orderLeavesOnceAsTheTraderSentIt();
    void lookingAtAnOrderCellSendsNothing_data();
    void lookingAtAnOrderCellSendsNothing();
    void movingAnOrderCellSendsNothing();
    void cellSaysWhatTheBuilderAnswered();
    void openedSheetSendsNoOrder();
    void openedSheetsCallbacksArmNothing_data();
    void openedSheetsCallbacksArmNothing();
    void ordersLeaveOnlyFromTheirEntering();
    void ordersOverManyRunsWithCollection();
    void callbacksArePartsOfTheirRun();
    void callbackOrderLeavesOnceAtTheDemo();
    void stoppedHandlersStayOffAcrossEdits();

private:
    // As the trader commits a cell's text: through the grid's item model, as its editor does.
    void type(int row, int column, const QString &text);
    // Reads every cell as a paint of the whole grid would.
    void readAll() const;
    QString shown(int row, int column) const;
    QString path(const QString &name) const { return m_folder->filePath(name); }
    // A pair whose script counts its runs in the global "runs" and whose A1 calls count().
    void writeCountingSheet(const QString &base);
    QVariant global(const QString &name) const;
    void answer(QMessageBox::StandardButton button);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTASheetWidget> m_window;
};

void tst_qtasheetwidget::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_window = std::make_unique<QTASheetWidget>(AppServices());
}

void tst_qtasheetwidget::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

namespace {

// The demo broker as shipped, behind the broker facade, logged in with its tables loaded.
struct DemoBehindFacade
{
    std::unique_ptr<QForexConnect> facade;
    o2gstandin::DemoBroker *broker = nullptr;

    DemoBehindFacade()
    {
        o2gstandin::setBackendFactory([this] {
            auto made = std::make_unique<o2gstandin::DemoBroker>(shippedDemoSettings(), false);
            broker = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(nullptr);
        o2gstandin::setBackendFactory(nullptr);
    }
    // Moves the walk a minute on, on the session's thread: the offers change their prices.
    bool movePrices()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        o2gstandin::DemoBroker *demo = broker;
        static_cast<o2gstandin::StandInSession *>(facade->session())->post([demo, done] {
            demo->advanceTo(demo->now() + 60 * 1000);
            done->store(true);
        });
        return QTest::qWaitFor([&] { return done->load(); }, testsupport::scaledMs(5000));
    }
    ~DemoBehindFacade()
    {
        facade->logout();
        QTRY_VERIFY(!facade->isConnected());
    }
};

const QString OrderReceived = QStringLiteral("Demo broker: received CreateOrder");
const QString MarkerReceived = QStringLiteral("Demo broker: received DeleteOrder");
const QString DemoOrder =
    QStringLiteral("=Order.createTrueMarketOrderPegged(\"EUR/USD\", \"DEMO-1001\", 1000, \"S\", 40, -80)");

// The orders the demo received so far: it takes what it is sent in order, so once it has a
// marker sent now, it had every order sent before it.
int ordersAtTheDemo(const ProcessLog &log, QForexConnect &facade)
{
    // What the trader entered is evaluated from the event loop.
    QCoreApplication::processEvents();
    const int markers = log.count(MarkerReceived);
    facade.orderRequestManager()->deleteOrder("no-such-order", "DEMO-1001");
    if (!QTest::qWaitFor([&] { return log.count(MarkerReceived) > markers; }, testsupport::scaledMs(10000)))
        return -1;
    return log.count(OrderReceived);
}

} // namespace

void tst_qtasheetwidget::type(int row, int column, const QString &text)
{
    QAbstractItemModel *model = m_window->sheet()->model();
    QVERIFY(model->setData(model->index(row, column), text, Qt::EditRole));
}

void tst_qtasheetwidget::readAll() const
{
    for (int row = 0; row < Spreadsheet::RowCount; ++row) {
        for (int column = 0; column < Spreadsheet::ColumnCount; ++column)
            shown(row, column);
    }
}

QString tst_qtasheetwidget::shown(int row, int column) const
{
    return m_window->sheet()->model()->index(row, column).data(Qt::DisplayRole).toString();
}

QVariant tst_qtasheetwidget::global(const QString &name) const
{
    return m_window->sheet()->engine()->globalObject().property(name).toVariant();
}

void tst_qtasheetwidget::writeCountingSheet(const QString &base)
{
    QVERIFY(writeFile(base + ".tab", "=count()\t12\n'x"));
    QVERIFY(writeFile(base + ".js", "var runs = (typeof runs === 'undefined' ? 0 : runs) + 1;\n"
                                    "var calls = 0;\nfunction count() { return ++calls; }"));
}

void tst_qtasheetwidget::answer(QMessageBox::StandardButton button)
{
    QMessageBox *question = m_window->runQuestion();
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QCOMPARE(question->standardButton(question->defaultButton()), QMessageBox::No);
    question->button(button)->click();
    QTRY_VERIFY(!m_window->runQuestion());
}

void tst_qtasheetwidget::titleNamesTheChosenFile()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Spreadsheet"));
    m_window->writeCsv(path("budget.tab"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Spreadsheet [budget.tab]"));
    m_window->readCsv(path("budget.js"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Spreadsheet [budget.js]"));
    QCOMPARE(m_window->filePath(), path("budget.js"));
    // An unreadable pair changes nothing.
    m_window->readCsv(path("missing.tab"));
    QCOMPARE(m_window->filePath(), path("budget.js"));
    m_window->newFile();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Spreadsheet"));
}

void tst_qtasheetwidget::openedSheetRunsNothingBeforeConsent()
{
    writeCountingSheet(path("sent"));
    m_window->readCsv(path("sent.tab"));
    QCOMPARE(shown(0, 0), QStringLiteral("=count()"));
    QCOMPARE(shown(0, 1), QStringLiteral("12"));
    QVERIFY(!global("runs").isValid());
    // The script is there to read, not run.
    QVERIFY(m_window->sheetEditor()->text().contains("function count()"));

    answer(QMessageBox::No);
    QCOMPARE(shown(0, 0), QStringLiteral("=count()"));
    QVERIFY(!global("runs").isValid());

    // Calculate asks again; this time the user agrees.
    m_window->calculateAction()->trigger();
    answer(QMessageBox::Yes);
    QCOMPARE(global("runs").toInt(), 1);
    QCOMPARE(shown(0, 0), QStringLiteral("1"));
}

void tst_qtasheetwidget::consentIsAskedOncePerFile()
{
    writeCountingSheet(path("sent"));
    writeCountingSheet(path("other"));
    m_window->readCsv(path("sent.tab"));
    answer(QMessageBox::Yes);
    QCOMPARE(global("runs").toInt(), 1);

    // The same pair again, by its other name: it runs at once.
    m_window->readCsv(path("sent.js"));
    QVERIFY(!m_window->runQuestion());
    QCOMPARE(global("runs").toInt(), 2);
    QCOMPARE(shown(0, 0), QStringLiteral("1"));

    // Another file asks; opening a third one meanwhile drops the question of the second.
    m_window->readCsv(path("other.tab"));
    QVERIFY(m_window->runQuestion());
    QCOMPARE(shown(0, 0), QStringLiteral("=count()"));
    m_window->newFile();
    QVERIFY(!m_window->runQuestion());
    QCOMPARE(global("runs").toInt(), 2);
    // A new sheet is the user's own.
    m_window->sheet()->setFormulaAt(0, 0, QStringLiteral("=6*7"));
    QCOMPARE(shown(0, 0), QStringLiteral("42"));
}

// Saving writes back what was read; a sheet the user declined to run is no more theirs after
// a save, under its own name or another (one agreed to before included).
void tst_qtasheetwidget::savingADeclinedSheetTrustsNothing()
{
    writeCountingSheet(path("sent"));
    writeCountingSheet(path("mine"));
    m_window->readCsv(path("mine.tab"));
    answer(QMessageBox::Yes);
    QCOMPARE(global("runs").toInt(), 1);

    m_window->readCsv(path("sent.tab"));
    answer(QMessageBox::No);
    m_window->writeCsv(path("sent.tab"));
    m_window->writeCsv(path("mine.tab"));
    for (const char *name : {"sent.tab", "mine.tab"}) {
        m_window->readCsv(path(name));
        QVERIFY2(m_window->runQuestion(), name);
        QCOMPARE(shown(0, 0), QStringLiteral("=count()"));
        QCOMPARE(global("runs").toInt(), 1);
        answer(QMessageBox::No);
    }

    // Once agreed, saving keeps the file agreed.
    m_window->calculateAction()->trigger();
    answer(QMessageBox::Yes);
    QCOMPARE(global("runs").toInt(), 2);
    m_window->writeCsv(path("mine.tab"));
    m_window->readCsv(path("mine.tab"));
    QVERIFY(!m_window->runQuestion());
    QCOMPARE(global("runs").toInt(), 3);
}

void tst_qtasheetwidget::plainSheetOpensWithoutAsking()
{
    QVERIFY(writeFile(path("plain.tab"), "1\t2\nabc"));
    m_window->readCsv(path("plain.tab"));
    QVERIFY(!m_window->runQuestion());
    QCOMPARE(shown(1, 0), QStringLiteral("abc"));
    // The user's own formulas then run.
    m_window->sheet()->setFormulaAt(2, 0, QStringLiteral("=$('A1') + $('B1')"));
    QCOMPARE(shown(2, 0), QStringLiteral("3"));
}

void tst_qtasheetwidget::unstorableFormulasRefuseSaving()
{
    m_window->writeCsv(path("kept.tab"));
    const QByteArray before = readFile(path("kept.tab"));
    m_window->sheet()->setFormulaAt(2, 1, QStringLiteral("=1\t+ 1"));
    m_window->sheet()->setFormulaAt(4, 3, QStringLiteral("=2\n+ 2"));
    m_window->sheetEditor()->loadText(QStringLiteral("var x;"));
    m_window->writeCsv(path("other.tab"));

    QVERIFY(!QFile::exists(path("other.tab")));
    QVERIFY(!QFile::exists(path("other.js")));
    QCOMPARE(m_window->filePath(), path("kept.tab"));
    QMessageBox *box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY2(box->text().contains("B3, D5"), qPrintable(box->text()));

    m_window->saveFile();
    QCOMPARE(readFile(path("kept.tab")), before);
}

void tst_qtasheetwidget::sheetScriptDefinesFunctions()
{
    m_window->sheetEditor()->setText(QString());
    QCOMPARE(m_window->sheetEditor()->output()->toPlainText(), QStringLiteral("Thumbs up."));
    m_window->sheet()->setFormulaAt(0, 0, QStringLiteral("=twice(21)"));
    QCOMPARE(shown(0, 0), QStringLiteral("#INVALID"));

    m_window->sheetEditor()->setText(QStringLiteral("function twice(x) { return 2 * x; } // ends in a comment"));
    QCOMPARE(m_window->sheetEditor()->output()->toPlainText(), QStringLiteral("Thumbs up."));
    QCOMPARE(shown(0, 0), QStringLiteral("42"));

    // Also in a sheet opened later in the same window.
    QVERIFY(writeFile(path("later.tab"), "=twice(4)"));
    m_window->readCsv(path("later.tab"));
    answer(QMessageBox::Yes);
    QCOMPARE(shown(0, 0), QStringLiteral("8"));
}

void tst_qtasheetwidget::sheetScriptReportsErrorsAndLimits()
{
    m_window->sheetEditor()->setText(QStringLiteral("var a = ;"));
    QVERIFY(m_window->sheetEditor()->output()->toPlainText().startsWith("SyntaxError"));
    m_window->sheetEditor()->setText(QStringLiteral("throw new Error('stop here');"));
    QCOMPARE(m_window->sheetEditor()->output()->toPlainText(), QStringLiteral("Error: stop here"));

    m_window->sheet()->setTimeLimit(200);
    m_window->sheetEditor()->setText(QStringLiteral("while (true) {}"));
    QCOMPARE(m_window->sheetEditor()->output()->toPlainText(), QStringLiteral("Script interrupted"));
    // An error whose text is endless script code.
    m_window->sheetEditor()->setText(
        QStringLiteral("var e = new Error('x'); e.toString = function () { while (true) {} }; throw e;"));
    QCOMPARE(m_window->sheetEditor()->output()->toPlainText(), QStringLiteral("Script interrupted"));
    // The engine works afterwards.
    m_window->sheetEditor()->setText(QString());
    QCOMPARE(m_window->sheetEditor()->output()->toPlainText(), QStringLiteral("Thumbs up."));
}

void tst_qtasheetwidget::cellPreview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preview");

    QTest::newRow("six digits") << "1234567" << "1.23457e+06";
    QTest::newRow("pi") << "3.14159265" << "3.14159";
    QTest::newRow("quoted") << "'0042" << "0042";
    QTest::newRow("text") << "abc" << "abc";
    QTest::newRow("formula") << "=$('A1') * 2" << "2469134";
    QTest::newRow("error") << "=nope" << "ReferenceError: nope is not defined";
    QTest::newRow("endless") << "=for (;;) {}" << "Script interrupted";
    // The preview's text is the value's own code: held to the same limit.
    QTest::newRow("endless toString") << "=({ toString: function () { while (true) {} } })" << "Script interrupted";
    QTest::newRow("endless valueOf") << "=({ toString: null, valueOf: function () { for (;;) {} } })"
                                     << "Script interrupted";
    QTest::newRow("Proxy with an endless trap") << "=new Proxy({}, { get: function () { for (;;) {} } })"
                                                << "Script interrupted";
    QTest::newRow("object") << "=({ a: 1 })" << "[object Object]";
}

void tst_qtasheetwidget::cellPreview()
{
    QFETCH(QString, text);
    QFETCH(QString, preview);

    m_window->sheet()->setTimeLimit(200);
    m_window->sheet()->setFormulaAt(0, 0, QStringLiteral("1234567"));
    QCOMPARE(shown(0, 0), QStringLiteral("1234567"));
    m_window->sheet()->setCurrentCell(1, 1);
    CellEditorWidget *editor = m_window->cellEditor();
    editor->editor()->setPlainText(text);
    editor->evaluateAction()->trigger();
    QCOMPARE(editor->output()->toPlainText(), preview);
    // A preview changes no cell.
    QCOMPARE(m_window->sheet()->formulaAt(1, 1), QString());
}

void tst_qtasheetwidget::cellEditorFollowsTheGrid()
{
    Spreadsheet *sheet = m_window->sheet();
    CellEditorWidget *editor = m_window->cellEditor();
    sheet->setFormulaAt(2, 1, QStringLiteral("=1+1"));
    sheet->setCurrentCell(2, 1);
    QCOMPARE(editor->label()->text(), QStringLiteral("Cell: B3"));
    QCOMPARE(editor->editor()->toPlainText(), QStringLiteral("=1+1"));

    editor->editor()->setPlainText(QStringLiteral("=2+2"));
    editor->revertAction()->trigger();
    QCOMPARE(editor->editor()->toPlainText(), QStringLiteral("=1+1"));

    // Apply to a position without a cell makes one, and the grid shows its value.
    sheet->setCurrentCell(4, 3);
    QCOMPARE(editor->editor()->toPlainText(), QString());
    editor->editor()->setPlainText(QStringLiteral("=$('B3') * 10"));
    editor->applyAction()->trigger();
    QCOMPARE(sheet->formulaAt(4, 3), QStringLiteral("=$('B3') * 10"));
    QCOMPARE(shown(4, 3), QStringLiteral("20"));
    QCOMPARE(editor->editor()->toPlainText(), QStringLiteral("=$('B3') * 10"));
}

void tst_qtasheetwidget::onlyFormulasAreColoured()
{
    QJSEdit *editor = m_window->cellEditor()->editor();
    QVERIFY(!editor->highlighter()->isEnabled());
    editor->setPlainText(QStringLiteral("=Math.max(1, 2)"));
    QVERIFY(editor->highlighter()->isEnabled());
    QVERIFY(!editor->document()->firstBlock().layout()->formats().isEmpty());
    editor->setPlainText(QStringLiteral("Math.max(1, 2)"));
    QVERIFY(!editor->highlighter()->isEnabled());
    QVERIFY(editor->document()->firstBlock().layout()->formats().isEmpty());
}

void tst_qtasheetwidget::editorSwitchHidesTheTabs()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->editorTabs()->tabText(0), QStringLiteral("Cell Formula"));
    QCOMPARE(m_window->editorTabs()->tabText(1), QStringLiteral("Sheet Formula"));
    const int withEditors = m_window->sheet()->width();
    m_window->editorAction()->setChecked(false);
    QVERIFY(!m_window->editorTabs()->isVisible());
    QTRY_VERIFY(m_window->sheet()->width() > withEditors);
    m_window->editorAction()->setChecked(true);
    QVERIFY(m_window->editorTabs()->isVisible());
}

void tst_qtasheetwidget::timeLimitOfTheHandedOptions_data()
{
    QTest::addColumn<QVariant>("seconds");
    QTest::addColumn<int>("limitMs");
    QTest::newRow("set") << QVariant(0.2) << 200;
    QTest::newRow("missing") << QVariant() << 5000;
    QTest::newRow("zero") << QVariant(0) << 5000;
    QTest::newRow("negative") << QVariant(-3) << 5000;
    QTest::newRow("no number") << QVariant(QStringLiteral("soon")) << 5000;
    QTest::newRow("over an hour") << QVariant(7200) << 3600000;
}

// The sheet's limit is read from the "config.ini" of the services the window is handed.
void tst_qtasheetwidget::timeLimitOfTheHandedOptions()
{
    QFETCH(QVariant, seconds);
    QFETCH(int, limitMs);
    AppServices services;
    services.settingsFolder = m_folder->path();
    if (seconds.isValid())
        QSettings(services.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("scripting/timeLimitSeconds"), seconds);
    QCOMPARE(QTASheetWidget(services).sheet()->timeLimit(), limitMs);
}

void tst_qtasheetwidget::formulaHandlersAreHeldToTheLimit_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("stopped");

    QTest::newRow("counting") << "function () { ++calls; }" << QString();
    QTest::newRow("endless") << "function onPrice() { ++calls; for (;;) {} }"
                             << "Script interrupted: The function onPrice connected to a signal ran longer than the "
                                "time limit of 0.2 s and was disconnected. If a cell's formula connected it, it stays "
                                "off until that formula is entered again.";
}

// A formula returns at once and leaves a function that runs at the next prices, in the
// sheet's engine: it runs no longer than the limit, the window says which function was
// stopped, a stopped one runs no more, and the next formula runs.
void tst_qtasheetwidget::formulaHandlersAreHeldToTheLimit()
{
    QFETCH(QString, handler);
    QFETCH(QString, stopped);
    ScriptedBroker broker;
    broker.login();
    // As the main window gives a sheet it opens the application's globals.
    installApplicationGlobals(m_window->sheet()->engine(), broker.facade.get());
    m_window->sheet()->setTimeLimit(200);
    m_window->sheet()->setFormulaAt(0, 0, "=calls = 0, OfferTable.dataChanged.connect(" + handler + "), 1");
    QCOMPARE(shown(0, 0), QStringLiteral("1"));

    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    {
        EngineDeadline deadline(m_window->sheet()->engine(), testsupport::scaledMs(5000));
        broker.pushPrice("22", 0.7010, 0.7012);
        QVERIFY(QTest::qWaitFor([&] { return !prices.isEmpty(); }, testsupport::scaledMs(5000)));
        const int first = prices.count();
        broker.pushPrice("22", 0.7020, 0.7022);
        QVERIFY(QTest::qWaitFor([&] { return prices.count() > first; }, testsupport::scaledMs(5000)));
        QVERIFY(!deadline.fired());
    }
    QStringList said;
    for (const QMessageBox *box : m_window->findChildren<QMessageBox *>())
        said << box->text();
    QCOMPARE(said, stopped.isEmpty() ? QStringList() : QStringList{stopped});
    QCOMPARE(global(QStringLiteral("calls")).toInt(), stopped.isEmpty() ? prices.count() : 1);
    m_window->sheet()->setFormulaAt(1, 0, QStringLiteral("=6 * 7"));
    QCOMPARE(shown(1, 0), QStringLiteral("42"));
}

void tst_qtasheetwidget::editedSheetHoldsOneLimitPerPrice_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<int>("cells");

    QTest::newRow("three endless cells") << "function onPrice%1() { for (;;) {} }" << 3;
    QTest::newRow("a counting cell") << "function () { ++calls; }" << 1;
}

// Every edit runs each formula again, and each connecting formula connects a new function: the
// sheet edited three times still calls each cell's handler once per change of the table, and
// one price holds the GUI thread for no more than the limit and a second, however many cells
// connect an endless handler; each price stops one of them.
void tst_qtasheetwidget::editedSheetHoldsOneLimitPerPrice()
{
    QFETCH(QString, handler);
    QFETCH(int, cells);
    constexpr int LimitMs = 1000;
    ScriptedBroker broker;
    broker.login();
    installApplicationGlobals(m_window->sheet()->engine(), broker.facade.get());
    m_window->sheet()->setTimeLimit(LimitMs);
    m_window->sheet()->engine()->evaluate(QStringLiteral("var calls = 0;"));
    for (int row = 0; row < cells; ++row)
        m_window->sheet()->setFormulaAt(row, 0, "=OfferTable.dataChanged.connect(" + handler.arg(row) + "), 1");
    for (int edit = 0; edit < 3; ++edit) {
        m_window->sheet()->setFormulaAt(5, 5, QString::number(edit));
        for (int row = 0; row < cells; ++row)
            QCOMPARE(shown(row, 0), QStringLiteral("1"));
    }
    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    const auto said = [this] {
        QSet<QString> stops;
        for (const QMessageBox *box : m_window->findChildren<QMessageBox *>())
            stops.insert(box->text());
        return stops.size();
    };
    // Until each endless handler was stopped (an update already waiting shares the limit of the
    // one before it, so there may be more prices than stops).
    for (int price = 0; price < 3 || (cells > 1 && said() < cells && price < 10); ++price) {
        const int before = prices.count();
        QElapsedTimer hold;
        hold.start();
        broker.pushPrice("22", 0.7010 + price / 1000.0, 0.7012 + price / 1000.0);
        QVERIFY(QTest::qWaitFor([&] { return prices.count() > before; }, testsupport::scaledMs(LimitMs * 10)));
        QVERIFY2(hold.elapsed() < LimitMs + 1000, qPrintable(QString::number(hold.elapsed())));
    }
    if (cells > 1)
        QCOMPARE(said(), cells);
    else
        QCOMPARE(global(QStringLiteral("calls")).toInt(), prices.count());
}

// The broker's later answers to the orders of the sheet's script (a stop rejected after it took
// the order, a refusal) are said under the grid, the newest first, until clicked.
void tst_qtasheetwidget::brokerAnswersAreSaidUnderTheGrid()
{
    ScriptedBroker broker;
    m_window->installGlobals(broker.facade.get());
    broker.login();
    QSignalSpy sent(broker.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    const QString order = QStringLiteral("=Order.createTrueMarketOrderPegged('EUR/USD', 'A1', 1000, 'B', -50, 200)");
    m_window->sheet()->setFormulaAt(0, 0, order);
    QCOMPARE(shown(0, 0), QStringLiteral("Order sent"));
    QCOMPARE(broker.commands(1).size(), 1);
    QCOMPARE(sent.size(), 1);
    stoplimitrejections::Order placed;
    placed.requestId = sent.first().first().toByteArray();
    placed.offerId = "23";
    broker.backend->pushUpdates(
        stoplimitrejections::tradeOpenedWithout(placed, "50", "Stop rejected: Stop too close to market"));
    const QString rejected = QStringLiteral("The broker rejected the stop of trade 50 (EUR/USD): Stop too close to "
                                            "market. The position has no stop.");
    NoticeLabel *notices = m_window->orderNotices();
    QTRY_COMPARE(notices->text(), rejected);
    QVERIFY(!notices->isHidden());

    broker.backend->setReply(o2gstandin::ScriptedBackend::Reply::Fail, "Not enough margin");
    // Entered again, unchanged: another order.
    m_window->sheet()->setFormulaAt(0, 0, order);
    QCOMPARE(shown(0, 0), QStringLiteral("Order sent"));
    QCOMPARE(broker.commands(2).size(), 2);
    // Named as the log names it, since a sheet's script may send several.
    QTRY_COMPARE(notices->text(),
                 QStringLiteral("Market order Buy 1000 EUR/USD refused by the broker: Not enough margin\n") + rejected);
    QTest::mouseClick(notices, Qt::LeftButton);
    QVERIFY(notices->isHidden());
}

// The trader's session: an order formula entered once in B2, then text typed in two other
// cells, Calculate, the sheet saved and opened again. The demo receives one order, and the
// cell says what became of it each time.
void tst_qtasheetwidget::orderLeavesOnceAsTheTraderSentIt()
{
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString order =
        QStringLiteral("=Order.createTrueMarketOrderPegged(\"EUR/USD\", \"DEMO-1001\", 1000, \"S\", 40, -80)");

    type(1, 1, order);
    QTRY_COMPARE(log.count(OrderReceived), 1);
    QCOMPARE(shown(1, 1), QStringLiteral("Order sent"));
    type(0, 2, QStringLiteral("=1+1"));
    readAll();
    type(0, 3, QStringLiteral("note"));
    readAll();
    m_window->calculateAction()->trigger();
    readAll();
    QCOMPARE(shown(0, 2), QStringLiteral("2"));
    // What B2 showed when its order left, and why it stays so.
    QCOMPARE(shown(1, 1), QStringLiteral("Order sent"));
    QVERIFY(m_window->sheet()->model()->index(1, 1).data(Qt::ToolTipRole).toString().contains("not sent again"));
    m_window->writeCsv(path("orders.tab"));
    m_window->readCsv(path("orders.tab"));
    QVERIFY(!m_window->runQuestion());
    readAll();
    QCoreApplication::processEvents();
    readAll();
    QCOMPARE(shown(1, 1), Spreadsheet::notSentText());

    // The demo takes what it is sent in order: once it has the marker, it had every order sent
    // before it.
    demo.facade->orderRequestManager()->deleteOrder("no-such-order", "DEMO-1001");
    QTRY_COMPARE(log.count(QStringLiteral("Demo broker: received DeleteOrder")), 1);
    QCOMPARE(log.count(OrderReceived), 1);

    // Entering it again is how another one is sent.
    type(1, 1, order);
    QTRY_COMPARE(log.count(OrderReceived), 2);
    QCOMPARE(shown(1, 1), QStringLiteral("Order sent"));
}

void tst_qtasheetwidget::lookingAtAnOrderCellSendsNothing_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<int>("sent");

    QTest::newRow("double-click, click away") << false << "click" << 0;
    QTest::newRow("double-click, Escape") << false << "Escape" << 0;
    QTest::newRow("double-click, Return") << false << "Return" << 1;
    QTest::newRow("double-click, Tab") << false << "Tab" << 1;
    QTest::newRow("typed, click away") << true << "click" << 1;
}

// The trader double-clicks the order cell B2 in the grid, so that its in-cell editor opens on
// the formula, and leaves it: only a commit he asked for (Return, Tab) or a text he changed is
// an entering, which sends another order.
void tst_qtasheetwidget::lookingAtAnOrderCellSendsNothing()
{
    QFETCH(bool, typed);
    QFETCH(QString, finish);
    QFETCH(int, sent);
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    Spreadsheet *sheet = m_window->sheet();
    type(1, 1, DemoOrder);
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 1);

    const QPoint b2 = sheet->visualRect(sheet->model()->index(1, 1)).center();
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, b2);
    // The in-cell editor, while one is open.
    const auto openEditor = [sheet]() -> QLineEdit * {
        for (QLineEdit *edit : sheet->viewport()->findChildren<QLineEdit *>()) {
            if (edit->isVisible())
                return edit;
        }
        return nullptr;
    };
    QTest::mouseDClick(sheet->viewport(), Qt::LeftButton, {}, b2);
    QTRY_VERIFY(openEditor());
    QLineEdit *editor = openEditor();
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), DemoOrder);
    if (typed) {
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Space);
    }
    if (finish == QLatin1String("click"))
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {},
                          sheet->visualRect(sheet->model()->index(4, 2)).center());
    else
        QTest::keyClick(editor, finish == QLatin1String("Return") ? Qt::Key_Return
                                : finish == QLatin1String("Tab") ? Qt::Key_Tab
                                                                 : Qt::Key_Escape);
    // Tab opens the editor of the next cell, which the trader leaves with Escape.
    if (finish == QLatin1String("Tab")) {
        QTRY_VERIFY(openEditor() != editor);
        if (QLineEdit *next = openEditor())
            QTest::keyClick(next, Qt::Key_Escape);
    }
    QTRY_VERIFY(!openEditor());
    QCoreApplication::processEvents();
    readAll();
    m_window->calculateAction()->trigger();
    readAll();
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 1 + sent);
    QCOMPARE(shown(1, 1), QStringLiteral("Order sent"));
}

// Cut from B2 and pasted into D5, the order cell is moved, not entered: it says its order left
// when it was entered, and nothing more is sent, also when the cut is pasted a second time; the
// formula applied unchanged in the cell editor at the new place sends.
void tst_qtasheetwidget::movingAnOrderCellSendsNothing()
{
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    Spreadsheet *sheet = m_window->sheet();
    type(1, 1, DemoOrder);
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 1);

    sheet->setCurrentCell(1, 1);
    sheet->cutAction()->trigger();
    QVERIFY(!sheet->cellAt(1, 1));
    sheet->setCurrentCell(4, 3);
    sheet->pasteAction()->trigger();
    QCOMPARE(sheet->formulaAt(4, 3), DemoOrder);
    QCoreApplication::processEvents();
    readAll();
    QCOMPARE(shown(4, 3), QStringLiteral("Order sent"));
    QVERIFY(sheet->model()->index(4, 3).data(Qt::ToolTipRole).toString().contains("left when it was entered"));
    type(0, 0, QStringLiteral("=1+1"));
    m_window->calculateAction()->trigger();
    readAll();
    sheet->setCurrentCell(6, 5);
    sheet->pasteAction()->trigger();
    QCoreApplication::processEvents();
    readAll();
    QCOMPARE(shown(6, 5), Spreadsheet::notSentText());
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 1);

    sheet->setCurrentCell(4, 3);
    QCOMPARE(m_window->cellEditor()->editor()->toPlainText(), DemoOrder);
    m_window->cellEditor()->applyAction()->trigger();
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 2);
}

// An order the builder refuses (a stop rate that is no number) did not leave: the demo receives
// nothing, and the cell and its tool tip say what the builder answered, after edits elsewhere
// and Calculate too, never that the order left.
void tst_qtasheetwidget::cellSaysWhatTheBuilderAnswered()
{
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    const QString refused =
        QStringLiteral("=Order.createTrueMarketOrder(\"EUR/USD\", \"DEMO-1001\", 1000, \"S\", NaN, 0)");
    type(1, 1, refused);
    QCoreApplication::processEvents();
    const auto says = [this](const QString &where) {
        const QString text = shown(1, 1);
        const QString tip = m_window->sheet()->model()->index(1, 1).data(Qt::ToolTipRole).toString();
        QVERIFY2(text.startsWith(QStringLiteral("Order not sent: ")) && text.contains("not a finite number"),
                 qPrintable(where + ": " + text));
        QVERIFY2(tip.contains("not a finite number") && !tip.contains("left"), qPrintable(where + ": " + tip));
    };
    says(QStringLiteral("entered"));
    type(0, 2, QStringLiteral("=1+1"));
    readAll();
    says(QStringLiteral("edit elsewhere"));
    m_window->calculateAction()->trigger();
    readAll();
    says(QStringLiteral("Calculate"));
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 0);

    // The formula mended and entered sends.
    type(1, 1, DemoOrder);
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 1);
    QCOMPARE(shown(1, 1), QStringLiteral("Order sent"));
}

// A sheet file whose formula sends an order, whose formula and script connect functions that
// trade at every price: opened and allowed to run, it sends nothing while prices come. The
// functions run, their refusal is said once each, and once the trader enters B2's formula its
// function trades. Saved and opened again, the sheet holds it once more.
void tst_qtasheetwidget::openedSheetSendsNoOrder()
{
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    Spreadsheet *sheet = m_window->sheet();
    const QString order = DemoOrder.mid(1);
    const QString trading = "=OfferTable.dataChanged.connect(function trade() { ++calls; if (++tries <= 3) " + order
                            + "; }), 1";
    QVERIFY(writeFile(path("trades.tab"), ("\t" + DemoOrder + "\n\t" + trading).toUtf8()));
    QVERIFY(writeFile(path("trades.js"), ("var calls = 0, tries = 0, scriptTries = 0;\n"
                                          "OfferTable.dataChanged.connect(function scriptTrade() { if (++scriptTries "
                                          "<= 3) " + order + "; });\n")
                                             .toUtf8()));
    QSignalSpy held(sheet, &Spreadsheet::ordersHeld);
    const auto pricesCome = [&](int calls) {
        const int before = global(QStringLiteral("calls")).toInt();
        for (int move = 0; move < 20 && global(QStringLiteral("calls")).toInt() < before + calls; ++move) {
            if (!demo.movePrices())
                return false;
            QCoreApplication::processEvents();
            readAll();
        }
        return global(QStringLiteral("calls")).toInt() >= before + calls;
    };
    // Opened, the sheet sends nothing more than the sent orders before it.
    const auto openHeld = [&](int sent) {
        m_window->readCsv(path("trades.tab"));
        if (m_window->runQuestion())
            answer(QMessageBox::Yes);
        readAll();
        QCOMPARE(shown(1, 1), QStringLiteral("1"));
        QVERIFY(pricesCome(4));
        QCOMPARE(ordersAtTheDemo(log, *demo.facade), sent);
    };

    openHeld(0);
    // Said once for each function, though each tried three times.
    QCOMPARE(held.count(), 2);
    QCOMPARE(m_window->orderNotices()->notices().size(), 2);
    QVERIFY(m_window->orderNotices()->notices().join('\n').contains("formula of B2"));
    QCOMPARE(shown(0, 1), Spreadsheet::notSentText());

    // Entered by the trader, B2's new function trades (three times, counted from now).
    type(1, 1, trading);
    readAll();
    sheet->engine()->evaluate(QStringLiteral("tries = 0;"));
    QVERIFY(pricesCome(4));
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 3);

    // Saved and opened again, it is the file's once more.
    m_window->writeCsv(path("trades.tab"));
    held.clear();
    openHeld(3);
    QCOMPARE(held.count(), 2);
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 3);
}

// What a file's formula, or a function it connected (held), leaves to run later is held as
// they are: a promise's callback that orders, or that connects a function ordering at every
// price, sends nothing while prices come. The callback's connect armed its function, and a
// held function's callback ran as no part of any run, so both traded.
void tst_qtasheetwidget::openedSheetsCallbacksArmNothing_data()
{
    QTest::addColumn<QString>("formula");
    // The count that shows the script ran as far as the order or the connect.
    QTest::addColumn<QString>("ran");
    const QString order = DemoOrder.mid(1);
    const QString trade = "OfferTable.dataChanged.connect(function trade() { ++calls; " + order + "; });";
    QTest::newRow("formula's callback orders")
        << QString("=Promise.resolve().then(function later() { ++calls; " + order + "; }), 1") << "calls";
    // The function it connects is called, as the cell's, held.
    QTest::newRow("formula's callback connects")
        << QString("=Promise.resolve().then(function later() { " + trade + " }), 1") << "calls";
    QTest::newRow("held function's callback orders")
        << QString("=OfferTable.dataChanged.connect(function held() { Promise.resolve().then("
                   "function later() { ++calls; " + order + "; }); }), 1")
        << "calls";
    // What it connects belongs to no cell: it is let go once the callback ran.
    QTest::newRow("held function's callback connects")
        << QString("=OfferTable.dataChanged.connect(function held() { if (!connected++) Promise.resolve().then("
                   "function later() { " + trade + " }); }), 1")
        << "connected";
}

void tst_qtasheetwidget::openedSheetsCallbacksArmNothing()
{
    QFETCH(QString, formula);
    QFETCH(QString, ran);
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    QVERIFY(writeFile(path("later.tab"), ("\t\n\t" + formula).toUtf8()));
    QVERIFY(writeFile(path("later.js"), QByteArrayLiteral("var calls = 0, connected = 0, prices = 0;\n"
                                                          "OfferTable.dataChanged.connect(function () { ++prices; "
                                                          "});\n")));
    m_window->readCsv(path("later.tab"));
    if (m_window->runQuestion())
        answer(QMessageBox::Yes);
    readAll();
    QCOMPARE(shown(1, 1), QStringLiteral("1"));
    // Prices come until what would order ran, and the held functions ran a few times.
    for (int move = 0; move < 20 && (global(ran).toInt() < 1
                                     || global(QStringLiteral("prices")).toInt() < 4);
         ++move) {
        QVERIFY(demo.movePrices());
        QCoreApplication::processEvents();
        readAll();
    }
    QVERIFY(global(ran).toInt() >= 1);
    QVERIFY(global(QStringLiteral("prices")).toInt() >= 4);
    // And a few more, for what a callback connected.
    for (int move = 0; move < 3; ++move) {
        QVERIFY(demo.movePrices());
        QCoreApplication::processEvents();
        readAll();
    }
    QCOMPARE(ordersAtTheDemo(log, *demo.facade), 0);
}

// Which runs of the sheet's scripts may send: only the entering of the cell whose formula
// sends, and the functions connected to a table, on its events.
void tst_qtasheetwidget::ordersLeaveOnlyFromTheirEntering()
{
    ScriptedBroker broker;
    m_window->installGlobals(broker.facade.get());
    broker.login();
    Spreadsheet *sheet = m_window->sheet();
    const QString order = QStringLiteral("Order.createTrueMarketOrderPegged('EUR/USD', 'A1', 1000, 'B', -50, 200)");
    sheet->setFormulaAt(1, 1, "=" + order + ", 7");
    QCOMPARE(shown(1, 1), QStringLiteral("7"));
    QCOMPARE(broker.commands(1).size(), 1);

    // A cell entered later reads B2: B2 evaluates inside its entering, but sends nothing.
    sheet->setFormulaAt(1, 2, QStringLiteral("=$('B2') * 2"));
    QCOMPARE(shown(1, 2), QStringLiteral("14"));
    QCOMPARE(shown(1, 1), QStringLiteral("7"));

    // An order whose condition comes true only at a later edit is not sent then.
    sheet->setFormulaAt(3, 0, "=$('E4') > 1 ? " + order + " : 'waiting'");
    QCOMPARE(shown(3, 0), QStringLiteral("waiting"));
    sheet->setFormulaAt(3, 4, QStringLiteral("2"));
    QCOMPARE(shown(3, 0), Spreadsheet::notSentText());
    QVERIFY(sheet->model()->index(3, 0).data(Qt::ToolTipRole).toString().contains("was not sent"));

    // The cell editor's preview, and the sheet script.
    sheet->setCurrentCell(6, 0);
    m_window->cellEditor()->editor()->setPlainText("=" + order);
    m_window->cellEditor()->evaluateAction()->trigger();
    QVERIFY2(m_window->cellEditor()->output()->toPlainText().startsWith("Error: Order: not sent."),
             qPrintable(m_window->cellEditor()->output()->toPlainText()));
    m_window->sheetEditor()->setText(order);
    QVERIFY(m_window->sheetEditor()->output()->toPlainText().startsWith("Error: Order: not sent."));
    readAll();
    QCOMPARE(broker.commands(1).size(), 1);

    // Pasted is entered: the pasted cell sends its own order, once.
    sheet->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
    sheet->copy();
    sheet->clearSelection();
    sheet->setRangeSelected(QTableWidgetSelectionRange(8, 1, 8, 1), true);
    sheet->paste();
    QCOMPARE(shown(8, 1), QStringLiteral("7"));
    readAll();
    QCOMPARE(broker.commands(2).size(), 2);

    // A function a cell connects to the offers trades on their prices.
    sheet->engine()->evaluate(QStringLiteral("var bought = 0;"));
    sheet->setFormulaAt(10, 0, "=OfferTable.dataChanged.connect(function buy() { if (bought++ === 0) " + order
                                   + "; }), 1");
    QCOMPARE(shown(10, 0), QStringLiteral("1"));
    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    broker.pushPrice("22", 0.7010, 0.7012);
    QVERIFY(prices.wait(testsupport::scaledMs(5000)));
    QCOMPARE(broker.commands(3).size(), 3);
    QVERIFY(sheet->engine()->globalObject().property("bought").toInt() >= 1);
}

// A promise's callback that a formula's run queued is a part of that run: its order leaves only
// when that run was the formula's entering, and what it connects is the cell's, as a direct
// connection is. It sent at every edit, and a handler it connected was connected again at every
// edit and never disconnected.
void tst_qtasheetwidget::callbacksArePartsOfTheirRun()
{
    ScriptedBroker broker;
    m_window->installGlobals(broker.facade.get());
    broker.login();
    Spreadsheet *sheet = m_window->sheet();
    const QString order = QStringLiteral("Order.createTrueMarketOrderPegged('EUR/USD', 'A1', 1000, 'S', 40, -80)");
    type(1, 1, "=Promise.resolve(1).then(function later() { " + order + "; }), 7");
    QCOMPARE(shown(1, 1), QStringLiteral("7"));
    QCOMPARE(broker.commands(1).size(), 1);
    // Edits elsewhere and Calculate evaluate B2 again: its callback runs again, sending nothing.
    type(0, 2, QStringLiteral("=1+1"));
    readAll();
    type(0, 3, QStringLiteral("note"));
    readAll();
    m_window->calculateAction()->trigger();
    readAll();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(broker.commands(1).size(), 1);

    // A handler a callback connects belongs to the cell: connected once, whatever is edited.
    sheet->engine()->evaluate(QStringLiteral("var bought = 0;"));
    type(2, 0, "=Promise.resolve().then(function () { OfferTable.dataChanged.connect(function buy() { ++bought; "
               "}); }), 1");
    QCOMPARE(shown(2, 0), QStringLiteral("1"));
    for (int i = 0; i < 3; ++i) {
        type(0, 4, QString::number(i));
        readAll();
        QCoreApplication::processEvents();
    }
    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    broker.pushPrice("22", 0.7010, 0.7012);
    QVERIFY(prices.wait(testsupport::scaledMs(5000)));
    QCoreApplication::processEvents();
    const int bought = sheet->engine()->globalObject().property("bought").toInt();
    // One call per change of the table: one connection.
    QVERIFY(bought >= 1);
    QCOMPARE(bought, prices.size());
    // Entered again, the cell's connection goes with its old formula.
    type(2, 0, "=1");
    readAll();
    broker.pushPrice("22", 0.7020, 0.7022);
    QVERIFY(prices.wait(testsupport::scaledMs(5000)));
    QCoreApplication::processEvents();
    QCOMPARE(sheet->engine()->globalObject().property("bought").toInt(), bought);
    QCOMPARE(broker.commands(1).size(), 1);
}

// The trader's steps against the demo broker as shipped: a formula whose promise callback sends
// an order sends it when entered, and not again at edits elsewhere or Calculate (it sent
// seven for one entering).
void tst_qtasheetwidget::callbackOrderLeavesOnceAtTheDemo()
{
    ProcessLog log;
    DemoBehindFacade demo;
    QVERIFY(logInToDemo(*demo.facade));
    m_window->installGlobals(demo.facade.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    type(1, 1,
         QStringLiteral("=Promise.resolve(1).then(function later() { Order.createTrueMarketOrderPegged(\"EUR/USD\", "
                        "\"DEMO-1001\", 1000, \"S\", 40, -80); }), 7"));
    QTRY_COMPARE(log.count(OrderReceived), 1);
    for (int i = 0; i < 3; ++i) {
        type(0, 2, QStringLiteral("=1+%1").arg(i));
        readAll();
        QCoreApplication::processEvents();
    }
    m_window->calculateAction()->trigger();
    readAll();
    QCoreApplication::processEvents();
    // The demo takes what it is sent in order: once it has the marker, it had every order sent
    // before it.
    demo.facade->orderRequestManager()->deleteOrder("no-such-order", "DEMO-1001");
    QTRY_COMPARE(log.count(QStringLiteral("Demo broker: received DeleteOrder")), 1);
    QCOMPARE(log.count(OrderReceived), 1);
}

// The sheet holds script values (what each formula connected, the gate of its orders):
// entered again and again, with the collector run between, each entering sends once and
// each connection is held once.
void tst_qtasheetwidget::ordersOverManyRunsWithCollection()
{
    ScriptedBroker broker;
    m_window->installGlobals(broker.facade.get());
    broker.login();
    Spreadsheet *sheet = m_window->sheet();
    QJSEngine *engine = sheet->engine();
    engine->evaluate(QStringLiteral("var calls = 0;"));
    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);
    constexpr int Runs = 25;
    for (int run = 0; run < Runs; ++run) {
        sheet->setFormulaAt(0, 0, QStringLiteral("=Order.createTrueMarketOrder('AUD/USD', 'A1', 1000, 'B', 0, 0), %1")
                                      .arg(run));
        sheet->setFormulaAt(1, 0, QStringLiteral("=OfferTable.dataChanged.connect(function () { ++calls; }), %1")
                                      .arg(run));
        QCOMPARE(shown(0, 0), QString::number(run));
        QCOMPARE(shown(1, 0), QString::number(run));
        engine->collectGarbage();
        sheet->setFormulaAt(2, 2, QString::number(run));
        m_window->calculateAction()->trigger();
        readAll();
        engine->collectGarbage();
        prices.clear();
        const int before = engine->globalObject().property("calls").toInt();
        broker.pushPrice("22", 0.7010 + run / 10000.0, 0.7012 + run / 10000.0);
        QVERIFY(prices.wait(testsupport::scaledMs(5000)));
        QCOMPARE(engine->globalObject().property("calls").toInt() - before, prices.count());
        QCOMPARE(shown(0, 0), QString::number(run));
    }
    QCOMPARE(broker.commands(Runs).size(), Runs);
    // Deleting the cell disconnects its function.
    sheet->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 0), true);
    sheet->del();
    engine->collectGarbage();
    const int before = engine->globalObject().property("calls").toInt();
    broker.pushPrice("22", 0.7110, 0.7112);
    QVERIFY(prices.wait(testsupport::scaledMs(5000)));
    QCOMPARE(engine->globalObject().property("calls").toInt(), before);
    QCOMPARE(broker.commands(Runs).size(), Runs);
}

// Three cells each connect an endless function, entered once; then five edits elsewhere while
// prices stream. Each function is stopped once and stays off; the GUI thread is never held
// longer than the limit and a second; a counting function counts every price once; entering
// a cell again connects its function again.
void tst_qtasheetwidget::stoppedHandlersStayOffAcrossEdits()
{
    constexpr int LimitMs = 500;
    ScriptedBroker broker;
    m_window->installGlobals(broker.facade.get());
    broker.login();
    Spreadsheet *sheet = m_window->sheet();
    sheet->setTimeLimit(LimitMs);
    sheet->engine()->evaluate(QStringLiteral("var calls = 0;"));
    QSignalSpy stops(sheet, &Spreadsheet::callbackInterrupted);
    QSignalSpy prices(broker.facade->offerTableModel(), &QAbstractItemModel::dataChanged);

    // The GUI thread's longest hold: the longest gap between the beats of a short timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longestHold = 0;
    QTimer beat;
    beat.setInterval(10);
    connect(&beat, &QTimer::timeout, [&] {
        longestHold = qMax(longestHold, clock.elapsed() - lastBeat);
        lastBeat = clock.elapsed();
    });
    int tick = 0;
    QTimer stream;
    stream.setInterval(40);
    connect(&stream, &QTimer::timeout, [&] {
        ++tick;
        broker.pushPrice("22", 0.7010 + (tick % 50) / 10000.0, 0.7012 + (tick % 50) / 10000.0);
    });
    lastBeat = clock.elapsed();
    beat.start();
    stream.start();

    const int wait = testsupport::scaledMs(LimitMs * 20);
    for (int row = 0; row < 3; ++row) {
        sheet->setFormulaAt(row, 0, QStringLiteral("=OfferTable.dataChanged.connect(function onPrice%1() { for (;;) {} "
                                                   "}), 1")
                                        .arg(row));
        QCOMPARE(shown(row, 0), QStringLiteral("1"));
        QVERIFY(QTest::qWaitFor([&] { return stops.count() > row; }, wait));
    }
    // Past the event of the last stop, whose limit is spent for the prices already waiting.
    prices.clear();
    QVERIFY(QTest::qWaitFor([&] { return prices.count() > 1; }, wait));
    sheet->setFormulaAt(3, 0, QStringLiteral("=OfferTable.dataChanged.connect(function count() { ++calls; }), 1"));
    QCOMPARE(shown(3, 0), QStringLiteral("1"));
    prices.clear();
    for (int edit = 0; edit < 5; ++edit) {
        sheet->setFormulaAt(5, 5 + edit % 2, edit % 2 ? QStringLiteral("=1+%1").arg(edit) : QStringLiteral("note"));
        readAll();
        const int seen = prices.count();
        QVERIFY(QTest::qWaitFor([&] { return prices.count() >= seen + 3; }, wait));
    }
    stream.stop();
    beat.stop();
    QVERIFY2(longestHold < LimitMs + 1000, qPrintable(QString::number(longestHold)));
    QCOMPARE(sheet->engine()->globalObject().property("calls").toInt(), prices.count());
    QStringList said;
    for (const QList<QVariant> &stop : qAsConst(stops))
        said << stop.constFirst().toString();
    QCOMPARE(said.size(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY2(said.at(row).contains(QStringLiteral("onPrice%1").arg(row)), qPrintable(said.at(row)));
    QVERIFY(said.constFirst().endsWith(QStringLiteral("it stays off until that formula is entered again.")));

    // Entered again, the first cell connects its function again, which the next price stops.
    sheet->setFormulaAt(0, 0, sheet->formulaAt(0, 0));
    QCOMPARE(shown(0, 0), QStringLiteral("1"));
    broker.pushPrice("22", 0.7100, 0.7102);
    QVERIFY(QTest::qWaitFor([&] { return stops.count() == 4; }, wait));
    QVERIFY(stops.constLast().constFirst().toString().contains(QStringLiteral("onPrice0")));
}

QTEST_MAIN(tst_qtasheetwidget)
#include "tst_qtasheetwidget.moc"
