#include "mainwindow/orvanemainwindow.h"

// Chart templates and the restore of a chart's studies from a chart file or a template.
// A template is the look and the studies of a chart, kept as an INI file in the templates
// folder and applied to the active chart; it never carries the chart's place in the window
// or its value range, so loading one leaves both alone. Studies are recreated from their
// stored entries by the subsystem that makes each kind; what this build cannot make is
// skipped with a log line and the rest of the file is still applied.

#include <QAction>
#include <QChar>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSettings>

#include "app/facade/appcore.h"
#include "app/library/libraryinstall.h"
#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "core/log.h"
#include "mainwindow/menufromfolders.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/senderaction.h"
#include "studies/indicatorattributes.h"
#include "studies/studytemplatesavedialog.h"

namespace {

const QString kTemplateSuffix = QStringLiteral("ini");

// Why a name cannot be a template's file name, or an empty text when it can. The name is
// joined to the templates folder, so nothing in it may lead out of that folder.
QString templateNameProblem(const QString &name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            return OrvaneMainWindow::tr("The template name \"%1\" cannot be used: a name must not contain any of "
                                        "\\ / : * ? \" < > | or control characters.")
                .arg(name);
    }
    if (name.contains(QLatin1String("..")))
        return OrvaneMainWindow::tr("The template name \"%1\" cannot be used: a name must not contain \"..\".")
            .arg(name);
    return QString();
}

// The template file replaces whatever an earlier template of that name held.
bool writeChartTemplate(QTAChartChart *chart, const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    chart->saveChartTemplate(settings);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The script study of a stored name: the last indicator folder that holds it. A stored name
// is a bare file name; anything that would lead out of those folders finds nothing.
QString scriptStudyPath(const QString &name, const QStringList &folders)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return QString();
    QString path;
    for (const QString &folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile())
            path = candidate;
    }
    return path;
}

} // namespace

