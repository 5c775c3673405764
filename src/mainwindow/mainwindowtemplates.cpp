#include "mainwindow/mainwindowtemplates.h"

#include <QAction>
#include <QChar>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSettings>

#include "app/facade/appservices.h"
#include "broker/session/qforexconnect.h"
#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "core/inifilecheck.h"
#include "core/log.h"
#include "mainwindow/keptstudyentries.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowstudies.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/menufromfolders.h"
#include "studies/indicatorattributes.h"
#include "studies/overlays/overlaystudies.h"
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
            return MainWindowText::tr("The template name \"%1\" cannot be used: a name must not contain any of "
                                        "\\ / : * ? \" < > | or control characters.")
                .arg(name);
    }
    if (name.contains(QLatin1String("..")))
        return MainWindowText::tr("The template name \"%1\" cannot be used: a name must not contain \"..\".")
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

MainWindowTemplates::MainWindowTemplates(MainWindowState &state, const Form &form, MainWindowStudies *studies,
                                         QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_form(form)
    , m_studies(studies)
{
}

void MainWindowTemplates::reportError(const QString &message)
{
    m_state.logError(message);
    emit alertRequested(message);
}

void MainWindowTemplates::restoreStudies(QSettings &settings, QTAChartChart *chart)
{
    QVector<KeptStudyEntry> kept = keptstudies::entriesOf(chart);
    const QStringList folders = m_state.services.contentFolders(QStringLiteral("indicators"));
    const QString where = chart ? chart->symbol() : QString();
    const auto note = [this, &where](const QString &text) {
        m_state.logInfo(where.isEmpty() ? text : QStringLiteral("%1: %2").arg(where, text));
    };
    const bool overPrices = settings.group().endsWith(QLatin1String("overlays"));
    const auto make = [&](QTAChartChart *target, const StoredStudy &study) {
        if (study.type.isEmpty() || study.type == QLatin1String("talib")) {
            m_studies->attachFunctionByName(study.name, cxta::IndicatorAttributes::fromStoredStudy(study), target);
            return true;
        }
        if (study.type == QLatin1String("js")) {
            // A script that is in none of the folders is no study any more; nothing to tell, and
            // its entry is kept.
            const QString path = scriptStudyPath(study.name, folders);
            if (path.isEmpty())
                return false;
            // The pane is placed before its file is read or loaded (the window never waits for
            // a study's top level): the group it was stored in says where it goes.
            m_studies->attachScriptIndicator(path, cxta::IndicatorAttributes::fromStoredStudy(study), target,
                                             overPrices ? MainWindowStudies::Placement::OverPrices
                                                        : MainWindowStudies::Placement::Pane);
            return true;
        }
        if (study.type != QLatin1String("b"))
            return false;
        if (createBuiltInStudy(target, study.name, m_state.forexConnect)
            || createOverlayStudy(target, study.name, m_state.forexConnect, m_state.services))
            return true;
        note(MainWindowText::tr("the built-in study \"%1\" was not restored: it is not available in this build").arg(study.name));
        return false;
    };
    ::restoreChartStudies(settings, chart, [&](QTAChartChart *target, const StoredStudy &study) {
        if (make(target, study))
            return true;
        kept.append(keptstudies::capture(settings, study.group));
        return false;
    });
    keptstudies::setEntries(chart, kept);
}

void MainWindowTemplates::createMenu()
{
    for (const QString &folder : m_state.services.contentFolders(QStringLiteral("templates"))) {
        for (const QFileInfo &file : sortedFolderFiles(folder, {QStringLiteral("*.") + kTemplateSuffix}))
            createAction(file.absoluteFilePath(), m_form.menuStudyTemplate);
    }
}

void MainWindowTemplates::createAction(const QString &fileName, QMenu *menu)
{
    if (!menu)
        return;
    auto *action = new QAction(literalMenuText(QFileInfo(fileName).completeBaseName()), menu);
    action->setData(fileName);
    connect(action, &QAction::triggered, this, [this, action] {
        const QString file = action->data().toString();
        if (!file.isEmpty())
            load(file);
    });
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

void MainWindowTemplates::save()
{
    const QPointer<QTAChartChart> chart = m_state.activeChart();
    if (!chart)
        return;
    QString name;
    {
        StudyTemplateSaveDialog dialog(m_state.window);
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.name();
    }
    if (name.trimmed().isEmpty() || !chart)
        return;
    const QString problem = templateNameProblem(name);
    if (!problem.isEmpty()) {
        reportError(problem);
        return;
    }

    QString path = m_state.services.settingsPath(QStringLiteral("templates")) + QLatin1Char('/') + name;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + kTemplateSuffix;
    if (!writeChartTemplate(chart, path)) {
        const QString message = MainWindowText::tr("The template \"%1\" could not be written to %2.").arg(name, path);
        reportError(message);
        return;
    }
    for (QAction *entry : m_form.menuStudyTemplate->actions()) {
        if (entry->data().toString() == path)
            return;
    }
    createAction(path, m_form.menuStudyTemplate);
}

void MainWindowTemplates::load(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(m_state.window, MainWindowText::tr("Open Template"),
                                                m_state.services.settingsPath(QStringLiteral("templates")),
                                                MainWindowText::tr("Chart Template (*.ini)"));
        if (fileName.isEmpty())
            return;
    }
    QTAChartChart *chart = m_state.activeChart();
    if (!chart)
        return;
    // A template that cannot be read must not cost the chart its studies.
    const QFileInfo file(fileName);
    QSettings settings(fileName, QSettings::IniFormat);
    if (!file.isFile() || !file.isReadable() || !cxdata::iniFileIsSound(fileName)
        || settings.status() != QSettings::NoError) {
        const QString message = MainWindowText::tr("The template %1 could not be read.").arg(fileName);
        reportError(message);
        return;
    }

    chart->removeAllIndicators();
    restoreStudiesAndSettings(settings, chart, true);
}

void MainWindowTemplates::aboutToShowMenu()
{
    QMenu *menu = m_form.menuStudyTemplate;
    menu->clear();
    createMenu();
    menu->addSeparator();
    menu->addAction(m_form.actionSave_Template);
    menu->addAction(m_form.actionLoad_Template);
    // The entries act on the active chart, as the chart commands do.
    const bool enabled = m_state.activeChart() != nullptr;
    for (QAction *action : menu->actions())
        action->setEnabled(enabled);
}

// A chart file and a template end alike: the studies of both groups, then the chart's settings.
void MainWindowTemplates::restoreStudiesAndSettings(QSettings &settings, QTAChartChart *chart, bool fromTemplate)
{
    // The studies read now replace the chart's, the ones it could not make included.
    keptstudies::setEntries(chart, {});
    settings.beginGroup(QStringLiteral("indicators"));
    restoreStudies(settings, chart);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    restoreStudies(settings, chart);
    settings.endGroup();
    if (fromTemplate)
        chart->readTemplateSettings(settings);
    else
        chart->readSettings(settings);
}
