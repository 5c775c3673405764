/*
 * Edits one script beside an output pane and runs it in a JavaScript engine that lives as long as
 * the console. Execute wraps the editor's text in a function, defines it, calls it and shows the
 * text of its result, all under one time limit. The action is enabled only while a session is
 * connected and its tables are loaded, which setForexConnect and the session's signals keep up to
 * date. Path and file text are held by the ScriptFile object, and the editor is filled from it.
 */
#include "scripting/scriptengineconsole.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QJSEngine>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "core/log.h"
#include "scripting/qjsedit.h"
#include "scripting/scriptbounds.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scriptfile.h"
#include "scripting/scriptorvaneobject.h"
#include "scripting/scripttimelimit.h"

namespace {

// Declares symbol, row and amount, the names that the order lines of the examples and
// exampleReturn use; renaming one here means changing those too.
QString exampleHead()
{
    return QStringLiteral("var symbol = \"AUD/USD\";\n"
                          "var row =  OfferTable.findRowByInstrument(symbol);\n"
                          "var amount = 10000;\n");
}

QString exampleReturn()
{
    return QStringLiteral("return \"Sent long order for \" + OfferTable.instrument(row) + \" @ \" + OfferTable.ask(row);\n");
}

} // namespace

ScriptEngineConsole::ScriptEngineConsole(const AppServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Has to come before the layout and the connections below: it creates the tool bar and the two
    // toggle actions they use.
    createActions();
    layout->addWidget(m_toolBar);

    m_editor = new QJSEdit(this);
    m_editor->setObjectName(QStringLiteral("scriptEditor"));
    m_editor->useFusionPalette();
    m_output = new QTextEdit(this);
    m_output->setObjectName(QStringLiteral("scriptOutput"));
    m_output->setReadOnly(true);
    m_output->setAcceptRichText(true);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_output);
    layout->addWidget(splitter);

    // The text becomes the body of a function, so a script shows a value only if it returns one;
    // the new console starts with that word.
    m_editor->setPlainText(QStringLiteral("return "));
    m_engine = new QJSEngine(this);
    // What a script leaves behind to run later (a handler of a table's signal, a promise's
    // callback) has the limit of a run; a stop is said in the output, where the run's are.
    m_guard = setUpScriptEngine(m_engine, scriptRunTimeLimitMs(m_services.settingsFile()));
    // The function's name is the script's text, not markup.
    connect(m_guard, &ScriptCallbackGuard::callbackInterrupted, this,
            [this](const QString &message) { slotScriptOutput(message.toHtmlEscaped()); });
    // Every run then fails with the reason in the output; the log has it too.
    if (!m_guard->installed() && m_services.log)
        m_services.log->error(m_guard->failure());

    connect(m_outputAction, &QAction::toggled, m_output, &QWidget::setVisible);
    connect(m_editorAction, &QAction::toggled, m_editor, &QWidget::setVisible);
    // Made before the title is set, since updateWindowTitle asks this object for it.
    m_file = new ScriptFile(this);
    connect(m_file, &ScriptFile::changedOnDisk, this, &ScriptEngineConsole::slotFileChanged);
    updateWindowTitle();
}

