/*
 * Switches the screen layout and the helper windows of one main window, and fills its Window and
 * Workspaces menus each time they are about to open. The menus mix fixed commands of the form with
 * entries made for the current windows, panes and workspaces, so nothing in them has to be kept up
 * to date between showings. The outliner and the data window are created on demand and remembered
 * in a pointer that is emptied when they go, and the other methods test that pointer before using
 * them. The outliner follows the active chart through calls deferred to the event loop.
 */
#include "mainwindow/mainwindowviews.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appservices.h"
#include "app/facade/iapplicationshell.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/outliner/chartoutlinerwidget.h"
#include "chart/qtachartchart.h"
#include "chart/qtachartdatawindow.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/mainwindowworkspaces.h"

MainWindowViews::MainWindowViews(MainWindowState &state, const Form &form, MainWindowWorkspaces *workspaces,
                                 QObject *parent)
    : QObject(parent),
      m_state(state),
      m_form(form),
      m_workspaces(workspaces)
{
}

void MainWindowViews::toggleFullScreen()
{
    QMainWindow *window = m_state.window;
    // Read before the switch, because the text set below names what the next trigger will do:
    // after entering full screen it offers to exit.
    const bool leaving = window->windowState() & Qt::WindowFullScreen;
    if (leaving)
        window->showNormal();
    else
        window->showFullScreen();
    const QString text = leaving ? MainWindowText::tr("Enter Full Screen") : MainWindowText::tr("Exit Full Screen");
    m_form.actionFullScreen->setText(text);
    m_form.actionFullScreen->setToolTip(text);
}

void MainWindowViews::toggleScreenMode()
{
    // The tools bar's visibility decides the direction; without a tools bar the else branch runs.
    if (m_toolsBar && m_toolsBar->isVisible()) {
        for (QAction *action : {m_form.actionMarkets, m_form.actionTables}) {
            // The state is stored before the action is unchecked, for the way back. With Markets
            // checked and Tables not, true and false are stored, and the next toggle checks
            // Markets alone. If nothing was stored yet, the property reads as false.
            action->setProperty("wasVisible", action->isChecked());
            if (action->isChecked())
                action->setChecked(false);
        }
        m_form.actionShow_Toolbar->setChecked(false);
        m_form.actionShow_Format_Bar->setChecked(false);
    } else {
        m_form.actionMarkets->setChecked(m_form.actionMarkets->property("wasVisible").toBool());
        m_form.actionTables->setChecked(m_form.actionTables->property("wasVisible").toBool());
        m_form.actionShow_Toolbar->setChecked(true);
        m_form.actionShow_Format_Bar->setChecked(true);
    }
}

void MainWindowViews::layoutInRowsOrColumns(bool inRows)
{
    bool ok = false;
    // One line at least: the area divides the panes by this count.
    const int count = QInputDialog::getInt(
        m_state.window, inRows ? MainWindowText::tr("Arrange in Rows") : MainWindowText::tr("Arrange in Columns"),
        inRows ? MainWindowText::tr("Number of rows") : MainWindowText::tr("Number of columns"), 2, 1, 99, 1,
        &ok, Qt::Sheet);
    // Cancelling leaves ok false, and the panes stay as they are.
    if (ok && count >= 1)
        m_state.workspace->layoutInRowsOrColumns(count, inRows);
}

void MainWindowViews::aboutToShowWindowMenu()
{
    WorkspaceWidget *area = m_state.workspace;
    QMenu *menu = m_form.menuWindow;
    m_form.actionShowDataWindow->setChecked(m_dataWindow && m_dataWindow->isVisible());
    m_form.actionShowOutliner->setChecked(m_outliner && m_outliner->isVisible());
    // Works backwards from the end to the last separator, so the menu needs a separator below its
    // fixed commands; without one, those would be removed too.
    QList<QAction *> actions = menu->actions();
    // The entries of the last showing go; those the menu made are deleted with their groups.
    while (!actions.isEmpty() && !actions.last()->isSeparator()) {
        QAction *action = actions.takeLast();
        menu->removeAction(action);
        // Actions made by addAction() have the menu as parent; others are just taken out, since
        // their owner still needs them.
        if (action->parent() == menu)
            delete action;
    }
    // Newest first, as the facade lists them: the window just opened is the one sought most.
    const QList<QMainWindow *> windows =
        m_state.services.shell ? m_state.services.shell->mainWindows() : QList<QMainWindow *>();
    for (QMainWindow *window : windows) {
        QAction *entry = menu->addAction(window->windowTitle());
        entry->setCheckable(true);
        // With the target window as context, the connection ends when that window is destroyed, so
        // the captured pointer is never used after that.
        connect(entry, &QAction::triggered, window, [window] { raiseMainWindow(window); });
        if (window != m_state.window)
            continue;
        // The group makes the pane entries exclusive. It is a child of the window's entry, so
        // deleting that entry removes it as well.
        auto *group = new QActionGroup(entry);
        WorkspacePane *active = area->activePane();
        for (WorkspacePane *pane : area->panes()) {
            QString title = pane->windowTitle();
            // Qt's placeholder for the modified mark would show up literally in a menu: "Chart[*]"
            // becomes "Chart", indented below its window.
            title.remove(QStringLiteral("[*]"));
            QAction *paneAction = menu->addAction(QStringLiteral("    ") + title);
            paneAction->setCheckable(true);
            group->addAction(paneAction);
            paneAction->setChecked(pane == active);
            // The pane may close while the menu's entry still exists.
            const QPointer<WorkspacePane> target = pane;
            connect(paneAction, &QAction::triggered, area, [area, target] {
                if (target)
                    area->setActiveSubWindow(target);
            });
        }
        entry->setChecked(true);
    }
    AutoAltKeyAccelerator::assign(menu);
}

