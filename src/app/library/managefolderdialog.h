#pragma once

// One folder of the user's content as a list: install a file into it, rename, clone and
// delete its entries. The library window shows one of these per kind of content.

#include <QDialog>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>

class QFileSystemModel;
class QListView;

namespace Ui {
class ManageFolderDialog;
}

class ManageFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ManageFolderDialog(QWidget *parent = nullptr);
    ~ManageFolderDialog() override;

    void setButtonBoxHidden(bool hidden);
    void setInstallVisible(bool visible);

    QFileSystemModel *model() const { return m_model; }
    QListView *listView() const;
    // Empty until setFolder.
    QString folder() const;

public slots:
    void setFolder(QString filePath);

signals:
    // The Install button was clicked; the owner knows what to install.
    void install();

private slots:
    void on_renameBtn_clicked();
    void on_cloneBtn_clicked();
    void on_deleteBtn_clicked();

private:
    std::unique_ptr<Ui::ManageFolderDialog> m_ui;
    QFileSystemModel *m_model = nullptr;
    QPersistentModelIndex m_rootIndex;
};
