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
    if (!index.isValid() || index == m_activeIndex)
        return;
    m_activeIndex = index;
    m_activeName = index.data().toString();
    emit activeWorkspaceChanged(m_activeName);
    emit activeWorkspaceChanged(QModelIndex(m_activeIndex));
}

void WorkspaceModel::setActiveWorkspaceByName(const QString &name)
{
    setActiveWorkspace(index(workspacePath(name)));
}

QVariant WorkspaceModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::DecorationRole:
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
    const int rows = rowCount(m_activeIndex.parent());
    const int row = m_activeIndex.row() + 1;
    activateRow(row < rows ? row : 0);
}

void WorkspaceModel::activatePreviousWorkspace()
{
    const int row = m_activeIndex.row() - 1;
    activateRow(row >= 0 ? row : rowCount(m_activeIndex.parent()) - 1);
}

void WorkspaceModel::activateRow(int row)
{
    if (!m_activeIndex.isValid())
        return;
    setActiveWorkspace(index(row, 0, m_activeIndex.parent()));
}
