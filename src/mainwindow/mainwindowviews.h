#pragma once

// How one main window shows its documents: full screen and the screen mode that hides the
// bars and panels, the panes arranged in rows or columns, the Window menu (the main windows
// newest first, this window's panes under it) and the Workspaces menu, and the two tool
// windows that follow the active chart: the outliner and the data window, which this keeps.
// The window owns one of these and forwards its slots here. Of the form it is handed the two
// menus it fills, the commands it lists in them and the view commands whose check or text it
// keeps true.

#include <QObject>
#include <QPoint>
#include <QPointer>

class MainWindowWorkspaces;
class QAction;
class QMenu;
class QToolBar;
class QtaChartDataWindow;
struct MainWindowState;

class MainWindowViews : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        QAction *actionFullScreen = nullptr;
        // What the screen mode hides and brings back.
        QAction *actionMarkets = nullptr;
        QAction *actionTables = nullptr;
        QAction *actionShow_Toolbar = nullptr;
        QAction *actionShow_Format_Bar = nullptr;
        // The Window menu and the tool windows it checks.
        QMenu *menuWindow = nullptr;
        QAction *actionShowDataWindow = nullptr;
        QAction *actionShowOutliner = nullptr;
        // The Workspaces menu and its fixed commands.
        QMenu *menuWorkspaces = nullptr;
        QAction *actionWorkspacePrevious = nullptr;
        QAction *actionWorkspaceNext = nullptr;
        QAction *actionWorkspaceRevert = nullptr;
        QAction *actionWorkspaceNew = nullptr;
        QAction *actionManageWorkspaces = nullptr;
    };

    // The Workspaces menu lists the workspaces concern's model and switches through it.
    MainWindowViews(MainWindowState &state, const Form &form, MainWindowWorkspaces *workspaces,
                    QObject *parent = nullptr);
    // The screen mode tells by the tools toolbar whether the bars are showing.
    void setToolsBar(QToolBar *bar) { m_toolsBar = bar; }

    void toggleFullScreen();
    // Hides the toolbars and panels, or brings back those that were shown.
    void toggleScreenMode();
    // Asks for the number of rows or columns.
    void layoutInRowsOrColumns(bool inRows);
    void aboutToShowWindowMenu();
    void aboutToShowWorkspaceMenu();

    // One outliner per window, a tool window that follows the active chart; the command
    // toggles it.
    void toggleOutliner();
    void syncOutlinerChart();
    void syncOutlinerChartNow();
    void toggleDataWindow();
    void positionDataWindow();
    void deleteDataWindow();
    // The values under the cross of the chart that sent it, in the data window.
    void showValuesAt(QObject *chart, const QPoint &pos);
    bool hasDataWindow() const { return m_dataWindow != nullptr; }

private:
    MainWindowState &m_state;
    Form m_form;
    MainWindowWorkspaces *m_workspaces;
    QToolBar *m_toolsBar = nullptr;
    QtaChartDataWindow *m_dataWindow = nullptr;
    QPointer<QWidget> m_outliner;
};
