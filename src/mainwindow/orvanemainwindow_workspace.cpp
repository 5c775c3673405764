#include "mainwindow/orvanemainwindow.h"

// The workspace store of the window: one folder per workspace below the per-user "workspaces"
// folder, one file per document. The model activates a workspace and its signals read it;
// saving goes through WorkspaceStore so that a failed or interrupted save never costs the
// previous files. Names reach these functions from dialogs, the settings file, menus and
// imports, so each is checked before it becomes part of a path.
//
// Only charts are written and read. Files of the other document kinds stay in the folder
// untouched until their documents can be opened.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPixmap>
#include <QSettings>
#include <QPushButton>
#include <QTimer>

#include "app/facade/appcore.h"
#include "app/settings/orvanesettings.h"
#include "app/workspace/autosaver.h"
#include "app/workspace/workspacemanagerdialog.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacesavedialog.h"
#include "app/workspace/workspacewidget.h"
#include "chart/chartfilename.h"
#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "core/clock.h"
#include "core/log.h"
#include "mainwindow/keptstudyentries.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/workspacestore.h"
#include "mainwindow/senderaction.h"

namespace {
const char kDefaultWorkspace[] = "Wistle";
const char kDontAutoScale[] = "DontAutoScale";

QString prefixOf(int counter)
{
    return QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
}

// A chart file that can be read back: the chart writes without a result, so its file is
// looked at instead.
bool chartFileReadable(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings settings(path, QSettings::IniFormat);
    return settings.status() == QSettings::NoError && settings.contains(QStringLiteral("chart/symbol"));
}

bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
} // namespace

void OrvaneMainWindow::initWorkspaceSwitcher()
{
    m_workspaceModel = new WorkspaceModel(this);
    m_workspaceModel->setRootPath(AppCore::settingsPath(QStringLiteral("workspaces")));
    connect(m_workspaceModel, QOverload<QString>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            &OrvaneMainWindow::onWorkspaceChanged);
    connect(m_workspaceModel, QOverload<QModelIndex>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            &OrvaneMainWindow::readWorkspace);
    connect(m_workspaceModel, QOverload<QString>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            QOverload<QString>::of(&OrvaneMainWindow::updateWindowTitle));
}

void OrvaneMainWindow::openInitialWorkspace()
{
    if (!m_workspaceModel)
        return;
    const QString fallback = QString::fromLatin1(kDefaultWorkspace);
    if (!m_workspaceModel->hasWorkspaces()) {
        createDefaultCharts(fallback);
        return;
    }
    const QSettings settings(AppCore::settingsFile(), QSettings::IniFormat);
    const QString last = settings.value(QStringLiteral("workspace/last")).toString();
    const bool autoload = AppCore::settings() && AppCore::settings()->autoloadWorkspace();
    QString name = (!autoload || last.isEmpty()) ? firstWorkspaceName() : last;
    if (name.isEmpty())
        name = fallback;
    if (WorkspaceStore::isValidName(name) && m_workspaceModel->workspaceExists(name)) {
        m_workspaceModel->setActiveWorkspaceByName(name);
        return;
    }
    if (!WorkspaceStore::isValidName(name))
        reportWorkspaceError(tr("The last workspace \"%1\" is not a valid workspace name").arg(name));
    // A sanitised name has no separators or dots, so it is always a folder below the root.
    QString sanitized = WorkspaceStore::sanitizeName(name);
    if (!WorkspaceStore::isValidName(sanitized))
        sanitized = fallback;
    // An earlier start may have made the sanitised workspace already; it is opened, not
    // left inactive.
    if (m_workspaceModel->workspaceExists(sanitized))
        m_workspaceModel->setActiveWorkspaceByName(sanitized);
    else
        createDefaultCharts(sanitized);
}

