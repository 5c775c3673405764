#include "mainwindow/mainwindowstudies.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QMainWindow>
#include <QMenu>
#include <QtDebug>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appservices.h"
#include "app/library/libraryinstall.h"
#include "broker/session/qforexconnect.h"
#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "core/log.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/menufromfolders.h"
#include "mainwindow/selectedplot.h"
#include "mainwindow/senderaction.h"
#include "scripting/scripttimelimit.h"
#include "plot/orvane.h"
#include "scripting/scriptbounds.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/scriptorvaneobject.h"
#include "scripting/studyfiletext.h"
#include "scripting/studyhost/studyfilefaults.h"
#include "scripting/studyhost/studyfilereading.h"
#include "scripting/studyhost/studyhost.h"
#include "studies/indicatorattributes.h"
#include "studies/overlays/overlaystudies.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "studies/talib/studydialog.h"
#include "studies/talib/tafunctreemodel.h"
#include "studies/talib/talib.h"
#include "studies/talib/talibindicatorplot.h"

namespace {

// Reading a study script's name runs the script; one that has not finished by then never will.
// The reader's host is given twice this and a second before it is ended.
constexpr int kStudyScanLimitMs = 5000;

// The "*.js" entries of a folder, by name without regard to case: pipes, devices and links to
// them as well, so the menu lists them and the log can say why they are not read.
QFileInfoList scriptFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("*.js")}, QDir::Files | QDir::System,
                                      QDir::Name | QDir::IgnoreCase);
}

// True when the file lies inside one of the folders (links resolved).
bool insideFolders(const QString &fileName, const QStringList &folders)
{
    const QString path = QFileInfo(fileName).canonicalFilePath();
    if (path.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Gives the menu's own entries Alt-key accelerators; shared actions keep the texts their form
// gives them, but the letters they carry are not handed out again.
void assignAccelerators(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    QStringList texts;
    texts.reserve(actions.size());
    for (QAction *action : actions)
        texts << (action->isSeparator() ? QString() : action->text());
    const QStringList accelerated = AutoAltKeyAccelerator::acceleratedTexts(texts);
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        if (!action->isSeparator() && action->parent() == menu)
            action->setText(accelerated.at(i));
    }
}

} // namespace

