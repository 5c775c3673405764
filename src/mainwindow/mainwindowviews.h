#pragma once

// How one main window shows its documents: full screen and the screen mode that hides the
// bars and panels, the panes arranged in rows or columns, the Window menu (the main windows
// newest first, this window's panes under it) and the Workspaces menu, and the two tool
// windows that follow the active chart: the outliner and the data window. The window owns
// one of these and forwards its slots here; the outliner and the data window stay the
// window's members.

#include <QObject>
#include <QPoint>

class OrvaneMainWindow;

class MainWindowViews : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowViews(OrvaneMainWindow *window);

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

private:
    OrvaneMainWindow *m_window;
};
