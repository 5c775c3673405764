/*
 * Menu triggers, name-based calls and the model's change signals each end in calls on
 * m_workspaces, and the window's own part is the wiring and the reaction to a switch.
 * initWorkspaceSwitcher() has to run before a switch can reach the window, because it creates the
 * model and connects it. After that a change comes back through two overloads of
 * activeWorkspaceChanged: the text one syncs the views, informs m_workspaces and updates the
 * title, the index one reads the workspace.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's workspace slots; MainWindowWorkspaces does the work.

#include "app/workspace/workspacemodel.h"
#include "mainwindow/mainwindowviews.h"
#include "mainwindow/mainwindowworkspaces.h"
#include "mainwindow/senderaction.h"
#include "mainwindow/workspacestore.h"

WorkspaceModel *OrvaneMainWindow::workspaceModel() const
{
    return m_workspaces->model();
}

void OrvaneMainWindow::initWorkspaceSwitcher()
{
    // The model must be created before it is fetched below, as the connections need the object
    // itself. QOverload then picks the text or the index form of the signal.
    m_workspaces->createModel();
    WorkspaceModel *model = m_workspaces->model();
    connect(model, QOverload<QString>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            &OrvaneMainWindow::onWorkspaceChanged);
    connect(model, QOverload<QModelIndex>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            &OrvaneMainWindow::readWorkspace);
    connect(model, QOverload<QString>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            QOverload<QString>::of(&OrvaneMainWindow::updateWindowTitle));
}

void OrvaneMainWindow::saveWorkspace(QString name, bool saveAndClose)
{
    // The result is dropped and no reason is asked for; callers that need either use
    // saveWorkspaceTo().
    m_workspaces->saveTo(name, saveAndClose, nullptr);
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
    return m_workspaces->saveTo(name, saveAndClose, errorText);
}

void OrvaneMainWindow::saveWorkspaceMetadata(QString dirPath)
{
    m_workspaces->saveMetadata(dirPath);
}

void OrvaneMainWindow::saveWorkspaceAs(QString name)
{
    m_workspaces->saveAs(name);
}

void OrvaneMainWindow::readWorkspace(QModelIndex index)
{
    m_workspaces->read(index);
}

void OrvaneMainWindow::switchToWorkspace(QString filePath)
{
    m_workspaces->switchTo(filePath);
}

bool OrvaneMainWindow::openWorkspaceNamed(const QString &name, QString *errorText)
{
    return m_workspaces->openNamed(name, errorText);
}

void OrvaneMainWindow::slotSetWorkspace()
{
    const QString path = senderActionText(sender());
    // Called other than by an action's signal, the slot gets an empty text and leaves the current
    // workspace as it is.
    if (!path.isEmpty())
        m_workspaces->switchTo(path);
}

void OrvaneMainWindow::on_actionWorkspaceNext_triggered()
{
    m_workspaces->activateNext();
}

void OrvaneMainWindow::on_actionWorkspacePrevious_triggered()
{
    m_workspaces->activatePrevious();
}

void OrvaneMainWindow::on_actionWorkspaceRevert_triggered()
{
    m_workspaces->revert();
}

void OrvaneMainWindow::on_actionWorkspaceNew_triggered()
{
    m_workspaces->showNewDialog();
}

void OrvaneMainWindow::on_actionManageWorkspaces_triggered()
{
    m_workspaces->showManager();
}

void OrvaneMainWindow::onWorkspaceChanged(QString workspace)
{
    m_views->syncOutlinerChart();
    m_workspaces->onActiveChanged(workspace);
}

void OrvaneMainWindow::setWorkspaceFileOps(WorkspaceFileOps *ops)
{
    m_workspaces->setFileOps(ops);
}
