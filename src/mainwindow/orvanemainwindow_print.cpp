#include "mainwindow/orvanemainwindow.h"

// Printing and the export commands. The whole sub-window area goes onto one page: the export
// dialog already knows how to paint the workspace scaled, so printing, the preview and the
// image export share that one rendering instead of keeping a second painter here.
//
// One printer per window keeps the page choices of page setup for the following preview and
// print until the window closes; a second window starts with its own. Workspace exchange files
// are the application core's: the window saves and names the workspace, opens an imported one
// and reports what failed.

#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/facade/appcore.h"
#include "app/workspace/workspacemanagerdialog.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacewidget.h"
#include "chart/imageexport/exporttoimagedialog.h"
#include "core/log.h"
#include "mainwindow/workspacestore.h"

namespace {

void showAndActivate(QWidget *widget)
{
    widget->show();
    widget->raise();
    widget->activateWindow();
}

} // namespace

QSharedPointer<QPrinter> OrvaneMainWindow::printer()
{
    if (!m_printer) {
        m_printer = QSharedPointer<QPrinter>::create(QPrinter::ScreenResolution);
        // Without an installed printer the default page keeps its orientation.
        if (m_printer->isValid())
            m_printer->setPageOrientation(QPageLayout::Landscape);
    }
    return m_printer;
}

QString OrvaneMainWindow::identityPlatePath()
{
    return AppCore::settingsPath(QStringLiteral("assets")) + QStringLiteral("/identity-plate.png");
}

void OrvaneMainWindow::on_actionPageSetup_triggered()
{
    QPageSetupDialog dialog(printer().data(), this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}

void OrvaneMainWindow::on_actionPrintPreview_triggered()
{
    auto *preview = new QPrintPreviewDialog(printer().data(), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Never shown: it only lends its workspace rendering, and goes with the preview.
    auto *painter = new ExportToImageDialog(preview);
    painter->setWorkspace(m_workspace);
    connect(preview, &QPrintPreviewDialog::paintRequested, painter,
            QOverload<QPrinter *>::of(&ExportToImageDialog::renderWorkspace));
    showAndActivate(preview);
}

void OrvaneMainWindow::on_actionPrint_triggered()
{
    auto *dialog = new QPrintDialog(printer().data(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &OrvaneMainWindow::print);
    showAndActivate(dialog);
}

void OrvaneMainWindow::print()
{
    ExportToImageDialog painter;
    painter.setWorkspace(m_workspace);
    painter.renderWorkspace(printer().data());
}

void OrvaneMainWindow::on_actionExportImage_triggered()
{
    auto *dialog = new ExportToImageDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWorkspace(m_workspace);
    // A plate that does not load leaves the dialog's own.
    const QString platePath = identityPlatePath();
    if (QFileInfo::exists(platePath))
        dialog->setIdentityPlate(QImage(platePath));
    showAndActivate(dialog);
}

void OrvaneMainWindow::on_actionExport_Workspace_triggered()
{
    const QString name = workspaceToExport();
    if (name.isEmpty())
        return;
    WorkspaceManagerDialog manager(this);
    manager.exportWorkspace(name);
}

void OrvaneMainWindow::on_actionImport_Workspace_triggered()
{
    WorkspaceManagerDialog manager(this);
    activateImportedWorkspace(manager.importWorkspace());
}

QString OrvaneMainWindow::workspaceToExport()
{
    const QString name = workspaceModel() ? workspaceModel()->activeWorkspaceName() : QString();
    if (name.isEmpty()) {
        reportWorkspaceExchangeError(tr("Export Workspace"), tr("There is no open workspace to export."));
        return QString();
    }
    // The file carries what the window shows, not the state of the last autosave. A failed
    // save has been reported; exporting older files under the same name would hide it.
    if (saveWorkspaceTo(name, false) == WorkspaceSaveResult::Failed)
        return QString();
    return name;
}

bool OrvaneMainWindow::exportWorkspaceFile(const QString &archivePath)
{
    const QString name = workspaceToExport();
    if (name.isEmpty())
        return false;
    WorkspaceManagerDialog manager(this);
    QString errorText;
    if (manager.exportWorkspaceToFile(name, archivePath, &errorText))
        return true;
    reportWorkspaceExchangeError(tr("Export Workspace"), errorText);
    return false;
}

QString OrvaneMainWindow::importWorkspaceFile(const QString &archivePath)
{
    WorkspaceManagerDialog manager(this);
    QString errorText;
    const QString name = manager.importWorkspaceFile(archivePath, &errorText);
    if (name.isEmpty())
        reportWorkspaceExchangeError(tr("Import Workspace"), errorText);
    else
        activateImportedWorkspace(name);
    return name;
}

void OrvaneMainWindow::activateImportedWorkspace(const QString &name)
{
    // The window saves what it shows, then reads the imported workspace; it reports failures.
    if (!name.isEmpty())
        openWorkspaceNamed(name);
}

void OrvaneMainWindow::reportWorkspaceExchangeError(const QString &title, const QString &text)
{
    if (m_log)
        m_log->error(text);
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("workspaceExchangeError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
}
