/*
 * Builds the parts of the trading program in order of dependence, joins their signals and takes
 * them down again. The constructor sets up the log, the settings object, the paths and the
 * translations; initialize() then makes the sessions, mediators, exchange feeds and web server,
 * reads the settings into them and hands them to the facade. What can wait for the event loop is
 * done in delayedInitialize(). While the program runs, session and order signals arrive here and
 * become sounds, log lines and telemetry events. At the end lastWindowClosed() logs the broker
 * out, and shutdown() saves the settings and waits for background tasks. The static helpers at the
 * bottom pass calls on to the facade.
 */
#include "startup/orvaneapplication.h"

#include <QApplication>
#include <QByteArray>
#include <QDebug>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>
#include <QTranslator>
#include <QUrl>
#include <QUuid>

#include <cmath>
#include <functional>
#include <optional>

#include "app/actions/applicationactions.h"
#include "app/facade/appcore.h"
#include "app/facade/appservices.h"
#include "app/log/logitemmodel.h"
#include "app/network/networkaccessmanager.h"
#include "app/settings/orvanesettings.h"
#include "app/telemetry/googleanalytics.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/trading/pricehistoryhandler.h"
#include "core/log.h"
#include "core/urlsetting.h"
#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"
#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtcapiclient.h"
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"
#include "exchanges/adapters/huobi/huobiapiclient.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/adapters/okex/okexapiclient.h"
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"
#include "exchanges/adapters/poloniex/poloniexapiclient.h"
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpusherclient.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpprofileconfig.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "mainwindow/orvanemainwindow.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/ordersmediator.h"
#include "marketdata/positionsmediator.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/tradingrecords.h"
#include "studies/pricealertmodel.h"
#include "trading_gui/activewindowdialogopener.h"
#include "trading_gui/margincallnotices.h"
#include "trading_gui/fxcmbrokerwidgetfactory.h"
#include "trading_gui/logoutdialog.h"
#include "trading_gui/rpbrokerwidgetfactory.h"
#include "webapi/pricestreamserver.h"
#include "webapi/webqueryrequesthandlerfactory.h"

#ifndef ORVANE_ORGANIZATION_DOMAIN
// Applies only when the build does not define a domain of its own.
#define ORVANE_ORGANIZATION_DOMAIN "corvexa.example"
#endif
#ifndef ORVANE_APPLICATION_ID
// Names the application to telemetry only; Qt is given the domain and the names instead.
#define ORVANE_APPLICATION_ID "example.corvexa.orvane"
#endif

namespace {

using cxdata::marketdata::DataIntervalType;
using cxdata::session::SessionState;

// One minute between the telemetry heartbeats.
constexpr int kHeartbeatMs = 60000;
// The logout dialog closes after 30 seconds even if the broker never reports the end of the
// session.
constexpr int kLogoutWaitMs = 30000;
// The number handed to ChartColorScheme when the settings file holds no "display/style".
constexpr int kDefaultColorScheme = 6;
// One default for all eight intervals of quotesCountKeys().
constexpr int kDefaultQuotesCount = 300;
// Minutes. It stands in for an absent key and also for a stored value that intervalSetting()
// rejects.
constexpr int kDefaultSaveInterval = 10;
constexpr int kDefaultWebApiPort = 5000;

// Used for Qt's application name, for the broker session's application ID, which is read back from
// Qt, and for telemetry. A change here reaches all three.
const QString kApplicationName = QStringLiteral("Orvane Vexil");
const QString kApplicationVersion = QStringLiteral("6.0.16");

// The bar-count keys of group "quotesCount" and their interval units; ticks have none.
const QList<QPair<DataIntervalType, QString>> &quotesCountKeys()
{
    // Built at the first call and shared by readSettings() and writeSettings(), so both use the
    // same key names. An interval added here is loaded and saved without further changes.
    static const QList<QPair<DataIntervalType, QString>> keys = {
        {DataIntervalType::Second, QStringLiteral("Second")},
        {DataIntervalType::Minute, QStringLiteral("Minute")},
        {DataIntervalType::Hour, QStringLiteral("Hour")},
        {DataIntervalType::Day, QStringLiteral("Day")},
        {DataIntervalType::Week, QStringLiteral("Week")},
        {DataIntervalType::Month, QStringLiteral("Month")},
        {DataIntervalType::Quarter, QStringLiteral("Quarter")},
        {DataIntervalType::Year, QStringLiteral("Year")},
    };
    return keys;
}


// A TCP port from the settings file. A value that is not a port number at all (out of range,
// or not a number) takes the default: its low bits would name an unrelated port.
ushort portSetting(const QSettings &settings, const QString &key, ushort defaultPort)
{
    const QVariant value = settings.value(key, int(defaultPort));
    bool ok = false;
    // Read as 64 bits, so that a number too large for a port is still seen as such. 70000 is
    // rejected here, where a plain cast to ushort would give 4464.
    const qlonglong port = value.toLongLong(&ok);
    // Both ends are allowed: 0 and 65535 are returned as they stand.
    if (!ok || port < 0 || port > 65535)
        return defaultPort;
    return ushort(port);
}

// A positive number of minutes; zero or less (or no number) would make the autosave timer
// fire continuously, so it takes the default.
int intervalSetting(const QSettings &settings, const QString &key, int defaultMinutes)
{
    bool ok = false;
    // Text, or a number too large for an int, clears ok. With a default of 10, a stored "5" gives
    // 5, while "0", "-3" and "abc" all give 10.
    const int minutes = settings.value(key, defaultMinutes).toInt(&ok);
    return ok && minutes >= 1 ? minutes : defaultMinutes;
}

// A plain text setting of the group "exchanges" (a Pusher application key or cluster); absent
// gives nothing, an empty value counts as given.
std::optional<QString> textSetting(const QSettings &settings, const QString &key)
{
    // An absent key gives an invalid QVariant. An unquoted value with commas is read from an INI
    // file as a string list, and a list of several items does not convert to QString, so it counts
    // as absent too.
    const QVariant value = settings.value(key);
    if (value.isValid() && value.canConvert<QString>())
        return value.toString();
    return std::nullopt;
}

// The setting keys of one feed's addresses in the group "exchanges"; nullptr where the feed
// has no such address. Every feed also reads the shared "cryptowatchUrl".
struct EndpointKeys
{
    // The feed table in initialize() fills these fields by position, so their order matters.
    // {nullptr, "geminiWebSocketUrl"} means no REST key and one web socket key, and the Pusher
    // keys stay null.
    const char *rest = nullptr;
    const char *webSocket = nullptr;
    const char *pusherKey = nullptr;
    const char *pusherCluster = nullptr;
    const char *pusherUrl = nullptr;
};

// The addresses of one exchange feed, from the group "exchanges" of the settings file, set on
// its handler's clients; a key that is absent or not an address of the right kind keeps the
// public default.
void applyEndpoints(const EndpointKeys &keys, cxdata::ExchangePriceHistoryHandler *handler)
{
    // Opened anew for every feed. This runs from initialize() before readSettings(), so it cannot
    // rely on anything that method loads.
    QSettings settings(OrvaneApplication::settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("exchanges"));
    cxdata::FeedEndpoints endpoints;
    if (keys.rest)
        endpoints.rest = httpUrlSetting(settings, QLatin1String(keys.rest));
    if (keys.webSocket)
        endpoints.webSocket = webSocketUrlSetting(settings, QLatin1String(keys.webSocket));
    if (keys.pusherKey)
        endpoints.pusherKey = textSetting(settings, QLatin1String(keys.pusherKey));
    if (keys.pusherCluster)
        endpoints.pusherCluster = textSetting(settings, QLatin1String(keys.pusherCluster));
    if (keys.pusherUrl)
        endpoints.pusherAddress = webSocketUrlSetting(settings, QLatin1String(keys.pusherUrl));
    endpoints.cryptowatch = httpUrlSetting(settings, QStringLiteral("cryptowatchUrl"));
    // Handed over in one call once all keys are read, so the handler does not see a half-filled
    // set of addresses.
    handler->setEndpoints(endpoints);
}

} // namespace

