/*
 * Lists the folders of the workspaces folder through a WorkspaceModel and runs its commands on the
 * view's current row. New, clone and import each take a path from freeEntryPath and create the
 * folder through the model, so that a valid index proves the folder exists before anything is put
 * into it. Import and export are split in two: one method asks for the file and shows errors, the
 * other does the work and only reports them. Switching is merely announced with switchTo, carrying
 * the folder's path. The restore-last option goes back to the settings when the dialog closes,
 * whichever way that happens.
 */
#include "app/workspace/workspacemanagerdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "app/library/foldercopy.h"
#include "app/settings/orvanesettings.h"
#include "app/facade/appservices.h"
#include "app/workspace/workspacearchive.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacesavedialog.h"
#include "ui_workspacemanagerdialog.h"

namespace {

// Both file dialogs start here, and the proposed export name is built on it.
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Names typed into the save dialog are validated there; this keeps every other caller from
// reaching outside the workspaces folder.
bool isWorkspaceName(const QString &name)
{
    // Applies the rule used for rows of an exchange file: "Tides" passes, while "..", "a/b" and an
    // empty name do not.
    return isPlainArchiveFileName(name);
}

} // namespace

WorkspaceManagerDialog::WorkspaceManagerDialog(const AppServices &services, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::WorkspaceManagerDialog)
{
    m_ui->setupUi(this);

    m_model = new WorkspaceModel(this);
    // The root must be set before the view is given its root index, or the list would not start at
    // the workspaces folder. The same index is later the parent for each mkdir.
    m_rootIndex = m_model->setRootPath(services.settingsPath(QStringLiteral("workspaces")));
    // Renaming works by editing a row in the view, which a file-system model allows only while it
    // is writable.
    m_model->setReadOnly(false);

    m_ui->listView->setModel(m_model);
    m_ui->listView->setRootIndex(m_rootIndex);
    m_ui->listView->setAlternatingRowColors(true);
    // The selection model comes into being with setModel, so this connection has to follow it;
    // another setModel call would leave it attached to the old selection model.
    connect(m_ui->listView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onSelectionChanged(current); });
    connect(m_ui->listView, &QListView::activated, this, &WorkspaceManagerDialog::loadWorkspaceAndAccept);

    // A preview pixmap must not become the label's minimum and grow the dialog.
    m_ui->screenshot->setMinimumSize(1, 1);
    // A child widget paints its background role only when it fills its own background, so the two
    // calls belong together.
    m_ui->frame->setAutoFillBackground(true);
    m_ui->frame->setBackgroundRole(QPalette::Base);

    if (OrvaneSettings *settings = services.settings)
        setSettings(settings);
    // Escape and the window's close button end in rejected, so the option is kept then as well.
    connect(this, &QDialog::accepted, this, &WorkspaceManagerDialog::writeSettings);
    connect(this, &QDialog::rejected, this, &WorkspaceManagerDialog::writeSettings);
}

// Defined here and not in the header because the unique_ptr needs the complete Ui type to delete
// it.
WorkspaceManagerDialog::~WorkspaceManagerDialog() = default;

QListView *WorkspaceManagerDialog::listView() const
{
    return m_ui->listView;
}

void WorkspaceManagerDialog::setSettings(OrvaneSettings *settings)
{
    // Passing null leaves the check box as it stands and turns writeSettings into a no-op.
    m_settings = settings;
    if (m_settings)
        m_ui->restoreLast->setChecked(m_settings->autoloadWorkspace());
}

QStringList WorkspaceManagerDialog::defaultWorkspaceNames()
{
    return {
        QStringLiteral("Wombat"), QStringLiteral("Bilby"),    QStringLiteral("Dingo"),   QStringLiteral("Galah"),
        QStringLiteral("Kowari"), QStringLiteral("Platypus"), QStringLiteral("Quokka"),  QStringLiteral("Echidna"),
        QStringLiteral("Yabbie"), QStringLiteral("Wallaroo"), QStringLiteral("Lyrebird"), QStringLiteral("Numbat"),
    };
}

QString WorkspaceManagerDialog::proposedExportFileName(const QString &workspaceName, const QString &documentsFolder)
{
    QString fileName = workspaceName;
    fileName.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("%1/%2.workspace").arg(documentsFolder, fileName);
}

