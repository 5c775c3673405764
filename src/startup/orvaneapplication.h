#pragma once

// The application controller: names the application, owns the long-lived services and wires
// them together at start-up, keeps the main windows and runs the shut-down.
//
// It is the composition root: the only class that names every subsystem. Nothing below it
// includes this header; the controller hands its services to the application core's facade
// (AppCore), and its static helpers forward to the facade's process-wide values, so both ways
// of asking give the same answer.

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "core/chartcolorscheme.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/marketdatatypes.h"

class AppCore;

class ApplicationActions;
class NetworkAccessManager;
class OrvaneMainWindow;
class OrvaneSettings;
class PriceAlertEvent;
class PriceAlertModel;
class QForexConnect;
class QTimerEvent;

namespace kestal {
class Log;
class LogItemModel;
} // namespace kestal

namespace rp {
class RpClient;
class RpProfileConfig;
} // namespace rp

namespace cxdata {
namespace marketdata {
class PriceHistoryMediator;
} // namespace marketdata
namespace trading {
class OrdersMediator;
class PositionsMediator;
struct Order;
} // namespace trading
} // namespace cxdata

namespace cxapi {
namespace web {
class PriceStreamServer;
class WebQueryRequestHandlerFactory;
} // namespace web
} // namespace cxapi

class OrvaneApplication : public QObject
{
    Q_OBJECT
    Q_PROPERTY(OrvaneSettings *globalSettings READ globalSettings CONSTANT)
    Q_PROPERTY(QForexConnect *forexConnect READ forexConnect CONSTANT)

public:
    // Sound ids of the notification slots (see soundFileName).
    enum Sound {
        ConnectSound = 0,
        DisconnectSound = 1,
        AlertSound = 2,
        OrderCompleteSound = 3,
        OrderFailSound = 4,
        OrderModifiedSound = 5,
        TradeSound = 6,
        CloseTradeSound = 7,
    };

    OrvaneApplication();
    ~OrvaneApplication() override;

    static OrvaneApplication *instance();

    // Start-up wiring; the broker type must be set before.
    void initialize();

    // The process-wide helpers, under the controller's name that callers use: each forwards
    // to AppCore's helper of the same name, which says what it does and holds the values.
    // The broker type travels as its number (BrokerType).
    static int brokerType();
    static void setBrokerType(int type);
    static QString brokerName(int type);
    static bool isNotificationsEnabled();
    static void setNotificationsEnabled(bool enabled);
    static void playSound(const QString &fileName);
    static QString soundFileName(int soundId);
    static PriceAlertModel *priceAlertModel();
    static NetworkAccessManager *networkAccessManager();
    static void setSettingsPath(const QString &path);
    static void setSharePath(const QString &path);
    static QString settingsPath(const QString &subfolder = QString());
    static QString sharePath(const QString &subfolder = QString());
    static QString settingsFile(const QString &fileName = QString(), const QString &subfolder = QString());
    static QString downloadsLocation();
    static QString downloadsLocation(const QString &platformLocation, const QString &homeFolder);
    static QStringList pluginDirectories();
    static QStringList scriptDirectories();
    static QStringList indicatorDirectories();
    static QStringList templateDirectories();
    static ChartColorScheme currentColorScheme();
    // Stores the scheme and emits themeChanged() when it differs from the current one.
    Q_INVOKABLE void setTheme(const ChartColorScheme &scheme);

    OrvaneSettings *globalSettings() const { return m_settings; }
    QForexConnect *forexConnect() const { return m_forexConnect; }
    BrokerWidgetFactoryPtr brokerWidgetFactory() const { return m_brokerWidgetFactory; }
    cxdata::marketdata::PriceHistoryMediator *priceHistoryMediator() const { return m_priceHistoryMediator; }
    cxdata::trading::OrdersMediator *ordersMediator() const { return m_ordersMediator; }
    cxdata::trading::PositionsMediator *positionsMediator() const { return m_positionsMediator; }
    ApplicationActions *applicationActions() const { return m_applicationActions; }
    rp::RpClient *rpClient() const { return m_rpClient; }
    cxapi::web::PriceStreamServer *priceStreamServer() const { return m_priceStreamServer; }
    QSharedPointer<kestal::Log> log() const { return m_log; }
    kestal::LogItemModel *logModel() const { return m_logModel; }

    // The live main windows, newest first.
    QList<OrvaneMainWindow *> mainWindows();

    void readLocale();
    void readSettings();
    void writeSettings();

public slots:
    void shutdown();
    void restart();
    OrvaneMainWindow *createOrvaneMainWindow();

signals:
    void themeChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void delayedInitialize();
    void lastWindowClosed();
    void alertMessage(QString message);
    void onPriceAlertTriggered(PriceAlertEvent event);
    void sessionStatusChanged(cxdata::session::SessionState status);
    void notifyTrade();
    void notifyCloseTrade();
    void orderCompleted(QString requestId, QString orderId);
    void orderFailed(QString requestId, QString error);
    void orderModified(cxdata::trading::Order order);
    void onOrderRequestError(QString error);
    void onMarketDataSnapshotError(QString error);
    void setFontSize(double pointSize);

private:
    // Drops the entries of windows that no longer exist, keeping the order.
    void cleanupMainWindows();

    // Made first, so that every service made after it can be handed to it.
    AppCore *m_core;
    rp::RpClient *m_rpClient = nullptr;
    rp::RpProfileConfig *m_rpProfile = nullptr;
    QSharedPointer<kestal::Log> m_log;
    kestal::LogItemModel *m_logModel = nullptr;
    OrvaneSettings *m_settings = nullptr;
    // Guarded main windows, newest first.
    QList<QPointer<OrvaneMainWindow>> m_mainWindowsList;
    QForexConnect *m_forexConnect = nullptr;
    BrokerWidgetFactoryPtr m_brokerWidgetFactory;
    cxdata::trading::OrdersMediator *m_ordersMediator = nullptr;
    cxdata::trading::PositionsMediator *m_positionsMediator = nullptr;
    cxdata::marketdata::PriceHistoryMediator *m_priceHistoryMediator = nullptr;
    cxapi::web::PriceStreamServer *m_priceStreamServer = nullptr;
    cxapi::web::WebQueryRequestHandlerFactory *m_webQueryHandlerFactory = nullptr;
    ApplicationActions *m_applicationActions = nullptr;
    QBasicTimer m_heartbeatTimer;

    PriceAlertModel *m_priceAlertModel = nullptr;

    void fillSoundTable();
};