QString OrvaneMainWindow::firstWorkspaceName() const
{
    // The model lists and sorts its rows in the background, so its first row depends on how
    // far it has got; the disk gives the first workspace by name at once.
    return QDir(m_workspaceModel->rootPath())
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)
        .value(0);
}

void OrvaneMainWindow::reportWorkspaceError(const QString &text)
{
    if (m_log)
        m_log->error(text);
    logLabelMessageSet(text);
}

void OrvaneMainWindow::saveWorkspace(QString name, bool saveAndClose)
{
    saveWorkspaceTo(name, saveAndClose);
}

void OrvaneMainWindow::saveWorkspace(QString name)
{
    saveWorkspace(name, false);
}

void OrvaneMainWindow::saveWorkspace()
{
    saveWorkspace(QString(), false);
}

WorkspaceSaveResult OrvaneMainWindow::saveWorkspaceTo(const QString &name, bool saveAndClose, QString *errorText)
{
    QString ignored;
    if (!errorText)
        errorText = &ignored;
    errorText->clear();
    m_autosaver->setLastSaved(cxdata::Clock::instance()->currentDateTimeUtc());

    WorkspaceSaveResult result = WorkspaceSaveResult::NoTarget;
    QString folder;
    if (name.isEmpty()) {
        // By the folder: the model's row for it may be missing while a listing is under way.
        if (m_workspaceModel)
            folder = m_workspaceModel->activeWorkspacePath();
    } else if (!WorkspaceStore::isValidName(name)) {
        *errorText = tr("\"%1\" is not a valid workspace name").arg(name);
        result = WorkspaceSaveResult::Failed;
    } else if (m_workspaceModel) {
        folder = m_workspaceModel->workspacePath(name);
    }
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isDir() && info.isWritable())
        result = writeWorkspaceFolder(folder, saveAndClose, errorText) ? WorkspaceSaveResult::Saved
                                                                       : WorkspaceSaveResult::Failed;
    if (result == WorkspaceSaveResult::Failed) {
        const QString workspace = name.isEmpty() ? info.fileName() : name;
        reportWorkspaceError(tr("The workspace \"%1\" could not be saved: %2").arg(workspace, *errorText));
    }
    if (saveAndClose)
        m_workspace->closeAllSubWindows();
    return result;
}

bool OrvaneMainWindow::writeWorkspaceFolder(const QString &folder, bool saveAndClose, QString *errorText)
{
    WorkspaceStore store(m_workspaceFileOps);
    if (!store.prepare(folder, errorText))
        return false;
    const QString temp = WorkspaceStore::tempFolder(folder);
    saveWorkspaceMetadata(temp);
    QStringList written;
    if (QFileInfo(temp + QLatin1Char('/') + WorkspaceStore::screenshotName()).isFile())
        written << WorkspaceStore::screenshotName();

    int counter = 0;
    bool documentsWritten = true;
    for (WorkspacePane *pane : m_workspace->panes()) {
        const bool maximized = pane->isMaximized();
        if (maximized)
            pane->showNormal();
        if (auto *chart = qobject_cast<QTAChartChart *>(pane->widget())) {
            const QString prefix = prefixOf(++counter);
            chart->writeToWorkspace(temp, prefix);
            const QString file = chartFileName(temp, prefix, chart->symbol(), chart->interval());
            writeWindowState(file, chart, maximized);
            if (chartFileReadable(file)) {
                written << QFileInfo(file).fileName();
            } else if (documentsWritten) {
                *errorText = tr("the chart %1 %2 could not be written to \"%3\"")
                                 .arg(chart->symbol(), chart->interval(), QDir::toNativeSeparators(file));
                documentsWritten = false;
            }
        }
        if (maximized && !saveAndClose)
            pane->showMaximized();
    }
    // Nothing of the previous generation moves unless every document is in ".tmp".
    return documentsWritten && store.commit(folder, written, errorText);
}

