#include "mainwindow/orvanemainwindow.h"

// Study and script commands: built-in studies chosen by key, TA-Lib studies through the study
// browser, the menu of TA-Lib functions and the attributes dialog, the chart commands on the
// active chart, the custom studies and Scripts menus built from their folders (a custom study
// opens its settings dialog and is added to the active chart on OK), and running a trading
// script from a file.
//
// A trading script runs in an engine of its own that lives only while the command runs, on the
// GUI thread and without a time limit, as the user's own code. Only files inside the scripts
// folders are run, so a path handed to the command cannot make it run code from elsewhere.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QMenu>
#include <QTextStream>
#include <QtDebug>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appcore.h"
#include "app/library/libraryinstall.h"
#include "broker/session/qforexconnect.h"
#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "core/log.h"
#include "mainwindow/menufromfolders.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/selectedplot.h"
#include "mainwindow/senderaction.h"
#include "scripting/scripttimelimit.h"
#include "plot/orvane.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/scriptorvaneobject.h"
#include "studies/indicatorattributes.h"
#include "studies/overlays/overlaystudies.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "studies/talib/studydialog.h"
#include "studies/talib/tafunctreemodel.h"
#include "studies/talib/talib.h"
#include "studies/talib/talibindicatorplot.h"

namespace {

// Reading a study script's name runs the script; one that has not finished by then never will.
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

void OrvaneMainWindow::changeChartType(int chart)
{
    QTAChartChart *target = activeChart();
    if (!target || chart < Orvane::Candlestick || chart > Orvane::Renko)
        return;
    target->setChartType(static_cast<Orvane::ChartType>(chart));
}

void OrvaneMainWindow::attachBuiltInStudy(QString function)
{
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    // The plot engine's studies first, then the overlays of trading and market information.
    if (!createBuiltInStudy(chart, function, m_forexConnect))
        createOverlayStudy(chart, function, m_forexConnect);
}

void OrvaneMainWindow::on_actionInsert_Study_triggered()
{
    auto *dialog = new StudyDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &StudyDialog::indicatorSelected, this, &OrvaneMainWindow::indicatorParameters);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvaneMainWindow::slotAttachIndicatorAction()
{
    const QString name = senderActionText(sender());
    if (!name.isEmpty())
        indicatorParameters(name);
}

void OrvaneMainWindow::indicatorParameters(QString function)
{
    auto *dialog = new IndicatorParameterDialog(function, this);
    // The new attributes belong to the dialog until a pane adopts them, so a dialog closed
    // without OK takes them along.
    dialog->setAttributes(new cxta::IndicatorAttributes(dialog));
    connect(dialog, qOverload<QString, cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), this,
            qOverload<QString, cxta::IndicatorAttributes *>(&OrvaneMainWindow::attachFunctionByName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvaneMainWindow::createIndicatorMenu()
{
    QMenu *studies = m_ui->menuIndicators;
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
            connect(action, &QAction::triggered, this, &OrvaneMainWindow::slotAttachIndicatorAction);
            menu->addAction(action);
        }
        studies->addMenu(menu);
    }
    model->deleteLater();
    library->deleteLater();
}

void OrvaneMainWindow::attachFunctionByName(QString function, cxta::IndicatorAttributes *attributes, QTAChartChart *chart)
{
    TALib library;
    if (!library.hasFunction(function))
        qWarning().noquote() << "TALib:" << function << "not available";
    if (!chart)
        chart = activeChart();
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

void OrvaneMainWindow::attachFunctionByName(QString function, cxta::IndicatorAttributes *attributes)
{
    attachFunctionByName(function, attributes, activeChart());
}

void OrvaneMainWindow::createScriptIndicatorsMenu()
{
    for (const QString &folder : AppCore::indicatorDirectories()) {
        for (const QFileInfo &file : scriptFiles(folder))
            createScriptIndicatorAction(file.absoluteFilePath(), m_ui->menuCustomStudies);
    }
}

void OrvaneMainWindow::createScriptIndicatorAction(QString fileName, QMenu *menu)
{
    if (!menu)
        return;
    const QString program = readText(fileName);
    if (program.isNull())
        return;
    QString name;
    {
        QJSEngine engine;
        ScriptTimeLimit limit(&engine, kStudyScanLimitMs);
        engine.evaluate(program, QString(), 1);
        if (limit.expired()) {
            if (m_log)
                m_log->error(tr("Custom study %1 did not finish within %2 s and was stopped.")
                                 .arg(QDir::toNativeSeparators(fileName))
                                 .arg(kStudyScanLimitMs / 1000));
        } else {
            name = engine.globalObject().property(QStringLiteral("obj")).property(QStringLiteral("name")).toString();
        }
    }
    if (name.isNull())
        name = QStringLiteral("undefined");
    auto *action = new QAction(literalMenuText(name), menu);
    action->setData(program);
    action->setProperty("filename", fileName);
    connect(action, &QAction::triggered, this, &OrvaneMainWindow::slotAttachScriptIndicatorAction);
    menu->addAction(action);
}

void OrvaneMainWindow::slotAttachScriptIndicatorAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString program = action->data().toString();
    if (!program.isEmpty())
        scriptIndicatorParameters(program, action->property("filename").toString());
}

void OrvaneMainWindow::scriptIndicatorParameters(QString program, QString fileName)
{
    auto *dialog = new ScriptIndicatorDialog(program, fileName, this);
    // The new attributes belong to the dialog until a study adopts them, so a dialog closed
    // without OK takes them along.
    dialog->setAttributes(new cxta::IndicatorAttributes(dialog));
    connect(dialog, qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted), this,
            qOverload<QString, cxta::IndicatorAttributes *>(&OrvaneMainWindow::attachScriptIndicator));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvaneMainWindow::scriptIndicatorParameters(QString program)
{
    scriptIndicatorParameters(program, QString());
}

void OrvaneMainWindow::attachScriptIndicator(QString fileName, cxta::IndicatorAttributes *attributes, QTAChartChart *chart)
{
    if (fileName.isEmpty() || !chart) {
        // Nobody adopts the attributes now; they must not outlive the command unowned.
        if (attributes && !attributes->parent())
            delete attributes;
        return;
    }
    auto *study = new ScriptIndicatorPlot(fileName, QString(), attributes, m_forexConnect);
    if (study->testFlag(IndicatorPlot::Overlay))
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
}

void OrvaneMainWindow::attachScriptIndicator(QString fileName, cxta::IndicatorAttributes *attributes)
{
    attachScriptIndicator(fileName, attributes, activeChart());
}

void OrvaneMainWindow::on_actionCustomIndicatorRescan_triggered()
{
    m_ui->menuCustomStudies->clear();
    createScriptIndicatorsMenu();
}

void OrvaneMainWindow::on_actionCustomIndicatorInstall_triggered()
{
    installCustomIndicator(this);
    on_actionCustomIndicatorRescan_triggered();
}

void OrvaneMainWindow::on_actionRescan_Scripts_Folder_triggered()
{
    QMenu *menu = m_ui->menuScripts;
    menu->clear();
    menu->addAction(m_ui->actionRun_Script);
    menu->addSeparator();
    for (const QString &folder : AppCore::scriptDirectories()) {
        for (const QFileInfo &file : scriptFiles(folder))
            createScriptAction(file.absoluteFilePath(), menu);
    }
    assignAccelerators(menu);
}

void OrvaneMainWindow::createScriptAction(QString fileName, QMenu *menu)
{
    if (!menu)
        return;
    auto *action = new QAction(literalMenuText(QFileInfo(fileName).completeBaseName()), menu);
    action->setData(fileName);
    connect(action, &QAction::triggered, this, &OrvaneMainWindow::slotExecuteScript);
    menu->addAction(action);
}

void OrvaneMainWindow::on_actionInstall_Script_triggered()
{
    installScript(this);
    on_actionRescan_Scripts_Folder_triggered();
}

void OrvaneMainWindow::slotExecuteScript()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (action)
        runScriptFromFile(action->data().toString());
}

