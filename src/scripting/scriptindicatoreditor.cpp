/*
 * Joins a study's source text, its output pane and a chart in one widget, so that the text can be
 * run and seen at once. evaluate builds a study from the editor's text and gives it to the chart;
 * m_study remembers the one attached. Removal goes through the chart, whose removingIndicator
 * signal clears m_study, whoever asked for the removal. ScriptFile holds the path and reports
 * changes on disk, and both such a change and a save to the same file run an attached study again.
 */
#include "scripting/scriptindicatoreditor.h"

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

#include "broker/session/qforexconnect.h"
#include "chart/qtachartchart.h"
#include "scripting/qjsedit.h"
#include "scripting/scriptfile.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
#include "scripting/toolaction.h"
#include "studies/indicatorattributes.h"

ScriptIndicatorEditor::ScriptIndicatorEditor(const AppServices &services, StudyHost *host,
                                             QForexConnect *forexConnect, QWidget *parent)
    : QWidget(parent), m_services(services), m_forexConnect(forexConnect), m_host(host), m_file(new ScriptFile(this))
{
    // Without a host from the caller, the editor makes its own and owns it as a child.
    if (!m_host)
        m_host = new StudyHost(this);
    connect(m_file, &ScriptFile::changedOnDisk, this, &ScriptIndicatorEditor::slotFileChanged);
    m_chart = new QTAChartChart(m_services, forexConnect, this);
    m_chart->setSymbol(QStringLiteral("EUR/USD"));
    m_chart->setInterval(QStringLiteral("m5"));
    m_chart->setDataFeed(fx::DataFeed(QStringLiteral("FXCM")));
    m_chart->setEnabled(true);
    connect(m_chart, &QTAChartChart::removingIndicator, this, &ScriptIndicatorEditor::slotRemovingIndicator);

    updateWindowTitle();

    m_editor = new QJSEdit(this);
    m_editor->setObjectName(QStringLiteral("studyEditor"));
    m_editor->useFusionPalette();
    m_output = new QTextEdit(this);
    m_output->setObjectName(QStringLiteral("studyOutput"));
    m_output->setReadOnly(true);
    m_innerSplitter = new QSplitter(Qt::Vertical, this);
    m_innerSplitter->addWidget(m_editor);
    m_innerSplitter->addWidget(m_output);
    m_innerSplitter->setStretchFactor(0, 1);
    m_outerSplitter = new QSplitter(Qt::Horizontal, this);
    m_outerSplitter->addWidget(m_innerSplitter);
    m_outerSplitter->addWidget(m_chart);

    // Has to come before the layout, which takes m_toolBar, and before the connections below,
    // which need the actions it makes. The editor, output and splitters already exist by now, as
    // the split action's slot uses them.
    createActions();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_outerSplitter);

    connect(m_editorAction, &QAction::toggled, m_editor, &QWidget::setVisible);
    connect(m_outputAction, &QAction::toggled, m_output, &QWidget::setVisible);
}

ScriptIndicatorEditor::~ScriptIndicatorEditor()
{
    // The chart goes after this object's own members; its removals must not reach them.
    disconnect(m_chart, nullptr, this, nullptr);
}

