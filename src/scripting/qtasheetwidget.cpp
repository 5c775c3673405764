/*
 * Joins the spreadsheet grid with its two editors, a toolbar and the sheet's files, and controls
 * when the JavaScript of an opened file may run. readCsv() loads a file that has something to run
 * with formulas switched off, unless its key is in m_allowedFiles, and askToRun() puts the
 * question. A Yes leads to allowRunning(), which records the file, switches the formulas on and
 * recalculates; until then calculate() only asks again. Opening another file or starting a new
 * sheet withdraws a question still open.
 */
#include "scripting/qtasheetwidget.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/facade/appservices.h"
#include "core/log.h"
#include "scripting/celleditorwidget.h"
#include "scripting/scriptorvaneobject.h"
#include "scripting/scripttimelimit.h"
#include "scripting/sheetfile.h"
#include "scripting/sheetformulaeditorwidget.h"
#include "scripting/spreadsheet.h"
#include "scripting/toolaction.h"
#include "widgets/noticelabel.h"

namespace {

// Only marked for translation here; tr(Filter) looks the text up when a dialog opens, by which
// time a translator can be installed.
const char *const Filter = QT_TRANSLATE_NOOP("QTASheetWidget", "Spreadsheet (*.tab *.js)");

// Tells whether loading the sheet needs the user's consent: a script of more than blanks does, and
// so does a single cell starting with "=". A sheet of plain values opens without a question.
bool hasSomethingToRun(const sheetfile::Contents &contents)
{
    if (!contents.script.trimmed().isEmpty())
        return true;
    for (const QStringList &fields : contents.rows) {
        for (const QString &formula : fields) {
            if (formula.startsWith(QLatin1Char('=')))
                return true;
        }
    }
    return false;
}

} // namespace

QTASheetWidget::QTASheetWidget(const AppServices &services, QWidget *parent) : QWidget(parent)
{
    // The sheet comes first, since both editors are built on it and the cell editor reads the
    // current cell in its constructor.
    m_sheet = new Spreadsheet(this);
    m_sheet->setTimeLimit(scriptRunTimeLimitMs(services.settingsFile()));
    m_cellEditor = new CellEditorWidget(m_sheet, this);
    m_sheetEditor = new SheetFormulaEditorWidget(m_sheet, this);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_cellEditor, tr("Cell Formula"));
    m_tabs->addTab(m_sheetEditor, tr("Sheet Formula"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_sheet);
    splitter->addWidget(m_tabs);
    splitter->setStretchFactor(0, 1);

    // The tabs must exist by now, because the Editor action is connected to them.
    createActions();
    auto *toolBar = new QToolBar(this);
    toolBar->addActions({m_newAction, m_openAction, m_saveAction, m_saveAsAction});
    toolBar->addSeparator();
    toolBar->addAction(m_calculateAction);
    toolBar->addSeparator();
    toolBar->addAction(m_editorAction);
    // The expanding blank widget pushes the label to the right end of the toolbar.
    auto *spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    toolBar->addWidget(new QLabel(tr("<small>JavaScript</small>"), toolBar));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter);
    m_orderNotices = new NoticeLabel(this);
    m_orderNotices->setObjectName(QStringLiteral("orderNotices"));
    m_orderNotices->setStyleSheet(QStringLiteral("color: rgb(255, 48, 18)"));
    m_orderNotices->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_orderNotices);

    connect(m_sheet, &Spreadsheet::callbackInterrupted, this, &QTASheetWidget::showWarning);
    connect(m_sheet, &Spreadsheet::ordersHeld, this, &QTASheetWidget::showOrderNotice);
    // Every formula shows "#INVALID" then: the reason is said once, where the trader looks.
    if (const QString refused = m_sheet->scriptsRefused(); !refused.isEmpty()) {
        if (services.log)
            services.log->error(refused);
        showWarning(refused);
    }
    // The cell editor reloads both when another cell becomes current and when a cell's content
    // changes, which covers edits made in the grid itself.
    connect(m_sheet, &QTableWidget::currentCellChanged, m_cellEditor, &CellEditorWidget::setCurrentCell);
    connect(m_sheet, &QTableWidget::cellChanged, m_cellEditor, &CellEditorWidget::setCurrentCell);
    updateWindowTitle();
}

