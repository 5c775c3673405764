#pragma once

// The program's about box: name, version, build time and source revision; the licence; and
// the document plug-ins found in the plug-in folders it is handed with the document kinds each
// offers. The plug-ins are loaded after the dialog is shown.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QObject;

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    // applicationTitle is the program's display name, used in the window title and heading;
    // the plug-ins tab lists those of pluginFolders.
    AboutDialog(const QString &applicationTitle, const QStringList &pluginFolders, QWidget *parent = nullptr);
    ~AboutDialog() override;

    // The About tab's text: icon, title, version, "Built on <date> at <time>" and, when the
    // build knows its source revision, "From commit" with a link to it (the link target is
    // revisionUrl with %1 replaced by the revision; no link without one).
    static QString aboutText(const QString &applicationTitle, const QString &version, const QString &buildDate,
                             const QString &buildTime, const QString &revision, const QString &revisionUrl);

    // Loads every file of the folders as a plug-in and lists the document plug-ins among
    // them. A file that does not load only gives the warning "Failed to load plugin:".
    void loadPluginsFrom(const QStringList &directories);
    // Lists a loaded plug-in, described by its metadata object "MetaData", when its root
    // object implements the document plug-in interface; returns whether it did.
    bool addPlugin(QObject *instance, const QVariantMap &metaData);

private slots:
    void loadPlugins();

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
    QStringList m_pluginFolders;
};