void OrvaneMainWindow::on_actionRun_Script_triggered()
{
    runScriptFromFile(QString());
}

void OrvaneMainWindow::runScriptFromFile()
{
    runScriptFromFile(QString());
}

void OrvaneMainWindow::runScriptFromFile(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(this, tr("Open JavaScript Document"),
                                                AppCore::settingsPath(QStringLiteral("scripts")),
                                                tr("JavaScript Document (*.js)"));
        if (fileName.isEmpty())
            return;
    }
    const QString name = QFileInfo(fileName).fileName();
    const auto fail = [this](const QString &message) {
        addLogText(message, QString());
        if (m_log)
            m_log->error(message);
        alertMessage(message, -1);
    };
    if (!insideFolders(fileName, AppCore::scriptDirectories())) {
        fail(tr("Script: %1 was not run: scripts run only from the scripts folder %2.")
                 .arg(name, QDir::toNativeSeparators(AppCore::settingsPath(QStringLiteral("scripts")))));
        return;
    }
    const QString program = readText(fileName);
    if (program.isNull()) {
        if (m_log)
            m_log->error(tr("Script: %1 could not be read.").arg(name));
        return;
    }

    QJSEngine engine;
    const QJSValue definition = engine.evaluate(QStringLiteral("function run() { %1 }").arg(program), QString(), 1);
    QJSValue run = engine.globalObject().property(QStringLiteral("run"));
    ScriptOrvaneObject *orvane = installApplicationGlobals(&engine, m_forexConnect);
    connect(orvane, &ScriptOrvaneObject::scriptOutput, this, [this](const QString &text) { addLogText(text); });

    // A script that does not parse leaves no run to call; its error is the result.
    const QJSValue failure = run.isError() ? run : definition.isError() ? definition : QJSValue();
    if (failure.isError()) {
        fail(QStringLiteral("Script exception: ") + name + QLatin1Char(':') + failure.toString());
        return;
    }

    QJSValue result;
    bool interrupted = false;
    {
        // As every run of user code: an endless script must not freeze the program.
        ScriptTimeLimit limit(&engine, scriptRunTimeLimitMs());
        result = run.call();
        interrupted = limit.expired();
    }
    if (interrupted) {
        fail(QStringLiteral("Script: ") + name + QStringLiteral(": ") + tr("Script interrupted"));
        return;
    }
    const QString message = QStringLiteral("Script: ") + name + QStringLiteral(" returned ") + result.toString();
    addLogText(message, QString());
    if (m_log) {
        if (result.isError())
            m_log->error(message);
        else
            m_log->info(message);
    }
    alertMessage(message, -1);
}

void OrvaneMainWindow::on_actionReset_Scales_triggered()
{
    runOnChart(activeChart(), &QTAChartChart::resetScales);
}

void OrvaneMainWindow::on_actionReloadAllData_triggered()
{
    runOnChart(activeChart(), &QTAChartChart::reload);
}

void OrvaneMainWindow::on_actionReload_Built_Bars_triggered()
{
    runOnChart(activeChart(), &QTAChartChart::reloadBuiltBars);
}
