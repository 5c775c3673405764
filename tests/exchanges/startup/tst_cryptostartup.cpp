// Starts the program's main routine in this process, crypto broker type, with a fresh home
// folder and every connection sent to a closed loopback port: the session must log in from
// the catalogue shipped next to the program, close its connect dialog and report itself
// connected, whatever the exchange feed of the default subscriptions makes of the missing
// network (its retries are its own business and timing).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "app/facade/appcore.h"
#include "app/log/logitemmodel.h"
#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "startup/orvaneapplication.h"
#include "startup/orvanemain.h"
#include "support/loopbackhttpserver.h"
#include "support/testhome.h"
#include "trading_gui/rplogindialog.h"

namespace {

struct Run
{
    int exitCode = -1;
    int status = -1;
    bool symbolListLoaded = false;
    QUrl catalogueUrl;
    QString programFolder;
    QStringList log;
    bool loginDialogOpen = true;
    int catalogueRows = 0;
    QStringList subscriptions;
};

QStringList logLines(const QAbstractItemModel *model)
{
    QStringList lines;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            lines.append(model->index(row, column).data().toString());
    }
    return lines;
}

bool loginDialogOpen()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<rp::RpLoginDialog *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

const QString kFeedConnecting = QStringLiteral("GDAX: WebSocket: Connecting");

// Waits from the running event loop until the catalogue is loaded (or long enough to know it
// will not be), takes the readings and closes every window, which ends the run.
Run runProgram()
{
    Run run;
    OrvaneApplication::setBrokerType(-1);
    AppCore::setEventLoopHook([&run] {
        auto *poll = new QTimer(qApp);
        auto *waited = new QElapsedTimer;
        waited->start();
        QObject::connect(poll, &QTimer::timeout, [&run, poll, waited] {
            OrvaneApplication *app = OrvaneApplication::instance();
            rp::RpClient *session = app ? app->rpClient() : nullptr;
            const bool loaded = session && session->isSymbolListLoaded() && !loginDialogOpen();
            if (!loaded && !waited->hasExpired(20000))
                return;
            poll->stop();
            delete waited;
            run.programFolder = QCoreApplication::applicationDirPath();
            if (session) {
                run.symbolListLoaded = session->isSymbolListLoaded();
                run.status = int(session->sessionStatus());
                run.catalogueUrl = session->primaryCatalogueUrl();
                run.catalogueRows = session->subscriptionManager()->rowCount();
                for (const fx::ChartSymbol &symbol : session->subscriptionManager()->currentSubscriptions())
                    run.subscriptions.append(symbol.toString());
            }
            run.log = logLines(app ? app->logModel() : nullptr);
            run.loginDialogOpen = loginDialogOpen();
            QApplication::closeAllWindows();
        });
        poll->start(20);
    });

    QByteArray name("orvane");
    char *argv[] = {name.data(), nullptr};
    int argc = 1;
    run.exitCode = orvaneMain(argc, argv);
    AppCore::setEventLoopHook(nullptr);
    return run;
}

} // namespace

class tst_cryptostartup : public QObject
{
    Q_OBJECT

private slots:
    void freshHomeLogsInFromTheShippedCatalogue();
};

void tst_cryptostartup::freshHomeLogsInFromTheShippedCatalogue()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString configFolder = home.configPath() + QStringLiteral("/orvane");
    OrvaneApplication::setSettingsPath(configFolder);

    // No network: anything that tries goes to a closed port on this machine and fails.
    LoopbackHttpServer closed;
    closed.stopListening();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), closed.port()));

    const Run run = runProgram();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.catalogueUrl.isLocalFile());
    QCOMPARE(QFileInfo(run.catalogueUrl.toLocalFile()).absolutePath(), run.programFolder);
    QVERIFY(run.symbolListLoaded);
    QVERIFY(run.log.contains(QStringLiteral("RPX: Updated symbol list")));
    QVERIFY(run.log.contains(QStringLiteral("RPX: Connected")));
    // Connected to the catalogue (a feed that drops an active connection would make it 7).
    QVERIFY(run.status == int(cxdata::session::SessionState::Connected)
            || run.status == int(cxdata::session::SessionState::PriceSessionReconnecting));
    // The default subscriptions reached their feed, which set out to connect.
    QVERIFY(run.log.contains(kFeedConnecting));
    QVERIFY(!run.log.contains(QStringLiteral("RPX: Failed to update symbol list")));
    QVERIFY(!run.loginDialogOpen);
    QVERIFY(run.catalogueRows > 5);
    // The default subscriptions of a fresh home are all in the catalogue, so all kept.
    QCOMPARE(run.subscriptions, (QStringList{"GDAX:BTC-EUR", "GDAX:BTC-GBP", "GDAX:BTC-USD", "GDAX:ETH-EUR",
                                             "GDAX:ETH-USD"}));

    // And written back at the end.
    QSettings file(configFolder + QStringLiteral("/accounts.d/rpx_practice.ini"), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("SubscriptionStatus"));
    QCOMPARE(file.childGroups().size(), 5);
}

int main(int argc, char *argv[])
{
    // The program's main routine installs the crash handler in this process; should the test
    // crash, the handler starts it again in crash-report mode, which has nothing to do here.
    if (argc >= 2 && qstrcmp(argv[1], "--minidump") == 0)
        return 0;
    tst_cryptostartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cryptostartup.moc"