void QTASheetWidget::createActions()
{
    m_editorAction = makeToolAction(tr("Editor"), QStringLiteral(":/icons/toolbar_editor.svg"), this);
    m_editorAction->setCheckable(true);
    m_editorAction->setChecked(true);
    connect(m_editorAction, &QAction::toggled, m_tabs, &QWidget::setVisible);
    m_calculateAction = makeToolAction(tr("Calculate"), QStringLiteral(":/icons/toolbar_calculate.svg"), this);
    m_calculateAction->setShortcut(QKeySequence(Qt::Key_F9));
    connect(m_calculateAction, &QAction::triggered, this, &QTASheetWidget::calculate);
    m_newAction = makeToolAction(tr("New"), QStringLiteral(":/icons/toolbar_file-new.svg"), this);
    m_newAction->setShortcut(QKeySequence::New);
    connect(m_newAction, &QAction::triggered, this, &QTASheetWidget::newFile);
    m_openAction = makeToolAction(tr("Open"), QStringLiteral(":/icons/toolbar_file-open.svg"), this);
    m_openAction->setShortcut(QKeySequence::Open);
    connect(m_openAction, &QAction::triggered, this, &QTASheetWidget::openFile);
    m_saveAction = makeToolAction(tr("Save"), QStringLiteral(":/icons/toolbar_file-save.svg"), this);
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, this, &QTASheetWidget::saveFile);
    m_saveAsAction = makeToolAction(tr("Save As"), QStringLiteral(":/icons/toolbar_file-save-as.svg"), this);
    m_saveAsAction->setShortcut(QKeySequence::SaveAs);
    connect(m_saveAsAction, &QAction::triggered, this, &QTASheetWidget::saveFileAs);
}

void QTASheetWidget::showOrderNotice(const QString &text)
{
    m_orderNotices->addNotice(text);
}

void QTASheetWidget::installGlobals(QObject *forexConnect)
{
    // The sheet decides when its scripts' orders may leave: at the entering of a cell's formula.
    const QPointer<Spreadsheet> sheet(m_sheet);
    ScriptOrderGate gate;
    // Both functions hold a guarded pointer, since the gate can be called when the sheet is gone:
    // an order is then answered with a refusal, and an outcome is dropped.
    gate.refusal = [sheet](bool *quiet) { return sheet ? sheet->orderRefusal(quiet) : tr("not sent."); };
    gate.outcome = [sheet](const QString &answer) {
        if (sheet)
            sheet->orderOutcome(answer);
    };
    ScriptOrvaneObject *orvane = installApplicationGlobals(m_sheet->engine(), forexConnect, true, gate);
    // Notices from the script object land in the same label as those of orders the sheet holds
    // back.
    connect(orvane, &ScriptOrvaneObject::orderNotice, this, &QTASheetWidget::showOrderNotice);
}

void QTASheetWidget::updateWindowTitle()
{
    QString title = tr("Spreadsheet");
    if (!m_filePath.isEmpty())
        title += QStringLiteral(" [%1]").arg(QFileInfo(m_filePath).fileName());
    setWindowTitle(title);
}

void QTASheetWidget::newFile()
{
    dropRunQuestion();
    // With the path empty, the next Save asks for a name instead of writing over the previous
    // file.
    m_filePath.clear();
    m_sheet->clearCells();
    // A new sheet holds only what the user types.
    m_sheet->setFormulasEnabled(true);
    m_sheetEditor->clearContents();
    updateWindowTitle();
}

void QTASheetWidget::openFile()
{
    // A cancelled dialog gives an empty path, which readCsv() ignores; saving works the same way
    // through writeCsv().
    readCsv(QFileDialog::getOpenFileName(this, tr("Open Spreadsheet"), QString(), tr(Filter)));
}

void QTASheetWidget::saveFileAs()
{
    writeCsv(QFileDialog::getSaveFileName(this, tr("Save Spreadsheet"), QString(), tr(Filter)));
}

void QTASheetWidget::saveFile()
{
    // A sheet never read or written has no name yet: ask for one rather than do nothing.
    if (m_filePath.isEmpty())
        saveFileAs();
    else
        writeCsv(m_filePath);
}

// Makes the key under which consent is kept. The path is made absolute, so a relative and an
// absolute path to the same ".tab" file give one entry.
QString QTASheetWidget::fileKey(const QString &chosenPath)
{
    return QFileInfo(sheetfile::tabPath(chosenPath)).absoluteFilePath();
}

void QTASheetWidget::readCsv(QString filePath)
{
    if (filePath.isEmpty())
        return;
    qDebug().noquote() << "Reading" << sheetfile::tabPath(filePath);
    qDebug().noquote() << "Reading" << sheetfile::jsPath(filePath);
    sheetfile::Contents contents;
    // Nothing has been changed up to here, so after a failed read the old sheet, its path and an
    // open question all remain.
    if (!sheetfile::read(filePath, &contents))
        return;

    dropRunQuestion();
    const bool mayRun = m_allowedFiles.contains(fileKey(filePath)) || !hasSomethingToRun(contents);
    // The switch is set before the rows go in, so that formulas still waiting for consent never
    // enter a sheet that has running enabled. For the same reason the script goes through
    // setText() only when it may run, and through loadText() otherwise.
    m_sheet->setFormulasEnabled(mayRun);
    m_sheet->setFormulaRows(contents.rows);
    if (!contents.hasScript)
        m_sheetEditor->clearContents();
    else if (mayRun)
        m_sheetEditor->setText(contents.script);
    else
        m_sheetEditor->loadText(contents.script);
    m_filePath = filePath;
    updateWindowTitle();
    // Asked last, because the question takes the file's name from m_filePath and the user should
    // see the loaded sheet behind it.
    if (!mayRun)
        askToRun();
}