void ScriptEngineConsole::createActions()
{
    m_toolBar = new QToolBar(this);
    const auto add = [this](const QString &text, const QString &icon) {
        // Icons not in the resources would only log warnings; such an action shows its text.
        auto *action = new QAction(QFile::exists(icon) ? QIcon(icon) : QIcon(), text, this);
        m_toolBar->addAction(action);
        return action;
    };
    m_newAction = add(tr("New"), QStringLiteral(":/icons/toolbar_file-new.svg"));
    m_newAction->setShortcut(QKeySequence::New);
    connect(m_newAction, &QAction::triggered, this, &ScriptEngineConsole::newFile);
    m_openAction = add(tr("Open"), QStringLiteral(":/icons/toolbar_file-open.svg"));
    m_openAction->setShortcut(QKeySequence::Open);
    // Both openFile and saveAsFile have an overload taking a file name, so the one without
    // arguments must be picked explicitly for the signal.
    connect(m_openAction, &QAction::triggered, this, QOverload<>::of(&ScriptEngineConsole::openFile));
    m_saveAction = add(tr("Save"), QStringLiteral(":/icons/toolbar_file-save.svg"));
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, this, &ScriptEngineConsole::saveFile);
    m_saveAsAction = add(tr("Save As"), QStringLiteral(":/icons/toolbar_file-save-as.svg"));
    m_saveAsAction->setShortcut(QKeySequence::SaveAs);
    connect(m_saveAsAction, &QAction::triggered, this, QOverload<>::of(&ScriptEngineConsole::saveAsFile));
    m_toolBar->addSeparator();
    m_executeAction = add(tr("Execute"), QStringLiteral(":/icons/toolbar_run.svg"));
    m_executeAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_R));
    // Stays off until updateExecute finds the session connected and its tables loaded.
    m_executeAction->setEnabled(false);
    connect(m_executeAction, &QAction::triggered, this, &ScriptEngineConsole::evaluate);
    m_toolBar->addSeparator();
    m_editorAction = add(tr("Editor"), QStringLiteral(":/icons/toolbar_editor.svg"));
    m_editorAction->setCheckable(true);
    m_editorAction->setChecked(true);
    m_outputAction = add(tr("Output"), QStringLiteral(":/icons/toolbar_output.svg"));
    m_outputAction->setCheckable(true);
    m_outputAction->setChecked(true);
    m_toolBar->addSeparator();

    auto *examples = new QPushButton(tr("Examples"), m_toolBar);
    auto *menu = new QMenu(examples);
    m_examplesMenu = menu;
    connect(menu->addAction(tr("Market Order")), &QAction::triggered, this, &ScriptEngineConsole::insertDemoSnippet);
    connect(menu->addAction(tr("Market Order with Stop Limit")), &QAction::triggered, this,
            &ScriptEngineConsole::insertDemoSnippetRateStop);
    connect(menu->addAction(tr("Market Order with Stop Limit in Pips")), &QAction::triggered, this,
            &ScriptEngineConsole::insertDemoSnippetPipStop);
    examples->setMenu(menu);
    m_toolBar->addWidget(examples);
    // The stretching empty widget takes up the free width and so pushes the language label to the
    // right end of the bar.
    auto *spacer = new QWidget(m_toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_toolBar->addWidget(new QLabel(tr("<small>JavaScript</small>"), m_toolBar));
}

// A null pointer or an object of another type leaves the console without a session: the state
// counts as Disconnected and Execute stays off. For a live session the present state is read
// first, because signals it emitted before this call will not come again.
void ScriptEngineConsole::setForexConnect(QObject *forexConnect)
{
    m_forexConnect = qobject_cast<QForexConnect *>(forexConnect);
    m_sessionState = m_forexConnect ? m_forexConnect->sessionState() : cxdata::session::SessionState::Disconnected;
    // The application object installs the table globals at once when the tables are there.
    m_tablesReady = m_forexConnect && m_forexConnect->isTablesLoaded();
    if (m_forexConnect) {
        // The application object first: it installs the globals on tablesLoaded, and this
        // console's slot, connected after it, runs after it and only then enables Execute.
        ScriptOrvaneObject *orvane = installApplicationGlobals(m_engine, m_forexConnect);
        connect(orvane, &ScriptOrvaneObject::scriptOutput, this, &ScriptEngineConsole::slotScriptOutput);
        connect(orvane, &ScriptOrvaneObject::orderNotice, this, &ScriptEngineConsole::showOrderNotice);
        connect(m_forexConnect, &QForexConnect::tablesLoaded, this, &ScriptEngineConsole::tablesLoaded);
        connect(m_forexConnect, &QForexConnect::updateSessionStatusChanged, this,
                &ScriptEngineConsole::setConnectionStatus);
    }
    updateExecute();
}

