#pragma once

// The main window's workspaces: one folder per workspace below the per-user "workspaces"
// folder, one file per document. The model activates a workspace and its signals read it;
// saving goes through WorkspaceStore so that a failed or interrupted save never costs the
// previous files. Names reach these functions from dialogs, the settings file, menus and
// imports, so each is checked before it becomes part of a path.
//
// Only charts are written and read. Files of the other document kinds stay in the folder
// untouched until their documents can be opened. The window owns one of these and forwards
// its workspace slots here; the documents are made by the documents concern and a chart's
// studies restored by the templates concern, both handed in. Of the form it is handed the
// Workspaces menu, which its switcher button opens, and the Revert command, which names the
// active workspace.

#include <QModelIndex>
#include <QObject>
#include <QString>

class MainWindowDocuments;
class MainWindowTemplates;
class QAction;
class QMenu;
class QPushButton;
class QTAChartChart;
class QWidget;
class WorkspaceFileOps;
class WorkspaceModel;
struct MainWindowState;
enum class WorkspaceSaveResult : int;

class MainWindowWorkspaces : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        QMenu *menuWorkspaces = nullptr;
        QAction *actionWorkspaceRevert = nullptr;
    };

    MainWindowWorkspaces(MainWindowState &state, const Form &form, MainWindowDocuments *documents,
                         MainWindowTemplates *templates, QObject *parent = nullptr);

    // Makes the model over the workspaces folder; the window follows its active workspace.
    void createModel();
    // The format bar's button that shows the active workspace and opens the Workspaces menu.
    QPushButton *createSwitcherButton(QWidget *parent);
    WorkspaceModel *model() const { return m_model; }
    // The workspace a start opens: the last one (when autoload is on) or the first by name;
    // the default workspace with its default charts when there is none.
    void openInitial();
    // Makes the named workspace with the default charts and opens it; nothing when it exists.
    void createDefault(const QString &workspaceName);

    WorkspaceSaveResult saveTo(const QString &name, bool saveAndClose, QString *errorText);
    void saveMetadata(const QString &dirPath);
    void saveAs(const QString &name);
    // Saves the active workspace; false when that failed, so leaving it would lose changes.
    bool saveBeforeLeaving();
    void read(const QModelIndex &index);
    void switchTo(const QString &filePath);
    bool openNamed(const QString &name, QString *errorText);
    void activateNext();
    void activatePrevious();
    void revert();
    void showNewDialog();
    void showManager();
    void onActiveChanged(const QString &workspace);
    void setFileOps(WorkspaceFileOps *ops) { m_fileOps = ops; }
    // Logs the text and shows it on the status line.
    void reportError(const QString &text);

signals:
    void messageRequested(const QString &message);
    // A workspace was read; the window's actions follow its panes.
    void actionsOutdated();
    void loaded(const QString &workspaceName);

private:
    QString firstWorkspaceName() const;
    bool writeFolder(const QString &folder, bool saveAndClose, QString *errorText);
    // Adds to a chart file what the chart does not write: the study entries it kept and
    // whether its pane was maximised.
    void writeWindowState(const QString &chartFile, QTAChartChart *chart, bool maximized);
    QTAChartChart *restoreChart(const QString &path);
    // A news window from its ".feed" file, after the charts.
    void restoreNewsFeed(const QString &path);
    void restoreWatchList(const QString &path);
    void restoreMiniTicket(const QString &path);
    // Whether a document file from the folder can be read safely; damagedText (with %1 for
    // the path) is reported when not.
    bool documentFileIsSound(const QString &path, const QString &damagedText);

    MainWindowState &m_state;
    Form m_form;
    MainWindowDocuments *m_documents;
    MainWindowTemplates *m_templates;
    WorkspaceModel *m_model = nullptr;
    QPushButton *m_switcherButton = nullptr;
    WorkspaceFileOps *m_fileOps = nullptr;
};
