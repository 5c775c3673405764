#pragma once

// The application core's face to the code below the composition root. The composition root
// makes one AppCore as the controller's first child and hands it every long-lived service it
// wires, and nobody below it names the controller, so no library depends on the root. The
// libraries take their services in their constructors instead (AppServices, which services()
// gathers here) and never read these statics (the library check refuses it): the statics are
// the composition root's, which hands services() to the windows it builds.
//
// Two kinds of state live here. The per-user folders, the broker type and the session's
// capabilities, the notification flag, the sound table and player, the colour scheme and the
// shared network manager are process-wide and work without a controller (tests and the
// crash reporter use them before or without one). The services are the controller's objects,
// only looked up here; they read as null while no AppCore exists. Every type it hands out
// belongs to a library it links (or to Qt): the session is seen through its interface, the
// alert model as a model. The notification flag, changeTheme(), requestNewMainWindow() and
// mainWindows() are also the shell services() hands the windows (IApplicationShell), over the
// same state.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/facade/brokertype.h"
#include "core/chartcolorscheme.h"
#include "marketdata/brokercapabilities.h"
#include "marketdata/ibrokerwidgetfactory.h"

class ApplicationActions;
class CandleStream;
struct AppServices;
class IApplicationShell;
class ITradingSession;
class NetworkAccessManager;
class OrvaneSettings;
class QAbstractItemModel;
class QMainWindow;

namespace kestal {
class Log;
class LogItemModel;
} // namespace kestal

namespace cxdata {
namespace marketdata {
class PriceHistoryMediator;
} // namespace marketdata
namespace trading {
class OrdersMediator;
class PositionsMediator;
} // namespace trading
} // namespace cxdata

class AppCore : public QObject
{
    Q_OBJECT

public:
    explicit AppCore(QObject *controller);
    ~AppCore() override;

    static AppCore *instance();
    // The application controller that made the facade; null without one.
    static QObject *controller();

    static BrokerType brokerType();
    static void setBrokerType(BrokerType type);
    // What the program's session can do: the composition root sets the session's answer once,
    // before any window exists, and the windows branch on it rather than on the broker type.
    // Empty until set (a test sets the capabilities its case needs).
    static cxdata::BrokerCapabilities capabilities();
    static void setCapabilities(cxdata::BrokerCapabilities capabilities);
    // Telemetry label of session events for a broker type; empty for unknown types.
    static QString brokerName(BrokerType type);

    static bool isNotificationsEnabled();
    static void setNotificationsEnabled(bool enabled);

    // The file of a sound id; empty for ids not in the table.
    static QString soundFileName(int soundId);
    static void setSoundFileName(int soundId, const QString &fileName);
    // Plays "<share>/sounds/<fileName>" without waiting for it, when notifications are on and
    // the file exists.
    static void playSound(const QString &fileName);
    // What playSound hands the full path of an existing sound to; an empty function restores
    // the built-in player. Tests use it to see which sounds are played.
    using SoundPlayer = std::function<void(const QString &path)>;
    static void setSoundPlayer(SoundPlayer player);

    // Per-user folders. Paths are joined with "/"; folders (and, for settingsFile, an empty
    // file) are created when missing.
    static void setSettingsPath(const QString &path);
    static void setSharePath(const QString &path);
    static QString settingsPath(const QString &subfolder = QString());
    static QString sharePath(const QString &subfolder = QString());
    // An empty file name gives "config.ini" in the configuration folder.
    static QString settingsFile(const QString &fileName = QString(), const QString &subfolder = QString());
    static QString downloadsLocation();
    // The platform's download location, else home's "Downloads" when it exists, else home.
    static QString downloadsLocation(const QString &platformLocation, const QString &homeFolder);

    // Folders the menus scan, each once by canonical path, in no defined order.
    static QStringList pluginDirectories();
    static QStringList scriptDirectories();
    static QStringList indicatorDirectories();
    static QStringList templateDirectories();

