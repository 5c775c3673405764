/*
 * Finds the active chart and passes messages to the log, doing without whichever pointer is null.
 */
#include "mainwindow/mainwindowstate.h"

#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "core/log.h"

QTAChartChart *MainWindowState::activeChart() const
{
    WorkspacePane *pane = workspace ? workspace->activePane() : nullptr;
    // A pane whose widget is no chart gives null as well.
    return pane ? qobject_cast<QTAChartChart *>(pane->widget()) : nullptr;
}

void MainWindowState::logError(const QString &text) const
{
    if (log)
        log->error(text);
}

void MainWindowState::logInfo(const QString &text) const
{
    if (log)
        log->info(text);
}
