#include "app/library/libraryinstall.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "app/facade/appcore.h"

namespace {

// The translation context of the install dialogs' texts.
struct LibraryInstall
{
    Q_DECLARE_TR_FUNCTIONS(LibraryInstall)
};

void installInto(QWidget *parent, const QString &title, const QString &filter, const QString &folderName)
{
    const QString folder = AppCore::settingsPath(folderName);
    const QString filePath = QFileDialog::getOpenFileName(parent, title, folder, filter);
    if (!filePath.isEmpty())
        installContentFile(filePath, folder);
}

} // namespace

bool installContentFile(const QString &filePath, const QString &destinationFolder)
{
    const QFileInfo source(filePath);
    if (!source.isFile())
        return false;
    const QString destination = QStringLiteral("%1/%2").arg(destinationFolder, source.fileName());
    const QFileInfo existing(destination);
    if (existing.exists() || existing.isSymLink())
        return false;
    return QFile::copy(filePath, destination);
}

void installCustomIndicator(QWidget *parent)
{
    installInto(parent, LibraryInstall::tr("Select JavaScript Document"), LibraryInstall::tr("JavaScript Document (*.js)"),
                QStringLiteral("indicators"));
}

void installScript(QWidget *parent)
{
    installInto(parent, LibraryInstall::tr("Select JavaScript Document"), LibraryInstall::tr("JavaScript Document (*.js)"),
                QStringLiteral("scripts"));
}

void installTemplate(QWidget *parent)
{
    installInto(parent, LibraryInstall::tr("Select Template"), LibraryInstall::tr("Orvane Chart Template (*.ini)"),
                QStringLiteral("templates"));
}

void installWatchlist(QWidget *parent)
{
    installInto(parent, LibraryInstall::tr("Select Watchlist"), QString(), QStringLiteral("watchlists"));
}
