#pragma once

// The application core's face to the code below the composition root. The composition root
// makes one AppCore as the controller's first child and hands it every long-lived service it
// wires; the main window, the dialogs and the other subsystems ask these statics for what
// they need and never name the controller, so no library depends on the root.
//
// Two kinds of state live here. The per-user folders, the broker type, the notification flag,
// the sound table and player, the colour scheme and the shared network manager are
// process-wide and work without a controller (tests and the crash reporter use them before or
// without one). The services are the controller's objects, only looked up here; they read as
// null while no AppCore exists.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/brokertype.h"
#include "core/chartcolorscheme.h"
#include "marketdata/ibrokerwidgetfactory.h"

class ApplicationActions;
class CandleStream;
class NetworkAccessManager;
class OrvaneSettings;
class PriceAlertModel;
class QForexConnect;
class QMainWindow;

namespace rp {
class RpClient;
} // namespace rp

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

    // The application-wide colour scheme (scheme -1 until the settings are read). Only the
    // controller sets it, which also tells its listeners.
    static ChartColorScheme currentColorScheme();
    static void setCurrentColorScheme(const ChartColorScheme &scheme);

    // The manager shared by plain HTTP users; created without parent on first call.
    static NetworkAccessManager *networkAccessManager();
    static void deleteNetworkAccessManager();

    // Runs just before the program's event loop starts; tests use it to drive the windows.
    using EventLoopHook = std::function<void()>;
    static void setEventLoopHook(EventLoopHook hook);
    static EventLoopHook eventLoopHook();

    // The controller's services.
    static OrvaneSettings *settings();
    static QSharedPointer<kestal::Log> log();
    static kestal::LogItemModel *logModel();
    static QForexConnect *forexConnect();
    static BrokerWidgetFactoryPtr brokerWidgetFactory();
    static cxdata::marketdata::PriceHistoryMediator *priceHistoryMediator();
    // A chart's candle stream, handed the program's mediator and the bar counts per interval
    // unit of the settings (read at every reload); owned by parent.
    static CandleStream *createCandleStream(QObject *parent);
    static cxdata::trading::OrdersMediator *ordersMediator();
    static cxdata::trading::PositionsMediator *positionsMediator();
    static PriceAlertModel *priceAlertModel();
    static ApplicationActions *applicationActions();
    // The composite crypto session; null for the broker build.
    static rp::RpClient *rpClient();
    // The live main windows, newest first.
    static QList<QMainWindow *> mainWindows();

    // Wiring, called by the composition root as it makes the services.
    void setSettings(OrvaneSettings *settings) { m_settings = settings; }
    void setLog(const QSharedPointer<kestal::Log> &log, kestal::LogItemModel *model);
    void setForexConnect(QForexConnect *forexConnect) { m_forexConnect = forexConnect; }
    void setBrokerWidgetFactory(const BrokerWidgetFactoryPtr &factory) { m_brokerWidgetFactory = factory; }
    void setMediators(cxdata::marketdata::PriceHistoryMediator *priceHistory,
                      cxdata::trading::OrdersMediator *orders, cxdata::trading::PositionsMediator *positions);
    void setPriceAlertModel(PriceAlertModel *model) { m_priceAlertModel = model; }
    void setApplicationActions(ApplicationActions *actions) { m_applicationActions = actions; }
    void setRpClient(rp::RpClient *client) { m_rpClient = client; }
    void addMainWindow(QMainWindow *window);

private:
    QObject *m_controller;
    OrvaneSettings *m_settings = nullptr;
    QSharedPointer<kestal::Log> m_log;
    kestal::LogItemModel *m_logModel = nullptr;
    QForexConnect *m_forexConnect = nullptr;
    BrokerWidgetFactoryPtr m_brokerWidgetFactory;
    cxdata::marketdata::PriceHistoryMediator *m_priceHistoryMediator = nullptr;
    cxdata::trading::OrdersMediator *m_ordersMediator = nullptr;
    cxdata::trading::PositionsMediator *m_positionsMediator = nullptr;
    PriceAlertModel *m_priceAlertModel = nullptr;
    ApplicationActions *m_applicationActions = nullptr;
    rp::RpClient *m_rpClient = nullptr;
    // Guarded: a window deletes itself when closed.
    QList<QPointer<QMainWindow>> m_mainWindows;
};
