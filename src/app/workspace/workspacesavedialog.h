#pragma once

// The "New Workspace" dialog: asks for a workspace name that can be a folder name, offering
// the existing names for completion.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QCompleter;
class QLineEdit;
class QStringListModel;
class WorkspaceModel;

namespace Ui {
class WorkspaceSaveDialog;
}

class WorkspaceSaveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WorkspaceSaveDialog(QWidget *parent = nullptr);
    ~WorkspaceSaveDialog() override;

    // Offers the model's workspace names for completion and pre-fills its active name.
    void setModel(WorkspaceModel *model);
    WorkspaceModel *model() const { return m_model; }

    // The name field; callers may pre-fill it.
    QLineEdit *nameEdit() const;

public slots:
    // Emits saveAs with the name unless it is empty; closes the dialog either way.
    void accept() override;

signals:
    void saveAs(QString name);

private:
    std::unique_ptr<Ui::WorkspaceSaveDialog> m_ui;
    QPointer<WorkspaceModel> m_model;
    QStringListModel *m_names = nullptr;
    QCompleter *m_completer = nullptr;
};
