#pragma once

// The "Manage Workspaces" dialog: the saved workspaces with a preview of the selected one,
// and the commands to create, rename, clone, delete, switch to, import and export them.

#include <QDialog>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

struct AppServices;
class OrvaneSettings;
class QListView;
class WorkspaceModel;

namespace Ui {
class WorkspaceManagerDialog;
}

class WorkspaceManagerDialog : public QDialog
{
    Q_OBJECT

public:
    // Lists the workspaces of the services' configuration folder.
    explicit WorkspaceManagerDialog(const AppServices &services, QWidget *parent = nullptr);
    ~WorkspaceManagerDialog() override;

    WorkspaceModel *model() const { return m_model; }
    QListView *listView() const;

    // The settings whose restore-last option the check box edits; the services' by default
    // (none without settings: the option is then left alone).
    void setSettings(OrvaneSettings *settings);

    // The names offered for a new workspace.
    static QStringList defaultWorkspaceNames();
    // "My Charts" is offered as "<documents>/My-Charts.workspace".
    static QString proposedExportFileName(const QString &workspaceName, const QString &documentsFolder);
    // The workspace name an exchange file suggests: its name up to the first period.
    static QString importTargetName(const QString &archivePath);

    // The work of the import and export commands once the file is chosen. Import returns the
    // new workspace's name, or an empty string with the reason in errorText; export returns
    // whether the exchange file was written.
    QString importWorkspaceFile(const QString &archivePath, QString *errorText = nullptr);
    bool exportWorkspaceToFile(const QString &workspaceName, const QString &archivePath, QString *errorText = nullptr);

public slots:
    // Ask for the file; failures are shown in a message box.
    QString importWorkspace();
    void exportWorkspace(QString workspaceName);

signals:
    void switchTo(QString workspacePath);

private slots:
    void writeSettings();
    void createNewWorkspace(QString target);
    void on_newBtn_clicked();
    void on_renameBtn_clicked();
    void on_cloneBtn_clicked();
    void on_deleteBtn_clicked();
    void on_switchTo_clicked();
    void on_importButton_clicked();
    void on_exportButton_clicked();
    void loadWorkspaceAndAccept();
    void onSelectionChanged(QModelIndex index);

private:
    void showError(const QString &title, const QString &text);

    std::unique_ptr<Ui::WorkspaceManagerDialog> m_ui;
    WorkspaceModel *m_model = nullptr;
    QPersistentModelIndex m_rootIndex;
    QPointer<OrvaneSettings> m_settings;
};