// Does only what needs no broker type; sessions and mediators wait for initialize(). QObject
// deletes its children in the order they were added, so the facade should stay the first child
// made here (see the destructor).
OrvaneApplication::OrvaneApplication()
    : QObject(nullptr)
    , m_core(new AppCore(this))
    , m_log(QSharedPointer<kestal::Log>::create())
    , m_logModel(new kestal::LogItemModel(this))
    , m_settings(new OrvaneSettings(this))
{
    m_core->setLog(m_log, m_logModel);
    m_core->setSettings(m_settings);
    // The windows reach the controller through the facade's signals only.
    connect(m_core, &AppCore::themeChanged, this, &OrvaneApplication::themeChanged);
    connect(m_core, &AppCore::newMainWindowRequested, this, &OrvaneApplication::createOrvaneMainWindow);

    // Qt derives its standard application folders from these names, so they are set before the
    // first path is asked for below.
    QCoreApplication::setApplicationName(kApplicationName);
    QCoreApplication::setApplicationVersion(kApplicationVersion);
    QCoreApplication::setOrganizationDomain(QStringLiteral(ORVANE_ORGANIZATION_DOMAIN));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvexa"));
    OrvaneMainWindow::setProductName(QStringLiteral("Orvane"));
    OrvaneMainWindow::setApplicationTitle(QStringLiteral("Corvexa Orvane"));

    // Attached before the first message, so that the welcome line already reaches the log model.
    m_log->setHandler(m_logModel->handler());
    m_log->log(kestal::LogLevel::Info, tr("Welcome to %1").arg(OrvaneMainWindow::applicationTitle()));

    // Determines (and creates) the configuration folder unless it was set already.
    settingsPath();
    setSharePath(QString());

    // Needs the configuration folder settled above. The other settings are read in initialize(),
    // because the objects that take them do not exist yet.
    readLocale();

    // Loaded by the system's locale, not the configured one; a translator without a file
    // is installed all the same and translates nothing.
    const QString localeName = QLocale::system().name();
    auto *qtTranslator = new QTranslator(this);
    // For the system locale de_DE this looks for qt_de_DE first and then for shorter names such as
    // qt_de.
    qtTranslator->load(QStringLiteral("qt_") + localeName, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(qtTranslator);
    // Qt asks the translators in the reverse order of their installation, so this one is asked
    // before Qt's own.
    auto *appTranslator = new QTranslator(this);
    appTranslator->load(QStringLiteral("orvane_") + localeName, QStringLiteral(":/translations"));
    QCoreApplication::installTranslator(appTranslator);
}

// The order goes from users to what they use: the windows first, since they were given the log,
// the broker session and the facade's services, and the facade last. Whatever is still a child
// after this body is deleted by QObject's destructor.
OrvaneApplication::~OrvaneApplication()
{
    // A window that is already gone has left a null QPointer, and deleting null does nothing.
    for (const QPointer<OrvaneMainWindow> &window : qAsConst(m_mainWindowsList))
        delete window.data();
    // The session is also a child of this object. If no event loop runs the deferred deletion,
    // QObject's destructor deletes the session, and the pending request is dropped with it.
    if (m_forexConnect)
        m_forexConnect->deleteLater();
    AppCore::deleteNetworkAccessManager();
    m_heartbeatTimer.stop();
    // Gives up this object's share only; the factory lives on while another holder keeps it.
    m_brokerWidgetFactory.reset();
    m_mainWindowsList.clear();
    m_log.reset();
    // Deleted while the crypto session it was built on still exists: m_rpClient is a child and
    // goes only after this body.
    delete m_rpProfile;
    m_rpProfile = nullptr;

    // The facade is the first child and goes first, so nobody reaches the other children
    // through it while they are being deleted; this only makes that true already now.
    delete m_core;
    m_core = nullptr;
}

// Creates the working objects and connects them. The broker type must be set before the call,
// because it decides which widget factory, feeds, default feed and session are used. Objects are
// made before those that take them in their constructors, the settings are read once their
// receivers exist, and the facade gets the session and mediators near the end.
void OrvaneApplication::initialize()
{
    // Made for every broker type, the crypto one included: the FXCM history handler, the trade
    // signals and every main window take it.
    m_forexConnect = new QForexConnect(m_log, settingsPath(), this);
    QForexConnect::setApplicationID(QCoreApplication::applicationName());

    // A queued connection looks up the argument type by its name, so the full name used in the
    // slot's signature is registered.
    qRegisterMetaType<cxdata::session::SessionState>("cxdata::session::SessionState");

    // Comes early because the crypto session, the widget factories, the web query factory and the
    // alert model are all given this mediator.
    m_priceHistoryMediator = new cxdata::marketdata::PriceHistoryMediator(this);

    // Shared with the relay session and every exchange handler; whoever lets go last deletes
    // it. While the event loop runs that may happen inside one of its own signals, so it goes
    // from the loop; once the loop has ended (the handlers go with the controller) nothing
    // would run a later deletion, so it goes at once.
    const QSharedPointer<rp::RpSymbolRecordProvider> symbolRecordProvider(
        new rp::RpSymbolRecordProvider, [](rp::RpSymbolRecordProvider *provider) {
            if (provider->thread()->loopLevel() > 0)
                provider->deleteLater();
            else
                delete provider;
        });

    m_rpClient = new rp::RpClient(m_log, m_priceHistoryMediator, symbolRecordProvider, this);
    // Has no owner besides this object, which deletes it in the destructor ahead of the session.
    m_rpProfile = new rp::RpProfileConfig(m_rpClient);
    connect(m_rpClient, &rp::RpClient::updateSessionStatusChanged, this, &OrvaneApplication::sessionStatusChanged);

    // Read once into a local, so that all the choices below rest on the same answer.
    const BrokerType broker = AppCore::brokerType();
    if (broker == BrokerType::Crypto) {
        m_brokerWidgetFactory = std::make_shared<rp::RpBrokerWidgetFactory>(m_rpClient, m_priceHistoryMediator);
    } else {
        // The broker's dialogs keep their logins in the configuration folder and take the
        // mediator's default feed; the rest of the services is not made yet.
        AppServices dialogServices;
        dialogServices.settingsFolder = settingsPath();
        dialogServices.priceHistory = m_priceHistoryMediator;
        m_brokerWidgetFactory = std::make_shared<FxcmBrokerWidgetFactory>(m_forexConnect, dialogServices);
    }

    // Both mediators take the widget factory in their constructors, so the choice of factory above
    // has to come first.
    m_ordersMediator = new cxdata::trading::OrdersMediator(m_brokerWidgetFactory, this);
    m_positionsMediator = new cxdata::trading::PositionsMediator(m_brokerWidgetFactory, this);
    // The mediators live below every window; the window a broker dialog opens over is chosen here.
    const auto dialogOpener = std::make_shared<ActiveWindowDialogOpener>();
    m_ordersMediator->setDialogOpener(dialogOpener);
    m_positionsMediator->setDialogOpener(dialogOpener);
    // A margin call closes positions without the user's doing: it is told in a window that
    // stays until read.
    auto *marginCalls = new MarginCallNotices(dialogOpener, m_log, this);
    connect(m_forexConnect, &QForexConnect::marginCalled, marginCalls, &MarginCallNotices::tell);
    // Oanda alone gets OwnOrder; the other broker types, crypto and unset included, get
    // EntryOrder.
    m_ordersMediator->setStopLimitTarget(broker == BrokerType::Oanda
                                             ? cxdata::trading::OrdersMediator::StopLimitTarget::OwnOrder
                                             : cxdata::trading::OrdersMediator::StopLimitTarget::EntryOrder);
    // The mediators cannot see the broker's row types; they follow the tables from here.
    if (SessionClient *client = m_forexConnect->client()) {
        ForexConnectTableModel *tables = client->tableModel();
        m_ordersMediator->followOrderTable(tables->orderTableModel());
        m_positionsMediator->followTradeTable(tables->tradeTableModel());
    }

    // Made for every broker type but not started here: delayedInitialize() starts it if the
    // settings enable it. It must exist before readSettings(), which sets its listen address.
    m_priceStreamServer = new cxapi::web::PriceStreamServer(this);
    m_webQueryHandlerFactory = new cxapi::web::WebQueryRequestHandlerFactory(this);
    m_webQueryHandlerFactory->setDataSource(m_priceHistoryMediator);
    m_priceStreamServer->setRequestHandlerFactory(m_webQueryHandlerFactory);

    // Registered whatever the broker type is. In the crypto build the exchange feeds are added
    // beside it.
    auto *fxcmHandler = new corvexa::forexconnect::PriceHistoryHandler(this);
    fxcmHandler->setHistoricalOffer(m_forexConnect->historicalOffer());
    m_priceHistoryMediator->registerHandler(fxcmHandler, fx::DataFeed(QStringLiteral("FXCM")));

    if (broker == BrokerType::Crypto) {
        // The interface pointer shares the reference count of the original, so the deleter given
        // above still decides how the provider goes.
        const QSharedPointer<cxdata::ISymbolRecordProvider> provider = symbolRecordProvider;
        // One row per exchange feed, in the order the session lists them (the first is the
        // default): its name, the setting keys of its addresses, and how its client and
        // history handler are made.
        using MakeHandler = std::function<cxdata::ExchangePriceHistoryHandler *(const QString &feed)>;
        struct FeedEntry
        {
            const char *name;
            EndpointKeys endpoints;
            // Called only in the loop below, while initialize() is still running. The functions
            // stored here capture its locals by reference, so they must not be kept for later.
            MakeHandler make;
        };
        // Bitfinex and Ethfinex speak one protocol from their own addresses.
        const auto bitfinexFamily = [&](const char *rest, const char *webSocket) {
            // The two addresses are captured by value, because the parameters end when this outer
            // call returns. The provider belongs to initialize() and outlives the table, so a
            // reference to it is enough.
            return [&, rest, webSocket](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                // These are the built-in addresses; applyEndpoints() may set others from the
                // settings file afterwards. The feed name goes along because two feeds share this
                // class.
                const bfnx::BitfinexApiConfig config{QLatin1String(rest), QLatin1String(webSocket), feed};
                auto *client = new bfnx::BitfinexApiClient(m_log, config, this);
                return new bfnx::BitfinexPriceHistoryHandler(m_log, client, feed, provider, this);
            };
        };
        // clang-format off
        const FeedEntry feeds[] = {
            {"GDAX", {"gdaxRestUrl", "gdaxWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 return new gdax::GdaxPriceHistoryHandler(m_log, new gdax::Client(m_log, this), feed, provider, this);
             }},
            {"GEMINI", {nullptr, "geminiWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 return new gemq::GemPriceHistoryHandler(m_log, feed, provider, this);
             }},
            {"BITSTAMP", {nullptr, nullptr, "bitstampPusherKey", "bitstampPusherCluster", "bitstampPusherUrl"},
             [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new bstamp::BitstampApiClient(m_log, this);
                 return new bstamp::BitstampPriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"BITFINEX", {"bitfinexRestUrl", "bitfinexWebSocketUrl"},
             bitfinexFamily("https://api.bitfinex.com/v2", "wss://api.bitfinex.com/ws/2")},
            {"BINANCE", {"binanceRestUrl", "binanceWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new bncq::BinanceApiClient(m_log, this);
                 return new bncq::BinancePriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"OKEX", {"okexRestUrl", "okexWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new okex::OkexApiClient(m_log, this);
                 return new okex::OkexPriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"HITBTC", {"hitbtcRestUrl", "hitbtcWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new hitb::HitBtcApiClient(m_log, this);
                 return new hitb::HitBtcPriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"POLONIEX", {"poloniexRestUrl", "poloniexWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new polo::PoloniexApiClient(m_log, this);
                 return new polo::PoloniexPriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"WEX", {nullptr, nullptr, "wexPusherKey", "wexPusherCluster", "wexPusherUrl"},
             [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new wex::WexPusherClient(m_log, this);
                 return new wex::WexPriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"HUOBI", {nullptr, "huobiWebSocketUrl"}, [&](const QString &feed) -> cxdata::ExchangePriceHistoryHandler * {
                 auto *client = new huobi::HuobiApiClient(m_log, this);
                 return new huobi::HuobiPriceHistoryHandler(m_log, client, feed, provider, this);
             }},
            {"ETHFINEX", {"ethfinexRestUrl", "ethfinexWebSocketUrl"},
             bitfinexFamily("https://api.ethfinex.com/v2", "wss://api.ethfinex.com/ws/2")},
        };
        // clang-format on
        for (const FeedEntry &entry : feeds) {
            // One text serves as the handler's feed name and as the mediator's key, so the two
            // cannot differ.
            const QString name = QString::fromLatin1(entry.name);
            const fx::DataFeed feed(name);
            cxdata::ExchangePriceHistoryHandler *handler = entry.make(name);
            // Done before the handler is registered, so that the mediator cannot send it a request
            // while it still has addresses the settings are about to replace.
            applyEndpoints(entry.endpoints, handler);
            m_priceHistoryMediator->registerHandler(handler, feed);
            // Runs in table order, and that order sets the session's list. Moving a row therefore
            // moves the feed there too.
            m_rpClient->addDataFeed(feed);
        }
    }

    // Without a default label, a compiler that checks enum switches can point here when a broker
    // type is added.
    switch (broker) {
    case BrokerType::Oanda:
        m_priceHistoryMediator->setDefaultDataFeed(fx::DataFeed(QStringLiteral("OANDA")));
        break;
    case BrokerType::Iex:
        m_priceHistoryMediator->setDefaultDataFeed(fx::DataFeed(QStringLiteral("IEX")));
        break;
    case BrokerType::Crypto:
        // The same feed as the first row of the table above, which the session takes as its
        // default. The two should change together.
        m_priceHistoryMediator->setDefaultDataFeed(fx::DataFeed(QStringLiteral("GDAX")));
        break;
    case BrokerType::Fxcm:
    case BrokerType::Unset:
        // An unset broker type is treated like FXCM.
        m_priceHistoryMediator->setDefaultDataFeed(fx::DataFeed(QStringLiteral("FXCM")));
        break;
    }

    // Starts without alarms; delayedInitialize() loads them once the event loop runs.
    m_priceAlertModel = new PriceAlertModel(m_priceHistoryMediator, this);
    connect(m_priceAlertModel, &PriceAlertModel::priceAlertTriggered, this,
            &OrvaneApplication::onPriceAlertTriggered);

    // The end comes in two steps: lastWindowClosed() logs out while events can still be processed,
    // and shutdown() saves and waits when the application is about to quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &OrvaneApplication::shutdown);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &OrvaneApplication::lastWindowClosed);

    // Connected before readSettings(), because the stored font size reaches the application
    // through this signal.
    connect(m_settings, &OrvaneSettings::fontSizeChanged, this, &OrvaneApplication::setFontSize);

    networkAccessManager();

    // Here the tracker learns only who the application is. readSettings() adds the endpoint, the
    // ids and the switch, and delayedInitialize() starts it.
    tlm::GoogleAnalytics *tracker = tlm::GoogleAnalytics::instance();
    tracker->setNetworkAccessManager(networkAccessManager());
    tracker->setApplicationName(kApplicationName);
    tracker->setApplicationId(QStringLiteral(ORVANE_APPLICATION_ID));
    tracker->setApplicationVersion(kApplicationVersion);

    // Comes after the price server, the crypto session, its profile and the font connection, since
    // each of them receives something from the file.
    readSettings();

    // The names are set before the broker signals below are connected, as their slots look the
    // sounds up by id.
    fillSoundTable();

    // The crypto session was connected to the same slot above, so in the crypto build either
    // session can trigger the connect and disconnect sounds.
    connect(m_forexConnect, &QForexConnect::updateSessionStatusChanged, this, &OrvaneApplication::sessionStatusChanged);
    // A trade that opens is heard, not the rows a login or a reconnection reads in again.
    ForexConnectTableModel *tables = m_forexConnect->client()->tableModel();
    connect(tables, &ForexConnectTableModel::tradeOpened, this, &OrvaneApplication::notifyTrade);
    connect(tables->tradeTableModel(), &TradeTableModel::removed, this, &OrvaneApplication::notifyCloseTrade);
    connect(m_forexConnect, &QForexConnect::orderCompleted, this, &OrvaneApplication::orderCompleted);
    connect(m_forexConnect, &QForexConnect::orderFailed, this, &OrvaneApplication::orderFailed);
    // Taken from the mediator, unlike the completed and failed orders, which come straight from
    // the broker session.
    connect(m_ordersMediator, &cxdata::trading::OrdersMediator::orderUpdated, this, &OrvaneApplication::orderModified);
    connect(m_forexConnect, &QForexConnect::orderRequestError, this, &OrvaneApplication::onOrderRequestError);
    connect(m_forexConnect, &QForexConnect::marketDataSnapshotError, this,
            &OrvaneApplication::onMarketDataSnapshotError);

    m_applicationActions = new ApplicationActions(AppCore::services(), OrvaneMainWindow::productName(), this);
    m_applicationActions->setApplicationTitle(OrvaneMainWindow::applicationTitle());
    connect(m_applicationActions, &ApplicationActions::restartRequested, this, &OrvaneApplication::restart);

    // The windows see one session: the crypto session in the crypto build, else the broker's.
    // What it can do is asked once, here; the windows read the answer, never the broker type.
    ITradingSession *session = broker == BrokerType::Crypto ? static_cast<ITradingSession *>(m_rpClient)
                                                           : static_cast<ITradingSession *>(m_forexConnect);
    // The session and the mediators must be in the facade before the first window is made, because
    // createOrvaneMainWindow() passes the facade's services to the window's constructor.
    m_core->setSession(session);
    AppCore::setCapabilities(session->capabilities());
    m_core->setBrokerWidgetFactory(m_brokerWidgetFactory);
    m_core->setMediators(m_priceHistoryMediator, m_ordersMediator, m_positionsMediator);
    m_core->setPriceAlertModel(m_priceAlertModel);
    m_core->setApplicationActions(m_applicationActions);

    // A zero timer fires on the first pass of the event loop, after the code that called
    // initialize() has gone on with its start.
    QTimer::singleShot(0, this, &OrvaneApplication::delayedInitialize);
}

void OrvaneApplication::delayedInitialize()
{
    // The running heartbeat marks that this method has already been through. A second call would
    // otherwise start the tracker and load the alarms again.
    if (m_heartbeatTimer.isActive())
        return;

    tlm::GoogleAnalytics *tracker = tlm::GoogleAnalytics::instance();
    // Started before the first event is sent; its endpoint and ids were set during initialize().
    tracker->start();
    tracker->sendEvent(QStringLiteral("App"), QStringLiteral("Opened"), QString(), -1);

    // Full-second accuracy is enough here, and it lets the system wake up less often.
    m_heartbeatTimer.start(kHeartbeatMs, Qt::VeryCoarseTimer, this);

    if (m_priceAlertModel)
        m_priceAlertModel->loadAlarms(settingsFile(QStringLiteral("alarms.ini")));

    // Off unless the settings file enables it. The address was set in readSettings() and the port
    // is set here, both before the server starts to listen.
    if (m_settings->enablePriceStreamServer()) {
        m_priceStreamServer->setPort(m_settings->priceStreamServerPort());
        m_priceStreamServer->start();
    }
}

void OrvaneApplication::timerEvent(QTimerEvent *event)
{
    // The event carries only an id. Timers other than the heartbeat are left to the base class.
    if (event->timerId() == m_heartbeatTimer.timerId()) {
        tlm::GoogleAnalytics::instance()->sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"), QString(), -1);
        return;
    }
    QObject::timerEvent(event);
}

// Also the slot for the facade's request for a further window, and usable only after initialize().
// The window has no parent: it is tracked by a QPointer, and the destructor deletes it if it is
// still there.
OrvaneMainWindow *OrvaneApplication::createOrvaneMainWindow()
{
    tlm::GoogleAnalytics::instance()->sendScreenView(QStringLiteral("Main Window"));

    // Every window is handed the services the facade gathers, its shell among them.
    auto *window = new OrvaneMainWindow(AppCore::services(), m_forexConnect);
    window->setLog(m_log);
    window->setLogModel(m_logModel);

    // Tested before the window joins the list, so only the first one asks for a login. The zero
    // timer lets the window appear first, and with the window as its context it does nothing if
    // the window is gone by then.
    if (AppCore::brokerType() == BrokerType::Fxcm && m_mainWindowsList.isEmpty())
        QTimer::singleShot(0, window, &OrvaneMainWindow::loginFirst);

    // The newest window goes to the front; shutdown() relies on this order when it walks the list
    // backwards.
    m_mainWindowsList.prepend(QPointer<OrvaneMainWindow>(window));
    m_core->addMainWindow(window);

    window->show();
    // Showing a window does not by itself put it above the others or give it the keyboard, so both
    // are requested.
    window->raise();
    window->activateWindow();
    return window;
}

void OrvaneApplication::lastWindowClosed()
{
    // Queued telemetry is sent now, while the event loop can still carry it.
    tlm::GoogleAnalytics::instance()->flush();
    if (m_priceStreamServer)
        m_priceStreamServer->shutdown();

    if (!m_forexConnect)
        return;
    const SessionState state = m_forexConnect->sessionState();
    // A session that has already ended would send no further disconnected signal, and the dialog
    // would stand there for the full 30 seconds.
    if (state == SessionState::Disconnected || state == SessionState::SessionLost)
        return;

    auto *dialog = new LogoutDialog;
    // The dialog deletes itself once closed. The timer below uses it as its context, so a timeout
    // after an early logout finds no receiver and does nothing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStatusMessage(tr("Waiting for logout to complete."));
    // Two things can end the wait, whichever comes first: the session reports that it is
    // disconnected, or the time limit passes.
    connect(m_forexConnect, &QForexConnect::disconnected, dialog, &LogoutDialog::close);
    QTimer::singleShot(kLogoutWaitMs, dialog, &LogoutDialog::close);
    m_forexConnect->shutdown();
    // Runs an event loop of its own, in which the broker's answer to the logout can arrive, and
    // returns when the dialog closes.
    dialog->exec();
}

// Runs on aboutToQuit. It saves the settings and alarms, closes the windows and waits for pool
// tasks, all before the destructor takes the objects away.
void OrvaneApplication::shutdown()
{
    // Tested before the list is cleaned, so entries of windows already deleted still count and the
    // settings are saved. A run that never opened a window leaves the settings file as it was.
    if (!m_mainWindowsList.isEmpty()) {
        writeSettings();
        cleanupMainWindows();
        // Oldest first: the list is newest first.
        const QList<QPointer<OrvaneMainWindow>> windows = m_mainWindowsList;
        // Walks a copy and checks each pointer again, because closing one window may delete
        // another or change the member list.
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            if (OrvaneMainWindow *window = it->data())
                window->close();
        }
    }

    if (m_priceAlertModel)
        m_priceAlertModel->saveAlarms(settingsFile(QStringLiteral("alarms.ini")));

    // The wait has no time limit: tasks still running in the global pool finish before the objects
    // they may use are deleted.
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->activeThreadCount() > 0)
        pool->waitForDone(-1);
}

void OrvaneApplication::restart()
{
    QApplication::closeAllWindows();
    // The new process does not depend on this one and outlives it. It starts without arguments, so
    // those of the present run are not passed on.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

void OrvaneApplication::setTheme(const ChartColorScheme &scheme)
{
    // The facade emits its themeChanged(), which this object forwards as its own.
    AppCore::changeTheme(scheme);
}

void OrvaneApplication::alertMessage(QString message)
{
    m_log->info(message);
    playSound(soundFileName(AlertSound));
}

// Does the same as alertMessage(), but builds the text from the event first.
void OrvaneApplication::onPriceAlertTriggered(PriceAlertEvent event)
{
    m_log->info(alertText(event, QLocale()));
    playSound(soundFileName(AlertSound));
}

// Receives the state changes of both sessions. Only a completed connection and a regular
// disconnection are reported and heard.
void OrvaneApplication::sessionStatusChanged(cxdata::session::SessionState status)
{
    tlm::GoogleAnalytics *tracker = tlm::GoogleAnalytics::instance();
    switch (status) {
    case SessionState::Connected:
        tracker->sendEvent(QStringLiteral("Broker"), QStringLiteral("Connected"), AppCore::brokerName(AppCore::brokerType()), -1);
        playSound(soundFileName(ConnectSound));
        // Sends the event at once instead of leaving it queued; the disconnect case does not do
        // this.
        tracker->flush();
        break;
    case SessionState::Disconnected:
        tracker->sendEvent(QStringLiteral("Broker"), QStringLiteral("Disconnected"), AppCore::brokerName(AppCore::brokerType()), -1);
        playSound(soundFileName(DisconnectSound));
        break;
    // SessionLost ends here too, with neither a sound nor an event.
    default:
        break;
    }
}

void OrvaneApplication::notifyTrade()
{
    playSound(soundFileName(TradeSound));
}

// Follows the removal of a row from the trade table, whereas notifyTrade() follows a signal of its
// own for opened trades.
void OrvaneApplication::notifyCloseTrade()
{
    playSound(soundFileName(CloseTradeSound));
}

// The ids are there to match the signal; the sound is the same for every order.
void OrvaneApplication::orderCompleted(QString requestId, QString orderId)
{
    Q_UNUSED(requestId);
    Q_UNUSED(orderId);
    playSound(soundFileName(OrderCompleteSound));
}

void OrvaneApplication::orderFailed(QString requestId, QString error)
{
    Q_UNUSED(requestId);
    Q_UNUSED(error);
    playSound(soundFileName(OrderFailSound));
}

void OrvaneApplication::orderModified(cxdata::trading::Order order)
{
    Q_UNUSED(order);
    playSound(soundFileName(OrderModifiedSound));
}

// Goes to the program's own log, unlike the snapshot error below, which goes to Qt's warning
// output.
void OrvaneApplication::onOrderRequestError(QString error)
{
    m_log->error(error);
}

void OrvaneApplication::onMarketDataSnapshotError(QString error)
{
    // Without noquote() the debug stream would put both texts in quotation marks.
    qWarning().noquote() << tr("Market Snapshot Error") << error;
}

void OrvaneApplication::setFontSize(double pointSize)
{
    // Only a real size: "no size chosen" (0) and damaged values leave the font alone, and a
    // NaN or huge value must never reach the integer conversion.
    if (!std::isfinite(pointSize) || pointSize < 1.0 || pointSize > 1000.0)
        return;
    // A default QFont is the application's present font, so the family and style stay and only the
    // size changes.
    QFont font;
    // The fraction is cut off, not rounded: 9.5 and 9.9 both give 9.
    font.setPointSize(int(pointSize));
    QApplication::setFont(font);
}

// Reads this one key ahead of the rest. When it is absent or empty, the settings object keeps the
// locale it has.
void OrvaneApplication::readLocale()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    const QString name = settings.value(QStringLiteral("internationalization/localization/name")).toString();
    if (!name.isEmpty())
        m_settings->setLocale(name);
}

// Passes the stored values to the objects made in initialize(). Every group opened must be closed
// again, or the keys that follow would be looked up inside it.
void OrvaneApplication::readSettings()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);

    // Called while no group is open, so the network manager's keys are found from the top of the
    // file.
    networkAccessManager()->readSettings(settings, settingsPath());

    tlm::GoogleAnalytics *tracker = tlm::GoogleAnalytics::instance();
    settings.beginGroup(QStringLiteral("telemetry"));
    const bool telemetryEnabled = settings.value(QStringLiteral("enabled"), true).toBool();
    // Text that is not a UUID gives a null id, as an absent key does, and a new one is made.
    // writeSettings() stores it, so later runs keep the same id.
    QUuid clientId(settings.value(QStringLiteral("clientId")).toString());
    if (clientId.isNull())
        clientId = QUuid::createUuid();
    tracker->setEndpoint(httpUrlSetting(settings, QStringLiteral("endpoint")));
    tracker->setTrackingId(settings.value(QStringLiteral("trackingId")).toString());
    tracker->setClientId(clientId);
    // Switched on or off last, when the endpoint and both ids are in place.
    tracker->setEnabled(telemetryEnabled);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("quotesCount"));
    for (const auto &key : quotesCountKeys())
        m_settings->setQuotesCount(key.first, settings.value(key.second, kDefaultQuotesCount).toInt());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("display"));
    // Goes through the facade, so its theme signal is sent as for a change made while the program
    // runs.
    setTheme(ChartColorScheme(settings.value(QStringLiteral("style"), kDefaultColorScheme).toInt()));
    // Only a stored size is passed on. Without the key the settings object is not touched and the
    // application keeps the font it started with.
    if (settings.contains(QStringLiteral("fontSize")))
        m_settings->setFontSize(settings.value(QStringLiteral("fontSize")).toDouble());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("drawings"));
    // The fallback is the value the settings object already has, so its own default stays the only
    // one.
    m_settings->setStayInDrawingMode(
        settings.value(QStringLiteral("stayInDrawingMode"), m_settings->stayInDrawingMode()).toBool());
    m_settings->setMagnetEnabled(settings.value(QStringLiteral("magnetEnabled"), true).toBool());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("save"));
    m_settings->setAutosave(settings.value(QStringLiteral("autoSave"), true).toBool());
    // A stored 0 becomes 10 here, so the autosave timer never gets an interval of zero.
    m_settings->setSaveInterval(intervalSetting(settings, QStringLiteral("saveInterval"), kDefaultSaveInterval));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("workspace"));
    m_settings->setAutoloadWorkspace(settings.value(QStringLiteral("restoreLast"), true).toBool());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("StreamingAPI/Server"));
    m_settings->setEnablePriceStreamServer(settings.value(QStringLiteral("Enable"), false).toBool());
    m_settings->setPriceStreamServerPort(portSetting(settings, QStringLiteral("Port"), kDefaultWebApiPort));
    if (m_priceStreamServer) {
        // The address is read here but writeSettings() does not write it, so a value entered by
        // hand stays in the file.
        m_priceStreamServer->setListenAddress(
            cxapi::web::listenAddressFromSetting(settings.value(QStringLiteral("Address")).toString()));
    }
    settings.endGroup();

    // All groups are closed at this point, so the session reads its keys from the top level.
    if (m_rpClient)
        m_rpClient->readCatalogueSettings(settings);
    // The crypto session exists for every broker type, but its subscriptions are read only in the
    // crypto build.
    if (AppCore::brokerType() == BrokerType::Crypto && m_rpProfile)
        m_rpProfile->readSubscriptions(settingsFile(QStringLiteral("rpx_practice.ini"), QStringLiteral("accounts.d")));
}