MainWindowStudies::MainWindowStudies(MainWindowState &state, const Form &form, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_form(form)
{
}

StudyHost *MainWindowStudies::readerHost()
{
    // The window's; a state filled without one (a test of another concern) gets one here.
    if (!m_state.readerHost)
        m_state.readerHost = new StudyHost(this);
    return m_state.readerHost;
}

void MainWindowStudies::changeChartType(int chart)
{
    QTAChartChart *target = m_state.activeChart();
    if (!target || chart < Orvane::Candlestick || chart > Orvane::Renko)
        return;
    target->setChartType(static_cast<Orvane::ChartType>(chart));
}

void MainWindowStudies::attachBuiltInStudy(const QString &function)
{
    QTAChartChart *chart = m_state.activeChart();
    if (!chart)
        return;
    // The plot engine's studies first, then the overlays of trading and market information.
    if (!createBuiltInStudy(chart, function, m_state.forexConnect))
        createOverlayStudy(chart, function, m_state.forexConnect, m_state.services);
}

void MainWindowStudies::insertStudy()
{
    auto *dialog = new StudyDialog(m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &StudyDialog::indicatorSelected, this, &MainWindowStudies::indicatorParameters);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindowStudies::attachIndicatorAction(QObject *sender)
{
    const QString name = senderActionText(sender);
    if (!name.isEmpty())
        indicatorParameters(name);
}

void MainWindowStudies::indicatorParameters(const QString &function)
{
    auto *dialog = new IndicatorParameterDialog(function, m_state.window);
    // The new attributes belong to the dialog until a pane adopts them, so a dialog closed
    // without OK takes them along.
    dialog->setAttributes(new cxta::IndicatorAttributes(dialog));
    connect(dialog, qOverload<QString, cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), this,
            [this](const QString &name, cxta::IndicatorAttributes *attributes) {
                attachFunctionByName(name, attributes, nullptr);
            });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindowStudies::createIndicatorMenu()
{
    QMenu *studies = m_form.menuIndicators;
    studies->addSeparator();
    auto *library = new TALib;
    auto *model = new TAFuncTreeModel;
    model->setTALib(library);
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        auto *menu = new QMenu(group.data().toString(), studies);
        for (int f = 0; f < model->rowCount(group); ++f) {
            auto *action = new QAction(literalMenuText(model->index(f, 1, group).data().toString()), studies);
            action->setData(model->index(f, 0, group).data());
            connect(action, &QAction::triggered, this, [this, action] { attachIndicatorAction(action); });
            menu->addAction(action);
        }
        studies->addMenu(menu);
    }
    model->deleteLater();
    library->deleteLater();
}

void MainWindowStudies::attachFunctionByName(const QString &function, cxta::IndicatorAttributes *attributes,
                                             QTAChartChart *chart)
{
    TALib library;
    if (!library.hasFunction(function))
        qWarning().noquote() << "TALib:" << function << "not available";
    if (!chart)
        chart = m_state.activeChart();
    if (!chart)
        return;
    if (!attributes)
        attributes = new cxta::IndicatorAttributes;
    auto *study = new TaLibIndicatorPlot(function, attributes);
    if (study->flags() & (IndicatorPlot::Overlay | IndicatorPlot::Candlestick))
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
}

void MainWindowStudies::createScriptIndicatorsMenu()
{
    QVector<QPointer<QAction>> actions;
    QStringList fileNames;
    for (const QString &folder : m_state.services.contentFolders(QStringLiteral("indicators"))) {
        for (const QFileInfo &file : scriptFiles(folder)) {
            if (QAction *action = addCustomStudyEntry(file.absoluteFilePath(), m_form.menuCustomStudies)) {
                actions.append(action);
                fileNames.append(file.absoluteFilePath());
            }
        }
    }
    readCustomStudyTexts(actions, fileNames);
}

void MainWindowStudies::createScriptIndicatorAction(const QString &fileName, QMenu *menu)
{
    if (QAction *action = addCustomStudyEntry(fileName, menu))
        readCustomStudyTexts({action}, {fileName});
}

QAction *MainWindowStudies::addCustomStudyEntry(const QString &fileName, QMenu *menu)
{
    if (!menu)
        return nullptr;
    auto *action = new QAction(literalMenuText(QFileInfo(fileName).fileName()), menu);
    action->setProperty("filename", fileName);
    connect(action, &QAction::triggered, this, [this, action] { attachScriptIndicatorAction(action); });
    menu->addAction(action);
    return action;
}

void MainWindowStudies::readCustomStudyTexts(const QVector<QPointer<QAction>> &actions, const QStringList &fileNames)
{
    if (!m_scan)
        m_scan = new QObject(this);
    m_scanning = true;
    ++m_textReads;
    // Off the GUI thread, all in one go: the window shows while a disk, a pipe or a device is
    // looked at. A Rescan drops the scan, and with it what these would still tell.
    readStudyFileTexts(fileNames, m_scan, [this, actions](const QVector<StudyFileText> &texts) {
        --m_textReads;
        for (int i = 0; i < texts.size() && i < actions.size(); ++i)
            applyCustomStudyText(actions.at(i), texts.at(i));
        readNextCustomStudy();
    });
}

void MainWindowStudies::applyCustomStudyText(const QPointer<QAction> &action, const StudyFileText &text)
{
    const QString fileName = text.path;
    const QString listedAs = QFileInfo(fileName).fileName();
    if (!text.isRead()) {
        // Never read whole: it stays under its file name, and the log says why, once a scan.
        const QString message = MainWindowText::tr("Custom study %1 was skipped: %2. It is listed as %3.")
                                    .arg(QDir::toNativeSeparators(fileName), text.reason, listedAs);
        m_state.logError(message);
        qWarning().noquote() << message;
        return;
    }
    if (action)
        action->setData(text.text);
    const QString fault = StudyFileFaults::of(m_state.services).faultOf(fileName, text.text);
    if (!fault.isEmpty()) {
        // It cost a host once already; the trader can still open, mend and add it.
        const QString message = MainWindowText::tr("Custom study %1 was skipped: when it was read before, %2. It is "
                                                   "read again once its text changes. It is listed as %3.")
                                    .arg(QDir::toNativeSeparators(fileName), fault, listedAs);
        m_state.logInfo(message);
        // Also on the error output, where whoever starts the program without its window sees it.
        qWarning().noquote() << message;
        return;
    }
    m_readings.append({action, fileName, text.text});
}

void MainWindowStudies::readNextCustomStudy()
{
    if (m_reading)
        return;
    if (m_readings.isEmpty()) {
        if (m_textReads > 0)
            return; // the texts still to come queue their readings
        if (m_scanning) {
            m_scanning = false;
            emit customStudiesScanned();
        }
        return;
    }
    if (!m_scan)
        m_scan = new QObject(this);
    const PendingReading next = m_readings.takeFirst();
    m_reading = true;
    // One file at a time: a file that ends the reader's host then costs its own reading only.
    readerHost()->read(next.program, next.fileName, kStudyScanLimitMs, m_scan,
                            [this, next](const StudyFileReading &reading) {
                                m_reading = false;
                                applyReading(next, reading);
                                readNextCustomStudy();
                            });
}

void MainWindowStudies::applyReading(const PendingReading &pending, const StudyFileReading &reading)
{
    if (reading.outcome == StudyFileReading::Read && !reading.description.errorText.isEmpty()) {
        // The top level threw before it named the study: the file's name is all the entry
        // can go by, and the log says which file and what it threw.
        const QString message = MainWindowText::tr("Custom study %1 could not be read: its top level threw %2. It is "
                                                   "listed as %3.")
                                    .arg(QDir::toNativeSeparators(pending.fileName), reading.description.errorText,
                                         QFileInfo(pending.fileName).fileName());
        m_state.logError(message);
        qWarning().noquote() << message;
        return;
    }
    if (reading.outcome == StudyFileReading::Read) {
        if (pending.action) {
            const QString name = reading.description.name;
            pending.action->setText(literalMenuText(name.isNull() ? QStringLiteral("undefined") : name));
        }
        return;
    }
    // Nothing of the script's can be told: it stays under its file name, so it can be found,
    // opened and mended, and the log says why it has no name of its own.
    const QString why = reading.unreadReason(kStudyScanLimitMs);
    const QString message = MainWindowText::tr("Custom study %1 could not be read: %2. It is listed as %3.")
                                .arg(QDir::toNativeSeparators(pending.fileName), why, QFileInfo(pending.fileName).fileName());
    m_state.logError(message);
    qWarning().noquote() << message;
    // A file that costs a host or a whole limit is not read again, at this start or the next,
    // until its text changes; one that found no host to read it may fare better next time.
    if (reading.outcome != StudyFileReading::NotRead)
        StudyFileFaults::of(m_state.services).record(pending.fileName, pending.program, why);
}

void MainWindowStudies::attachScriptIndicatorAction(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (!action)
        return;
    const QString fileName = action->property("filename").toString();
    const QString program = action->data().toString();
    if (!program.isEmpty()) {
        scriptIndicatorParameters(program, fileName);
        return;
    }
    // Skipped at the scan, or not read yet: read now, checked as then, off the GUI thread.
    readStudyFileTexts({fileName}, this, [this](const QVector<StudyFileText> &texts) {
        const StudyFileText text = texts.value(0);
        if (text.isRead() && !text.text.isEmpty()) {
            scriptIndicatorParameters(text.text, text.path);
            return;
        }
        const QString message = MainWindowText::tr("Custom study %1 cannot be added: %2.")
                                    .arg(QDir::toNativeSeparators(text.path),
                                         text.isRead() ? MainWindowText::tr("it is empty") : text.reason);
        m_state.logError(message);
        emit messageRequested(message);
        emit alertRequested(message);
    });
}

void MainWindowStudies::scriptIndicatorParameters(const QString &program, const QString &fileName)
{
    auto *dialog = new ScriptIndicatorDialog(m_state.services, readerHost(), program, fileName, m_state.window);
    // The new attributes belong to the dialog until a study adopts them, so a dialog closed
    // without OK takes them along.
    dialog->setAttributes(new cxta::IndicatorAttributes(dialog));
    connect(dialog, qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted), this,
            [this, dialog](const QString &file, cxta::IndicatorAttributes *attributes) {
                // Adding a study is the trader's word to run it, whatever its file did before.
                if (!file.isEmpty() && m_state.activeChart())
                    StudyFileFaults::of(m_state.services).forget(file);
                // The dialog's reading said where the study goes.
                attachScriptIndicator(file, attributes, m_state.activeChart(),
                                      dialog->overPrices() ? Placement::OverPrices : Placement::Pane);
            });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    emit studyDialogOpened(dialog);
}

