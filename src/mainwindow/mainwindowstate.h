#pragma once

// What the concerns of one main window share. Each concern keeps its own state; only what
// several of them read lives here: the application's services the window was handed, the
// window as the parent of their dialogs, the broker facade, the log, the sub-window area, the
// autosaver and the tool group. The form is not shared: each concern is handed the few actions
// and menus of it that it works on, so what a concern can touch of the window reads from its
// constructor. The window fills this as it builds itself (the area exists once the widget
// tree is built, so a concern reads it when it acts, never when it is made) and reads the
// broker facade and the area from here too, so each is kept in one place. A test fills one
// around a bare QMainWindow, with the services its case needs, hands the concern it tries the
// few actions and menus that concern takes, and needs no whole window.

#include <QSharedPointer>
#include <QString>

#include "app/facade/appservices.h"

class Autosaver;
class QActionGroup;
class QForexConnect;
class QMainWindow;
class QTAChartChart;
class StudyHost;
class WorkspaceWidget;

namespace kestal {
class Log;
} // namespace kestal

struct MainWindowState
{
    // What the window reads of the application: folders, settings, capabilities, session,
    // mediators, widget factory and the shell; handed in by whoever builds the window.
    AppServices services;
    // The top-level window: the parent of dialogs, with its status bar and window state.
    QMainWindow *window = nullptr;
    // Null where the build or the start has no broker.
    QForexConnect *forexConnect = nullptr;
    QSharedPointer<kestal::Log> log;
    // The sub-window area of the documents.
    WorkspaceWidget *workspace = nullptr;
    Autosaver *autosaver = nullptr;
    // The interaction and drawing tools, one checked at a time.
    QActionGroup *toolsGroup = nullptr;
    // The window's two study hosts (studyhost.h), owned by the window and given its log: one
    // runs the studies on its charts and the study editor's, the other reads study files for
    // the Custom Studies menu and the study dialog, so a file read for the menu cannot end
    // the studies being drawn. A test that needs one makes its own.
    StudyHost *chartsHost = nullptr;
    StudyHost *readerHost = nullptr;

    // The chart of the active pane, or null.
    QTAChartChart *activeChart() const;
    // Writes an error to the log, when there is one.
    void logError(const QString &text) const;
    void logInfo(const QString &text) const;
};
