/*
 * Lets the user pick a file and copies it into a content folder. The four public install functions
 * differ only in dialog title, filter and folder name and share installInto(), which resolves the
 * folder, runs the dialog and passes the choice to installContentFile(). That last step needs no
 * window and can be called on its own.
 */
#include "app/library/libraryinstall.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "app/facade/appservices.h"

namespace {

// The translation context of the install dialogs' texts.
struct LibraryInstall
{
    // Gives the free functions below a tr() with its own context. Translations are looked up under
    // this struct's name, so renaming it detaches the existing ones.
    Q_DECLARE_TR_FUNCTIONS(LibraryInstall)
};

void installInto(const AppServices &services, QWidget *parent, const QString &title, const QString &filter,
                 const QString &folderName)
{
    // Asking for the path also creates the folder, so the dialog can open in it and the copy has a
    // place to go.
    const QString folder = services.settingsPath(folderName);
    const QString filePath = QFileDialog::getOpenFileName(parent, title, folder, filter);
    // Cancelling the dialog gives an empty path, and nothing is copied.
    if (!filePath.isEmpty())
        installContentFile(filePath, folder);
}

} // namespace

bool installContentFile(const QString &filePath, const QString &destinationFolder)
{
    const QFileInfo source(filePath);
    // Refuses directories as well as missing paths; a link to a regular file passes.
    if (!source.isFile())
        return false;
    const QString destination = QStringLiteral("%1/%2").arg(destinationFolder, source.fileName());
    const QFileInfo existing(destination);
    // exists() follows links and is false for a dangling one, so the link test is needed to treat
    // that name as taken too. A file picked from the destination folder itself also ends here, as
    // it is its own destination.
    if (existing.exists() || existing.isSymLink())
        return false;
    return QFile::copy(filePath, destination);
}

void installCustomIndicator(const AppServices &services, QWidget *parent)
{
    installInto(services, parent, LibraryInstall::tr("Select JavaScript Document"),
                LibraryInstall::tr("JavaScript Document (*.js)"), QStringLiteral("indicators"));
}

void installScript(const AppServices &services, QWidget *parent)
{
    installInto(services, parent, LibraryInstall::tr("Select JavaScript Document"),
                LibraryInstall::tr("JavaScript Document (*.js)"), QStringLiteral("scripts"));
}

void installTemplate(const AppServices &services, QWidget *parent)
{
    installInto(services, parent, LibraryInstall::tr("Select Template"),
                LibraryInstall::tr("Orvane Chart Template (*.ini)"), QStringLiteral("templates"));
}

void installWatchlist(const AppServices &services, QWidget *parent)
{
    installInto(services, parent, LibraryInstall::tr("Select Watchlist"), QString(), QStringLiteral("watchlists"));
}
