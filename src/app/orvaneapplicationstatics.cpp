// The controller's static helpers and process-wide values. They live in the application core
// rather than beside the rest of the controller, so that every subsystem can find folders,
// the broker type and the shared services without linking the composition root.

#include "app/startup/orvaneapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

#include "app/network/networkaccessmanager.h"

OrvaneApplication *OrvaneApplication::s_instance = nullptr;
// No broker chosen yet; brokerName() gives an empty string for it.
int OrvaneApplication::s_brokerType = -1;
bool OrvaneApplication::s_notificationsEnabled = true;
PriceAlertModel *OrvaneApplication::s_priceAlertModel = nullptr;
NetworkAccessManager *OrvaneApplication::s_networkAccessManager = nullptr;
ChartColorScheme OrvaneApplication::s_currentColorScheme;

namespace {

const QString kOrganizationName = QStringLiteral("Corvexa");
const QString kApplicationName = QStringLiteral("Orvane Vexil");

// The process-wide paths, all guarded by the mutex. An empty string means "not determined yet" and
// is filled on first use. QMutex is not recursive, so code that holds it must use the ...Locked()
// helpers; calling settingsPath() or sharePath() from there would deadlock.
struct Folders
{
    QMutex mutex;
    QString config;
    QString share;
    QString configFile;
};

Folders &folders()
{
    static Folders theFolders;
    return theFolders;
}

QMap<int, QString> &soundTable()
{
    static QMap<int, QString> table;
    return table;
}

OrvaneApplication::SoundPlayer &soundPlayerSlot()
{
    static OrvaneApplication::SoundPlayer player;
    return player;
}

// One player per file, created on first use and never deleted: Qt's player blocks for good
// when it is deleted while a damaged file is still being loaded (at the latest when the
// application object deletes its children), and it is never waited for either (without a
// sound server it stays in its loading state). The few players simply end with the process.
void playWithSoundEffect(const QString &path)
{
    static QHash<QString, QSoundEffect *> players;
    // A reference into the hash: an unknown path gets a null entry, and the assignment below
    // stores the new player in that same entry.
    QSoundEffect *&player = players[path];
    if (!player) {
        player = new QSoundEffect;
        player->setSource(QUrl::fromLocalFile(path));
    }
    player->play();
}

OrvaneApplication::EventLoopHook &eventLoopHookSlot()
{
    static OrvaneApplication::EventLoopHook hook;
    return hook;
}

QString joined(const QString &folder, const QString &name)
{
    // Both places are filled in one pass, so a "%2" inside the folder name stays as it is.
    return QStringLiteral("%1/%2").arg(folder, name);
}

// Where the settings library keeps a per-user INI file of this application, minus ".ini".
QString defaultConfigFolder()
{
    // The object serves only to ask for the file name: ".../Organization/Application.ini" becomes
    // the folder ".../Organization/Application".
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, kOrganizationName, kApplicationName);
    QString path = probe.fileName();
    const QString suffix = QStringLiteral(".ini");
    if (path.endsWith(suffix, Qt::CaseSensitive))
        path.chop(suffix.size());
    return path;
}

QString defaultShareFolder()
{
    return joined(QCoreApplication::applicationDirPath(), QStringLiteral("share"));
}

// The folder below base, created with its parents when missing. A folder that cannot be
// created is still returned: the caller's file operations then fail the usual way.
QString ensuredFolder(const QString &base, const QString &subfolder)
{
    // An empty subfolder means the base itself, which is returned without a check or creation.
    if (subfolder.isEmpty())
        return base;
    const QString path = QDir::cleanPath(joined(base, subfolder));
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    return dir.path();
}

void ensureFile(const QString &path)
{
    QFile file(path);
    if (file.exists())
        return;
    // NewOnly: never truncate a file that appeared in the meantime.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
}

// Callers must hold the folders' mutex.
QString configFolderLocked()
{
    // The first use picks the default folder and creates it; after that, or after
    // setSettingsPath(), the remembered folder is returned without touching the disk.
    Folders &f = folders();
    if (f.config.isEmpty()) {
        f.config = defaultConfigFolder();
        QDir().mkpath(f.config);
    }
    return f.config;
}