void MainWindowStudies::attachScriptIndicator(const QString &fileName, cxta::IndicatorAttributes *attributes,
                                              QTAChartChart *chart, Placement placement)
{
    if (fileName.isEmpty() || !chart) {
        // Nobody adopts the attributes now; they must not outlive the command unowned.
        if (attributes && !attributes->parent())
            delete attributes;
        return;
    }
    // Placed now; the pane reads its file off the GUI thread and loads it in the charts' host,
    // or comes back stopped when its file is on the record of faulty study files.
    auto *study = new ScriptIndicatorPlot(
        m_state.services, m_state.chartsHost, fileName, QString(), attributes, m_state.forexConnect,
        placement == Placement::OverPrices ? StudyPlacement::OverPrices : StudyPlacement::Pane);
    if (study->testFlag(IndicatorPlot::Overlay))
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
}

void MainWindowStudies::rescanCustomStudies()
{
    // The readings of the earlier scan answer to its context: gone with it, they tell nothing.
    delete m_scan;
    m_scan = nullptr;
    m_readings.clear();
    m_reading = false;
    m_textReads = 0;
    m_scanning = false;
    m_form.menuCustomStudies->clear();
    createScriptIndicatorsMenu();
}

void MainWindowStudies::installCustomStudy()
{
    installCustomIndicator(m_state.services, m_state.window);
    rescanCustomStudies();
}

