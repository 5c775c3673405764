/*
 * Paints the workspace area for printer, preview and image through ExportToImageDialog, and passes
 * workspaces in and out as files through WorkspaceManagerDialog. Preview, print and image dialogs
 * are shown without blocking and delete themselves on closing, so their work continues in signals
 * after the method has returned. An export first gets a saved name from workspaceToExport and then
 * writes the file; an import reads the file first and then opens the workspace by the name it got.
 */
#include "mainwindow/mainwindowprint.h"

#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/facade/appservices.h"
#include "app/options/optiondialog.h"
#include "app/workspace/workspacemanagerdialog.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacewidget.h"
#include "chart/imageexport/exporttoimagedialog.h"
#include "core/log.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/mainwindowworkspaces.h"
#include "mainwindow/workspacestore.h"

namespace {

// Returns at once instead of waiting for the dialog, so callers allocate it on the heap and set
// WA_DeleteOnClose.
void showAndActivate(QWidget *widget)
{
    widget->show();
    widget->raise();
    widget->activateWindow();
}

} // namespace

// The state is held by reference and the workspaces concern is used without a null test, so both
// must outlive this object.
MainWindowPrint::MainWindowPrint(MainWindowState &state, MainWindowWorkspaces *workspaces, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_workspaces(workspaces)
{
}

QSharedPointer<QPrinter> MainWindowPrint::printer()
{
    // Dialogs get the raw pointer; m_printer keeps the object behind it alive between calls.
    if (!m_printer) {
        m_printer = QSharedPointer<QPrinter>::create(QPrinter::ScreenResolution);
        // Without an installed printer the default page keeps its orientation.
        if (m_printer->isValid())
            m_printer->setPageOrientation(QPageLayout::Landscape);
    }
    return m_printer;
}

void MainWindowPrint::pageSetup()
{
    // The dialog writes accepted choices straight into the shared printer, so nothing is read back
    // here.
    QPageSetupDialog dialog(printer().data(), m_state.window);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}

void MainWindowPrint::printPreview()
{
    auto *preview = new QPrintPreviewDialog(printer().data(), m_state.window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Never shown: it only lends its workspace rendering, and goes with the preview.
    auto *painter = new ExportToImageDialog(m_state.services, preview);
    painter->setWorkspace(m_state.workspace);
    // The preview asks for its pages again whenever its settings change, so the painter has to
    // live as long as the preview does.
    connect(preview, &QPrintPreviewDialog::paintRequested, painter,
            QOverload<QPrinter *>::of(&ExportToImageDialog::renderWorkspace));
    showAndActivate(preview);
}

void MainWindowPrint::askToPrint()
{
    auto *dialog = new QPrintDialog(printer().data(), m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Printing starts from the signal because the dialog is still open when this method returns;
    // by then the dialog has put the choices into the shared printer.
    connect(dialog, &QDialog::accepted, this, &MainWindowPrint::print);
    showAndActivate(dialog);
}

void MainWindowPrint::print()
{
    ExportToImageDialog painter(m_state.services);
    painter.setWorkspace(m_state.workspace);
    painter.renderWorkspace(printer().data());
}

void MainWindowPrint::exportImage()
{
    auto *dialog = new ExportToImageDialog(m_state.services, m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWorkspace(m_state.workspace);
    // A plate that does not load leaves the dialog's own.
    const QString platePath = OptionDialog::identityPlatePath(m_state.services);
    // A missing file skips the call, while an existing file that is no readable image hands over a
    // null QImage.
    if (QFileInfo::exists(platePath))
        dialog->setIdentityPlate(QImage(platePath));
    showAndActivate(dialog);
}

void MainWindowPrint::exportWorkspace()
{
    const QString name = workspaceToExport();
    // Nothing to report here: workspaceToExport returns an empty name only after the reason has
    // been shown.
    if (name.isEmpty())
        return;
    WorkspaceManagerDialog manager(m_state.services, m_state.window);
    manager.exportWorkspace(name);
}

void MainWindowPrint::importWorkspace()
{
    WorkspaceManagerDialog manager(m_state.services, m_state.window);
    activateImportedWorkspace(manager.importWorkspace());
}

QString MainWindowPrint::workspaceToExport()
{
    WorkspaceModel *model = m_workspaces->model();
    // A missing model counts as no open workspace.
    const QString name = model ? model->activeWorkspaceName() : QString();
    if (name.isEmpty()) {
        reportWorkspaceExchangeError(MainWindowText::tr("Export Workspace"),
                                     MainWindowText::tr("There is no open workspace to export."));
        return QString();
    }
    // The file carries what the window shows, not the state of the last autosave. A failed
    // save has been reported; exporting older files under the same name would hide it.
    if (m_workspaces->saveTo(name, false, nullptr) == WorkspaceSaveResult::Failed)
        return QString();
    return name;
}

// True only once the archive is written. On false the user has already been told, either by
// workspaceToExport or below.
bool MainWindowPrint::exportWorkspaceFile(const QString &archivePath)
{
    const QString name = workspaceToExport();
    if (name.isEmpty())
        return false;
    WorkspaceManagerDialog manager(m_state.services, m_state.window);
    QString errorText;
    if (manager.exportWorkspaceToFile(name, archivePath, &errorText))
        return true;
    reportWorkspaceExchangeError(MainWindowText::tr("Export Workspace"), errorText);
    return false;
}

// A returned name means that the archive was imported, not that the workspace opened: the outcome
// of opening is not passed on. Empty means the import failed and was reported.
QString MainWindowPrint::importWorkspaceFile(const QString &archivePath)
{
    WorkspaceManagerDialog manager(m_state.services, m_state.window);
    QString errorText;
    const QString name = manager.importWorkspaceFile(archivePath, &errorText);
    if (name.isEmpty())
        reportWorkspaceExchangeError(MainWindowText::tr("Import Workspace"), errorText);
    else
        activateImportedWorkspace(name);
    return name;
}

void MainWindowPrint::activateImportedWorkspace(const QString &name)
{
    // The window saves what it shows, then reads the imported workspace; it reports failures.
    if (!name.isEmpty())
        m_workspaces->openNamed(name, nullptr);
}

// Logs first, then shows the box without waiting for an answer, so a caller gets its failure
// result while the box is still open. The box deletes itself when closed.
void MainWindowPrint::reportWorkspaceExchangeError(const QString &title, const QString &text)
{
    m_state.logError(text);
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, m_state.window);
    box->setObjectName(QStringLiteral("workspaceExchangeError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
}