void OrvaneMainWindow::writeWindowState(const QString &chartFile, QTAChartChart *chart, bool maximized)
{
    // What the chart cannot write itself: the studies it could not make, and whether its
    // pane was maximised (the chart writes the pane's normal geometry).
    const QVector<KeptStudyEntry> kept = keptstudies::entriesOf(chart);
    if (kept.isEmpty() && !maximized)
        return;
    QSettings settings(chartFile, QSettings::IniFormat);
    keptstudies::writeBack(settings, kept);
    if (maximized)
        settings.setValue(QStringLiteral("window/maximized"), true);
}

void OrvaneMainWindow::saveWorkspaceMetadata(QString dirPath)
{
    const QPixmap picture =
        m_workspace->screenshot().scaled(600, 450, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString path = dirPath + QLatin1Char('/') + WorkspaceStore::screenshotName();
    QFile::remove(path);
    // The preview is a convenience: a workspace without one is saved all the same.
    if (!picture.isNull())
        picture.save(path);
}

void OrvaneMainWindow::saveWorkspaceAs(QString name)
{
    if (!m_workspaceModel)
        return;
    if (!WorkspaceStore::isValidName(name)) {
        reportWorkspaceError(tr("\"%1\" is not a valid workspace name").arg(name));
        return;
    }
    m_workspaceModel->createWorkspace(name);
    QString error;
    const WorkspaceSaveResult result = saveWorkspaceTo(name, false, &error);
    if (result == WorkspaceSaveResult::NoTarget)
        reportWorkspaceError(tr("The workspace \"%1\" could not be created").arg(name));
    // Activating reads the folder back: with a failed save that would close unsaved documents.
    if (result == WorkspaceSaveResult::Saved)
        m_workspaceModel->setActiveWorkspaceByName(name);
}

void OrvaneMainWindow::readWorkspace(QModelIndex index)
{
    const QString folder = index.data(QFileSystemModel::FilePathRole).toString();
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable())
        return;

    m_workspace->setProperty(kDontAutoScale, true);
    m_workspace->closeAllSubWindows();
    if (m_workspace->viewMode() == QMdiArea::TabbedView)
        m_workspace->setViewMode(QMdiArea::SubWindowView);

    const QDir dir(folder);
    const QStringList charts = dir.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QList<QPointer<WorkspacePane>> maximized;
    for (const QString &file : charts) {
        QTAChartChart *chart = restoreChart(dir.filePath(file));
        if (chart && QSettings(dir.filePath(file), QSettings::IniFormat).value(QStringLiteral("window/maximized")).toBool())
            maximized << qobject_cast<WorkspacePane *>(chart->parentWidget());
    }

    m_workspace->setProperty(kDontAutoScale, false);
    // The fit works on the normal geometries; a maximised pane is maximised after it, or the
    // fit would take its full-area frame for its place.
    QTimer::singleShot(0, m_workspace, [area = QPointer<WorkspaceWidget>(m_workspace), maximized] {
        if (!area)
            return;
        area->scale();
        for (const QPointer<WorkspacePane> &pane : maximized) {
            if (pane)
                pane->showMaximized();
        }
    });
    if (m_workspace->viewMode() == QMdiArea::TabbedView && m_workspace->panes().size() == 1)
        updateActions();
    emit workspaceLoaded(index.data(QFileSystemModel::FileNameRole).toString());
}

QTAChartChart *OrvaneMainWindow::restoreChart(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("chart"));
    const fx::DataFeed feed(settings.value(QStringLiteral("dataFeed"), QStringLiteral("FXCM")).toString());
    const QString symbol = settings.value(QStringLiteral("symbol")).toString();
    const QString interval = settings.value(QStringLiteral("interval")).toString();
    const int symbolLink = settings.value(QStringLiteral("symbolLink"), 0).toInt();
    const int intervalLink = settings.value(QStringLiteral("intervalLink"), 0).toInt();
    settings.endGroup();

    // Made on the stored feed at once, so no history is asked of the default feed first.
    QTAChartChart *chart = createChartSubWindow(fx::ChartSymbol(symbol, feed), interval, symbolLink, intervalLink);
    chart->setDataFeed(feed);
    chart->readEarlySettings(settings);
    restoreStudiesAndSettings(settings, chart);
    return chart;
}