void MainWindowViews::aboutToShowWorkspaceMenu()
{
    // The workspaces object is used unchecked and must exist; its model may be null, which leaves
    // just the fixed commands.
    WorkspaceModel *model = m_workspaces->model();
    QMenu *menu = m_form.menuWorkspaces;
    // Deletes the workspace entries of the last showing, as the menu owns them.
    menu->clear();
    menu->addAction(m_form.actionWorkspacePrevious);
    menu->addAction(m_form.actionWorkspaceNext);
    if (model && model->hasWorkspaces()) {
        menu->addSeparator();
        const QModelIndex root = model->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            QAction *action = menu->addAction(model->fileName(index));
            action->setData(model->filePath(index));
            action->setCheckable(true);
            // Compared before accelerators are assigned below, while the text is still the plain
            // file name. Switching uses the path in the action's data and does not depend on the
            // text.
            action->setChecked(action->text() == model->activeWorkspaceName());
            connect(action, &QAction::triggered, this, [this, action] {
                const QString path = action->data().toString();
                if (!path.isEmpty())
                    m_workspaces->switchTo(path);
            });
        }
    }
    menu->addSeparator();
    menu->addAction(m_form.actionWorkspaceRevert);
    menu->addAction(m_form.actionWorkspaceNew);
    menu->addAction(m_form.actionManageWorkspaces);
    AutoAltKeyAccelerator::assign(menu);
}

void MainWindowViews::toggleOutliner()
{
    QPointer<QWidget> &outliner = m_outliner;
    if (outliner && outliner->isVisible()) {
        // Deletion waits for the event loop, so the pointer is cleared by hand; a toggle in
        // between then creates a new outliner instead of showing the dying one.
        outliner->deleteLater();
        outliner.clear();
        return;
    }
    if (!outliner) {
        outliner = new ChartOutlinerWidget(m_state.window);
        // Closing the outliner deletes it, and the QPointer turns null by itself.
        outliner->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Runs once control is back in the event loop, after the calls below have shown the outliner.
    QTimer::singleShot(0, this, &MainWindowViews::syncOutlinerChartNow);
    outliner->show();
    outliner->raise();
    outliner->activateWindow();
}

void MainWindowViews::syncOutlinerChart()
{
    if (m_outliner)
        QTimer::singleShot(0, this, &MainWindowViews::syncOutlinerChartNow);
}

void MainWindowViews::syncOutlinerChartNow()
{
    // Checked again here because the outliner may have gone between the request and this deferred
    // call; the cast of a null pointer gives null.
    if (auto *outliner = qobject_cast<ChartOutlinerWidget *>(m_outliner.data()))
        outliner->setChart(m_state.activeChart());
}

void MainWindowViews::toggleDataWindow()
{
    QtaChartDataWindow *&dataWindow = m_dataWindow;
    if (!dataWindow) {
        dataWindow = new QtaChartDataWindow(m_state.window);
        // The pointer to this window is a plain one, so closing must not delete the window behind
        // it; deleteDataWindow() does both steps together.
        dataWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (dataWindow->isVisible()) {
        dataWindow->hide();
        // Called directly because hide() does not emit finished(), unlike closing the dialog.
        deleteDataWindow();
        return;
    }
    connect(dataWindow, &QDialog::finished, this, &MainWindowViews::deleteDataWindow);
    positionDataWindow();
    dataWindow->show();
}

void MainWindowViews::positionDataWindow()
{
    QtaChartDataWindow *dataWindow = m_dataWindow;
    if (!dataWindow)
        return;
    const QPoint corner = m_state.workspace->mapToGlobal(QPoint(0, 0));
    // Offset from the workspace's top left corner by the window's own size: with the corner at
    // (100, 80) and a window of 200 by 300, it goes to (300, 380).
    dataWindow->move(corner + QPoint(dataWindow->width(), dataWindow->height()));
}

void MainWindowViews::deleteDataWindow()
{
    // A repeated call ends here, so the window is scheduled for deletion once.
    if (!m_dataWindow)
        return;
    // This can run inside the dialog's own finished() signal, where deleting it at once would
    // destroy the sender. The pointer is reset now, so the next toggle builds a new window.
    m_dataWindow->deleteLater();
    m_dataWindow = nullptr;
}

void MainWindowViews::showValuesAt(QObject *chart, const QPoint &pos)
{
    auto *source = qobject_cast<QTAChartChart *>(chart);
    // Values are computed only while a data window exists; a sender that is no chart is ignored.
    if (m_dataWindow && source)
        m_dataWindow->setValues(source->valuesAt(pos));
}