// The counterpart of readSettings(). The telemetry switch, endpoint and tracking id are read there
// but not written here, and QSettings leaves such keys in the file as they are.
void OrvaneApplication::writeSettings()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);

    // Also stores an id that was newly made in this run, which is what keeps it the same at the
    // next start.
    settings.setValue(QStringLiteral("telemetry/clientId"), tlm::GoogleAnalytics::instance()->clientId());
    settings.remove(QStringLiteral("paths/configLocation"));

    const QString localeKey = QStringLiteral("internationalization/localization/name");
    // No chosen locale means no key, so that readLocale() leaves the settings object alone at the
    // next start.
    if (m_settings->locale().isEmpty())
        settings.remove(localeKey);
    else
        settings.setValue(localeKey, m_settings->locale());

    settings.beginGroup(QStringLiteral("quotesCount"));
    for (const auto &key : quotesCountKeys())
        settings.setValue(key.second, m_settings->quotesCount(key.first));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("display"));
    settings.setValue(QStringLiteral("style"), AppCore::currentColorScheme().scheme());
    // Zero stands for no chosen size. The key is then removed, because readSettings() takes its
    // mere presence as a choice.
    if (m_settings->fontSize() > 0)
        settings.setValue(QStringLiteral("fontSize"), m_settings->fontSize());
    else
        settings.remove(QStringLiteral("fontSize"));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("drawings"));
    settings.setValue(QStringLiteral("stayInDrawingMode"), m_settings->stayInDrawingMode());
    settings.setValue(QStringLiteral("magnetEnabled"), m_settings->magnetEnabled());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("save"));
    settings.setValue(QStringLiteral("autoSave"), m_settings->autosave());
    settings.setValue(QStringLiteral("saveInterval"), m_settings->saveInterval());
    settings.endGroup();

    // Written by its full path; it is the same key that readSettings() finds inside the group
    // "workspace".
    settings.setValue(QStringLiteral("workspace/restoreLast"), m_settings->autoloadWorkspace());

    settings.beginGroup(QStringLiteral("StreamingAPI/Server"));
    settings.setValue(QStringLiteral("Enable"), m_settings->enablePriceStreamServer());
    settings.setValue(QStringLiteral("Port"), int(m_settings->priceStreamServerPort()));
    settings.endGroup();

    // Writes the changes to disk now, before the subscriptions go to their own file.
    settings.sync();

    // The same condition and file as in readSettings(), so that what is saved here is what the
    // next start loads.
    if (AppCore::brokerType() == BrokerType::Crypto && m_rpProfile)
        m_rpProfile->writeSubscriptions(settingsFile(QStringLiteral("rpx_practice.ini"), QStringLiteral("accounts.d")));
}

