// The settings files read at start-up through the initialised controller: "config.ini" (the
// locale first, then every other group, the catalogue addresses and the proxy with its stored
// password, decrypted under the installation's key) and the crypto profile's subscription
// list ("accounts.d/rpx_practice.ini"). Both files get the same input, so one input reaches
// both readers.
// Promises: the autosave interval stays a positive number of minutes whatever the file says;
// a password in the stored form is never handed on as it stands (it decrypts or is dropped);
// every subscription names a symbol and a feed; reading never writes either file.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>

#include "app/facade/appcore.h"
#include "app/network/networkaccessmanager.h"
#include "app/security/credentialcipher.h"
#include "app/settings/orvanesettings.h"
#include "exchanges/clients/rp/rpclient.h"
#include "exchanges/clients/rp/rpsymbolsubscriptionmanager.h"
#include "startup/orvaneapplication.h"
#include "fuzzcheck.h"

namespace {

// The installation's key, fixed so that the seeds can hold passwords stored under it.
const char kInstallationKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";

// Every exchange address on a closed loopback port: the controller makes every exchange
// client, and nothing a fuzz run does may leave the machine.
const char kLoopbackExchanges[] = "[exchanges]\n"
                                  "gdaxRestUrl=http://127.0.0.1:9\n"
                                  "gdaxWebSocketUrl=ws://127.0.0.1:9\n"
                                  "geminiWebSocketUrl=ws://127.0.0.1:9\n"
                                  "cryptowatchUrl=http://127.0.0.1:9\n"
                                  "okexRestUrl=http://127.0.0.1:9\n"
                                  "okexWebSocketUrl=ws://127.0.0.1:9\n"
                                  "hitbtcRestUrl=http://127.0.0.1:9\n"
                                  "hitbtcWebSocketUrl=ws://127.0.0.1:9\n"
                                  "poloniexRestUrl=http://127.0.0.1:9\n"
                                  "poloniexWebSocketUrl=ws://127.0.0.1:9\n"
                                  "huobiWebSocketUrl=ws://127.0.0.1:9\n"
                                  "bitfinexRestUrl=http://127.0.0.1:9\n"
                                  "bitfinexWebSocketUrl=ws://127.0.0.1:9\n"
                                  "ethfinexRestUrl=http://127.0.0.1:9\n"
                                  "ethfinexWebSocketUrl=ws://127.0.0.1:9\n"
                                  "binanceRestUrl=http://127.0.0.1:9\n"
                                  "binanceWebSocketUrl=ws://127.0.0.1:9\n"
                                  "bitstampPusherUrl=ws://127.0.0.1:9\n"
                                  "wexPusherUrl=ws://127.0.0.1:9\n"
                                  "[telemetry]\n"
                                  "enabled=false\n";

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ORVANE_FUZZ_CHECK(file.write(text) == text.size());
    // The settings layer caches a file until its size or time changes; inputs of one size
    // come faster than the clock's second, so each rewrite gets a time of its own.
    static qint64 rewrites = 0;
    ++rewrites;
    ORVANE_FUZZ_CHECK(file.setFileTime(QDateTime::fromSecsSinceEpoch(1500000000 + rewrites, Qt::UTC),
                                       QFileDevice::FileModificationTime));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    ORVANE_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// One controller for the whole run, initialised as the program's is; never destroyed, so
// that its teardown (which writes the files back) is not part of what is tested.
OrvaneApplication *controller(const QString &configFolder)
{
    static OrvaneApplication *app = [&] {
        QDir(configFolder).mkpath(QStringLiteral("accounts.d"));
        writeFile(QDir(configFolder).filePath(QStringLiteral("credential.key")), kInstallationKey);
        OrvaneApplication::setSettingsPath(configFolder);
        OrvaneApplication::setBrokerType(int(BrokerType::Crypto));
        writeFile(OrvaneApplication::settingsFile(), kLoopbackExchanges);
        auto *made = new OrvaneApplication;
        made->initialize();
        return made;
    }();
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OrvaneApplication *app = controller(orvaneFuzzScratchFolder());
    auto *session = dynamic_cast<rp::RpClient *>(AppCore::session());
    ORVANE_FUZZ_CHECK(session);

    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QString configPath = OrvaneApplication::settingsFile();
    const QString profilePath = OrvaneApplication::settingsFile(QStringLiteral("rpx_practice.ini"),
                                                                QStringLiteral("accounts.d"));
    writeFile(configPath, text);
    writeFile(profilePath, text);

    app->readLocale();
    app->readSettings();

    ORVANE_FUZZ_CHECK(app->globalSettings()->saveInterval() >= 1);
    const QString password = AppCore::networkAccessManager()->proxy().password();
    ORVANE_FUZZ_CHECK(!isCipherStoredForm(password.toLatin1()));
    const QVector<fx::ChartSymbol> subscriptions = session->subscriptionManager()->currentSubscriptions();
    ORVANE_FUZZ_CHECK(!subscriptions.isEmpty());
    for (const fx::ChartSymbol &symbol : subscriptions)
        ORVANE_FUZZ_CHECK(!symbol.symbol.isEmpty() && !symbol.dataFeed.name().isEmpty());
    ORVANE_FUZZ_CHECK(readFile(configPath) == text);
    ORVANE_FUZZ_CHECK(readFile(profilePath) == text);
    return 0;
}