bool OrvaneMainWindow::saveBeforeLeaving()
{
    if (!m_workspaceModel)
        return true;
    return saveWorkspaceTo(m_workspaceModel->activeWorkspaceName(), false) != WorkspaceSaveResult::Failed;
}

void OrvaneMainWindow::switchToWorkspace(QString filePath)
{
    if (!m_workspaceModel)
        return;
    const QFileInfo info(filePath);
    if (!WorkspaceStore::isValidName(info.fileName()) || !sameFolder(info.absolutePath(), m_workspaceModel->rootPath())
        || !info.isDir()) {
        reportWorkspaceError(tr("\"%1\" is not a workspace").arg(QDir::toNativeSeparators(filePath)));
        return;
    }
    // Leaving a workspace whose changes could not be stored would lose them.
    if (!saveBeforeLeaving())
        return;
    m_workspaceModel->setActiveWorkspace(m_workspaceModel->index(info.absoluteFilePath()));
}

bool OrvaneMainWindow::openWorkspaceNamed(const QString &name, QString *errorText)
{
    QString ignored;
    if (!errorText)
        errorText = &ignored;
    if (!m_workspaceModel)
        return false;
    if (!WorkspaceStore::isValidName(name) || !m_workspaceModel->workspaceExists(name)) {
        *errorText = tr("\"%1\" is not a workspace").arg(name);
        reportWorkspaceError(*errorText);
        return false;
    }
    if (!saveBeforeLeaving()) {
        *errorText = tr("The workspace \"%1\" could not be saved").arg(m_workspaceModel->activeWorkspaceName());
        return false;
    }
    m_workspaceModel->setActiveWorkspaceByName(name);
    return m_workspaceModel->activeWorkspaceName() == name;
}

void OrvaneMainWindow::slotSetWorkspace()
{
    const QString path = senderActionText(sender());
    if (!path.isEmpty())
        switchToWorkspace(path);
}

void OrvaneMainWindow::on_actionWorkspaceNext_triggered()
{
    if (m_workspaceModel && saveBeforeLeaving())
        m_workspaceModel->activateNextWorkspace();
}

void OrvaneMainWindow::on_actionWorkspacePrevious_triggered()
{
    if (m_workspaceModel && saveBeforeLeaving())
        m_workspaceModel->activatePreviousWorkspace();
}

void OrvaneMainWindow::on_actionWorkspaceRevert_triggered()
{
    if (m_workspaceModel)
        readWorkspace(m_workspaceModel->activeWorkspaceIndex());
}

void OrvaneMainWindow::on_actionWorkspaceNew_triggered()
{
    auto *dialog = new WorkspaceSaveDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModel(m_workspaceModel);
    connect(dialog, &WorkspaceSaveDialog::saveAs, this, &OrvaneMainWindow::saveWorkspaceAs);
    dialog->show();
}

void OrvaneMainWindow::on_actionManageWorkspaces_triggered()
{
    auto *dialog = new WorkspaceManagerDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &WorkspaceManagerDialog::switchTo, this, &OrvaneMainWindow::switchToWorkspace);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvaneMainWindow::onWorkspaceChanged(QString workspace)
{
    if (m_outliner)
        QTimer::singleShot(0, this, &OrvaneMainWindow::syncOutlinerChartNow);
    m_ui->actionWorkspaceRevert->setText(tr("Revert \"%1\"").arg(workspace));
    if (m_workspaceButton)
        m_workspaceButton->setText(workspace);
}

void OrvaneMainWindow::setWorkspaceFileOps(WorkspaceFileOps *ops)
{
    m_workspaceFileOps = ops;
}
