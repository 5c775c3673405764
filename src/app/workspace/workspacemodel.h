#pragma once

// The saved workspaces as a list: a writable file-system model rooted at the per-user
// "workspaces" folder, where every folder is one workspace. It also knows which workspace is
// active, steps to the next or previous one and names each workspace's preview image.

#include <QFileSystemModel>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

class WorkspaceModel : public QFileSystemModel
{
    Q_OBJECT

public:
    // The preview image's path ("screenshot.png" in the workspace folder).
    enum Roles { PreviewRole = Qt::UserRole + 1000 };

    explicit WorkspaceModel(QObject *parent = nullptr);

    // Roots the model at the workspaces folder and returns that folder's index.
    QModelIndex setRootPath(const QString &path);
    QModelIndex rootIndex() const { return m_rootIndex; }
    QString rootPath() const { return QFileSystemModel::rootPath(); }

    QString workspacePath(const QString &name) const;
    bool workspaceExists(const QString &name) const;
    // Whether the workspaces folder holds at least one folder.
    bool hasWorkspaces() const;
    // Creates the workspace folder below the root; an invalid index when that fails.
    QModelIndex createWorkspace(const QString &name);

    // The active workspace is held by its folder, not by its row. The background listing can
    // take a row away and add it again: a listing made just before a workspace folder was
    // created arrives after it and drops the new row until the next listing. A kept index
    // would die with the row, and the workspace would be saved nowhere.
    void setActiveWorkspace(const QModelIndex &index);
    void setActiveWorkspaceByName(const QString &name);
    // The active workspace's row, looked up by its folder each time; invalid when none is
    // active or the folder no longer exists.
    QModelIndex activeWorkspaceIndex() const;
    QString activeWorkspaceName() const { return m_activeName; }
    // The active workspace's folder; empty when none is active.
    QString activeWorkspacePath() const { return m_activePath; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Wrap around at either end of the list.
    void activateNextWorkspace();
    void activatePreviousWorkspace();

signals:
    // Both are emitted on every change, the name first.
    void activeWorkspaceChanged(QString name);
    void activeWorkspaceChanged(QModelIndex index);

private:
    void activateRow(const QModelIndex &active, int row);

    QString m_activeName;
    QString m_activePath;
    QPersistentModelIndex m_rootIndex;
};