// Cleans the list first, so the result has no null entries; the newest window comes first. The
// plain pointers are good only while the windows live, so callers should not keep them.
QList<OrvaneMainWindow *> OrvaneApplication::mainWindows()
{
    cleanupMainWindows();
    QList<OrvaneMainWindow *> windows;
    for (const QPointer<OrvaneMainWindow> &window : qAsConst(m_mainWindowsList))
        windows.append(window.data());
    return windows;
}

void OrvaneApplication::cleanupMainWindows()
{
    // A QPointer turns null when its window is deleted, so comparing with a null one finds exactly
    // the entries of windows that are gone.
    m_mainWindowsList.removeAll(QPointer<OrvaneMainWindow>());
}

// Links the sound ids the slots above ask for to plain file names without a folder. A slot with a
// new sound id needs its entry here.
void OrvaneApplication::fillSoundTable()
{
    AppCore::setSoundFileName(ConnectSound, QStringLiteral("connect.wav"));
    AppCore::setSoundFileName(DisconnectSound, QStringLiteral("disconnect.wav"));
    AppCore::setSoundFileName(AlertSound, QStringLiteral("alert.wav"));
    AppCore::setSoundFileName(OrderCompleteSound, QStringLiteral("order-complete.wav"));
    AppCore::setSoundFileName(OrderFailSound, QStringLiteral("order-fail.wav"));
    AppCore::setSoundFileName(OrderModifiedSound, QStringLiteral("order-modified.wav"));
    AppCore::setSoundFileName(TradeSound, QStringLiteral("trade.wav"));
    AppCore::setSoundFileName(CloseTradeSound, QStringLiteral("close-trade.wav"));
}

