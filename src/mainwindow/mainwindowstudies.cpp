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
#include <QTextStream>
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
#include "scripting/studyhost/studyfilefaults.h"
#include "scripting/studyhost/studyfilereading.h"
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

// The "*.js" files of a folder, by name without regard to case.
QFileInfoList scriptFiles(const QString &folder)
{
    return sortedFolderFiles(folder, {QStringLiteral("*.js")});
}

// The whole text of a file, or a null string when it cannot be read.
QString readText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const QString text = stream.readAll();
    return text.isNull() ? QStringLiteral("") : text;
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
    for (const QString &folder : m_state.services.contentFolders(QStringLiteral("indicators"))) {
        for (const QFileInfo &file : scriptFiles(folder))
            createScriptIndicatorAction(file.absoluteFilePath(), m_form.menuCustomStudies);
    }
    readNextCustomStudy();
}

void MainWindowStudies::createScriptIndicatorAction(const QString &fileName, QMenu *menu)
{
    if (!menu)
        return;
    const QString program = readText(fileName);
    if (program.isNull())
        return;
    const QString listedAs = QFileInfo(fileName).fileName();
    auto *action = new QAction(literalMenuText(listedAs), menu);
    action->setData(program);
    action->setProperty("filename", fileName);
    connect(action, &QAction::triggered, this, [this, action] { attachScriptIndicatorAction(action); });
    menu->addAction(action);

    const QString fault = StudyFileFaults::of(m_state.services).faultOf(fileName, program);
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
    m_readings.append({action, fileName, program});
    m_scanning = true;
    readNextCustomStudy();
}

void MainWindowStudies::readNextCustomStudy()
{
    if (m_reading)
        return;
    if (m_readings.isEmpty()) {
        m_scanning = false;
        emit customStudiesScanned();
        return;
    }
    if (!m_scan)
        m_scan = new QObject(this);
    const PendingReading next = m_readings.takeFirst();
    m_reading = true;
    // One file at a time: a file that ends the reader's host then costs its own reading only.
    studyFileReader()->read(next.program, next.fileName, kStudyScanLimitMs, m_scan,
                            [this, next](const StudyFileReading &reading) {
                                m_reading = false;
                                applyReading(next, reading);
                                readNextCustomStudy();
                            });
}

void MainWindowStudies::applyReading(const PendingReading &pending, const StudyFileReading &reading)
{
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
    const QString program = action->data().toString();
    if (!program.isEmpty())
        scriptIndicatorParameters(program, action->property("filename").toString());
}

void MainWindowStudies::scriptIndicatorParameters(const QString &program, const QString &fileName)
{
    auto *dialog = new ScriptIndicatorDialog(m_state.services, program, fileName, m_state.window);
    // The new attributes belong to the dialog until a study adopts them, so a dialog closed
    // without OK takes them along.
    dialog->setAttributes(new cxta::IndicatorAttributes(dialog));
    connect(dialog, qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted), this,
            [this](const QString &file, cxta::IndicatorAttributes *attributes) {
                // Adding a study is the trader's word to run it, whatever its file did before.
                if (!file.isEmpty() && m_state.activeChart())
                    StudyFileFaults::of(m_state.services).forget(file);
                attachScriptIndicator(file, attributes, m_state.activeChart());
            });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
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
    // A study whose file ended a study host, or ran past the limit as it was read, and has not
    // changed since would only do that again: it comes back stopped, saying why, and runs once
    // it is added again or its file changes.
    const QString fault
        = StudyFileFaults::of(m_state.services).faultOf(fileName, ScriptIndicatorPlot::readFile(fileName));
    auto *study = new ScriptIndicatorPlot(m_state.services, fileName, QString(), attributes, m_state.forexConnect,
                                          nullptr, fault);
    if (!fault.isEmpty() && placement == Placement::OverPrices)
        study->setPriceStudy(true);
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
        return;
    }
    const QString program = readText(fileName);
    if (program.isNull()) {
        if (log)
            log->error(MainWindowText::tr("Script: %1 could not be read.").arg(name));
        return;
    }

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
