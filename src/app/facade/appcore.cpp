// The facade's process-wide values and the lookup of the controller's services. The values
// live in function-level statics so they exist before any controller, and outlive none of the
// objects they point at: the services are read through the one AppCore the root made.

#include "app/facade/appcore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "app/facade/appservices.h"
#include "app/facade/iapplicationshell.h"
#include "app/facade/soundeffects.h"
#include "app/facade/userfolders.h"
#include "app/network/networkaccessmanager.h"
#include "app/settings/orvanesettings.h"
#include "marketdata/candlestream.h"
#include "marketdata/pricehistorymediator.h"

namespace {

// The folder paths, guarded by the mutex. An empty string means "not decided yet": the path is
// worked out on first use, and setSettingsPath() empties configFile to have it worked out again.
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

struct ProcessValues
{
    // The AppCore constructed last, or null once that one is destroyed. The other values here do
    // not depend on it and survive it.
    AppCore *instance = nullptr;
    BrokerType brokerType = BrokerType::Unset;
    cxdata::BrokerCapabilities capabilities;
    bool notificationsEnabled = true;
    ChartColorScheme colorScheme;
    NetworkAccessManager *networkAccessManager = nullptr;
    QMap<int, QString> soundTable;
    AppCore::SoundPlayer soundPlayer;
    AppCore::EventLoopHook eventLoopHook;
};

ProcessValues &values()
{
    static ProcessValues theValues;
    return theValues;
}

AppCore *core()
{
    return values().instance;
}

using userfolders::defaultConfigFolder;
using userfolders::ensuredFolder;
using userfolders::joined;

QString defaultShareFolder()
{
    return joined(QCoreApplication::applicationDirPath(), QStringLiteral("share"));
}

// Callers must hold the folders' mutex.
QString configFolderLocked()
{
    Folders &f = folders();
    // The folder is created only when the default is chosen here; a path from setSettingsPath()
    // was created there. Calling settingsPath() from here would deadlock, since the mutex is
    // already held and is not recursive.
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

QStringList contentDirectories(const QString &name)
{
    // settingsPath() takes the folders' mutex itself, so this must be called without holding it.
    return userfolders::contentFolders(AppCore::settingsPath(name), name);
}

// The shell the facade hands the windows: the process-wide flag and scheme, and the facade's
// own signal and window list.
class FacadeShell : public IApplicationShell
{
public:
    explicit FacadeShell(AppCore *facade)
        : IApplicationShell(facade)
        , m_facade(facade)
    {
    }

    bool notificationsEnabled() const override { return values().notificationsEnabled; }
    void setNotificationsEnabled(bool enabled) override { values().notificationsEnabled = enabled; }

    bool changeTheme(const ChartColorScheme &scheme) override
    {
        // An equal scheme reports false and sends no signal, so nothing repaints for it.
        if (scheme == values().colorScheme)
            return false;
        // Stored before the signal, so that a slot reading currentColorScheme() already gets the
        // new scheme.
        values().colorScheme = scheme;
        emit themeChanged();
        return true;
    }

    void requestNewMainWindow() override
    {
        AppCore *facade = m_facade;
        // The facade is the timer's context: if it is destroyed before the event loop gets here,
        // the request is dropped instead of reaching a dead object.
        QTimer::singleShot(0, facade, [facade] { emit facade->newMainWindowRequested(); });
    }

    QList<QMainWindow *> mainWindows() const override { return AppCore::mainWindows(); }

private:
    AppCore *m_facade;
};

} // namespace

AppCore::AppCore(QObject *controller)
    : QObject(controller)
    , m_controller(controller)
    , m_shell(new FacadeShell(this))
{
    // A later AppCore takes the place of an earlier one.
    values().instance = this;
    // Passes the shell's signal on, so a change made through the shell and one made through
    // AppCore::changeTheme() both reach listeners of the facade.
    connect(m_shell, &IApplicationShell::themeChanged, this, &AppCore::themeChanged);
}

AppCore::~AppCore()
{
    // If a second AppCore has taken over, destroying the first must leave the pointer to the
    // second alone.
    if (values().instance == this)
        values().instance = nullptr;
}

AppCore *AppCore::instance()
{
    return core();
}

QObject *AppCore::controller()
{
    return core() ? core()->m_controller : nullptr;
}

BrokerType AppCore::brokerType()
{
    return values().brokerType;
}

void AppCore::setBrokerType(BrokerType type)
{
    values().brokerType = type;
}

cxdata::BrokerCapabilities AppCore::capabilities()
{
    return values().capabilities;
}

void AppCore::setCapabilities(cxdata::BrokerCapabilities capabilities)
{
    values().capabilities = capabilities;
}

QString AppCore::brokerName(BrokerType type)
{
    // The labels need not match the enumerators: Crypto gives "ReverseProxy". Unset, or a value
    // outside the enumeration, falls through to the empty string.
    switch (type) {
    case BrokerType::Fxcm:
        return QStringLiteral("ForexConnect");
    case BrokerType::Oanda:
        return QStringLiteral("OandaRest");
    case BrokerType::Iex:
        return QStringLiteral("IexRest");
    case BrokerType::Crypto:
        return QStringLiteral("ReverseProxy");
    case BrokerType::Unset:
        break;
    }
    return QString();
}

bool AppCore::isNotificationsEnabled()
{
    return values().notificationsEnabled;
}

void AppCore::setNotificationsEnabled(bool enabled)
{
    values().notificationsEnabled = enabled;
}

QString AppCore::soundFileName(int soundId)
{
    // value() gives an empty string for an unknown id without adding it to the table, and
    // playSound() ignores an empty name.
    return values().soundTable.value(soundId);
}

void AppCore::setSoundFileName(int soundId, const QString &fileName)
{
    values().soundTable.insert(soundId, fileName);
}

void AppCore::playSound(const QString &fileName)
{
    // The application object is needed as well, because the default share folder is derived from
    // the program's own directory.
    if (!values().notificationsEnabled || fileName.isEmpty() || !QCoreApplication::instance())
        return;
    const QString path = joined(sharePath(QStringLiteral("sounds")), fileName);
    if (!QFileInfo(path).isFile())
        return;
    // The reference is bound and then tested as a function: an empty one is false and leads to the
    // built-in player.
    if (const SoundPlayer &player = values().soundPlayer)
        player(path);
    else
        SoundEffects::forApplication()->play(path);
}

void AppCore::setSoundPlayer(SoundPlayer player)
{
    values().soundPlayer = std::move(player);
}

ChartColorScheme AppCore::currentColorScheme()
{
    return values().colorScheme;
}

bool AppCore::changeTheme(const ChartColorScheme &scheme)
{
    AppCore *facade = core();
    // Without a facade the shell is never reached, so the stored scheme stays as it was and the
    // result is false.
    return facade && facade->m_shell->changeTheme(scheme);
}

void AppCore::requestNewMainWindow()
{
    if (AppCore *facade = core())
        facade->m_shell->requestNewMainWindow();
}

NetworkAccessManager *AppCore::networkAccessManager()
{
    // A reference to the stored pointer, so the assignment below fills the shared slot and later
    // calls return the same manager.
    NetworkAccessManager *&manager = values().networkAccessManager;
    if (!manager)
        manager = new NetworkAccessManager;
    return manager;
}

void AppCore::deleteNetworkAccessManager()
{
    delete values().networkAccessManager;
    // The null makes the next networkAccessManager() call create a new manager. Pointers obtained
    // from it earlier must not be used after this.
    values().networkAccessManager = nullptr;
}

void AppCore::setEventLoopHook(EventLoopHook hook)
{
    values().eventLoopHook = std::move(hook);
}

AppCore::EventLoopHook AppCore::eventLoopHook()
{
    return values().eventLoopHook;
}

OrvaneSettings *AppCore::settings()
{
    // Null without a facade, and also between the facade's construction and the setSettings() call
    // of the wiring. The lookups below follow the same pattern.
    return core() ? core()->m_settings : nullptr;
}

QSharedPointer<kestal::Log> AppCore::log()
{
    return core() ? core()->m_log : QSharedPointer<kestal::Log>();
}

kestal::LogItemModel *AppCore::logModel()
{
    return core() ? core()->m_logModel : nullptr;
}

ITradingSession *AppCore::session()
{
    return core() ? core()->m_session : nullptr;
}

BrokerWidgetFactoryPtr AppCore::brokerWidgetFactory()
{
    return core() ? core()->m_brokerWidgetFactory : BrokerWidgetFactoryPtr();
}

cxdata::marketdata::PriceHistoryMediator *AppCore::priceHistoryMediator()
{
    return core() ? core()->m_priceHistoryMediator : nullptr;
}

CandleStream *AppCore::createCandleStream(QObject *parent)
{
    // Gathers a full set of services for this one call, so it also creates the shared network
    // manager if there is none yet.
    return services().createCandleStream(parent);
}

AppServices AppCore::services()
{
    // A snapshot: a service wired after this call is not in a set already handed out, so the
    // wiring has to come first. The colour scheme is given as a function instead and is read anew
    // at each call.
    AppServices services;
    services.settingsFolder = settingsPath();
    services.capabilities = capabilities();
    services.colorScheme = [] { return AppCore::currentColorScheme(); };
    // Made here when nobody asked for it yet, as it is for every other plain HTTP user.
    services.network = networkAccessManager();
    // Without a facade the members below keep the defaults of AppServices; the folder,
    // capabilities, scheme and network are still filled in.
    if (AppCore *facade = core()) {
        services.settings = facade->m_settings;
        services.session = facade->m_session;
        services.priceHistory = facade->m_priceHistoryMediator;
        services.orders = facade->m_ordersMediator;
        services.positions = facade->m_positionsMediator;
        services.widgetFactory = facade->m_brokerWidgetFactory;
        services.priceAlerts = facade->m_priceAlertModel;
        services.log = facade->m_log;
        services.actions = facade->m_applicationActions;
        services.shell = facade->m_shell;
    }
    return services;
}

cxdata::trading::OrdersMediator *AppCore::ordersMediator()
{
    return core() ? core()->m_ordersMediator : nullptr;
}

cxdata::trading::PositionsMediator *AppCore::positionsMediator()
{
    return core() ? core()->m_positionsMediator : nullptr;
}

QAbstractItemModel *AppCore::priceAlertModel()
{
    return core() ? core()->m_priceAlertModel : nullptr;
}

ApplicationActions *AppCore::applicationActions()
{
    return core() ? core()->m_applicationActions : nullptr;
}

QList<QMainWindow *> AppCore::mainWindows()
{
    QList<QMainWindow *> windows;
    if (!core())
        return windows;
    for (const QPointer<QMainWindow> &window : qAsConst(core()->m_mainWindows)) {
        // The QPointer turns null when its window is destroyed. Such entries stay in the list
        // until the next addMainWindow(), so they are skipped here.
        if (window)
            windows.append(window.data());
    }
    return windows;
}

void AppCore::setLog(const QSharedPointer<kestal::Log> &log, kestal::LogItemModel *model)
{
    m_log = log;
    m_logModel = model;
}

void AppCore::setMediators(cxdata::marketdata::PriceHistoryMediator *priceHistory,
                           cxdata::trading::OrdersMediator *orders, cxdata::trading::PositionsMediator *positions)
{
    m_priceHistoryMediator = priceHistory;
    m_ordersMediator = orders;
    m_positionsMediator = positions;
}

void AppCore::addMainWindow(QMainWindow *window)
{
    // An empty QPointer equals the entries of destroyed windows, so this drops them. Adding C to
    // [B, null, A] gives [C, B, A]; the prepend is what keeps the newest first.
    m_mainWindows.removeAll(QPointer<QMainWindow>());
    m_mainWindows.prepend(QPointer<QMainWindow>(window));
}

void AppCore::setSettingsPath(const QString &path)
{
    Folders &f = folders();
    QMutexLocker lock(&f.mutex);
    // An empty path returns to the default folder.
    f.config = path.isEmpty() ? defaultConfigFolder() : path;
    QDir().mkpath(f.config);
    // "config.ini" always lives in the current configuration folder.
    f.configFile.clear();
}

void AppCore::setSharePath(const QString &path)
{
    Folders &f = folders();
    QMutexLocker lock(&f.mutex);
    // Unlike the configuration folder, this one is not created here.
    f.share = path.isEmpty() ? defaultShareFolder() : path;
}

QString AppCore::settingsPath(const QString &subfolder)
{
    QMutexLocker lock(&folders().mutex);
    // The mutex stays held until the folder has been ensured, so setSettingsPath() cannot switch
    // the base folder halfway.
    return ensuredFolder(configFolderLocked(), subfolder);
}

QString AppCore::sharePath(const QString &subfolder)
{
    QMutexLocker lock(&folders().mutex);
    return ensuredFolder(shareFolderLocked(), subfolder);
}

QString AppCore::settingsFile(const QString &fileName, const QString &subfolder)
{
    Folders &f = folders();
    QMutexLocker lock(&f.mutex);
    // Runs before the file name is looked at, so the first request for any other file also ensures
    // "config.ini". The path is then remembered until setSettingsPath() clears it.
    if (f.configFile.isEmpty()) {
        f.configFile = joined(configFolderLocked(), QStringLiteral("config.ini"));
        userfolders::ensureFile(f.configFile);
    }
    // The subfolder plays no part here: settingsFile("", "x") still gives "config.ini" in the
    // configuration folder itself.
    if (fileName.isEmpty())
        return f.configFile;

    return userfolders::ensuredFile(configFolderLocked(), fileName, subfolder);
}

QString AppCore::downloadsLocation()
{
    // Only the platform's answers are fetched here; the choice between them is made in the
    // overload, which works on whatever paths it is given.
    return downloadsLocation(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                             QDir::homePath());
}

QString AppCore::downloadsLocation(const QString &platformLocation, const QString &homeFolder)
{
    return userfolders::downloadsLocation(platformLocation, homeFolder);
}

QStringList AppCore::pluginDirectories()
{
    // Takes neither the configuration folder nor the mutex, unlike the three lists below.
    return userfolders::pluginFolders();
}

QStringList AppCore::scriptDirectories()
{
    // Goes through settingsPath("scripts"), so asking for the list also creates that folder in the
    // configuration folder. Indicators and templates work the same way.
    return contentDirectories(QStringLiteral("scripts"));
}

QStringList AppCore::indicatorDirectories()
{
    return contentDirectories(QStringLiteral("indicators"));
}

QStringList AppCore::templateDirectories()
{
    return contentDirectories(QStringLiteral("templates"));
}
