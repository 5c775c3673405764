/*
 * Shows one directory through a file system model and lets the user rename, clone and delete its
 * entries in place. setFolder points the model and the view at the directory and keeps its index;
 * the button slots then act on the view's current entry and do nothing without one.
 */
#include "app/library/managefolderdialog.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>

#include "app/library/foldercopy.h"
#include "ui_managefolderdialog.h"

ManageFolderDialog::ManageFolderDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::ManageFolderDialog)
{
    // setupUi also connects the on_..._clicked slots by object name, so renaming a button or a
    // slot breaks the link without a compile error.
    m_ui->setupUi(this);
    m_model = new QFileSystemModel(this);
    m_ui->listView->setModel(m_model);
    connect(m_ui->installBtn, &QPushButton::clicked, this, &ManageFolderDialog::install);
}

ManageFolderDialog::~ManageFolderDialog() = default;

void ManageFolderDialog::setButtonBoxHidden(bool hidden)
{
    m_ui->buttonBox->setHidden(hidden);
}

void ManageFolderDialog::setInstallVisible(bool visible)
{
    m_ui->installBtn->setVisible(visible);
}

QListView *ManageFolderDialog::listView() const
{
    return m_ui->listView;
}

QString ManageFolderDialog::folder() const
{
    // The index decides, not the model's root path, which may be set although the folder was not
    // found.
    return m_rootIndex.isValid() ? m_model->rootPath() : QString();
}

void ManageFolderDialog::setFolder(QString filePath)
{
    m_model->setRootPath(filePath);
    // A QFileSystemModel starts read-only, which would keep the view from editing names.
    m_model->setReadOnly(false);
    m_rootIndex = m_model->index(filePath);
    m_ui->listView->setRootIndex(m_rootIndex);
}

void ManageFolderDialog::on_renameBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!current.isValid())
        return;
    m_ui->listView->setCurrentIndex(current);
    m_ui->listView->edit(current);
}

void ManageFolderDialog::on_cloneBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!m_rootIndex.isValid() || !current.isValid())
        return;
    const QFileInfo info(m_model->filePath(current));
    const QString folder = info.path();
    const QString name = info.fileName();

    if (info.isDir()) {
        // A linked folder is not copied: its content lies elsewhere.
        if (info.isSymLink())
            return;
        const QString copyPath = freeEntryPath(folder, name, false);
        // The new folder has to exist before anything is copied into it; a failed mkdir gives an
        // invalid index and the contents are left alone.
        if (m_model->mkdir(m_model->index(folder), QFileInfo(copyPath).fileName()).isValid())
            copyFolderContents(info.filePath(), copyPath);
        return;
    }
    // QFile::copy does not overwrite, so an existing target stays as it is.
    QFile::copy(info.filePath(), clonedFilePath(folder, name));
}

void ManageFolderDialog::on_deleteBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (current.isValid())
        m_model->remove(current);
}