// All three conditions must hold. After a lost connection, for example, Connected alone does not
// enable Execute: setConnectionStatus cleared m_tablesReady, and only the next tablesLoaded sets
// it again.
void ScriptEngineConsole::updateExecute()
{
    m_executeAction->setEnabled(m_forexConnect && m_tablesReady
                                && m_sessionState == cxdata::session::SessionState::Connected);
}

// Lists the first column of the account table, one entry per row. Without a connected session the
// list holds the single entry "Offline", so a caller must not take every entry for an account id.
QStringList ScriptEngineConsole::account() const
{
    if (!m_forexConnect || !m_forexConnect->isConnected())
        return QStringList{QStringLiteral("Offline")};
    const AccountTableProxyModel *accounts = m_forexConnect->accountTableModel();
    QStringList ids;
    for (int row = 0; row < accounts->rowCount(); ++row)
        ids << accounts->data(accounts->index(row, 0)).toString();
    return ids;
}

// Goes out as the console's own signal and is not written to the output pane here.
void ScriptEngineConsole::debug(QString msg)
{
    emit scriptOutput(msg);
}

void ScriptEngineConsole::tablesLoaded()
{
    m_tablesReady = true;
    updateExecute();
}

void ScriptEngineConsole::setConnectionStatus(cxdata::session::SessionState status)
{
    m_sessionState = status;
    // A new login loads the tables again; until then the scripts would find the old rows.
    if (status == cxdata::session::SessionState::Disconnected)
        m_tablesReady = false;
    updateExecute();
}

void ScriptEngineConsole::evaluate()
{
    m_output->clear();
    // Read again at each Execute, so a changed setting applies from the next run on; the guard
    // gets the same value for the callbacks this run leaves behind.
    const int timeLimitMs = scriptRunTimeLimitMs(m_services.settingsFile());
    m_guard->setTimeLimit(timeLimitMs);
    // Lives to the end of the method, so defining the function, calling it and turning its result
    // into text share one limit.
    ScriptTimeLimit limit(m_engine, timeLimitMs);
    // The text "return 1 + 1" becomes "function run() { return 1 + 1 }", and evaluating that only
    // defines run. Variables declared with var are local to the call, while what a script puts on
    // the global object is still there at the next Execute, as the engine is kept.
    const QJSValue definition =
        evaluateScript(m_engine, QStringLiteral("function run() { %1 }").arg(m_editor->toPlainText()));
    if (definition.isError()) {
        // A script that does not parse runs nothing, not even the run of an earlier Execute.
        const QString error = limit.text(definition);
        m_output->setHtml(limit.expired() ? tr("Script interrupted").toHtmlEscaped()
                                          : QStringLiteral("<i>JS exception:</i> ") + error.toHtmlEscaped());
        return;
    }
    const QJSValue result = m_engine->globalObject().property(QStringLiteral("run")).call();
    // The result's text is part of the run: an object's toString is the script's code.
    const QString text = limit.text(result);
    // Asked only after the text was made, because that conversion may itself use up the limit; an
    // interrupted run shows the notice in place of its text.
    const QString shown = limit.expired() ? tr("Script interrupted") : text;
    // Inserted as HTML, hence the escaping: a result of "<b>" appears as those three characters.
    m_output->textCursor().insertHtml(shown.toHtmlEscaped());
}

// The text is appended as it comes, markup included, so a caller holding plain text must escape it
// first, as the guard's connection in the constructor does.
void ScriptEngineConsole::slotScriptOutput(QString text)
{
    m_output->append(text + QStringLiteral("<br>"));
}

void ScriptEngineConsole::showOrderNotice(const QString &text)
{
    // In the red of every order window's refusal, under what the run printed; it stays until
    // the next Execute clears the output.
    m_output->append(QStringLiteral("<span style=\"color: rgb(255, 48, 18)\">%1</span>").arg(text.toHtmlEscaped()));
}