QString shareFolderLocked()
{
    Folders &f = folders();
    if (f.share.isEmpty())
        f.share = defaultShareFolder();
    return f.share;
}

// Collects the existing folders of this name below the configuration folder, Qt's prefix and the
// executable's folder. Canonical paths in a set remove duplicates, for example when Qt's prefix is
// the executable's folder or one is a link to the other. The set has no defined order, so callers
// must not take the result as a search priority.
QStringList contentDirectories(const QString &name)
{
    const QStringList candidates = {
        OrvaneApplication::settingsPath(name),
        QLibraryInfo::location(QLibraryInfo::PrefixPath) + QLatin1Char('/') + name,
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
    };
    QSet<QString> found;
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isDir())
            found.insert(info.canonicalFilePath());
    }
    // canonicalFilePath() is empty if a folder vanishes after the isDir() check.
    found.remove(QString());
    return QStringList(found.begin(), found.end());
}

} // namespace

OrvaneApplication *OrvaneApplication::instance()
{
    return s_instance;
}

int OrvaneApplication::brokerType()
{
    return s_brokerType;
}

void OrvaneApplication::setBrokerType(int type)
{
    s_brokerType = type;
}

// Numbers without a case, such as 2 or the initial -1, give an empty string.
QString OrvaneApplication::brokerName(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("ForexConnect");
    case 1:
        return QStringLiteral("OandaRest");
    case 3:
        return QStringLiteral("IexRest");
    case 4:
        return QStringLiteral("ReverseProxy");
    default:
        return QString();
    }
}

bool OrvaneApplication::isNotificationsEnabled()
{
    return s_notificationsEnabled;
}

void OrvaneApplication::setNotificationsEnabled(bool enabled)
{
    s_notificationsEnabled = enabled;
}

// insert() replaces existing entries, so a repeated call leaves the same table.
void OrvaneApplication::fillSoundTable()
{
    QMap<int, QString> &table = soundTable();
    table.insert(ConnectSound, QStringLiteral("connect.wav"));
    table.insert(DisconnectSound, QStringLiteral("disconnect.wav"));
    table.insert(AlertSound, QStringLiteral("alert.wav"));
    table.insert(OrderCompleteSound, QStringLiteral("order-complete.wav"));
    table.insert(OrderFailSound, QStringLiteral("order-fail.wav"));
    table.insert(OrderModifiedSound, QStringLiteral("order-modified.wav"));
    table.insert(TradeSound, QStringLiteral("trade.wav"));
    table.insert(CloseTradeSound, QStringLiteral("close-trade.wav"));
}

// An unknown id, or a call before fillSoundTable(), gives an empty name, which playSound()
// ignores.
QString OrvaneApplication::soundFileName(int soundId)
{
    return soundTable().value(soundId);
}

// Resolves the name in the "sounds" folder of the share folder, so "alert.wav" becomes
// "<share>/sounds/alert.wav". Disabled notifications, an empty name, no application object or a
// missing file all end silently. An installed player replaces the built-in one but still comes
// after these checks.
void OrvaneApplication::playSound(const QString &fileName)
{
    if (!s_notificationsEnabled || fileName.isEmpty() || !QCoreApplication::instance())
        return;
    const QString path = joined(sharePath(QStringLiteral("sounds")), fileName);
    if (!QFileInfo(path).isFile())
        return;
    if (const SoundPlayer &player = soundPlayerSlot())
        player(path);
    else
        playWithSoundEffect(path);
}

// An empty function brings back the built-in player.
void OrvaneApplication::setSoundPlayer(SoundPlayer player)
{
    soundPlayerSlot() = std::move(player);
}

PriceAlertModel *OrvaneApplication::priceAlertModel()
{
    return s_priceAlertModel;
}

