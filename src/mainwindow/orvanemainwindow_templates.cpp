/*
 * Passes the chart template commands to m_templates; an empty file name stands for a load in which
 * no file was named. Installing goes through the library's installTemplate() instead.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's chart template slots; MainWindowTemplates does the work.

#include "app/library/libraryinstall.h"
#include "mainwindow/mainwindowtemplates.h"
#include "mainwindow/senderaction.h"

void OrvaneMainWindow::createChartTemplateMenu()
{
    m_templates->createMenu();
}

void OrvaneMainWindow::createChartTemplateAction(QString fileName, QMenu *menu)
{
    m_templates->createAction(fileName, menu);
}

void OrvaneMainWindow::saveChartTemplate()
{
    m_templates->save();
}

void OrvaneMainWindow::loadChartTemplate(QString fileName)
{
    m_templates->load(fileName);
}

void OrvaneMainWindow::loadChartTemplate()
{
    m_templates->load(QString());
}

// The text of the triggered action serves as the file name. The test for empty keeps a call
// without a usable sender from turning into the load without a name.
void OrvaneMainWindow::slotLoadTemplate()
{
    const QString fileName = senderActionText(sender());
    if (!fileName.isEmpty())
        m_templates->load(fileName);
}

void OrvaneMainWindow::on_actionSave_Template_triggered()
{
    m_templates->save();
}

void OrvaneMainWindow::on_actionLoad_Template_triggered()
{
    m_templates->load(QString());
}

void OrvaneMainWindow::on_actionInstall_Template_triggered()
{
    installTemplate(m_state.services, this);
}

// Also called once by connectMenus(), before the menu is first opened.
void OrvaneMainWindow::slotAboutToShowStudyTemplatesMenu()
{
    m_templates->aboutToShowMenu();
}