void QTASheetWidget::writeCsv(QString fileName)
{
    if (fileName.isEmpty())
        return;
    qDebug().noquote() << "Saving" << sheetfile::tabPath(fileName);
    qDebug().noquote() << "Saving" << sheetfile::jsPath(fileName);
    const QVector<QStringList> rows = m_sheet->formulaRows();
    // Checked before anything is written, so a refused save leaves the files on disk as they were.
    const QStringList unstorable = sheetfile::unstorableCells(rows);
    if (!unstorable.isEmpty()) {
        showWarning(tr("The spreadsheet was not saved: the formulas of %1 hold a tab or a line break, which the "
                       "\".tab\" file cannot keep. Remove them and save again.")
                        .arg(unstorable.join(QStringLiteral(", "))));
        return;
    }
    const QStringList failed = sheetfile::write(fileName, rows, m_sheetEditor->text());
    if (!failed.isEmpty()) {
        showWarning(tr("Could not write %1.").arg(QDir::toNativeSeparators(failed.constFirst())));
        // When the ".tab" file could not be written, the save does not count, and path and consent
        // stay unchanged. After another failure the user has been warned, but the sheet goes on
        // under the new name.
        if (failed.constFirst() == sheetfile::tabPath(fileName))
            return;
    }
    // What the user wrote is theirs to run, but a save writes back a sheet read from a file
    // too: one whose formulas the user declined to run stays unagreed, under any name.
    if (m_sheet->formulasEnabled())
        m_allowedFiles.insert(fileKey(fileName));
    else
        m_allowedFiles.remove(fileKey(fileName));
    m_filePath = fileName;
    updateWindowTitle();
}

void QTASheetWidget::calculate()
{
    if (!m_sheet->formulasEnabled()) {
        askToRun();
        return;
    }
    m_sheet->recalculate();
}

void QTASheetWidget::askToRun()
{
    // One question at a time: pressing F9 repeatedly must not stack up boxes.
    if (m_runQuestion)
        return;
    auto *question = new QMessageBox(
        QMessageBox::Question, tr("Spreadsheet"),
        tr("Run the formulas and the sheet script of %1?").arg(QFileInfo(m_filePath).fileName()),
        QMessageBox::Yes | QMessageBox::No, this);
    question->setInformativeText(tr("They are JavaScript, which can read files and place orders. Until you agree, "
                                    "the formulas show their text and the sheet script does not run."));
    // No is both the default and the Escape answer, so a stray Enter or closing the box does not
    // count as consent.
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question](int result) {
        // Only the current question may act; one withdrawn by dropRunQuestion() also sends
        // finished when it closes.
        if (question != m_runQuestion)
            return;
        if (result == QMessageBox::Yes)
            allowRunning();
    });
    m_runQuestion = question;
    // open() returns at once, so loading goes on and the answer arrives later through finished.
    question->open();
}

void QTASheetWidget::allowRunning()
{
    // Recorded under the file's key, so that opening it again does not ask. The formulas are
    // switched on before the script is set and the sheet recalculated, as both need running
    // enabled.
    m_allowedFiles.insert(fileKey(m_filePath));
    m_sheet->setFormulasEnabled(true);
    // The script as it stands in its editor now, which the user has seen.
    const QString script = m_sheetEditor->text();
    if (!script.isEmpty())
        m_sheetEditor->setText(script);
    // The cells were filled while running was off and show their formula text until they are
    // calculated.
    m_sheet->recalculate();
}

void QTASheetWidget::dropRunQuestion()
{
    // A question about the previous file must not open the next one.
    if (m_runQuestion) {
        // The member is cleared before close(), because closing sends finished at once: the
        // handler then finds that the box is no longer the current question and ignores its
        // result. The local pointer keeps the box within reach for the call.
        QMessageBox *question = m_runQuestion;
        m_runQuestion.clear();
        question->close();
    }
}

void QTASheetWidget::showWarning(const QString &text)
{
    // The box does not block, so the constructor can call this too, and it deletes itself when
    // closed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Spreadsheet"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
