// The crypto broker widget factory, its connect dialog (offscreen, against a loopback
// catalogue source) and the subscription file "accounts.d/rpx_practice.ini".

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpprofileconfig.h"
#include "exchanges/clients/rp/rpsymbollookup.h"
#include "exchanges/clients/rp/rpsymbolrecordprovider.h"
#include "exchanges/clients/rp/rpsymbolsubscription.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "marketdata/isymbolsubscription.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakefeedhandler.h"
#include "support/loopbackhttpserver.h"
#include "trading_gui/rpbrokerwidgetfactory.h"
#include "trading_gui/rplogindialog.h"
#include "widgets/symboldialog.h"
#include "widgets/symbolsubscriptiondialog.h"
#include "widgets/tableview.h"

using Response = LoopbackHttpServer::Response;

namespace {

// Route shared by the loopback server and the client's catalogue URL. A test that calls setRoute
// with it again replaces the answer set in init().
const QString kPath = QStringLiteral("/reverseproxy/1/symbol_attributes.json");
// The catalogue lists two symbols. LTC-USD is absent on purpose: profileWritesTableOrder
// subscribes to it and expects it to drop out once this list has loaded.
const QByteArray kCatalogue = R"([{"data_feed": "GDAX", "symbol": "BTC-USD"},
                                  {"data_feed": "GDAX", "symbol": "ETH-EUR"}])";

// Finds the dialog by scanning the application's top-level windows, because the tests take no
// pointer from showLoginDialog. Returns null when no login dialog is showing, so callers verify
// the result before using it.
rp::RpLoginDialog *openLoginDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<rp::RpLoginDialog *>(widget)) {
            // A closed dialog can still exist until its deferred deletion runs. Skipping hidden
            // ones keeps a second showing from being confused with the first.
            if (dialog->isVisible())
                return dialog;
        }
    }
    return nullptr;
}

// The child named "buttonBox" must exist, since the lookup result is dereferenced directly.
QDialogButtonBox::StandardButtons buttonsOf(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->standardButtons();
}

// Flattens the saved subscriptions into strings such as "000=GDAX:BTC-USD". A missing value reads
// as empty text, so a group holding just the symbol "stale" under 007 would show up as
// "007=:stale" rather than being hidden.
QStringList entriesOf(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("SubscriptionStatus"));
    QStringList entries;
    for (const QString &group : file.childGroups())
        entries << group + QLatin1Char('=') + file.value(group + QStringLiteral("/dataFeed")).toString()
                       + QLatin1Char(':') + file.value(group + QStringLiteral("/symbol")).toString();
    return entries;
}

fx::ChartSymbol gdax(const char *symbol)
{
    return fx::ChartSymbol(QString::fromLatin1(symbol), fx::DataFeed("GDAX"));
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and data row, so server, mediator,
// client and factory are fresh each time. The temporary directory lasts for the whole run, so
// files in it need distinct names.
class tst_rpwidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginDialogClosesOnceLoaded();
    void loginDialogFailureOffersRetry();
    void factoryOperations();
    void profileRead_data();
    void profileRead();
    void profileWritesTableOrder();

private:
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<cxdata::marketdata::PriceHistoryMediator> m_mediator;
    std::unique_ptr<rp::RpClient> m_client;
    std::shared_ptr<rp::RpBrokerWidgetFactory> m_factory;
    QTemporaryDir m_dir;
};

void tst_rpwidgets::initTestCase()
{
    cxdata::registerMarketDataMetaTypes();
    QVERIFY(m_dir.isValid());
}

// Builds from the bottom up, because the client takes a raw pointer to the mediator and the
// factory takes one to the client. Nothing logs in here; a test starts the load itself.
void tst_rpwidgets::init()
{
    m_server.reset(new LoopbackHttpServer);
    m_server->setRoute(kPath, Response::json(kCatalogue));
    m_mediator.reset(new cxdata::marketdata::PriceHistoryMediator);
    m_mediator->registerHandler(new FakeFeedHandler(fx::DataFeed("GDAX"), m_mediator.get()), fx::DataFeed("GDAX"));
    m_client.reset(new rp::RpClient({}, m_mediator.get(), {}));
    m_client->setCatalogueUrls(m_server->url(kPath), QUrl());
    m_factory = std::make_shared<rp::RpBrokerWidgetFactory>(m_client.get());
}