QFileInfoList sortedFolderFiles(const QString &folder, const QStringList &nameFilters)
{
    return QDir(folder).entryInfoList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString literalMenuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void populateMenuFromFolders(QMenu *menu, const QStringList &folders, const QStringList &nameFilters,
                             QObject *receiver, const char *slot)
{
    if (!menu)
        return;
    for (const QString &folder : folders) {
        for (const QFileInfo &file : sortedFolderFiles(folder, nameFilters)) {
            QAction *action = menu->addAction(literalMenuText(file.fileName().section(QLatin1Char('.'), 0, 0)));
            action->setData(file.absoluteFilePath());
            if (receiver && slot)
                QObject::connect(action, SIGNAL(triggered()), receiver, slot);
        }
    }
}

void OrvaneMainWindow::restoreChartStudies(QSettings &settings, QTAChartChart *chart)
{
    const QStringList folders = AppCore::indicatorDirectories();
    const QString where = chart ? chart->symbol() : QString();
    const auto note = [this, &where](const QString &text) {
        if (m_log)
            m_log->info(where.isEmpty() ? text : QStringLiteral("%1: %2").arg(where, text));
    };
    ::restoreChartStudies(settings, chart, [&](QTAChartChart *target, const StoredStudy &study) {
        if (study.type.isEmpty() || study.type == QLatin1String("talib")) {
            attachFunctionByName(study.name, cxta::IndicatorAttributes::fromStoredStudy(study), target);
            return true;
        }
        if (study.type == QLatin1String("js")) {
            // A script that is in none of the folders is no study any more; nothing to tell.
            if (!scriptStudyPath(study.name, folders).isEmpty())
                note(tr("the script study \"%1\" was not restored: script studies are not available in this build")
                         .arg(study.name));
            return false;
        }
        if (study.type != QLatin1String("b"))
            return false;
        if (createBuiltInStudy(target, study.name, m_forexConnect))
            return true;
        note(tr("the built-in study \"%1\" was not restored: it is not available in this build").arg(study.name));
        return false;
    });
}

void OrvaneMainWindow::createChartTemplateMenu()
{
    for (const QString &folder : AppCore::templateDirectories()) {
        for (const QFileInfo &file : sortedFolderFiles(folder, {QStringLiteral("*.") + kTemplateSuffix}))
            createChartTemplateAction(file.absoluteFilePath(), m_ui->menuStudyTemplate);
    }
}

void OrvaneMainWindow::createChartTemplateAction(QString fileName, QMenu *menu)
{
    if (!menu)
        return;
    auto *action = new QAction(literalMenuText(QFileInfo(fileName).completeBaseName()), menu);
    action->setData(fileName);
    connect(action, &QAction::triggered, this, &OrvaneMainWindow::slotLoadTemplate);
    // Templates stay together above the commands that follow them.
    QAction *before = nullptr;
    for (QAction *entry : menu->actions()) {
        if (entry->isSeparator()) {
            before = entry;
            break;
        }
    }
    menu->insertAction(before, action);
}

void OrvaneMainWindow::saveChartTemplate()
{
    const QPointer<QTAChartChart> chart = activeChart();
    if (!chart)
        return;
    QString name;
    {
        StudyTemplateSaveDialog dialog(this);
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.name();
    }
    if (name.trimmed().isEmpty() || !chart)
        return;
    const QString problem = templateNameProblem(name);
    if (!problem.isEmpty()) {
        if (m_log)
            m_log->error(problem);
        alertMessage(problem);
        return;
    }

    QString path = AppCore::settingsPath(QStringLiteral("templates")) + QLatin1Char('/') + name;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + kTemplateSuffix;
    if (!writeChartTemplate(chart, path)) {
        const QString message = tr("The template \"%1\" could not be written to %2.").arg(name, path);
        if (m_log)
            m_log->error(message);
        alertMessage(message);
        return;
    }
    for (QAction *entry : m_ui->menuStudyTemplate->actions()) {
        if (entry->data().toString() == path)
            return;
    }
    createChartTemplateAction(path, m_ui->menuStudyTemplate);
}

void OrvaneMainWindow::loadChartTemplate(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(this, tr("Open Template"),
                                                AppCore::settingsPath(QStringLiteral("templates")),
                                                tr("Chart Template (*.ini)"));
        if (fileName.isEmpty())
            return;
    }
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    // A template that cannot be read must not cost the chart its studies.
    const QFileInfo file(fileName);
    QSettings settings(fileName, QSettings::IniFormat);
    if (!file.isFile() || !file.isReadable() || settings.status() != QSettings::NoError) {
        const QString message = tr("The template %1 could not be read.").arg(fileName);
        if (m_log)
            m_log->error(message);
        alertMessage(message);
        return;
    }

    chart->removeAllIndicators();
    restoreStudiesAndSettings(settings, chart);
}

void OrvaneMainWindow::loadChartTemplate()
{
    loadChartTemplate(QString());
}

void OrvaneMainWindow::slotLoadTemplate()
{
    const QString fileName = senderActionText(sender());
    if (!fileName.isEmpty())
        loadChartTemplate(fileName);
}

void OrvaneMainWindow::on_actionSave_Template_triggered()
{
    saveChartTemplate();
}

void OrvaneMainWindow::on_actionLoad_Template_triggered()
{
    loadChartTemplate(QString());
}

void OrvaneMainWindow::on_actionInstall_Template_triggered()
{
    installTemplate(this);
}

void OrvaneMainWindow::slotAboutToShowStudyTemplatesMenu()
{
    QMenu *menu = m_ui->menuStudyTemplate;
    menu->clear();
    createChartTemplateMenu();
    menu->addSeparator();
    menu->addAction(m_ui->actionSave_Template);
    menu->addAction(m_ui->actionLoad_Template);
    // The entries act on the active chart, as the chart commands do.
    const bool enabled = activeChart() != nullptr;
    for (QAction *action : menu->actions())
        action->setEnabled(enabled);
}

// A chart file and a template end alike: the studies of both groups, then the chart's settings.
void OrvaneMainWindow::restoreStudiesAndSettings(QSettings &settings, QTAChartChart *chart)
{
    settings.beginGroup(QStringLiteral("indicators"));
    restoreChartStudies(settings, chart);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    restoreChartStudies(settings, chart);
    settings.endGroup();
    chart->readSettings(settings);
}
