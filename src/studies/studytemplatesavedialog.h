#pragma once

// The "Save Study Template As" dialog: asks for the name a chart template is saved under.
// The name becomes a file name in the templates folder, so characters that a file system
// would read as a path or a pattern cannot be typed, and neither can a dot: the caller adds
// the suffix.

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class StudyTemplateSaveDialog;
}

class StudyTemplateSaveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StudyTemplateSaveDialog(QWidget *parent = nullptr);
    ~StudyTemplateSaveDialog() override;

    QString name() const;
    QLineEdit *nameEdit() const;

signals:
    void saveAs(QString name);

public slots:
    // Emits saveAs with the name unless it is empty; closes as accepted either way.
    void accept() override;

private:
    std::unique_ptr<Ui::StudyTemplateSaveDialog> m_ui;
};
