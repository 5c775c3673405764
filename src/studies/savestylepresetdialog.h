#pragma once

// The "Save Style Preset As" dialog: the name of a drawing style preset and which parts of
// the style it keeps. The extend boxes count only while enabled: the caller enables each one
// when its drawing offers that extension, and leaves a disabled box's flag out of the preset.

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class SaveStylePresetDialog;
}

class SaveStylePresetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SaveStylePresetDialog(QWidget *parent = nullptr);
    ~SaveStylePresetDialog() override;

    QString name() const;
    // Proposes a name, selected so that typing replaces it.
    void setName(const QString &name);
    QLineEdit *nameEdit() const;

    bool includeStroke() const;
    bool includeFill() const;
    bool includeExtendLeft() const;
    bool includeExtendRight() const;
    bool isIncludeExtendLeftEnabled() const;
    bool isIncludeExtendRightEnabled() const;
    void setIncludeExtendLeftEnabled(bool enabled);
    void setIncludeExtendRightEnabled(bool enabled);

private:
    std::unique_ptr<Ui::SaveStylePresetDialog> m_ui;
};
