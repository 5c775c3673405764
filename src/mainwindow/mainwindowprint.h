#pragma once

// Printing and the export commands of one main window. The whole sub-window area goes onto
// one page: the export dialog already knows how to paint the workspace scaled, so printing,
// the preview and the image export share that one rendering instead of keeping a second
// painter here.
//
// One printer per window keeps the page choices of page setup for the following preview and
// print until the window closes; a second window starts with its own. Workspace exchange
// files are the application core's: this saves and names the workspace, opens an imported
// one through the window and reports what failed. The window owns one of these and forwards
// its print and export slots here.

#include <QObject>
#include <QSharedPointer>
#include <QString>

class MainWindowWorkspaces;
class QPrinter;
struct MainWindowState;

class MainWindowPrint : public QObject
{
    Q_OBJECT

public:
    // The workspace exchange saves and opens workspaces through the workspaces concern.
    MainWindowPrint(MainWindowState &state, MainWindowWorkspaces *workspaces, QObject *parent = nullptr);

    // Made landscape on first use; page setup, preview and print share it.
    QSharedPointer<QPrinter> printer();

    void pageSetup();
    void printPreview();
    // The print dialog; accepting it prints.
    void askToPrint();
    void print();
    void exportImage();
    void exportWorkspace();
    void importWorkspace();
    bool exportWorkspaceFile(const QString &archivePath);
    QString importWorkspaceFile(const QString &archivePath);

private:
    // The active workspace's name once it is saved; empty (and reported) when there is none.
    QString workspaceToExport();
    void activateImportedWorkspace(const QString &name);
    void reportWorkspaceExchangeError(const QString &title, const QString &text);

    MainWindowState &m_state;
    MainWindowWorkspaces *m_workspaces;
    QSharedPointer<QPrinter> m_printer;
};