void MainWindowStudies::rescanScripts()
{
    QMenu *menu = m_form.menuScripts;
    menu->clear();
    menu->addAction(m_form.actionRun_Script);
    menu->addSeparator();
    for (const QString &folder : m_state.services.contentFolders(QStringLiteral("scripts"))) {
        for (const QFileInfo &file : scriptFiles(folder))
            createScriptAction(file.absoluteFilePath(), menu);
    }
    assignAccelerators(menu);
}

void MainWindowStudies::createScriptAction(const QString &fileName, QMenu *menu)
{
    if (!menu)
        return;
    auto *action = new QAction(literalMenuText(QFileInfo(fileName).completeBaseName()), menu);
    action->setData(fileName);
    connect(action, &QAction::triggered, this, [this, action] { executeScriptAction(action); });
    menu->addAction(action);
}

void MainWindowStudies::installScriptFile()
{
    installScript(m_state.services, m_state.window);
    rescanScripts();
}

void MainWindowStudies::executeScriptAction(QObject *sender)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (action)
        runScriptFromFile(action->data().toString());
}

void MainWindowStudies::runScriptFromFile(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(m_state.window, MainWindowText::tr("Open JavaScript Document"),
                                                m_state.services.settingsPath(QStringLiteral("scripts")),
                                                MainWindowText::tr("JavaScript Document (*.js)"));
        if (fileName.isEmpty())
            return;
    }
    const QString name = QFileInfo(fileName).fileName();
    const QSharedPointer<kestal::Log> log = m_state.log;
    const auto fail = [this, &log](const QString &message) {
        emit messageRequested(message);
        if (log)
            log->error(message);
        emit alertRequested(message);
    };
    if (!insideFolders(fileName, m_state.services.contentFolders(QStringLiteral("scripts")))) {
        fail(MainWindowText::tr("Script: %1 was not run: scripts run only from the scripts folder %2.")
                 .arg(name, QDir::toNativeSeparators(m_state.services.settingsPath(QStringLiteral("scripts")))));
        emit scriptRan(fileName);
        return;
    }
    // Read off the GUI thread and checked first: a pipe or a device in the folder must not
    // hold the window.
    readStudyFileTexts({fileName}, this, [this, fileName](const QVector<StudyFileText> &texts) {
        runScriptText(fileName, texts.value(0));
        emit scriptRan(fileName);
    });
}

