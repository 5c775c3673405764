#pragma once

// The "Save Preset As" dialog: asks for the name a levels preset is saved under. The caller
// adds ".json" and saves nothing for an empty name.

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class SavePresetDialog;
}

class SavePresetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SavePresetDialog(QWidget *parent = nullptr);
    ~SavePresetDialog() override;

    QString name() const;
    // Proposes a name, selected so that typing replaces it.
    void setName(const QString &name);
    QLineEdit *nameEdit() const;

private:
    std::unique_ptr<Ui::SavePresetDialog> m_ui;
};