// The static helpers every subsystem knows by the controller's name; the values are the
// facade's, so lower code that asks the facade sees the same.

OrvaneApplication *OrvaneApplication::instance()
{
    // Gives null when the facade has no controller or one of another class.
    return qobject_cast<OrvaneApplication *>(AppCore::controller());
}

int OrvaneApplication::brokerType()
{
    return int(AppCore::brokerType());
}

// Must be called before initialize(), which builds everything to suit the type. The number is
// converted to the enum without a check, so it has to be one of its values.
void OrvaneApplication::setBrokerType(int type)
{
    AppCore::setBrokerType(BrokerType(type));
}

QString OrvaneApplication::brokerName(int type)
{
    return AppCore::brokerName(BrokerType(type));
}

bool OrvaneApplication::isNotificationsEnabled()
{
    return AppCore::isNotificationsEnabled();
}

void OrvaneApplication::setNotificationsEnabled(bool enabled)
{
    AppCore::setNotificationsEnabled(enabled);
}

void OrvaneApplication::playSound(const QString &fileName)
{
    AppCore::playSound(fileName);
}

QString OrvaneApplication::soundFileName(int soundId)
{
    return AppCore::soundFileName(soundId);
}

PriceAlertModel *OrvaneApplication::priceAlertModel()
{
    // The facade hands the model out under a more general type. The cast back gives null if there
    // is no model or it is of another class.
    return qobject_cast<PriceAlertModel *>(AppCore::priceAlertModel());
}