QString WorkspaceManagerDialog::importTargetName(const QString &archivePath)
{
    // "Tides.v2.workspace" gives "Tides", so different files can suggest one name;
    // importWorkspaceFile passes the suggestion through freeEntryPath before it makes a folder.
    const QString name = QFileInfo(archivePath).baseName();
    // A file named only ".workspace" still needs a folder name of its own.
    return name.isEmpty() ? tr("Workspace") : name;
}

// Creates the folder first, because importWorkspaceArchive unpacks only into an existing one. The
// last part of targetPath names the new row and the whole path is the place to unpack to, so both
// must mean the same folder directly below the root.
QString WorkspaceManagerDialog::importWorkspaceFile(const QString &archivePath, QString *errorText)
{
    const QString targetPath = freeEntryPath(m_model->rootPath(), importTargetName(archivePath), true);
    const QModelIndex target = m_model->mkdir(m_rootIndex, QFileInfo(targetPath).fileName());
    if (!target.isValid()) {
        // No archive has been opened at this point, so there is no detail to pass; the message is
        // built from the two paths alone.
        if (errorText)
            *errorText = archiveErrorText(WorkspaceArchiveWriteFailed, archivePath, targetPath);
        return QString();
    }
    QString detail;
    const int result = importWorkspaceArchive(archivePath, targetPath, &detail);
    if (result != WorkspaceArchiveOk) {
        if (errorText)
            *errorText = archiveErrorText(result, archivePath, targetPath, detail);
        return QString();
    }
    // Read back from the model, so the caller gets the name the folder really has, which may
    // differ from the one the file suggested.
    return target.data(QFileSystemModel::FileNameRole).toString();
}

bool WorkspaceManagerDialog::exportWorkspaceToFile(const QString &workspaceName, const QString &archivePath,
                                                   QString *errorText)
{
    const QString source = m_model->workspacePath(workspaceName);
    QString detail;
    const int result = exportWorkspaceArchive(source, archivePath, &detail);
    if (result == WorkspaceArchiveOk)
        return true;
    // The workspace folder goes first and the exchange file second, the reverse of the import, as
    // archiveErrorText expects.
    if (errorText)
        *errorText = archiveErrorText(result, source, archivePath, detail);
    return false;
}

QString WorkspaceManagerDialog::importWorkspace()
{
    const QString archivePath = QFileDialog::getOpenFileName(this, tr("Import Workspace"), documentsFolder(),
                                                             tr("Workspace (*.workspace)"));
    // A cancelled dialog and a failed import both return an empty name, but only the failure shows
    // a message.
    if (archivePath.isEmpty())
        return QString();
    QString errorText;
    const QString name = importWorkspaceFile(archivePath, &errorText);
    if (name.isEmpty())
        showError(tr("Import Workspace"), errorText);
    return name;
}

void WorkspaceManagerDialog::exportWorkspace(QString workspaceName)
{
    const QString archivePath = QFileDialog::getSaveFileName(this, tr("Export Workspace"),
                                                             proposedExportFileName(workspaceName, documentsFolder()),
                                                             tr("Workspace (*.workspace)"));
    if (archivePath.isEmpty())
        return;
    QString errorText;
    if (!exportWorkspaceToFile(workspaceName, archivePath, &errorText))
        showError(tr("Export Workspace"), errorText);
}

void WorkspaceManagerDialog::showError(const QString &title, const QString &text)
{
    // Shown without waiting: the caller goes on while the box is open, so the box must delete
    // itself. Window modality blocks this dialog until it is dismissed.
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
}

void WorkspaceManagerDialog::writeSettings()
{
    // The setter is called only for a real change. Settings destroyed before the dialog have set
    // the guarded pointer to null, and then nothing is written.
    if (m_settings && m_ui->restoreLast->isChecked() != m_settings->autoloadWorkspace())
        m_settings->setAutoloadWorkspace(m_ui->restoreLast->isChecked());
}

// Receives the name from the save dialog. The folder made may bear another name than the one
// typed, as the path comes from freeEntryPath.
void WorkspaceManagerDialog::createNewWorkspace(QString target)
{
    if (!isWorkspaceName(target))
        return;
    const QString path = freeEntryPath(m_model->rootPath(), target, true);
    const QModelIndex index = m_model->mkdir(m_rootIndex, QFileInfo(path).fileName());
    // Making the new row current also runs onSelectionChanged, which updates the title and the
    // preview.
    if (index.isValid())
        m_ui->listView->setCurrentIndex(index);
}