void MainWindowStudies::runScriptText(const QString &fileName, const StudyFileText &text)
{
    const QString name = QFileInfo(fileName).fileName();
    const QSharedPointer<kestal::Log> log = m_state.log;
    const auto fail = [this, &log](const QString &message) {
        emit messageRequested(message);
        if (log)
            log->error(message);
        emit alertRequested(message);
    };
    if (!text.isRead()) {
        fail(MainWindowText::tr("Script: %1 could not be read: %2.").arg(name, text.reason));
        return;
    }
    const QString program = text.text;

    QJSEngine engine;
    const int timeLimitMs = scriptRunTimeLimitMs(m_state.services.settingsFile());
    // The engine ends with the run, and what the script connected with it; a handler of a
    // signal the run itself emits shares the run's limit, and its stop is said as a failure.
    ScriptCallbackGuard *guard = setUpScriptEngine(&engine, timeLimitMs);
    connect(guard, &ScriptCallbackGuard::callbackInterrupted, this,
            [&fail, &name](const QString &text) { fail(QStringLiteral("Script: ") + name + QStringLiteral(": ") + text); });
    ScriptOrvaneObject *orvane = installApplicationGlobals(&engine, m_state.forexConnect);
    connect(orvane, &ScriptOrvaneObject::scriptOutput, this,
            [this](const QString &text) { emit messageRequested(text); });

    bool failed = false;
    bool resultIsError = false;
    QString resultText;
    bool interrupted = false;
    {
        // As every run of user code: an endless script must not freeze the program. A file
        // that closes the run wrapper's brace has code that runs while the wrapper is defined,
        // so the limit starts before that first evaluation. The result's text is read while
        // the limit lasts: an object's toString or getters are the script's code too.
        ScriptTimeLimit limit(&engine, timeLimitMs);
        const QJSValue definition =
            evaluateScript(&engine, QStringLiteral("function run() { %1 }").arg(program), QString(), 1);
        QJSValue run = engine.globalObject().property(QStringLiteral("run"));
        // A script that does not parse leaves no run to call; its error is the result.
        const QJSValue failure = run.isError() ? run : definition.isError() ? definition : QJSValue();
        failed = failure.isError();
        if (failed) {
            resultText = limit.text(failure);
        } else if (!limit.expired()) {
            const QJSValue result = run.call();
            resultIsError = result.isError();
            resultText = limit.text(result);
        }
        interrupted = limit.expired();
    }
    if (!interrupted && failed) {
        fail(QStringLiteral("Script exception: ") + name + QLatin1Char(':') + resultText);
        return;
    }
    if (interrupted) {
        fail(QStringLiteral("Script: ") + name + QStringLiteral(": ") + MainWindowText::tr("Script interrupted"));
        return;
    }
    const QString message = QStringLiteral("Script: ") + name + QStringLiteral(" returned ") + resultText;
    emit messageRequested(message);
    if (log) {
        if (resultIsError)
            log->error(message);
        else
            log->info(message);
    }
    emit alertRequested(message);
}