void ScriptIndicatorEditor::createActions()
{
    m_toolBar = new QToolBar(this);
    // Makes an action that sits both on the toolbar and on the editor widget; an empty key
    // sequence means no shortcut.
    const auto add = [this](const QString &text, const QString &icon, const QKeySequence &shortcut) {
        QAction *action = makeToolAction(text, icon, this);
        action->setShortcut(shortcut);
        // Several editors may share one window (the script editor's tabs): a shortcut
        // acts on the editor that has the focus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut context counts from the widgets an action was added to. On the toolbar
        // alone, the keys would not work while the focus is in the text.
        addAction(action);
        m_toolBar->addAction(action);
        return action;
    };
    m_newAction = add(tr("New"), QStringLiteral(":/icons/toolbar_file-new.svg"), QKeySequence::New);
    connect(m_newAction, &QAction::triggered, this, &ScriptIndicatorEditor::newFile);
    m_openAction = add(tr("Open"), QStringLiteral(":/icons/toolbar_file-open.svg"), QKeySequence::Open);
    // openFile and saveAsFile each have a version taking a file name, so the one without arguments
    // is picked explicitly; it asks for the file.
    connect(m_openAction, &QAction::triggered, this, QOverload<>::of(&ScriptIndicatorEditor::openFile));
    m_saveAction = add(tr("Save"), QStringLiteral(":/icons/toolbar_file-save.svg"), QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, this, &ScriptIndicatorEditor::saveFile);
    m_saveAsAction = add(tr("Save As"), QStringLiteral(":/icons/toolbar_file-save-as.svg"), QKeySequence::SaveAs);
    connect(m_saveAsAction, &QAction::triggered, this, QOverload<>::of(&ScriptIndicatorEditor::saveAsFile));
    m_toolBar->addSeparator();
    m_evaluateAction = add(tr("Evaluate"), QStringLiteral(":/icons/toolbar_run.svg"), QKeySequence(Qt::CTRL + Qt::Key_R));
    connect(m_evaluateAction, &QAction::triggered, this, &ScriptIndicatorEditor::evaluate);
    m_stopAction = add(tr("Stop"), QStringLiteral(":/icons/toolbar_stop.svg"), QKeySequence());
    connect(m_stopAction, &QAction::triggered, this, &ScriptIndicatorEditor::remove);
    m_toolBar->addSeparator();
    m_editorAction = add(tr("Editor"), QStringLiteral(":/icons/toolbar_editor.svg"), QKeySequence());
    m_outputAction = add(tr("Output"), QStringLiteral(":/icons/toolbar_output.svg"), QKeySequence());
    m_splitAction = add(tr("Horizontal Split"), QStringLiteral(":/icons/toolbar_split-mode.svg"), QKeySequence());
    for (QAction *action : {m_editorAction, m_outputAction, m_splitAction}) {
        action->setCheckable(true);
        // Checked before any toggled connection is made, so no slot runs here. The state matches
        // what the constructor built: both panes shown and the chart beside the text. A different
        // starting state would need the splitters and panes set to match.
        action->setChecked(true);
    }
    connect(m_splitAction, &QAction::toggled, this, &ScriptIndicatorEditor::setSplitViewHorizontal);

    // The expanding spacer pushes the language label to the far end of the toolbar.
    auto *spacer = new QWidget(m_toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_toolBar->addWidget(spacer);
    m_toolBar->addWidget(new QLabel(tr("<small>JavaScript</small>"), m_toolBar));
}

ScriptIndicatorPlot *ScriptIndicatorEditor::attachedStudy() const
{
    return m_study;
}

QString ScriptIndicatorEditor::filePath() const
{
    return m_file->path();
}

QString ScriptIndicatorEditor::indicatorsFolder() const
{
    return m_services.settingsPath(QStringLiteral("indicators"));
}

// Replaces the attached study with one built from the editor's text as it stands, saved or not. An
// empty text only clears the output: the study already on the chart stays.
void ScriptIndicatorEditor::evaluate()
{
    m_output->clear();
    const QString program = m_editor->toPlainText();
    if (program.isEmpty())
        return;
    // The old study goes first, while m_study still points to it; once m_study holds the new one,
    // slotRemovingIndicator would no longer recognise the old.
    detach();
    // Placed at once and loaded in the host after: Evaluate never waits for the text's top level.
    auto *study = new ScriptIndicatorPlot(m_services, m_host, QString(), program, new cxta::IndicatorAttributes,
                                          m_forexConnect, StudyPlacement::Pane);
    m_study = study;
    study->setColorScheme(ChartColorScheme(m_services.currentColorScheme().scheme()));
    // Connected before the chart receives the study, so that messages sent while it is being added
    // reach the output.
    connect(study, &ScriptIndicatorPlot::scriptOutput, this, &ScriptIndicatorEditor::slotScriptOutput);
    // Overlays and pane studies are added by different calls, and detach picks the matching
    // removal by testing the same flag.
    if (study->testFlag(IndicatorPlot::Overlay))
        m_chart->addOverlayIndicator(study);
    else
        m_chart->addIndicator(study);
    slotScriptOutput(tr("Study attached."));
}

void ScriptIndicatorEditor::remove()
{
    detach();
}

// Leaves clearing m_study to slotRemovingIndicator, so a removal made here and one made on the
// chart itself end the same way. Does nothing when no study is attached.
void ScriptIndicatorEditor::detach()
{
    if (!m_study)
        return;
    // The chart announces the removal (slotRemovingIndicator) and deletes the study later.
    if (m_study->testFlag(IndicatorPlot::Overlay))
        m_chart->removeOverlayIndicator(m_study);
    else
        m_chart->removeIndicator(m_study);
}

// The chart announces other indicators too, so only the editor's own study counts. Once m_study is
// null, later file changes and saves no longer evaluate.
void ScriptIndicatorEditor::slotRemovingIndicator(IndicatorPlot *indi)
{
    if (!m_study || indi != m_study)
        return;
    m_study = nullptr;
    slotScriptOutput(tr("Study detached."));
}

void ScriptIndicatorEditor::slotScriptOutput(QString text)
{
    // One plain paragraph per message: a study's text is shown as written, never as markup.
    QTextCursor cursor(m_output->document());
    cursor.movePosition(QTextCursor::End);
    // The first message goes into the empty document's existing paragraph; a new block there would
    // leave a blank line on top.
    if (!m_output->document()->isEmpty())
        cursor.insertBlock();
    // Both values are filled in by one arg call, so a "%1" or "%2" inside a study's message stays
    // as written.
    cursor.insertText(QStringLiteral("%1 : %2").arg(locale().toString(QTime::currentTime(), QLocale::ShortFormat), text));
}

// Drops the path, so the next save asks for a name. A study already attached stays on the chart.
void ScriptIndicatorEditor::newFile()
{
    setFilePath(QString());
    m_editor->clear();
    updateWindowTitle();
}

void ScriptIndicatorEditor::openFile()
{
    openFile(QString());
}

// An empty name asks for the file. A cancelled dialog or a failed read leaves the text, path and
// title as they were. Opening does not evaluate: an attached study keeps running from the earlier
// text.
void ScriptIndicatorEditor::openFile(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = ScriptFile::askOpenPath(this, indicatorsFolder());
        if (fileName.isEmpty())
            return;
    }
    if (!m_file->read(fileName))
        return;
    m_editor->setPlainText(m_file->text());
    updateWindowTitle();
}