    // The application-wide colour scheme (scheme -1 until the settings are read).
    static ChartColorScheme currentColorScheme();
    // Makes scheme the current one and, when it differs, emits themeChanged() from the
    // facade; returns whether it did. Without a facade there is nobody to tell and nothing
    // changes.
    static bool changeTheme(const ChartColorScheme &scheme);
    // Asks for one more main window: newMainWindowRequested() is emitted from the event loop,
    // so the window asking finishes its own action first. Nothing happens without a facade.
    static void requestNewMainWindow();

    // The manager shared by plain HTTP users; created without parent on first call.
    static NetworkAccessManager *networkAccessManager();
    static void deleteNetworkAccessManager();

    // Runs just before the program's event loop starts; tests use it to drive the windows.
    using EventLoopHook = std::function<void()>;
    static void setEventLoopHook(EventLoopHook hook);
    static EventLoopHook eventLoopHook();

    // The controller's services, gathered for a constructor that takes them (see
    // appservices.h): the converted libraries are handed these and never read the statics.
    static AppServices services();
    static OrvaneSettings *settings();
    static QSharedPointer<kestal::Log> log();
    static kestal::LogItemModel *logModel();
    // The session of the broker the build serves; null without one.
    static ITradingSession *session();
    static BrokerWidgetFactoryPtr brokerWidgetFactory();
    static cxdata::marketdata::PriceHistoryMediator *priceHistoryMediator();
    // A chart's candle stream, handed the program's mediator and the bar counts per interval
    // unit of the settings (read at every reload); owned by parent.
    static CandleStream *createCandleStream(QObject *parent);
    static cxdata::trading::OrdersMediator *ordersMediator();
    static cxdata::trading::PositionsMediator *positionsMediator();
    // The price alerts (a PriceAlertModel; its library casts it back).
    static QAbstractItemModel *priceAlertModel();
    static ApplicationActions *applicationActions();
    // The live main windows, newest first.
    static QList<QMainWindow *> mainWindows();

    // Wiring, called by the composition root as it makes the services.
    void setSettings(OrvaneSettings *settings) { m_settings = settings; }
    void setLog(const QSharedPointer<kestal::Log> &log, kestal::LogItemModel *model);
    void setSession(ITradingSession *session) { m_session = session; }
    void setBrokerWidgetFactory(const BrokerWidgetFactoryPtr &factory) { m_brokerWidgetFactory = factory; }
    void setMediators(cxdata::marketdata::PriceHistoryMediator *priceHistory,
                      cxdata::trading::OrdersMediator *orders, cxdata::trading::PositionsMediator *positions);
    void setPriceAlertModel(QAbstractItemModel *model) { m_priceAlertModel = model; }
    void setApplicationActions(ApplicationActions *actions) { m_applicationActions = actions; }
    void addMainWindow(QMainWindow *window);

signals:
    // The colour scheme changed (see changeTheme); charts repaint in it.
    void themeChanged();
    // A window asked for another main window (see requestNewMainWindow).
    void newMainWindowRequested();

private:
    QObject *m_controller;
    // Owned: what services() hands the windows as their shell.
    IApplicationShell *m_shell;
    OrvaneSettings *m_settings = nullptr;
    QSharedPointer<kestal::Log> m_log;
    kestal::LogItemModel *m_logModel = nullptr;
    ITradingSession *m_session = nullptr;
    BrokerWidgetFactoryPtr m_brokerWidgetFactory;
    cxdata::marketdata::PriceHistoryMediator *m_priceHistoryMediator = nullptr;
    cxdata::trading::OrdersMediator *m_ordersMediator = nullptr;
    cxdata::trading::PositionsMediator *m_positionsMediator = nullptr;
    QAbstractItemModel *m_priceAlertModel = nullptr;
    ApplicationActions *m_applicationActions = nullptr;
    // Guarded: a window deletes itself when closed.
    QList<QPointer<QMainWindow>> m_mainWindows;
};
