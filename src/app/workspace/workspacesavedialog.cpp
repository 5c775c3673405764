/*
 * Asks for a workspace name and hands it on with saveAs, creating nothing itself. The validator
 * limits what can be typed, and setModel supplies the completion list.
 */
#include "app/workspace/workspacesavedialog.h"

#include <QCompleter>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringListModel>

#include "app/workspace/workspacemodel.h"
#include "ui_workspacesavedialog.h"

WorkspaceSaveDialog::WorkspaceSaveDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::WorkspaceSaveDialog)
{
    m_ui->setupUi(this);

    // The name becomes a folder name, here and on other systems the workspace may travel to.
    const QRegularExpression name(QStringLiteral("[^\\\\./:*?\"<>|\\[\\]]+"));
    m_ui->lineEdit->setValidator(new QRegularExpressionValidator(name, m_ui->lineEdit));

    m_names = new QStringListModel(this);
    m_completer = new QCompleter(m_names, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_ui->lineEdit->setCompleter(m_completer);
}

WorkspaceSaveDialog::~WorkspaceSaveDialog() = default;

QLineEdit *WorkspaceSaveDialog::nameEdit() const
{
    return m_ui->lineEdit;
}

void WorkspaceSaveDialog::setModel(WorkspaceModel *model)
{
    m_model = model;
    if (!model)
        return;
    QStringList names;
    const QModelIndex root = model->rootIndex();
    // An invalid root would stand for the top of the file system, so it counts as no rows. The
    // names are a snapshot; later changes of the model do not reach the completer.
    const int rows = root.isValid() ? model->rowCount(root) : 0;
    names.reserve(rows);
    for (int row = 0; row < rows; ++row)
        names.append(model->index(row, 0, root).data().toString());
    m_names->setStringList(names);
    // Replaces any text already in the field, so callers with their own proposal set it after
    // setModel.
    m_ui->lineEdit->setText(model->activeWorkspaceName());
}

void WorkspaceSaveDialog::accept()
{
    const QString name = m_ui->lineEdit->text();
    // Emitted before the dialog closes, so directly connected receivers run while it still exists.
    if (!name.isEmpty())
        emit saveAs(name);
    QDialog::accept();
}