// The manager belongs to the facade; the destructor has it deleted there once the windows are
// gone.
NetworkAccessManager *OrvaneApplication::networkAccessManager()
{
    return AppCore::networkAccessManager();
}

// Static, so start-up code can choose the folder before the controller exists. The constructor
// then keeps that choice.
void OrvaneApplication::setSettingsPath(const QString &path)
{
    AppCore::setSettingsPath(path);
}

void OrvaneApplication::setSharePath(const QString &path)
{
    AppCore::setSharePath(path);
}

QString OrvaneApplication::settingsPath(const QString &subfolder)
{
    return AppCore::settingsPath(subfolder);
}

QString OrvaneApplication::sharePath(const QString &subfolder)
{
    return AppCore::sharePath(subfolder);
}

// Called without arguments it names the main settings file, which readLocale(), readSettings() and
// writeSettings() open. The alarms and the crypto subscriptions pass names of their own.
QString OrvaneApplication::settingsFile(const QString &fileName, const QString &subfolder)
{
    return AppCore::settingsFile(fileName, subfolder);
}

QString OrvaneApplication::downloadsLocation()
{
    return AppCore::downloadsLocation();
}

QString OrvaneApplication::downloadsLocation(const QString &platformLocation, const QString &homeFolder)
{
    return AppCore::downloadsLocation(platformLocation, homeFolder);
}

QStringList OrvaneApplication::pluginDirectories()
{
    return AppCore::pluginDirectories();
}

QStringList OrvaneApplication::scriptDirectories()
{
    return AppCore::scriptDirectories();
}

QStringList OrvaneApplication::indicatorDirectories()
{
    return AppCore::indicatorDirectories();
}

QStringList OrvaneApplication::templateDirectories()
{
    return AppCore::templateDirectories();
}

// writeSettings() saves the number of this scheme under "display/style", and readSettings() turns
// it back into a scheme at the next start.
ChartColorScheme OrvaneApplication::currentColorScheme()
{
    return AppCore::currentColorScheme();
}

// The moc code copies the slot arguments by value, so it must see the full types above.
#include "moc_orvaneapplication.cpp"
