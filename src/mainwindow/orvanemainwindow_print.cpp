/*
 * Passes page setup, preview, printing, image export and workspace transfer to m_print, which has
 * to exist before any of these slots is called.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's print and export slots; MainWindowPrint does the work.

#include <QPrinter>

#include "mainwindow/mainwindowprint.h"

// Returned as a shared pointer, so a caller holding a copy keeps the printer alive.
QSharedPointer<QPrinter> OrvaneMainWindow::printer()
{
    return m_print->printer();
}

void OrvaneMainWindow::on_actionPageSetup_triggered()
{
    m_print->pageSetup();
}

void OrvaneMainWindow::on_actionPrintPreview_triggered()
{
    m_print->printPreview();
}

void OrvaneMainWindow::on_actionPrint_triggered()
{
    m_print->askToPrint();
}

// Calls print() directly, while the menu's print action goes through askToPrint().
void OrvaneMainWindow::print()
{
    m_print->print();
}

void OrvaneMainWindow::on_actionExportImage_triggered()
{
    m_print->exportImage();
}

void OrvaneMainWindow::on_actionExport_Workspace_triggered()
{
    m_print->exportWorkspace();
}

void OrvaneMainWindow::on_actionImport_Workspace_triggered()
{
    m_print->importWorkspace();
}

bool OrvaneMainWindow::exportWorkspaceFile(const QString &archivePath)
{
    return m_print->exportWorkspaceFile(archivePath);
}

QString OrvaneMainWindow::importWorkspaceFile(const QString &archivePath)
{
    return m_print->importWorkspaceFile(archivePath);
}
