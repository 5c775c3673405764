#pragma once

// The options dialog: bar counts, drawing behaviour, autosave, notifications, the proxy, the
// local web API server, the font size, the identity plate and the regional format. It reads
// every value when it is created (and again when it is cancelled) and writes every value on
// Apply and OK; its pages never write on their own.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

#include "app/facade/appservices.h"

class DataRangeSettingsPage;
class OrvaneSettings;
class QAbstractButton;

namespace Ui {
class OptionDialog;
}

class OptionDialog : public QDialog
{
    Q_OBJECT

public:
    // Edits the services' settings object, the notification flag of their shell and the
    // files of their configuration folder. Without a settings object (or a shell) the
    // controls that belong to it show their form values and write nothing.
    explicit OptionDialog(const AppServices &services, QWidget *parent = nullptr);
    ~OptionDialog() override;

    // "identity-plate.png" in the "assets" folder of the services' configuration folder, which
    // is created when missing.
    static QString identityPlatePath(const AppServices &services);

    // Replaces target with a byte-for-byte copy of source without ever losing target: the
    // copy goes to a temporary file that is renamed over target only once it is complete.
    // Copying a file onto itself does nothing. False when source cannot be read or the copy
    // cannot be written; target is then left as it was.
    static bool replaceIdentityPlate(const QString &source, const QString &target);

    // Shows the image file in the identity-plate button, scaled down to fit 128 by 64.
    void loadIdentityPlate(const QString &path);

    // The image chosen in this dialog that Apply or OK copies to the identity plate; what
    // picking a file in the "Open Image" dialog sets.
    QString pendingIdentityPlate() const { return m_pendingIdentityPlate; }
    void setPendingIdentityPlate(const QString &path);

private slots:
    void readSettings();
    void writeSettings();
    void slotClicked(QAbstractButton *button);
    void restoreDefaultIdentityPlate();
    void on_identityPlatePreview_clicked();

private:
    std::unique_ptr<Ui::OptionDialog> m_ui;
    AppServices m_services;
    QPointer<OrvaneSettings> m_settings;
    DataRangeSettingsPage *m_dataRange = nullptr;
    QString m_pendingIdentityPlate;
};
