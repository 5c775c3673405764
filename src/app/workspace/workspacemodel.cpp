/*
 * Holds the active workspace as a folder path and a display name and finds its row again from the
 * path whenever one is needed. Every change of it runs through setActiveWorkspace, which stores
 * both values before it emits; activation by name and stepping to a neighbour only work out an
 * index for it.
 */
#include "app/workspace/workspacemodel.h"

#include <QDir>
#include <QFileInfo>

WorkspaceModel::WorkspaceModel(QObject *parent)
    : QFileSystemModel(parent)
{
    setReadOnly(false);
}

QModelIndex WorkspaceModel::setRootPath(const QString &path)
{
    m_rootIndex = QFileSystemModel::setRootPath(path);
    return m_rootIndex;
}

QString WorkspaceModel::workspacePath(const QString &name) const
{
    return QStringLiteral("%1/%2").arg(rootPath(), name);
}

bool WorkspaceModel::workspaceExists(const QString &name) const
{
    return QFileInfo::exists(workspacePath(name));
}

bool WorkspaceModel::hasWorkspaces() const
{
    // Before setRootPath the root path does not denote the workspaces folder, and the listing
    // would look elsewhere.
    if (!m_rootIndex.isValid())
        return false;
    // Asked of the disk, not of the rows: the model fills its rows in the background.
    return !QDir(rootPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

QModelIndex WorkspaceModel::createWorkspace(const QString &name)
{
    return mkdir(m_rootIndex, name);
}

void WorkspaceModel::setActiveWorkspace(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The index may belong to any column of the row; the name stands in column 0.
    const QModelIndex workspace = index.sibling(index.row(), 0);
    const QString path = filePath(workspace);
    // Activating the same folder again emits nothing.
    if (path == m_activePath)
        return;
    m_activePath = path;
    m_activeName = workspace.data().toString();
    emit activeWorkspaceChanged(m_activeName);
    emit activeWorkspaceChanged(workspace);
}

QModelIndex WorkspaceModel::activeWorkspaceIndex() const
{
    // Looking the folder up gives its row back even while the listing has dropped it.
    return m_activePath.isEmpty() ? QModelIndex() : index(m_activePath);
}

void WorkspaceModel::setActiveWorkspaceByName(const QString &name)
{
    setActiveWorkspace(index(workspacePath(name)));
}

QVariant WorkspaceModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::DecorationRole:
        // Suppresses the file icons, so the rows show text only.
        return QVariant();
    case PreviewRole:
        if (!index.isValid())
            return QVariant();
        return QStringLiteral("%1/%2").arg(filePath(index), QStringLiteral("screenshot.png"));
    default:
        break;
    }
    return QFileSystemModel::data(index, role);
}

void WorkspaceModel::activateNextWorkspace()
{
    const QModelIndex active = activeWorkspaceIndex();
    const int rows = rowCount(active.parent());
    const int row = active.row() + 1;
    // With three rows, row 2 is followed by 3, which is out of range and becomes 0; stepping back
    // from row 0 gives 2.
    activateRow(active, row < rows ? row : 0);
}

void WorkspaceModel::activatePreviousWorkspace()
{
    const QModelIndex active = activeWorkspaceIndex();
    const int row = active.row() - 1;
    activateRow(active, row >= 0 ? row : rowCount(active.parent()) - 1);
}

void WorkspaceModel::activateRow(const QModelIndex &active, int row)
{
    // Without this check an invalid parent would select an entry from the top of the file system.
    if (!active.isValid())
        return;
    setActiveWorkspace(index(row, 0, active.parent()));
}