// Dialogs go first, since a failed test may leave one open that still refers to the client. The
// rest is released in reverse order of creation, so no raw pointer outlives its target.
void tst_rpwidgets::cleanup()
{
    // For a window that is not a dialog the cast yields null, and deleting null does nothing.
    for (QWidget *widget : QApplication::topLevelWidgets())
        delete qobject_cast<QDialog *>(widget);
    m_factory.reset();
    m_client.reset();
    m_mediator.reset();
    m_server.reset();
}

void tst_rpwidgets::loginDialogClosesOnceLoaded()
{
    // Delayed, so the busy state can be seen before the catalogue arrives.
    m_server->setRoute(kPath, Response::json(kCatalogue).delayedBy(200));
    // No test code calls login() here, so showing the dialog must itself start the load.
    m_factory->showLoginDialog(nullptr);
    // QPointer turns null when the dialog is destroyed, which is how the waits below detect that
    // it deleted itself and was not merely hidden.
    QPointer<rp::RpLoginDialog> dialog = openLoginDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Reverse Proxy Login"));
    QCOMPARE(dialog->objectName(), QStringLiteral("rp__RpLoginDialog"));
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    auto *progress = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(progress->isVisible());
    // A maximum of 0, with the minimum also 0, makes a QProgressBar show a busy indicator instead
    // of a percentage.
    QCOMPARE(progress->maximum(), 0);
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->isVisible());
    QCOMPARE(buttonsOf(dialog), QDialogButtonBox::StandardButtons(QDialogButtonBox::Close));

    // The catalogue arrives: the dialog closes and deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
    QCOMPARE(m_client->sessionStatus(), cxdata::session::SessionState::Connected);

    // Shown again while loaded: a new attempt, closed by the next load.
    m_factory->showLoginDialog(nullptr);
    dialog = openLoginDialog();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
    // One request per showing: the second showing must fetch again rather than reuse the tables
    // already loaded.
    QCOMPARE(m_server->requestCount(kPath), 2);
}

void tst_rpwidgets::loginDialogFailureOffersRetry()
{
    // A server that has stopped listening still supplies a URL, but nothing answers there, so the
    // load fails.
    LoopbackHttpServer dead;
    dead.stopListening();
    m_client->setCatalogueUrls(dead.url(kPath), QUrl());
    m_factory->showLoginDialog(nullptr);
    QPointer<rp::RpLoginDialog> dialog = openLoginDialog();
    QVERIFY(dialog);
    // These child pointers are used again after Retry, so the dialog has to keep its widgets
    // across attempts instead of rebuilding them.
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"));
    auto *progress = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));

    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 10000);
    QCOMPARE(error->text(), QStringLiteral("Failed to update symbol list"));
    QVERIFY(!progress->isVisible());
    // A non-zero maximum shows that the bar has left its busy state as well as being hidden.
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(buttonsOf(dialog), QDialogButtonBox::Retry | QDialogButtonBox::Cancel);

    // Retry starts another attempt, which succeeds this time and closes the dialog.
    m_client->setCatalogueUrls(m_server->url(kPath), QUrl());
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // click() runs the connected slots directly. The checks that follow see the busy state before
    // the event loop can deliver the reply and close the dialog.
    box->button(QDialogButtonBox::Retry)->click();
    QVERIFY(dialog);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->maximum(), 0);
    QVERIFY(!error->isVisible());
    QCOMPARE(buttonsOf(dialog), QDialogButtonBox::StandardButtons(QDialogButtonBox::Close));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);

    // Closing during a download leaves the download running.
    m_factory->showLoginDialog(nullptr);
    dialog = openLoginDialog();
    // The spy is connected before the event loop runs again, so a load that finishes while the
    // test waits for the dialog to go is still counted.
    QSignalSpy loaded(m_client.get(), &rp::RpClient::tablesLoaded);
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Close)->click();
    QTRY_VERIFY(dialog.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
}

