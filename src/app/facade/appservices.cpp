/*
 * Turns the plain service members into what windows need: folders and files, the colour scheme and
 * candle streams. Each settings path first passes through configFolder(), which picks the given
 * folder or the platform default, and userfolders then does the naming and creating. Missing
 * services are tolerated where they are used here.
 */
#include "app/facade/appservices.h"

#include <QDir>
#include <QStandardPaths>

#include "app/facade/userfolders.h"
#include "app/settings/orvanesettings.h"
#include "marketdata/candlestream.h"
#include "marketdata/pricehistorymediator.h"

namespace {

QString configFolder(const QString &settingsFolder)
{
    if (!settingsFolder.isEmpty())
        return settingsFolder;
    // Only the default folder is created here. A given folder is passed on as it is and comes into
    // being when a subfolder below it is requested.
    const QString folder = userfolders::defaultConfigFolder();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString AppServices::settingsPath(const QString &subfolder) const
{
    return userfolders::ensuredFolder(configFolder(settingsFolder), subfolder);
}

QString AppServices::settingsFile(const QString &fileName, const QString &subfolder) const
{
    return userfolders::ensuredFile(configFolder(settingsFolder), fileName, subfolder);
}

QString AppServices::downloadsLocation()
{
    return userfolders::downloadsLocation(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                          QDir::homePath());
}

QStringList AppServices::contentFolders(const QString &name) const
{
    return userfolders::contentFolders(settingsPath(name), name);
}

QStringList AppServices::pluginFolders()
{
    return userfolders::pluginFolders();
}

ChartColorScheme AppServices::currentColorScheme() const
{
    return colorScheme ? colorScheme() : ChartColorScheme();
}

CandleStream *AppServices::createCandleStream(QObject *parent) const
{
    // The lambda captures the settings pointer and not this, so the stream may outlive this
    // AppServices copy. The settings object itself must live as long as the stream; without one,
    // each count is 0.
    const OrvaneSettings *const quoteCounts = settings;
    return new CandleStream(
        priceHistory,
        [quoteCounts](cxdata::marketdata::DataIntervalType unit) {
            return quoteCounts ? quoteCounts->quotesCount(unit) : 0;
        },
        parent);
}
