/*
 * Drives the program's start-up controller from outside: each test writes a settings file, starts
 * a controller for one broker type, acts on it, and checks the services, windows, stored settings,
 * sounds or telemetry that result. The controller is held by a local pointer and must be gone
 * before the next test, because settings paths, sounds played, font, locale and facade are shared
 * by the whole process. Tests that restart the program destroy one controller before creating the
 * next. Stored values are checked by reopening the INI files, sounds through a recorder that
 * replaces the real player, and broker events by emitting session signals or changing table
 * models.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "app/actions/applicationactions.h"
#include "app/facade/appcore.h"
#include "app/facade/soundeffects.h"
#include "app/settings/orvanesettings.h"
#include "app/telemetry/googleanalytics.h"
#include "app/telemetry/googleanalyticsprivate.h"
#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/scriptedsession.h"
#include "core/chartmagnet.h"
#include "exchanges/adapters/binance/binanceapiclient.h"
#include "exchanges/adapters/binance/binancepricehistoryhandler.h"
#include "exchanges/adapters/bitfinex/bitfinexapiclient.h"
#include "exchanges/adapters/bitfinex/bitfinexpricehistoryhandler.h"
#include "exchanges/adapters/bitstamp/bitstampapiclient.h"
#include "exchanges/adapters/bitstamp/bitstamppricehistoryhandler.h"
#include "exchanges/adapters/common/exchangepricehistoryhandler.h"
#include "exchanges/adapters/gdax/gdaxpricehistoryhandler.h"
#include "exchanges/adapters/gemini/gempricehistoryhandler.h"
#include "exchanges/adapters/hitbtc/hitbtcpricehistoryhandler.h"
#include "exchanges/adapters/huobi/huobipricehistoryhandler.h"
#include "exchanges/adapters/okex/okexpricehistoryhandler.h"
#include "exchanges/adapters/poloniex/poloniexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpricehistoryhandler.h"
#include "exchanges/adapters/wex/wexpusherclient.h"
#include "exchanges/clients/binance/binanceqt.h"
#include "exchanges/clients/bitfinex/websocketfeed.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"
#include "exchanges/clients/gdax/client.h"
#include "exchanges/clients/gdax/websocketfeed.h"
#include "exchanges/clients/gemini/geminiqt.h"
#include "exchanges/clients/hitbtc/hitbtcqt.h"
#include "exchanges/clients/huobi/huobiqt.h"
#include "exchanges/clients/okex/okexqt.h"
#include "exchanges/clients/poloniex/poloniexqt.h"
#include "exchanges/clients/pusher/pusher.h"
#include "exchanges/clients/rp/rpclient.h"
#include "mainwindow/orvanemainwindow.h"
#include "marketdata/candlestream.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/ordersmediator.h"
#include "marketdata/pricehistorymediator.h"
#include "startup/orvaneapplication.h"
#include "studies/pricealertmodel.h"
#include "support/sessioncapabilities.h"
#include "support/testhome.h"
#include "trading_gui/fxcmbrokerwidgetfactory.h"
#include "trading_gui/logindialog.h"
#include "trading_gui/rpbrokerwidgetfactory.h"
#include "webapi/pricestreamserver.h"
#include "webapi/requesthandlerfactory.h"

using cxdata::marketdata::DataIntervalType;
using cxdata::session::SessionState;

// Reads one address (or Pusher setting) of a feed from the client it reaches.
using EndpointProbe = std::function<QString(cxdata::ExchangePriceHistoryHandler *)>;
// QTest::addColumn and QFETCH carry values through QVariant, which needs the type declared to the
// meta-object system. With it a data row can hold a function, so one test body can read a
// different client for each feed.
Q_DECLARE_METATYPE(EndpointProbe)

namespace {

// Keeps the order of the feeds, so comparing the result with a literal list checks the sorting or
// the order of registration as well as the membership.
QStringList feedNames(const QVector<fx::DataFeed> &feeds)
{
    QStringList names;
    for (const fx::DataFeed &feed : feeds)
        names.append(feed.name());
    return names;
}

QString configIni()
{
    return OrvaneApplication::settingsFile();
}

// Merges the values into the settings file: keys that are already there and not named here
// survive. The settings object is destroyed on return, which writes the file out, so a controller
// started afterwards finds the values. Call it before startController().
void writeConfig(const QMap<QString, QVariant> &values)
{
    QSettings settings(configIni(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Replaces the whole file with literal text, unlike writeConfig(), which merges. It is used where
// the exact stored form matters, such as a port written as letters or a line a user typed by hand.
void writeRawConfig(const QByteArray &text)
{
    QFile file(configIni());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The sounds the controller played, by file name.
QStringList &soundsPlayed()
{
    // A static inside the function is created on first use and lives for the whole run, so the
    // recorder installed in initTestCase() can append to it from any test. cleanup() empties it
    // between tests.
    static QStringList played;
    return played;
}

// Gives the engine behind the analytics singleton for reading its state and queue. Callers use it
// while a controller is running.
const tlm::GoogleAnalyticsPrivate *telemetry()
{
    return tlm::GoogleAnalytics::instance()->engine();
}

// Joins category, action and label of the newest hit with slashes. An event without a label keeps
// its trailing slash, as in "App/Opened/". An empty queue gives a null string, whereas a queued
// hit without parameters gives "//", so tests that read events set a tracking id first.
QString lastEvent()
{
    const QList<tlm::Hit> &hits = telemetry()->queuedHits();
    if (hits.isEmpty())
        return QString();
    const QMap<QString, QVariant> &p = hits.last().parameters;
    return QStringList{p.value(QStringLiteral("ec")).toString(), p.value(QStringLiteral("ea")).toString(),
                       p.value(QStringLiteral("el")).toString()}
        .join(QLatin1Char('/'));
}

// Searches the controller's whole object tree, since findChildren() descends through all levels by
// default, and returns the first handler with exactly this feed name. The result is null when no
// handler carries the name. The handler stays owned by the tree, so the pointer is good only while
// the controller lives.
cxdata::ExchangePriceHistoryHandler *feedHandler(QObject *controller, const QString &feed)
{
    const auto handlers = controller->findChildren<cxdata::ExchangePriceHistoryHandler *>();
    for (cxdata::ExchangePriceHistoryHandler *handler : handlers) {
        if (handler->feedName() == feed)
            return handler;
    }
    return nullptr;
}

// The cast is not checked at run time: the caller has to pair the feed name with the right handler
// class. Two feeds can share one class; the BITFINEX and ETHFINEX rows both use
// BitfinexPriceHistoryHandler.
template<class Handler>
Handler *as(cxdata::ExchangePriceHistoryHandler *handler)
{
    return static_cast<Handler *>(handler);
}

// A Pusher feed's key, cluster and service address, as its next connection uses them.
QString pusherSettings(bstamp::PusherTradeClient *client)
{
    // The four-string arg() call fills %1 to %4 in one pass and leaves %5 for the port. With no
    // cluster set, the key and the address end up separated by two spaces, which is why some
    // expected strings in the endpoint table contain a double space.
    const cxr::pusher::Pusher *pusher = client->pusher();
    return QStringLiteral("%1 %2 %3://%4:%5")
        .arg(client->applicationKey(), client->cluster(), pusher->scheme(), pusher->host())
        .arg(pusher->port());
}

// A started controller: constructed, wired, and its delayed start-up run.
std::unique_ptr<OrvaneApplication> startController(int brokerType)
{
    // The type is a static setting made before the constructor runs, so that construction and
    // initialize() both happen under the chosen type. The single processEvents() call then
    // delivers what initialize() queued; without it the checks on the alerts file, the opening
    // telemetry hit and the web API would look too early.
    OrvaneApplication::setBrokerType(brokerType);
    std::unique_ptr<OrvaneApplication> app(new OrvaneApplication);
    app->initialize();
    QCoreApplication::processEvents();
    return app;
}

} // namespace

// Holds the fixture for all tests: one temporary home and one folder of stub sounds for the whole
// run, with a fresh configuration folder for each test. The slots named with a _data suffix supply
// the rows for the test of the same name.
class tst_orvaneapplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cryptoTypeRegistersEveryExchange();
    void facadeShowsTheControllersServices();
    void symbolRecordProviderEndsWithTheController();
    void otherBrokerTypes_data();
    void otherBrokerTypes();
    void sessionsAnswerTheirCapabilities_data();
    void sessionsAnswerTheirCapabilities();
    void brokerTypeZeroLogsInFromTheFirstWindowOnly();
    void freshConfigHoldsEveryDefault();
    void secondStartReadsWhatTheFirstWrote();
    void damagedValuesFallBack_data();
    void damagedValuesFallBack();
    void handWrittenTelemetryOffIsKept();
    void remoteEndpointsComeFromTheSettingsFile();
    void exchangeEndpointSettings_data();
    void exchangeEndpointSettings();
    void cryptowatchSettingReachesEveryFeed();
    void shutdownWithoutWindowsWritesNoSettings();
    void shutdownClosesOldestFirst();
    void fontSize_data();
    void fontSize();
    void sameThemeSignalsOnce();
    void soundTable_data();
    void soundTable();
    void everySoundShipsAndLoads_data();
    void everySoundShipsAndLoads();
    void sessionStates_data();
    void sessionStates();
    void notificationSounds_data();
    void notificationSounds();
    void reloadedTradesPlayNoTradeSound();

private:
    // Held by pointer so that it is created in initTestCase(), once the application object exists,
    // and not together with the test object's other members.
    std::unique_ptr<TestHome> m_home;
    QString m_configFolder;
    QTemporaryDir m_share;
    // The application font as it was before any test changed it. cleanup() puts it back, and
    // freshConfigHoldsEveryDefault() compares against it to show that a start without a chosen
    // size leaves the font alone.
    QFont m_defaultFont;
};

void tst_orvaneapplication::initTestCase()
{
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
    QVERIFY(m_share.isValid());
    cxdata::registerMarketDataMetaTypes();
    // Tests close windows without running the main loop; a quit then would end every nested
    // loop the tests start later.
    QApplication::setQuitOnLastWindowClosed(false);
    // init() deletes this folder with all its contents before each test, so the path is asked for
    // only after the temporary home has been set up and found valid. Moving this line above the
    // two checks could aim that deletion at another folder.
    m_configFolder = OrvaneApplication::settingsPath();
    m_defaultFont = QApplication::font();
    // Replaces the real player with a recorder that notes only the file name, so nothing is
    // audible and the expected values don't depend on the temporary folder's path.
    AppCore::setSoundPlayer([](const QString &path) { soundsPlayed().append(QFileInfo(path).fileName()); });

    // Stub files under the names of the sound table. Four bytes are enough, because the recorder
    // takes the name from the path and doesn't open the file. The real wave files are examined
    // separately in everySoundShipsAndLoads().
    QDir sounds(m_share.path() + QStringLiteral("/sounds"));
    QVERIFY(sounds.mkpath(QStringLiteral(".")));
    const QStringList files = {"connect.wav", "disconnect.wav", "alert.wav", "order-complete.wav",
                               "order-fail.wav", "order-modified.wav", "trade.wav", "close-trade.wav"};
    for (const QString &name : files) {
        QFile file(sounds.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
}

void tst_orvaneapplication::init()
{
    // Every test starts from a fresh installation.
    QDir(m_configFolder).removeRecursively();
    // The path is set again for each test after the old folder is gone. Notifications are switched
    // back on because notificationSounds() has a row that turns this static switch off, and the
    // setting would otherwise carry over into later tests.
    OrvaneApplication::setSettingsPath(m_configFolder);
    OrvaneApplication::setNotificationsEnabled(true);
}

// Undoes the process-wide changes a test may have made: a started controller can apply magnet,
// locale and font from stored settings. The last check enforces the rule that a test's controller
// ends with the test; the tests meet it by holding the controller in a local unique_ptr, which is
// released even when a check fails and returns early.
void tst_orvaneapplication::cleanup()
{
    setChartMagnetEnabled(true);
    QLocale::setDefault(QLocale::c());
    QApplication::setFont(m_defaultFont);
    soundsPlayed().clear();
    QCOMPARE(OrvaneApplication::instance(), nullptr);
}

void tst_orvaneapplication::facadeShowsTheControllersServices()
{
    {
        // The inner scope decides when the controller dies. The null checks after the closing
        // brace depend on it having been destroyed there, and the candle stream, declared later,
        // is destroyed before the controller whose mediator it uses.
        auto app = startController(4);
        QCOMPARE(AppCore::controller(), app.get());
        QCOMPARE(AppCore::brokerType(), BrokerType::Crypto);
        QCOMPARE(app->globalSettings()->parent(), app.get());
        QCOMPARE(AppCore::settings(), app->globalSettings());
        QCOMPARE(AppCore::log(), app->log());
        QCOMPARE(AppCore::logModel(), app->logModel());
        QCOMPARE(AppCore::brokerWidgetFactory(), app->brokerWidgetFactory());
        QCOMPARE(AppCore::priceHistoryMediator(), app->priceHistoryMediator());
        // Charts make their candle streams through the facade, wired to that mediator.
        const std::unique_ptr<CandleStream> stream(AppCore::createCandleStream(nullptr));
        QCOMPARE(stream->mediator(), app->priceHistoryMediator());
        QCOMPARE(AppCore::ordersMediator(), app->ordersMediator());
        QCOMPARE(AppCore::positionsMediator(), app->positionsMediator());
        QCOMPARE(AppCore::priceAlertModel(), OrvaneApplication::priceAlertModel());
        QVERIFY(AppCore::priceAlertModel());
        QCOMPARE(AppCore::applicationActions(), app->applicationActions());
        // The crypto build's windows see the crypto session.
        QVERIFY(app->rpClient());
        QCOMPARE(AppCore::session(), static_cast<ITradingSession *>(app->rpClient()));

        OrvaneMainWindow *first = app->createOrvaneMainWindow();
        OrvaneMainWindow *second = app->createOrvaneMainWindow();
        // The list runs from the newest window to the oldest. Deleting a window directly takes it
        // out at once, with no event processing in between.
        QCOMPARE(AppCore::mainWindows(), (QList<QMainWindow *>{second, first}));
        delete second;
        QCOMPARE(AppCore::mainWindows(), QList<QMainWindow *>{first});
        // A window asks the facade for another; the controller makes it.
        AppCore::requestNewMainWindow();
        // Still one window right after the request and two a little later: the controller creates
        // the window from the event loop, not inside the call. A caller must not expect the new
        // window to exist when the request returns.
        QCOMPARE(AppCore::mainWindows().size(), 1);
        QTRY_COMPARE(AppCore::mainWindows().size(), 2);
    }
    // Nothing is reachable through the facade once the controller is gone.
    QCOMPARE(AppCore::instance(), nullptr);
    QCOMPARE(AppCore::settings(), nullptr);
    QCOMPARE(AppCore::priceHistoryMediator(), nullptr);
    QCOMPARE(AppCore::priceAlertModel(), nullptr);
    QCOMPARE(AppCore::session(), nullptr);
    QVERIFY(AppCore::mainWindows().isEmpty());
}

// The provider is shared by the crypto session and every exchange handler, all of which go
// with the controller after the event loop has ended; a deletion left to the loop would never
// run.
void tst_orvaneapplication::symbolRecordProviderEndsWithTheController()
{
    // Any one handler will do, since the provider is shared: a guarded pointer to it shows when
    // the last owner has let go.
    auto app = startController(4);
    auto *handler = app->findChild<cxdata::ExchangePriceHistoryHandler *>();
    QVERIFY(handler);
    // The handler keeps the provider to itself; a member pointer taken through a derived
    // class reads it without a cast.
    struct Peek : cxdata::ExchangePriceHistoryHandler {
        using cxdata::ExchangePriceHistoryHandler::symbolRecordProvider;
    };
    const auto providerOf = &Peek::symbolRecordProvider;
    const QPointer<QObject> provider((handler->*providerOf)().data());
    QVERIFY(provider);
    app.reset();
    // The answer is stored before the posted deletions are run and checked only afterwards. A
    // provider left to deleteLater() would still be alive at this point and make the value false,
    // and the next line then still frees it, so a failure here does not leave the object behind
    // for later tests.
    const bool deletedAtOnce = provider.isNull();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(deletedAtOnce);
}

void tst_orvaneapplication::cryptoTypeRegistersEveryExchange()
{
    // Hits carry the tracking id; without one they are queued empty.
    writeConfig({{QStringLiteral("telemetry/trackingId"), QStringLiteral("UA-0-1")}});
    auto app = startController(4);
    QCOMPARE(OrvaneApplication::instance(), app.get());
    cxdata::marketdata::PriceHistoryMediator *mediator = app->priceHistoryMediator();
    QVERIFY(mediator);
    // Twelve names in alphabetical order: the eleven exchanges and the broker's own feed. The list
    // of the relay session below holds just the eleven, in the order of registration, so the two
    // comparisons check different orderings.
    QCOMPARE(feedNames(mediator->dataFeeds()),
             (QStringList{"BINANCE", "BITFINEX", "BITSTAMP", "ETHFINEX", "FXCM", "GDAX", "GEMINI", "HITBTC", "HUOBI",
                          "OKEX", "POLONIEX", "WEX"}));
    QCOMPARE(mediator->defaultDataFeed().name(), QStringLiteral("GDAX"));
    // The relay session follows the exchanges in the order they were added.
    QCOMPARE(feedNames(app->rpClient()->dataFeeds()),
             (QStringList{"GDAX", "GEMINI", "BITSTAMP", "BITFINEX", "BINANCE", "OKEX", "HITBTC", "POLONIEX", "WEX",
                          "HUOBI", "ETHFINEX"}));
    QVERIFY(std::dynamic_pointer_cast<rp::RpBrokerWidgetFactory>(app->brokerWidgetFactory()));
    QVERIFY(app->ordersMediator());
    QVERIFY(app->positionsMediator());
    QVERIFY(OrvaneApplication::priceAlertModel());
    QVERIFY(app->applicationActions());
    // The same objects must be reachable by property name through the meta-object system and by
    // the C++ getter, so a renamed or dropped property shows up here.
    QCOMPARE(app->globalSettings(), app->property("globalSettings").value<OrvaneSettings *>());
    QCOMPARE(app->forexConnect(), app->property("forexConnect").value<QForexConnect *>());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Orvane Vexil"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("6.0.16"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Corvexa"));
    QCOMPARE(OrvaneMainWindow::applicationTitle(), QStringLiteral("Corvexa Orvane"));
    QCOMPARE(OrvaneMainWindow::productName(), QStringLiteral("Orvane"));

    // The delayed start-up ran: the alerts file exists and telemetry knows the start.
    QVERIFY(QFileInfo(m_configFolder + QStringLiteral("/alarms.ini")).isFile());
    QVERIFY(telemetry()->isStarted());
    QCOMPARE(lastEvent(), QStringLiteral("App/Opened/"));
    // The web API is off by default.
    QVERIFY(!app->priceStreamServer()->startRequested());

    // The broker session is disconnected, so the last window closes without a logout wait.
    OrvaneMainWindow *window = app->createOrvaneMainWindow();
    QVERIFY(window->isVisible());
    // Closing leaves the deletion of the window as a posted event. No event loop is running that
    // would handle it, so the deferred deletions are sent explicitly before the list is expected
    // to be empty.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(app->mainWindows().size(), 0);
}

// The broker types that run on the broker's own session instead of the crypto one. The default
// feed has its own column because its name can differ from the one registered feed: type 1 expects
// "OANDA" as default while the list holds just "FXCM".
void tst_orvaneapplication::otherBrokerTypes_data()
{
    QTest::addColumn<int>("brokerType");
    QTest::addColumn<QString>("defaultFeed");
    QTest::addColumn<bool>("stopsAddressTheirOwnOrder");
    QTest::newRow("FXCM broker") << 0 << "FXCM" << false;
    QTest::newRow("OANDA") << 1 << "OANDA" << true;
    QTest::newRow("IEX") << 3 << "IEX" << false;
}

void tst_orvaneapplication::otherBrokerTypes()
{
    QFETCH(int, brokerType);
    QFETCH(QString, defaultFeed);
    QFETCH(bool, stopsAddressTheirOwnOrder);
    auto app = startController(brokerType);
    QCOMPARE(feedNames(app->priceHistoryMediator()->dataFeeds()), QStringList{"FXCM"});
    QCOMPARE(app->priceHistoryMediator()->defaultDataFeed().name(), defaultFeed);
    // The relay client exists for these types too, but has no feeds, and the windows get the
    // broker session. The comparison casts to ITradingSession because the facade hands out the
    // interface, not the concrete class.
    QVERIFY(app->rpClient()->dataFeeds().isEmpty());
    QCOMPARE(AppCore::session(), static_cast<ITradingSession *>(app->forexConnect()));
    QVERIFY(std::dynamic_pointer_cast<FxcmBrokerWidgetFactory>(app->brokerWidgetFactory()));
    using Target = cxdata::trading::OrdersMediator::StopLimitTarget;
    // Only type 1 sends a stop or limit to an order of its own; for types 0 and 3 the change is
    // addressed to the entry order. A row of the table therefore fixes which order a later edit of
    // the stop would reach.
    QCOMPARE(app->ordersMediator()->stopLimitTarget(),
             stopsAddressTheirOwnOrder ? Target::OwnOrder : Target::EntryOrder);
}

void tst_orvaneapplication::sessionsAnswerTheirCapabilities_data()
{
    using Capability = cxdata::BrokerCapability;
    // The flags travel as a plain int, which needs no metatype of its own, and the test turns them
    // back into a flag set before comparing.
    QTest::addColumn<int>("brokerType");
    QTest::addColumn<int>("capabilities");
    // The forex broker deals: accounts, tickets and entry orders on its offered instruments at
    // its own live prices. The crypto session only quotes, each row naming symbol and feed.
    QTest::newRow("forex broker") << 0
                                  << int(Capability::EntryOrders | Capability::OrderTicket | Capability::BrokerAccounts
                                         | Capability::OfferedInstruments | Capability::DealingQuotes);
    QTest::newRow("crypto") << 4 << int(Capability::QuotesOnly | Capability::ChartSymbolRows);
}

// The root asks the program's session once and the windows read that answer; the test
// support's two sets (what the window tests set) are the sessions' own.
void tst_orvaneapplication::sessionsAnswerTheirCapabilities()
{
    QFETCH(int, brokerType);
    QFETCH(int, capabilities);
    const cxdata::BrokerCapabilities expected(capabilities);
    // Cleared first so that an answer left in the static facade by an earlier controller can't
    // pass for this one's. It is cleared again at the end, because the value would otherwise
    // outlive the controller and reach the next test.
    AppCore::setCapabilities({});
    {
        auto app = startController(brokerType);
        QCOMPARE(AppCore::session()->capabilities(), expected);
        QCOMPARE(AppCore::capabilities(), expected);
        QCOMPARE(expected, brokerType == 4 ? sessiontest::cryptoCapabilities() : sessiontest::brokerCapabilities());
        // The broker facade is there in the crypto build too, yet the windows see the crypto
        // session's answer.
        QCOMPARE(app->forexConnect()->capabilities(), sessiontest::brokerCapabilities());
        QCOMPARE(app->rpClient()->capabilities(), sessiontest::cryptoCapabilities());
    }
    AppCore::setCapabilities({});
}

void tst_orvaneapplication::brokerTypeZeroLogsInFromTheFirstWindowOnly()
{
    auto app = startController(0);
    // Nothing is remembered: the first window opens the login dialog and waits for the user;
    // no login is attempted on its own.
    QSignalSpy logins(app->forexConnect(), &QForexConnect::loginFailed);

    OrvaneMainWindow *first = app->createOrvaneMainWindow();
    // The dialog is opened from the event loop, so there must be none directly after the window is
    // created. Waiting for it afterwards, instead of processing events once, allows for the time
    // the queued call takes.
    QVERIFY(first->findChildren<LoginDialog *>().isEmpty()); // queued, not called
    QTRY_COMPARE(first->findChildren<LoginDialog *>().size(), 1);
    QVERIFY(first->findChild<LoginDialog *>()->isVisible());

    OrvaneMainWindow *second = app->createOrvaneMainWindow();
    // An absence can't be waited for with QTRY, so the loop runs for a fixed 100 ms to give a
    // wrongly queued second dialog the chance to appear. The counts below then show one dialog on
    // the first window and no failed login.
    QTest::qWait(100);
    QVERIFY(second->findChildren<LoginDialog *>().isEmpty());
    QCOMPARE(first->findChildren<LoginDialog *>().size(), 1);
    QCOMPARE(logins.count(), 0);

    QCOMPARE(app->mainWindows(), (QList<OrvaneMainWindow *>{second, first}));
    delete second;
    QCOMPARE(app->mainWindows(), QList<OrvaneMainWindow *>{first});
}

void tst_orvaneapplication::freshConfigHoldsEveryDefault()
{
    // A key the program is expected to drop is planted first. The check further down that it is
    // gone would prove nothing in a file that never had it.
    writeConfig({{QStringLiteral("paths/configLocation"), QStringLiteral("/somewhere/else")}});
    {
        auto app = startController(4);
        QVERIFY(tlm::GoogleAnalytics::instance()->engine()->isEnabled());
        QCOMPARE(QApplication::font(), m_defaultFont);
        // shutdown() saves the settings only when there is a window; without this one the file
        // would lack the defaults checked below, as shutdownWithoutWindowsWritesNoSettings()
        // shows.
        app->createOrvaneMainWindow();
        app->shutdown();
    }
    QSettings file(configIni(), QSettings::IniFormat);
    const QStringList units = {"Second", "Minute", "Hour", "Day", "Week", "Month", "Quarter", "Year"};
    // A missing key would read as 0, so 300 for each of the eight units shows that the defaults
    // were really written to the file and not merely used in memory.
    for (const QString &unit : units)
        QCOMPARE(file.value(QStringLiteral("quotesCount/") + unit).toInt(), 300);
    QCOMPARE(file.value(QStringLiteral("display/style")).toInt(), 6);
    // No size was chosen, so no key is stored and the next start keeps the system's font. Storing
    // a number here would freeze the font for users who never picked one.
    QVERIFY(!file.contains(QStringLiteral("display/fontSize")));
    QCOMPARE(file.value(QStringLiteral("drawings/stayInDrawingMode")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("drawings/magnetEnabled")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("save/autoSave")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("save/saveInterval")).toInt(), 10);
    QCOMPARE(file.value(QStringLiteral("workspace/restoreLast")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("StreamingAPI/Server/Enable")).toBool(), false);
    QCOMPARE(file.value(QStringLiteral("StreamingAPI/Server/Port")).toInt(), 5000);
    QVERIFY(!QUuid(file.value(QStringLiteral("telemetry/clientId")).toString()).isNull());
    QVERIFY(!file.contains(QStringLiteral("internationalization/localization/name")));
    QVERIFY(!file.contains(QStringLiteral("paths/configLocation")));
    // The switch is only ever written by hand.
    QVERIFY(!file.contains(QStringLiteral("telemetry/enabled")));

    QSettings relay(m_configFolder + QStringLiteral("/accounts.d/rpx_practice.ini"), QSettings::IniFormat);
    relay.beginGroup(QStringLiteral("SubscriptionStatus"));
    // Five child groups are expected in the relay account's own file, which a fresh start creates
    // beside the main settings.
    QCOMPARE(relay.childGroups().size(), 5);
}

void tst_orvaneapplication::secondStartReadsWhatTheFirstWrote()
{
    // One alert in the stored form, under a numbered group. It is written before the first start,
    // so it has to pass through two controllers and the first one's shutdown to be found at the
    // end.
    QByteArray alarms = "[0]\nsymbol=BTC-USD\ndataFeed=GDAX\n";
    {
        QFile file(OrvaneApplication::settingsFile(QStringLiteral("alarms.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(alarms);
    }
    QString clientId;
    {
        auto app = startController(4);
        clientId = tlm::GoogleAnalytics::instance()->clientId();
        OrvaneSettings *settings = app->globalSettings();
        // Each value differs from its default, for example a save interval of 25 instead of 10 and
        // port 6001 instead of 5000, so a setting that was not stored or not read shows up as the
        // default after the second start.
        settings->setLocale(QStringLiteral("de_DE"));
        settings->setStayInDrawingMode(false);
        settings->setMagnetEnabled(false);
        settings->setAutosave(false);
        settings->setSaveInterval(25);
        settings->setAutoloadWorkspace(false);
        settings->setFontSize(12.5);
        settings->setEnablePriceStreamServer(true);
        settings->setPriceStreamServerPort(6001);
        settings->setQuotesCount(DataIntervalType::Minute, 1000);
        app->setTheme(ChartColorScheme(3));
        app->createOrvaneMainWindow();
        app->shutdown();
    }
    // The first run changed these two process-wide values. They are put back so that the magnet
    // state checked below can come only from the second start reading the file, not from what the
    // first run left in memory.
    setChartMagnetEnabled(true);
    QLocale::setDefault(QLocale::c());

    auto app = startController(4);
    OrvaneSettings *settings = app->globalSettings();
    QCOMPARE(settings->locale(), QStringLiteral("de_DE"));
    QCOMPARE(settings->stayInDrawingMode(), false);
    QCOMPARE(settings->magnetEnabled(), false);
    QCOMPARE(chartMagnetEnabled(), false);
    QCOMPARE(settings->autosave(), false);
    QCOMPARE(settings->saveInterval(), 25);
    QCOMPARE(settings->autoloadWorkspace(), false);
    QCOMPARE(settings->fontSize(), 12.5);
    // The setting keeps its fraction while the font takes whole points: 12.5 is stored and read
    // back as 12.5, but the font becomes 12.
    QCOMPARE(QApplication::font().pointSize(), 12);
    QCOMPARE(settings->enablePriceStreamServer(), true);
    QCOMPARE(settings->priceStreamServerPort(), ushort(6001));
    QCOMPARE(settings->quotesCount(DataIntervalType::Minute), 1000);
    // Only the count for minutes was changed. Hours still at 300 shows that the units are stored
    // separately.
    QCOMPARE(settings->quotesCount(DataIntervalType::Hour), 300);
    QCOMPARE(OrvaneApplication::currentColorScheme().scheme(), 3);
    QCOMPARE(tlm::GoogleAnalytics::instance()->clientId(), clientId);
    // The delayed start-up started the web API on the stored port.
    QVERIFY(app->priceStreamServer()->startRequested());
    QCOMPARE(app->priceStreamServer()->port(), quint16(6001));

    // The alerts went through the model and back into their file.
    QSettings kept(m_configFolder + QStringLiteral("/alarms.ini"), QSettings::IniFormat);
    QCOMPARE(kept.value(QStringLiteral("0/symbol")).toString(), QStringLiteral("BTC-USD"));
}

void tst_orvaneapplication::damagedValuesFallBack_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("saveInterval");
    // A port must fit into 16 bits. Cut down to that width instead of rejected, 70000 would become
    // 70000 - 65536 = 4464 and -1 would become 65535, both plausible ports; the rows demand the
    // default 5000. 65535 itself is valid and kept. An interval of 0 falls back to 10, while 3 is
    // accepted.
    QTest::newRow("port above the range") << QByteArray("[StreamingAPI]\nServer\\Port=70000\n") << 5000 << 10;
    QTest::newRow("negative port") << QByteArray("[StreamingAPI]\nServer\\Port=-1\n") << 5000 << 10;
    QTest::newRow("port not a number") << QByteArray("[StreamingAPI]\nServer\\Port=abc\n") << 5000 << 10;
    QTest::newRow("highest port") << QByteArray("[StreamingAPI]\nServer\\Port=65535\n") << 65535 << 10;
    QTest::newRow("interval not a number") << QByteArray("[save]\nsaveInterval=soon\n") << 5000 << 10;
    QTest::newRow("zero interval") << QByteArray("[save]\nsaveInterval=0\n") << 5000 << 10;
    QTest::newRow("interval kept") << QByteArray("[save]\nsaveInterval=3\n") << 5000 << 3;
}

void tst_orvaneapplication::damagedValuesFallBack()
{
    QFETCH(QByteArray, config);
    QFETCH(int, port);
    QFETCH(int, saveInterval);
    // The row's text comes first and a group of its own follows, so each row also carries a
    // damaged client id. In the INI format the backslash in "Server\Port" separates groups, so the
    // key is read as StreamingAPI/Server/Port.
    writeRawConfig(config + "[telemetry]\nclientId=not-a-uuid\n");
    auto app = startController(4);
    QCOMPARE(int(app->globalSettings()->priceStreamServerPort()), port);
    QCOMPARE(app->globalSettings()->saveInterval(), saveInterval);

    // A client id that is not a UUID is replaced, and the new one is kept at shut-down.
    const QString clientId = tlm::GoogleAnalytics::instance()->clientId();
    QVERIFY(!QUuid(clientId).isNull());
    app->createOrvaneMainWindow();
    app->shutdown();
    QSettings file(configIni(), QSettings::IniFormat);
    // Compared as UUIDs, not as text, so the result does not depend on braces or letter case in
    // the stored form.
    QCOMPARE(QUuid(file.value(QStringLiteral("telemetry/clientId")).toString()), QUuid(clientId));
}

void tst_orvaneapplication::handWrittenTelemetryOffIsKept()
{
    // The controller reads this switch but does not create it by itself, as
    // freshConfigHoldsEveryDefault() checks. Here a full run with a window, and so with a save at
    // shutdown, must leave the user's line in force.
    writeRawConfig("[telemetry]\nenabled=false\n");
    {
        auto app = startController(4);
        QVERIFY(!telemetry()->isEnabled());
        app->createOrvaneMainWindow();
        app->shutdown();
    }
    QSettings file(configIni(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("telemetry/enabled")).toBool(), false);
}

void tst_orvaneapplication::remoteEndpointsComeFromTheSettingsFile()
{
    {
        auto app = startController(4);
        // With nothing configured, both the address and the tracking id stay empty; neither has a
        // built-in value.
        QCOMPARE(telemetry()->endpoint(), QUrl());
        QCOMPARE(telemetry()->trackingId(), QString());
    }
    writeConfig({{QStringLiteral("telemetry/endpoint"), QStringLiteral("http://127.0.0.1:9/collect")},
                 {QStringLiteral("telemetry/trackingId"), QStringLiteral("UA-0-1")}});
    {
        auto app = startController(4);
        QCOMPARE(telemetry()->endpoint(), QUrl(QStringLiteral("http://127.0.0.1:9/collect")));
        QCOMPARE(telemetry()->trackingId(), QStringLiteral("UA-0-1"));
    }
    // Only the endpoint is replaced by this merge. A file address is not accepted as a place to
    // send hits, so the engine ends up with no endpoint at all, the same state as without the
    // setting.
    writeConfig({{QStringLiteral("telemetry/endpoint"), QStringLiteral("file:///tmp/hits")}});
    auto app = startController(4);
    QCOMPARE(telemetry()->endpoint(), QUrl());
}

void tst_orvaneapplication::exchangeEndpointSettings_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("byDefault");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<EndpointProbe>("probe");

    const QString rest = QStringLiteral("http://127.0.0.1:9/rest");
    const QString socket = QStringLiteral("ws://127.0.0.1:9/stream");
    // Adds one row named after its key, so the keys must be unique. For a plain address the
    // applied value equals the configured one; for the Pusher rows it is the whole string made by
    // pusherSettings(), in which one setting may change more than one part.
    const auto row = [&](const char *feed, const char *key, const QString &value, const char *byDefault,
                         const QString &applied, EndpointProbe probe) {
        QTest::addRow("%s", key) << feed << key << value << byDefault << applied << probe;
    };
    row("GDAX", "gdaxRestUrl", rest, "https://api.gdax.com", rest,
        [](auto *h) { return as<gdax::GdaxPriceHistoryHandler>(h)->client()->restBaseUrl(); });
    row("GDAX", "gdaxWebSocketUrl", socket, "wss://ws-feed.gdax.com", socket,
        [](auto *h) { return as<gdax::GdaxPriceHistoryHandler>(h)->webSocketFeed()->url().toString(); });
    row("GEMINI", "geminiWebSocketUrl", socket, "wss://api.gemini.com", socket,
        [](auto *h) { return as<gemq::GemPriceHistoryHandler>(h)->gemini()->url().toString(); });
    row("BITFINEX", "bitfinexRestUrl", rest, "https://api.bitfinex.com/v2", rest,
        [](auto *h) { return as<bfnx::BitfinexPriceHistoryHandler>(h)->client()->restBaseUrl(); });
    row("BITFINEX", "bitfinexWebSocketUrl", socket, "wss://api.bitfinex.com/ws/2", socket,
        [](auto *h) { return as<bfnx::BitfinexPriceHistoryHandler>(h)->client()->webSocketFeed()->url().toString(); });
    row("ETHFINEX", "ethfinexRestUrl", rest, "https://api.ethfinex.com/v2", rest,
        [](auto *h) { return as<bfnx::BitfinexPriceHistoryHandler>(h)->client()->restBaseUrl(); });
    row("ETHFINEX", "ethfinexWebSocketUrl", socket, "wss://api.ethfinex.com/ws/2", socket,
        [](auto *h) { return as<bfnx::BitfinexPriceHistoryHandler>(h)->client()->webSocketFeed()->url().toString(); });
    row("BINANCE", "binanceRestUrl", rest, "https://api.binance.com", rest,
        [](auto *h) { return as<bncq::BinancePriceHistoryHandler>(h)->client()->restBaseUrl(); });
    row("BINANCE", "binanceWebSocketUrl", socket, "wss://stream.binance.com:9443", socket,
        [](auto *h) { return as<bncq::BinancePriceHistoryHandler>(h)->binance()->url().toString(); });
    row("OKEX", "okexRestUrl", rest, "https://www.okex.com", rest,
        [](auto *h) { return as<okex::OkexPriceHistoryHandler>(h)->okex()->restBaseUrl(); });
    row("OKEX", "okexWebSocketUrl", socket, "wss://real.okex.com:10441/websocket", socket,
        [](auto *h) { return as<okex::OkexPriceHistoryHandler>(h)->okex()->webSocketUrl().toString(); });
    row("HITBTC", "hitbtcRestUrl", rest, "https://api.hitbtc.com", rest,
        [](auto *h) { return as<hitb::HitBtcPriceHistoryHandler>(h)->hitbtc()->restBaseUrl(); });
    row("HITBTC", "hitbtcWebSocketUrl", socket, "wss://api.hitbtc.com/api/2/ws", socket,
        [](auto *h) { return as<hitb::HitBtcPriceHistoryHandler>(h)->hitbtc()->webSocketUrl().toString(); });
    row("POLONIEX", "poloniexRestUrl", rest, "https://poloniex.com", rest,
        [](auto *h) { return as<polo::PoloniexPriceHistoryHandler>(h)->poloniex()->restBaseUrl(); });
    row("POLONIEX", "poloniexWebSocketUrl", socket, "wss://api2.poloniex.com/", socket,
        [](auto *h) { return as<polo::PoloniexPriceHistoryHandler>(h)->poloniex()->webSocketUrl().toString(); });
    row("HUOBI", "huobiWebSocketUrl", socket, "wss://api.huobi.pro/ws", socket,
        [](auto *h) { return as<huobi::HuobiPriceHistoryHandler>(h)->huobi()->webSocketUrl().toString(); });

    // Pusher feeds: key, cluster and the service's address; a whole address drops the cluster.
    const auto bitstamp = [](auto *h) { return pusherSettings(as<bstamp::BitstampPriceHistoryHandler>(h)->client()); };
    const char *bitstampDefault = "de504dc5763aeef9ff52  wss://ws.pusherapp.com:443";
    row("BITSTAMP", "bitstampPusherKey", "k1", bitstampDefault, "k1  wss://ws.pusherapp.com:443", bitstamp);
    row("BITSTAMP", "bitstampPusherCluster", "mt1", bitstampDefault,
        "de504dc5763aeef9ff52 mt1 wss://ws.pusherapp.com:443", bitstamp);
    // Setting a whole address also removes the cluster. The WEX rows show it best: its default
    // contains "eu", the rows for key and cluster keep a cluster in that place, and the row for
    // the address leaves just two spaces there.
    row("BITSTAMP", "bitstampPusherUrl", "ws://127.0.0.1:9", bitstampDefault, "de504dc5763aeef9ff52  ws://127.0.0.1:9",
        bitstamp);
    const auto wex = [](auto *h) { return pusherSettings(as<wex::WexPriceHistoryHandler>(h)->client()); };
    const char *wexDefault = "ee987526a24ba107824c eu wss://ws.pusherapp.com:443";
    row("WEX", "wexPusherKey", "k2", wexDefault, "k2 eu wss://ws.pusherapp.com:443", wex);
    row("WEX", "wexPusherCluster", "ap1", wexDefault, "ee987526a24ba107824c ap1 wss://ws.pusherapp.com:443", wex);
    row("WEX", "wexPusherUrl", "wss://127.0.0.1:9", wexDefault, "ee987526a24ba107824c  wss://127.0.0.1:9", wex);
}

// Each address setting of the group "exchanges" reaches the client of its own feed; without
// it the public default stands.
void tst_orvaneapplication::exchangeEndpointSettings()
{
    QFETCH(QString, feed);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, byDefault);
    QFETCH(QString, applied);
    QFETCH(EndpointProbe, probe);
    {
        // The first controller starts without the key and must show the public default. It is
        // destroyed before the setting is written, because the addresses are taken up when a
        // controller starts; the same probe then reads the second one.
        auto app = startController(4);
        cxdata::ExchangePriceHistoryHandler *handler = feedHandler(app.get(), feed);
        QVERIFY(handler);
        QCOMPARE(probe(handler), byDefault);
    }
    writeConfig({{QStringLiteral("exchanges/") + key, value}});
    auto app = startController(4);
    QCOMPARE(probe(feedHandler(app.get(), feed)), applied);
}

void tst_orvaneapplication::cryptowatchSettingReachesEveryFeed()
{
    const QString address = QStringLiteral("http://127.0.0.1:9/cw");
    writeConfig({{QStringLiteral("exchanges/cryptowatchUrl"), address}});
    auto app = startController(4);
    const auto handlers = app->findChildren<cxdata::ExchangePriceHistoryHandler *>();
    // The count is checked first, since a loop over an empty or shorter list would pass without
    // having looked at every feed.
    QCOMPARE(handlers.size(), 11);
    for (cxdata::ExchangePriceHistoryHandler *handler : handlers) {
        // Each handler has a client of its own among its children, so the one setting has to be
        // handed to eleven objects. The message names the feed whose client is absent.
        auto *cryptowatch = handler->findChild<cwch::CryptowatchQt *>();
        QVERIFY2(cryptowatch, qPrintable(handler->feedName()));
        QCOMPARE(cryptowatch->baseUrl(), address);
    }
}

void tst_orvaneapplication::shutdownWithoutWindowsWritesNoSettings()
{
    auto app = startController(4);
    // A changed value is needed here: 42 would appear in the file if shutdown() saved without a
    // window. A count that a normal save writes even when unchanged is checked as well.
    app->globalSettings()->setSaveInterval(42);
    app->shutdown();
    QSettings file(configIni(), QSettings::IniFormat);
    QVERIFY(!file.contains(QStringLiteral("save/saveInterval")));
    QVERIFY(!file.contains(QStringLiteral("quotesCount/Minute")));
}

void tst_orvaneapplication::shutdownClosesOldestFirst()
{
    auto app = startController(4);
    QList<OrvaneMainWindow *> created;
    for (int i = 0; i < 3; ++i)
        created.append(app->createOrvaneMainWindow());
    // Newest first, whereas shutdown() is expected to close in the opposite direction. With three
    // windows created as 0, 1, 2 the list holds 2, 1, 0 and the closing order must be 0, 1, 2.
    QCOMPARE(app->mainWindows(), (QList<OrvaneMainWindow *>{created.at(2), created.at(1), created.at(0)}));

    QList<int> closed;
    // Each window reports its own creation index when it is destroyed; the index is captured by
    // value, the list by reference. The windows must therefore be gone before the list leaves
    // scope, which the posted deletions sent after shutdown() take care of.
    for (int i = 0; i < created.size(); ++i)
        connect(created.at(i), &QObject::destroyed, this, [&closed, i] { closed.append(i); });
    app->shutdown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(closed, (QList<int>{0, 1, 2}));
}

void tst_orvaneapplication::fontSize_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("expected"); // 0: the font stays as it was
    // Fractions are cut off, not rounded: 11.7 gives 11. Zero, negative and non-finite sizes must
    // not touch the font; converting NaN or infinity to int is undefined in C++, so they have to
    // be sorted out before the conversion.
    QTest::newRow("fraction dropped") << 11.7 << 11;
    QTest::newRow("whole") << 14.0 << 14;
    QTest::newRow("none chosen") << 0.0 << 0;
    QTest::newRow("negative") << -3.0 << 0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
}

void tst_orvaneapplication::fontSize()
{
    QFETCH(double, size);
    QFETCH(int, expected);
    auto app = startController(4);
    // Read after the start, because the comparison is meant to show what setFontSize() alone does,
    // not what start-up may have applied.
    const int before = QApplication::font().pointSize();
    app->globalSettings()->setFontSize(size);
    QCOMPARE(QApplication::font().pointSize(), expected ? expected : before);
}

void tst_orvaneapplication::sameThemeSignalsOnce()
{
    auto app = startController(4);
    // Scheme 6 is the default, so 2 is a real change and counts once, while repeating it adds
    // nothing. The facade reports the same distinction by its result: true for the change to 4,
    // false for the repeat, which makes two signals in all.
    QCOMPARE(OrvaneApplication::currentColorScheme().scheme(), 6);
    QSignalSpy spy(app.get(), &OrvaneApplication::themeChanged);
    app->setTheme(ChartColorScheme(2));
    app->setTheme(ChartColorScheme(2));
    QCOMPARE(spy.count(), 1);
    // Code that does not link the controller changes it through the facade.
    QVERIFY(AppCore::changeTheme(ChartColorScheme(4)));
    QVERIFY(!AppCore::changeTheme(ChartColorScheme(4)));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(OrvaneApplication::currentColorScheme(), ChartColorScheme(4));
}

// The ids are positions in the controller's table, and their order is fixed: callers pass the
// number, so moving a file name would give an event another event's sound. The last two rows, 8
// and -1, lie just outside the range 0 to 7 on either side.
void tst_orvaneapplication::soundTable_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("file");
    QTest::newRow("0") << 0 << "connect.wav";
    QTest::newRow("1") << 1 << "disconnect.wav";
    QTest::newRow("2") << 2 << "alert.wav";
    QTest::newRow("3") << 3 << "order-complete.wav";
    QTest::newRow("4") << 4 << "order-fail.wav";
    QTest::newRow("5") << 5 << "order-modified.wav";
    QTest::newRow("6") << 6 << "trade.wav";
    QTest::newRow("7") << 7 << "close-trade.wav";
    QTest::newRow("8") << 8 << "";
    QTest::newRow("-1") << -1 << "";
}

void tst_orvaneapplication::soundTable()
{
    QFETCH(int, id);
    QFETCH(QString, file);
    auto app = startController(4);
    QCOMPARE(OrvaneApplication::soundFileName(id), file);
}

// The sounds the build copies beside the program, into the share folder it plays them from.
QString shippedSoundsFolder()
{
    // These are the real files in the build tree, not the stubs in m_share. The folder comes as
    // raw bytes in the system's file name encoding and is decoded before the rest of the path is
    // added.
    return QFile::decodeName(testsupport::buildDir()) + QStringLiteral("/src/startup/program/share/sounds");
}

// False both when the file can't be opened and when its content is not a wave readWave() accepts;
// the second step is not tried after the first has failed. The wave is to be used only after a
// true result.
bool readShippedSound(const QString &name, SoundEffects::Wave *wave)
{
    QFile file(shippedSoundsFolder() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) && SoundEffects::readWave(&file, wave);
}

void tst_orvaneapplication::everySoundShipsAndLoads_data()
{
    QTest::addColumn<int>("id");
    for (int id = 0; id <= 7; ++id)
        QTest::newRow(qPrintable(QStringLiteral("sound %1").arg(id))) << id;
}

// Each file of the table is there, is a wave the player reads, is short, and is no copy of
// another event's sound.
void tst_orvaneapplication::everySoundShipsAndLoads()
{
    QFETCH(int, id);
    auto app = startController(4);
    const QString name = OrvaneApplication::soundFileName(id);
    QVERIFY(!name.isEmpty());
    SoundEffects::Wave wave;
    QVERIFY2(readShippedSound(name, &wave), qPrintable(shippedSoundsFolder() + QLatin1Char('/') + name));
    // The sample size is in bits, hence the division by 8, done last so that no fraction is lost
    // on the way. For example 44100 samples per second in 2 channels of 16 bits make 176400 bytes
    // per second, and 88200 bytes of samples would last 0.5 seconds. The check that follows keeps
    // a zero out of the division.
    const int bytesPerSecond = wave.sampleRate * wave.channels * wave.sampleSize / 8;
    QVERIFY(bytesPerSecond > 0);
    const double seconds = double(wave.samples.size()) / bytesPerSecond;
    QVERIFY2(seconds >= 0.05 && seconds <= 1.0, qPrintable(QString::number(seconds)));
    for (int other = 0; other <= 7; ++other) {
        SoundEffects::Wave otherWave;
        // Another file that can't be read is passed over here, because the row for that id reports
        // it. Only the sample data is compared, so two files with the same sound under different
        // names are found.
        if (other != id && readShippedSound(OrvaneApplication::soundFileName(other), &otherWave))
            QVERIFY2(otherWave.samples != wave.samples, qPrintable(OrvaneApplication::soundFileName(other)));
    }
}

void tst_orvaneapplication::sessionStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("event");
    QTest::newRow("disconnected") << 0 << "disconnect.wav" << "Broker/Disconnected/ReverseProxy";
    QTest::newRow("connected") << 3 << "connect.wav" << QString();
    // Every other state from 1 to 8 expects silence and no telemetry. The states are plain numbers
    // here and are cast to SessionState when the signal is emitted.
    for (int state : {1, 2, 4, 5, 6, 7, 8})
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(state))) << state << QString() << QString();
}

// Both sessions report here; only connections and disconnections make a sound and a hit.
void tst_orvaneapplication::sessionStates()
{
    QFETCH(int, state);
    QFETCH(QString, sound);
    QFETCH(QString, event);
    writeConfig({{QStringLiteral("telemetry/trackingId"), QStringLiteral("UA-0-1")}});
    auto app = startController(4);
    OrvaneApplication::setSharePath(m_share.path());
    // Counted after the start, since starting already queues a hit of its own. Only growth caused
    // by the emitted state matters.
    const int hits = telemetry()->queuedHits().size();

    emit app->rpClient()->updateSessionStatusChanged(SessionState(state));

    QCOMPARE(soundsPlayed(), sound.isEmpty() ? QStringList() : QStringList{sound});
    // Three cases: a row with an event must find it as the newest hit, a silent state must leave
    // the queue's length unchanged, and for state 3, connected, the sound alone is checked.
    if (!event.isEmpty())
        QCOMPARE(lastEvent(), event);
    else if (state != 3)
        QCOMPARE(telemetry()->queuedHits().size(), hits);
}

void tst_orvaneapplication::notificationSounds_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("sound");
    // One row per sound of the table, each from the event that plays it in the broker build.
    QTest::newRow("broker connected") << "connected" << true << "connect.wav";
    QTest::newRow("broker disconnected") << "disconnected" << true << "disconnect.wav";
    QTest::newRow("price alert fired") << "priceAlert" << true << "alert.wav";
    QTest::newRow("order completed") << "orderCompleted" << true << "order-complete.wav";
    QTest::newRow("order failed") << "orderFailed" << true << "order-fail.wav";
    QTest::newRow("order's rate changed") << "orderModified" << true << "order-modified.wav";
    QTest::newRow("trade opened") << "tradeOpened" << true << "trade.wav";
    QTest::newRow("trade closed") << "tradeClosed" << true << "close-trade.wav";
    QTest::newRow("order failed, notifications off") << "orderFailed" << false << QString();
}

void tst_orvaneapplication::notificationSounds()
{
    QFETCH(QString, event);
    QFETCH(bool, enabled);
    QFETCH(QString, sound);
    auto app = startController(0);
    // The stub folder is set after the start so that it takes the place of whatever share path the
    // controller began with.
    OrvaneApplication::setSharePath(m_share.path());
    OrvaneApplication::setNotificationsEnabled(enabled);
    QForexConnect *broker = app->forexConnect();
    ForexConnectTableModel *tables = broker->client()->tableModel();

    // An order that is already open, and a trade: what the broker's tables hold beforehand
    // plays nothing of its own here.
    corvexa::forexconnect::Order order;
    // The order must be in the table before the orderModified row updates it: the same id with its
    // rate going from 1.1 to 1.2 is what counts as a modification. The trade is only prepared here
    // and inserted by the rows that need it. Clearing the record then drops anything the insertion
    // played.
    order.orderId = "O1";
    order.rate = 1.1;
    tables->orderTableModel()->slotInsert(order);
    corvexa::forexconnect::Trade trade;
    trade.tradeId = "T1";
    soundsPlayed().clear();

    if (event == QLatin1String("connected")) {
        emit broker->updateSessionStatusChanged(SessionState::Connected);
    } else if (event == QLatin1String("disconnected")) {
        emit broker->updateSessionStatusChanged(SessionState::Disconnected);
    } else if (event == QLatin1String("priceAlert")) {
        emit OrvaneApplication::priceAlertModel()->priceAlertTriggered(PriceAlertEvent());
    } else if (event == QLatin1String("orderCompleted")) {
        emit broker->orderCompleted(QStringLiteral("r1"), QStringLiteral("o1"));
    } else if (event == QLatin1String("orderFailed")) {
        emit broker->orderFailed(QStringLiteral("r1"), QStringLiteral("no margin"));
    } else if (event == QLatin1String("orderModified")) {
        order.rate = 1.2;
        tables->orderTableModel()->slotUpdate(order);
    } else if (event == QLatin1String("tradeOpened")) {
        tables->tradeTableModel()->slotInsert(trade);
    } else if (event == QLatin1String("tradeClosed")) {
        // A trade has to be open before it can close, and opening it plays a sound of its own. The
        // record is cleared in between so that just the closing sound remains for the comparison.
        tables->tradeTableModel()->slotInsert(trade);
        soundsPlayed().clear();
        tables->tradeTableModel()->slotDelete(trade.tradeId);
    } else {
        // Catches a row whose event name matches no branch. Without it, a row that expects silence
        // would pass although nothing had been triggered.
        QFAIL("unknown event");
    }
    QCOMPARE(soundsPlayed(), sound.isEmpty() ? QStringList() : QStringList{sound});
}

// The "trade" sound is for a trade that opens: the positions a login or a reconnection reads
// in again were open already, and a reconnection with five of them played it five times.
void tst_orvaneapplication::reloadedTradesPlayNoTradeSound()
{
    using namespace o2gstandin;
    ScriptedBackend *backend = nullptr;
    // The controller is created inside the callback so that its broker session is built on the
    // scripted backend, whose pointer is handed back for feeding it rows and updates.
    auto app = madeOnBackend(&backend, [] { return startController(0); });
    OrvaneApplication::setSharePath(m_share.path());
    QForexConnect *broker = app->forexConnect();
    const auto trade = [](const QByteArray &id) {
        return RowData(TradesTable, {{IO2GTradeRow::TradeID, id},
                                     {IO2GTradeRow::AccountID, "A1"},
                                     {IO2GTradeRow::OfferID, "1"},
                                     {IO2GTradeRow::Amount, 1000},
                                     {IO2GTradeRow::BuySell, "B"}});
    };
    // The trades refer to account "A1" and offer "1", so both rows are supplied along with them.
    // The backend keeps serving this set, which lets the reconnection below read the same three
    // trades again.
    backend->setTableRows({RowData(OffersTable, {{IO2GOfferRow::OfferID, "1"}, {IO2GOfferRow::Instrument, "EUR/USD"}}),
                           RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}}), trade("T1"), trade("T2"),
                           trade("T3")});
    loginAndLoadTables(broker);
    QCOMPARE(broker->client()->tableModel()->tradeTableModel()->records().size(), 3);

    // Created after the first login, so the signal it waits for can come only from the
    // reconnection. Three records afterwards, not six, show that the reload did not add the trades
    // a second time.
    QSignalSpy loaded(broker, &QForexConnect::tablesLoaded);
    broker->client()->reconnect();
    QTRY_VERIFY(!loaded.isEmpty());
    QCOMPARE(broker->client()->tableModel()->tradeTableModel()->records().size(), 3);
    // filter() keeps every name that contains the text, so "close-trade.wav" would be caught too:
    // the reload may neither open nor close a trade audibly. The sounds of the connection itself
    // are left out, as they are not the subject here.
    QCOMPARE(soundsPlayed().filter(QStringLiteral("trade.wav")), QStringList());

    // A trade the broker opens now is heard, once.
    backend->pushUpdates({{TradesTable, UpdateInsert, trade("T4")}});
    QTRY_COMPARE(soundsPlayed().filter(QStringLiteral("trade.wav")), QStringList{"trade.wav"});
    // The session is ended and the disconnection awaited while the controller and backend are both
    // still alive, so nothing of the scripted connection is left running when they are destroyed.
    broker->logout();
    QTRY_VERIFY(!broker->isConnected());
}

// Creates the application object, runs the slots and returns the result. The moc output is
// included after it because a Q_OBJECT class defined in a source file has no header from which the
// build could compile its meta-object code.
QTEST_MAIN(tst_orvaneapplication)
#include "tst_orvaneapplication.moc"