// Created on first use, and again on the first use after clearNetworkAccessManager(). The static
// pointer is its only owner, so a pointer kept by a caller dangles once the manager is cleared.
// There is no lock around the creation.
NetworkAccessManager *OrvaneApplication::networkAccessManager()
{
    if (!s_networkAccessManager)
        s_networkAccessManager = new NetworkAccessManager;
    return s_networkAccessManager;
}

void OrvaneApplication::clearNetworkAccessManager()
{
    delete s_networkAccessManager;
    s_networkAccessManager = nullptr;
}

// An empty path returns to the default folder. Paths handed out earlier do not follow the change;
// callers have to ask again.
void OrvaneApplication::setSettingsPath(const QString &path)
{
    Folders &f = folders();
    QMutexLocker lock(&f.mutex);
    f.config = path.isEmpty() ? defaultConfigFolder() : path;
    QDir().mkpath(f.config);
    // "config.ini" always lives in the current configuration folder.
    f.configFile.clear();
}

// Unlike the configuration folder, the share folder is not created here.
void OrvaneApplication::setSharePath(const QString &path)
{
    Folders &f = folders();
    QMutexLocker lock(&f.mutex);
    f.share = path.isEmpty() ? defaultShareFolder() : path;
}

QString OrvaneApplication::settingsPath(const QString &subfolder)
{
    QMutexLocker lock(&folders().mutex);
    return ensuredFolder(configFolderLocked(), subfolder);
}

QString OrvaneApplication::sharePath(const QString &subfolder)
{
    QMutexLocker lock(&folders().mutex);
    return ensuredFolder(shareFolderLocked(), subfolder);
}

// An empty fileName asks for "config.ini", and subfolder is then ignored. Otherwise "a.json" with
// subfolder "x" gives "<config>/x/a.json", with the folder and an empty file created when missing.
// The first call after a folder change also creates "config.ini", whichever file was asked for.
QString OrvaneApplication::settingsFile(const QString &fileName, const QString &subfolder)
{
    Folders &f = folders();
    QMutexLocker lock(&f.mutex);
    if (f.configFile.isEmpty()) {
        f.configFile = joined(configFolderLocked(), QStringLiteral("config.ini"));
        ensureFile(f.configFile);
    }
    if (fileName.isEmpty())
        return f.configFile;

    const QString path = joined(ensuredFolder(configFolderLocked(), subfolder), fileName);
    ensureFile(path);
    return QFile(path).fileName();
}

QString OrvaneApplication::downloadsLocation()
{
    return downloadsLocation(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                             QDir::homePath());
}

// Takes both locations as arguments so the fallback does not depend on the running system: the
// platform's folder if it has one, then "Downloads" in the home folder if it exists, then the home
// folder itself.
QString OrvaneApplication::downloadsLocation(const QString &platformLocation, const QString &homeFolder)
{
    if (!platformLocation.isEmpty())
        return platformLocation;
    const QDir home(homeFolder);
    if (home.exists(QStringLiteral("Downloads")))
        return home.filePath(QStringLiteral("Downloads"));
    return homeFolder;
}

// Looks only beside the executable, unlike the content folders below; the list has one entry or
// none.
QStringList OrvaneApplication::pluginDirectories()
{
    const QFileInfo plugins(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    if (!plugins.isDir())
        return QStringList();
    return QStringList{plugins.canonicalFilePath()};
}

QStringList OrvaneApplication::scriptDirectories()
{
    return contentDirectories(QStringLiteral("scripts"));
}

QStringList OrvaneApplication::indicatorDirectories()
{
    return contentDirectories(QStringLiteral("indicators"));
}

QStringList OrvaneApplication::templateDirectories()
{
    return contentDirectories(QStringLiteral("templates"));
}

void OrvaneApplication::setEventLoopHook(EventLoopHook hook)
{
    eventLoopHookSlot() = std::move(hook);
}

// Returns a copy, so a hook the caller holds keeps working after it is replaced.
OrvaneApplication::EventLoopHook OrvaneApplication::eventLoopHook()
{
    return eventLoopHookSlot();
}