// Replaces the whole text of the editor but leaves the file path alone, so a Save that follows
// writes the example to the file already open.
void ScriptEngineConsole::insertExample(const QString &orderLines)
{
    m_editor->setPlainText(exampleHead() + orderLines + exampleReturn());
}

void ScriptEngineConsole::insertDemoSnippet()
{
    insertExample(QStringLiteral(
        "Order.createTrueMarketOrder(symbol, AccountTable.accounts[0], amount, \"B\", 0, 0);\n"));
}

// The script works out absolute prices from the ask. With an ask of 0.6500 and a point size of
// 0.0001, stop is 0.6500 - 25 * 0.0001 = 0.6475 and limit is 0.6500 + 50 * 0.0001 = 0.6550.
void ScriptEngineConsole::insertDemoSnippetRateStop()
{
    insertExample(QStringLiteral(
        "var ask = OfferTable.ask(row);\n"
        "var stop = ask - (25 * OfferTable.pointSize(row));\n"
        "var limit = ask + (50 * OfferTable.pointSize(row));\n"
        "Order.createTrueMarketOrder(symbol, AccountTable.accounts[0], amount, \"B\", stop, limit);\n"));
}

// Passes the same distances, 25 below and 50 above, as signed numbers, so the script computes no
// prices itself.
void ScriptEngineConsole::insertDemoSnippetPipStop()
{
    insertExample(QStringLiteral(
        "Order.createTrueMarketOrderPegged(symbol, AccountTable.accounts[0], amount, \"B\", -25, 50);\n"));
}

void ScriptEngineConsole::updateWindowTitle()
{
    setWindowTitle(m_file->title(tr("Script Editor")));
}

QString ScriptEngineConsole::filePath() const
{
    return m_file->path();
}

// Handed to the file dialogs only; the overloads that take a file name accept a path anywhere.
QString ScriptEngineConsole::scriptsFolder() const
{
    return m_services.settingsPath(QStringLiteral("scripts"));
}

// With the path emptied, the next Save asks for a name instead of writing over the file that was
// open.
void ScriptEngineConsole::newFile()
{
    m_file->setPath(QString());
    m_editor->clear();
    updateWindowTitle();
}

void ScriptEngineConsole::openFile()
{
    const QString fileName = ScriptFile::askOpenPath(this, scriptsFolder());
    if (!fileName.isEmpty())
        openFile(fileName);
}

// An empty name leads to the dialog, and the dialog's overload comes back only with a name that is
// not empty, so the two cannot call each other endlessly. A cancelled dialog changes nothing.
void ScriptEngineConsole::openFile(QString fileName)
{
    if (fileName.isEmpty()) {
        openFile();
        return;
    }
    // A failed read returns before the editor and the title are touched.
    if (!m_file->read(fileName))
        return;
    m_editor->setPlainText(m_file->text());
    updateWindowTitle();
}

// A script without a path yet passes an empty name, which saveAsFile turns into the save dialog;
// otherwise the current file is written without asking.
void ScriptEngineConsole::saveFile()
{
    saveAsFile(filePath());
}

void ScriptEngineConsole::saveAsFile()
{
    const QString fileName = ScriptFile::askSavePath(this, scriptsFolder());
    if (!fileName.isEmpty())
        saveAsFile(fileName);
}

void ScriptEngineConsole::saveAsFile(QString fileName)
{
    if (fileName.isEmpty()) {
        saveAsFile();
        return;
    }
    // The title follows only a successful write.
    if (m_file->write(fileName, m_editor->toPlainText()))
        updateWindowTitle();
}

// Sets the path that the next Save uses; the editor's text is not changed here.
void ScriptEngineConsole::setFilePath(QString filePath)
{
    m_file->setPath(filePath);
}

// Takes the text m_file already holds instead of reading the file again, and it replaces whatever
// the editor contains.
void ScriptEngineConsole::slotFileChanged()
{
    m_editor->setPlainText(m_file->text());
}