// With no path yet, the empty name makes saveAsFile ask for one.
void ScriptIndicatorEditor::saveFile()
{
    saveAsFile(filePath());
}

void ScriptIndicatorEditor::saveAsFile()
{
    saveAsFile(QString());
}

void ScriptIndicatorEditor::saveAsFile(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = ScriptFile::askSavePath(this, indicatorsFolder());
        if (fileName.isEmpty())
            return;
    }
    // Worked out before the write, which makes fileName the followed path and would hide the
    // difference. While following a.js, saving to a.js rebuilds the attached study, but saving as
    // b.js leaves it alone. The rebuild is done here because ScriptFile does not announce its own
    // writes.
    const bool sameFile = !filePath().isEmpty() && QFileInfo(fileName) == QFileInfo(filePath());
    if (!m_file->write(fileName, m_editor->toPlainText()))
        return;
    updateWindowTitle();
    // Saving the followed file is a change of it like any other: the attached study is
    // rebuilt from the saved text.
    if (sameFile && m_study)
        evaluate();
}

// The splitters always run in opposite directions. True puts the chart beside the editor with the
// output below the text; false puts the chart underneath, with editor and output side by side.
void ScriptIndicatorEditor::setSplitViewHorizontal(bool b)
{
    m_outerSplitter->setOrientation(b ? Qt::Horizontal : Qt::Vertical);
    m_innerSplitter->setOrientation(b ? Qt::Vertical : Qt::Horizontal);
}

void ScriptIndicatorEditor::setFilePath(QString filePath)
{
    m_file->setPath(filePath);
}

void ScriptIndicatorEditor::slotFileChanged()
{
    // Setting the text again would lose the cursor and undo history, so it is done only when the
    // text differs. It comes before evaluate, which takes its program from the editor and not from
    // the file.
    if (m_editor->toPlainText() != m_file->text())
        m_editor->setPlainText(m_file->text());
    if (m_study)
        evaluate();
}

// Has to be called after each change of path, as nothing signals one. With rsi.js open the title
// reads "Study Editor [rsi.js]".
void ScriptIndicatorEditor::updateWindowTitle()
{
    setWindowTitle(m_file->title(tr("Study Editor")));
}