void tst_rpwidgets::factoryOperations()
{
    QCOMPARE(int(m_factory->capabilities()), 0);
    QCOMPARE(int(m_factory->extraCapabilities()), 0);

    // The lookup and both subscriptions are children of this stack object. They are deleted when
    // the function ends, before cleanup() destroys the client.
    QObject owner;
    cxgui::ISymbolLookup *lookup = m_factory->createSymbolLookup(&owner);
    QVERIFY(dynamic_cast<rp::RpSymbolLookup *>(lookup));
    // The lookup is cast across to QObject to reach parent(), while the subscription below offers
    // parent() directly.
    QCOMPARE(dynamic_cast<QObject *>(lookup)->parent(), &owner);
    cxgui::ISymbolSubscription *subscription = m_factory->createSymbolSubscription(&owner);
    QVERIFY(qobject_cast<rp::RpSymbolSubscription *>(subscription));
    QCOMPARE(subscription->parent(), &owner);
    // Two dialogs share the table but not their pending checks.
    cxgui::ISymbolSubscription *other = m_factory->createSymbolSubscription(&owner);
    // Puts one row into the shared table, so row 0 exists for the check marks below. No catalogue
    // has been loaded at this point.
    m_client->subscriptionManager()->subscribe({gdax("BTC-USD")});
    // Column 3 holds the check box. Unchecking it records a pending change in this subscription's
    // model; the shared table keeps BTC-USD, so the other model still shows it checked.
    QVERIFY(subscription->model()->setData(subscription->model()->index(0, 3), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(subscription->hasChanges());
    QVERIFY(!other->hasChanges());
    QCOMPARE(other->model()->index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Declared before the unique_ptrs so that it is destroyed after them. Each dialog then
    // detaches from its parent first; the other way round, the parent would delete dialogs that
    // the unique_ptrs delete again.
    QWidget parent;
    // The symbol dialogs are the broker-neutral ones over this session's models.
    std::unique_ptr<QDialog> search(m_factory->createSymbolDialog(&parent));
    auto *symbolDialog = qobject_cast<SymbolDialog *>(search.get());
    QVERIFY(symbolDialog);
    QVERIFY(dynamic_cast<rp::RpSymbolLookup *>(symbolDialog->lookup()));
    QCOMPARE(symbolDialog->tableView()->model(), symbolDialog->lookup()->model());
    // With delete-on-close set, closing would destroy an object the unique_ptr also owns.
    QVERIFY(!search->testAttribute(Qt::WA_DeleteOnClose));
    std::unique_ptr<QDialog> list(m_factory->createSymbolSubscriptionDialog(&parent));
    auto *listDialog = qobject_cast<SymbolSubscriptionDialog *>(list.get());
    QVERIFY(listDialog);
    QVERIFY(qobject_cast<rp::RpSymbolSubscription *>(listDialog->subscription()));
    // The crypto session applies at once: OK with a change closes the dialog straight away.
    list->show();
    QAbstractItemModel *marks = listDialog->tableView()->model();
    // Row 0 is still BTC-USD, because the earlier uncheck was pending in another model and was not
    // applied.
    QVERIFY(marks->setData(marks->index(0, 3), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(listDialog->subscription()->hasChanges());
    list->accept();
    QVERIFY(!list->isVisible());
    QCOMPARE(list->result(), int(QDialog::Accepted));

    std::unique_ptr<QDialog> edit(m_factory->createEditEntryOrderDialog(QStringLiteral("1"), QStringLiteral("2"), 1.5,
                                                                        &parent));
    QVERIFY(edit);
    QCOMPARE(edit->parentWidget(), &parent);
    std::unique_ptr<QDialog> trade(
        m_factory->createTradeStopLimitDialog(QStringLiteral("1"), QStringLiteral("2"), &parent));
    QVERIFY(trade);

    // The session's logout is reached through the factory without a dialog.
    m_client->login();
    // Login completes asynchronously, so the state is polled. The logout below is compared without
    // waiting, so it must take effect before the call returns.
    QTRY_COMPARE_WITH_TIMEOUT(m_client->sessionStatus(), cxdata::session::SessionState::Connected, 10000);
    m_factory->logout(nullptr);
    QCOMPARE(m_client->sessionStatus(), cxdata::session::SessionState::Disconnected);
    QVERIFY(!openLoginDialog());
}

void tst_rpwidgets::profileRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("subscriptions");

    // Listed in table order, sorted by name, which differs from the order of
    // defaultSubscriptions() checked in profileRead().
    const QStringList defaults{"GDAX:BTC-EUR", "GDAX:BTC-GBP", "GDAX:BTC-USD", "GDAX:ETH-EUR", "GDAX:ETH-USD"};
    QTest::newRow("empty file") << QByteArray() << defaults;
    // Three ways to be incomplete: 000 lacks the data feed, 001 lacks the symbol and 002 has an
    // empty symbol. With no usable entry left, the defaults apply.
    QTest::newRow("only incomplete entries")
        << QByteArray("[SubscriptionStatus]\n000\\symbol=LTC-USD\n001\\dataFeed=GDAX\n002\\symbol=\n002\\dataFeed=GDAX\n")
        << defaults;
    // One complete entry is enough to keep the defaults out. The HUOBI symbol is not in the test
    // catalogue, yet it is accepted because reading happens before any load.
    QTest::newRow("incomplete entry among complete ones")
        << QByteArray("[SubscriptionStatus]\n000\\symbol=LTC-USD\n001\\symbol=btcusdt\n001\\dataFeed=HUOBI\n")
        << QStringList{"HUOBI:btcusdt"};
    QTest::newRow("other groups only") << QByteArray("[Other]\nkey=1\n") << defaults;
}

void tst_rpwidgets::profileRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, subscriptions);

    // The row's tag names the file, so rows sharing the directory do not read each other's data.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini"));
    {
        // The inner scope closes the file, flushing its contents before the profile reads it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    rp::RpProfileConfig profile(m_client.get());
    profile.readSubscriptions(path);
    QStringList read;
    for (const fx::ChartSymbol &symbol : m_client->subscriptionManager()->currentSubscriptions())
        read.append(symbol.toString());
    QCOMPARE(read, subscriptions);
    // The defaults, as a list, keep their own order.
    QCOMPARE(rp::RpProfileConfig::defaultSubscriptions(),
             (QVector<fx::ChartSymbol>{gdax("BTC-USD"), gdax("BTC-EUR"), gdax("BTC-GBP"), gdax("ETH-USD"),
                                       gdax("ETH-EUR")}));
}

void tst_rpwidgets::profileWritesTableOrder()
{
    const QString path = m_dir.filePath(QStringLiteral("rpx_practice.ini"));
    {
        // The scope ends before the profile writes, so the destructor has stored both keys by
        // then. Other/key must survive the write, whereas the stale 007 entry must be removed with
        // the old list.
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("Other/key"), QStringLiteral("kept"));
        file.setValue(QStringLiteral("SubscriptionStatus/007/symbol"), QStringLiteral("stale"));
    }
    rp::RpSymbolSubscriptionManager *manager = m_client->subscriptionManager();
    rp::RpProfileConfig profile(m_client.get());

    // Written in table order, not in the order of subscribing.
    manager->subscribe({gdax("ETH-EUR"), gdax("LTC-USD"), gdax("BTC-USD")});
    profile.writeSubscriptions(path);
    // The entries are numbered from 000 in sorted order, although ETH-EUR was subscribed first.
    // LTC-USD is still saved, as no catalogue has been loaded yet.
    QCOMPARE(entriesOf(path), (QStringList{"000=GDAX:BTC-USD", "001=GDAX:ETH-EUR", "002=GDAX:LTC-USD"}));
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Other/key")).toString(),
             QStringLiteral("kept"));

    // A subscription the catalogue does not list is gone after the first load and not saved.
    m_client->login();
    QTRY_COMPARE_WITH_TIMEOUT(m_client->sessionStatus(), cxdata::session::SessionState::Connected, 10000);
    profile.writeSubscriptions(path);
    // The shorter list must also remove the former 002 entry from the file; otherwise LTC-USD
    // would return at the next read.
    QCOMPARE(entriesOf(path), (QStringList{"000=GDAX:BTC-USD", "001=GDAX:ETH-EUR"}));

    // Everything unsubscribed: no entries, and the next start takes the defaults again.
    manager->unsubscribe(manager->currentSubscriptions());
    profile.writeSubscriptions(path);
    QVERIFY(entriesOf(path).isEmpty());
    // A second client starts with an empty table, so the five subscriptions counted below come
    // from reading the file and not from the first client's state.
    rp::RpClient next({}, nullptr, {});
    rp::RpProfileConfig(&next).readSubscriptions(path);
    QCOMPARE(next.subscriptionManager()->currentSubscriptions().size(), 5);
}

// Supplies main() with an application object for the widgets. The moc include below is needed
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(tst_rpwidgets)
#include "tst_rpwidgets.moc"