void WorkspaceManagerDialog::on_newBtn_clicked()
{
    auto *dialog = new WorkspaceSaveDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModel(m_model);
    const QStringList names = defaultWorkspaceNames();
    // Must follow setModel, which fills the field with the active workspace's name and would
    // overwrite this one. bounded excludes its upper limit: for twelve names it yields 0 to 11, so
    // at() stays in range.
    dialog->nameEdit()->setText(names.at(QRandomGenerator::global()->bounded(names.size())));
    connect(dialog, &WorkspaceSaveDialog::saveAs, this, &WorkspaceManagerDialog::createNewWorkspace);
    dialog->show();
}

void WorkspaceManagerDialog::on_renameBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!current.isValid())
        return;
    m_ui->listView->setCurrentIndex(current);
    // The view's editor hands the new text to the model, which renames the folder on disk.
    m_ui->listView->edit(current);
}

void WorkspaceManagerDialog::on_cloneBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!current.isValid())
        return;
    const QString name = current.data(QFileSystemModel::FileNameRole).toString();
    const QString source = m_model->workspacePath(name);
    // A linked workspace is not copied: its content lies outside the workspaces folder.
    const QFileInfo sourceInfo(source);
    // The listing may also hold plain files, which are no workspaces and have no contents to copy.
    if (!sourceInfo.isDir() || sourceInfo.isSymLink())
        return;
    const QString copyPath = freeEntryPath(m_model->rootPath(), name, false);
    // The copy starts only once the model has made the folder, so a failed mkdir leaves nothing
    // half copied.
    if (m_model->mkdir(m_rootIndex, QFileInfo(copyPath).fileName()).isValid())
        copyFolderContents(source, copyPath);
}

void WorkspaceManagerDialog::on_deleteBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    // Deletes the folder with all its contents from the disk; it does not go to the trash.
    if (current.isValid())
        m_model->remove(current);
}

void WorkspaceManagerDialog::on_switchTo_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    // Listeners get the full folder path, not the name. The dialog stays open;
    // loadWorkspaceAndAccept is the variant that closes it.
    if (current.isValid())
        emit switchTo(m_model->filePath(current));
}

void WorkspaceManagerDialog::on_importButton_clicked()
{
    const QString name = importWorkspace();
    // Looked up by path, since the import returns only a name.
    if (!name.isEmpty())
        m_ui->listView->setCurrentIndex(m_model->index(m_model->workspacePath(name)));
}

void WorkspaceManagerDialog::on_exportButton_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (current.isValid())
        exportWorkspace(current.data(QFileSystemModel::FileNameRole).toString());
}

void WorkspaceManagerDialog::loadWorkspaceAndAccept()
{
    // The switch is announced before accept, while the current row is still that of the activated
    // item. Without a current row nothing is announced and the dialog still closes.
    on_switchTo_clicked();
    accept();
}

// An invalid index, as after the last row is gone, yields empty data: the title goes blank and the
// preview is cleared.
void WorkspaceManagerDialog::onSelectionChanged(QModelIndex index)
{
    // The label gets markup, so a folder named "A&B" has to be escaped to appear as typed.
    m_ui->name->setText(QStringLiteral("<big>%1</big>").arg(index.data().toString().toHtmlEscaped()));

    const QString previewPath = index.data(WorkspaceModel::PreviewRole).toString();
    QImage image;
    // The model composes the preview path without looking at the disk, so a failed load is the
    // ordinary case of a workspace without a screenshot.
    if (previewPath.isEmpty() || !image.load(previewPath)) {
        m_ui->screenshot->clear();
        return;
    }
    const qreal ratio = m_ui->screenshot->devicePixelRatioF();
    // Counted in device pixels: a 200x100 label at ratio 2 has room for 400x200. An 800x600 image
    // is then reduced to 266x200, while one that already fits is not enlarged.
    const QSize room = m_ui->screenshot->size() * ratio;
    if (image.width() > room.width() || image.height() > room.height()) {
        image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Tells the label that the pixels are device pixels. Without it the 266x200 image would be
        // laid out at twice the intended size and cut off.
        image.setDevicePixelRatio(ratio);
    }
    m_ui->screenshot->setPixmap(QPixmap::fromImage(image));
}
