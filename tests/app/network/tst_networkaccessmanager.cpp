/*
 * Checks how proxy settings in an INI file reach a network access manager and how that manager
 * treats its disk cache. The proxy tests write group "proxy" to a config.ini in a temporary
 * folder, let applyProxySettings or readSettings carry it over, and compare the resulting proxy
 * with the expected one. A password in the cipher's stored form is decrypted with a passphrase
 * tied to a configuration folder; other text is used as it stands. The settings folder is renewed
 * before each test and data row, while the redirected home is set up once and shared.
 */
#include "app/security/credentialcipher.h"
#include "app/network/networkaccessmanager.h"
#include "support/testhome.h"

#include <QDir>
#include <QDirIterator>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <QtTest/QTest>

#include <memory>

// QTest::addColumn and QFETCH need the enum as a metatype; the macro has to stand outside the
// namespaces, at global scope.
Q_DECLARE_METATYPE(QNetworkProxy::ProxyType)

namespace {

// Files the disk cache keeps its entries in, below its folder.
QStringList cacheFiles(const QString &folder)
{
    // The search descends into subfolders because the disk cache spreads its entries over nested
    // folders; a flat listing could look empty while entries remain.
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class tst_networkaccessmanager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void proxyFromSettings_data();
    void proxyFromSettings();
    void cipherPassword_data();
    void cipherPassword();
    void storedFormTest_data();
    void storedFormTest();
    void readSettingsAppliesToItself();
    void cacheStartsEmptyEveryTime();

private:
    // Set up once in initTestCase and kept for the whole run, so the cache path stays the same
    // from one test to the next.
    std::unique_ptr<TestHome> m_home;
    // Replaced in init; destroying the old object deletes its folder together with config.ini.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString iniPath() const { return m_dir->filePath(QStringLiteral("config.ini")); }
};

void tst_networkaccessmanager::initTestCase()
{
    // The cache lives in the per-user cache folder: keep it away from the real one.
    m_home.reset(new TestHome(TestHome::StandardPathsTestMode::Leave));
    // A failed check here makes QtTest skip the test functions, so none runs against an unprepared
    // home.
    QVERIFY(m_home->isValid());
}

void tst_networkaccessmanager::init()
{
    // Runs before each data row too, so no row sees a config.ini or passphrase left by the one
    // before.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_networkaccessmanager::proxyFromSettings_data()
{
    QTest::addColumn<QVariantMap>("keys"); // keys of group "proxy"; empty: no group at all
    QTest::addColumn<QNetworkProxy::ProxyType>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    // Builds the keys of one row. An invalid QVariant, passed as {}, leaves its key out:
    // manual({}, 3) yields hostName, port, user, password and proxyProtocol, but no proxyType.
    const auto manual = [](QVariant type, QVariant protocol, QVariant port = 3128,
                           QVariant password = QStringLiteral("clear pass")) {
        QVariantMap keys{{"hostName", "proxy.test"}, {"port", port}, {"user", "ann"},
                         {"password", password}};
        if (type.isValid())
            keys.insert(QStringLiteral("proxyType"), type);
        if (protocol.isValid())
            keys.insert(QStringLiteral("proxyProtocol"), protocol);
        return keys;
    };
    const auto dflt = QNetworkProxy::DefaultProxy;

    QTest::newRow("no group") << QVariantMap() << dflt << QString() << 0 << QString() << QString();
    QTest::newRow("type missing: other keys ignored") << manual({}, 3) << dflt << QString() << 0
                                                      << QString() << QString();
    QTest::newRow("type 0: other keys ignored") << manual(0, 3) << dflt << QString() << 0 << QString()
                                                << QString();
    // Protocol numbers agree with QNetworkProxy::ProxyType: 1 is Socks5Proxy, 2 NoProxy and 3
    // HttpProxy.
    QTest::newRow("type 2, protocol 1: SOCKS 5") << manual(2, 1) << QNetworkProxy::Socks5Proxy
                                                 << "proxy.test" << 3128 << "ann" << "clear pass";
    QTest::newRow("type 2, protocol 3: HTTP") << manual(2, 3) << QNetworkProxy::HttpProxy << "proxy.test"
                                              << 3128 << "ann" << "clear pass";
    QTest::newRow("type 1 reads like manual") << manual(1, 3) << QNetworkProxy::HttpProxy << "proxy.test"
                                              << 3128 << "ann" << "clear pass";
    QTest::newRow("hand-edited type 5 reads like manual") << manual(5, 1) << QNetworkProxy::Socks5Proxy
                                                          << "proxy.test" << 3128 << "ann" << "clear pass";
    // An unusable protocol changes the type alone: host, port, user and password are still copied
    // to the proxy object.
    QTest::newRow("protocol 2: no proxy") << manual(2, 2) << QNetworkProxy::NoProxy << "proxy.test"
                                          << 3128 << "ann" << "clear pass";
    QTest::newRow("protocol missing: no proxy") << manual(2, {}) << QNetworkProxy::NoProxy
                                                << "proxy.test" << 3128 << "ann" << "clear pass";
    // The highest port that fits 16 bits is still accepted; the next row goes beyond it.
    QTest::newRow("port 65535") << manual(2, 3, 65535) << QNetworkProxy::HttpProxy << "proxy.test"
                                << 65535 << "ann" << "clear pass";
    // 70000 would be 4464 by its low 16 bits: some unrelated port.
    QTest::newRow("port 70000 falls back to 0") << manual(2, 3, 70000) << QNetworkProxy::HttpProxy
                                                << "proxy.test" << 0 << "ann" << "clear pass";
    // Cut to 16 bits, -1 would turn into the valid-looking port 65535.
    QTest::newRow("negative port falls back to 0") << manual(2, 3, -1) << QNetworkProxy::HttpProxy
                                                   << "proxy.test" << 0 << "ann" << "clear pass";
    QTest::newRow("non-numeric port falls back to 0") << manual(2, 3, "http") << QNetworkProxy::HttpProxy
                                                      << "proxy.test" << 0 << "ann" << "clear pass";
    // Looks a little like the cipher's form but is not: an older version's clear text.
    QTest::newRow("legacy clear password with colons")
        << manual(2, 3, 8080, "10000:abc:def") << QNetworkProxy::HttpProxy << "proxy.test" << 8080 << "ann"
        << "10000:abc:def";
    // The password has to survive the INI file and the clear-text route with its characters
    // outside Latin-1 intact.
    QTest::newRow("legacy clear password, non-ASCII")
        << manual(2, 3, 8080, QStringLiteral("pässwort €")) << QNetworkProxy::HttpProxy << "proxy.test"
        << 8080 << "ann" << QStringLiteral("pässwort €");
}

void tst_networkaccessmanager::proxyFromSettings()
{
    QFETCH(QVariantMap, keys);
    QFETCH(QNetworkProxy::ProxyType, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);

    {
        // Leaving the block destroys the writer, which flushes its keys to config.ini before the
        // file is read below.
        QSettings writer(iniPath(), QSettings::IniFormat);
        // Keeps the file from being empty, so the "no group" row tests a real settings file that
        // merely lacks the group.
        writer.setValue(QStringLiteral("other/key"), 1);
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            writer.setValue(QStringLiteral("proxy/") + it.key(), it.value());
    }

    QNetworkAccessManager manager;
    // Whatever the manager had before is replaced, also by the default proxy object.
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("stale.test"), 1));

    QSettings settings(iniPath(), QSettings::IniFormat);
    // The folder argument is left out, as the passwords in these rows are clear text and need no
    // passphrase.
    applyProxySettings(&manager, settings);
    // The function must leave whatever group it enters, or the caller's next key would be looked
    // up below "proxy".
    QCOMPARE(settings.group(), QString());

    const QNetworkProxy proxy = manager.proxy();
    QCOMPARE(proxy.type(), type);
    QCOMPARE(proxy.hostName(), host);
    // port() returns an unsigned 16-bit value, and QCOMPARE wants the same type on both sides.
    QCOMPARE(int(proxy.port()), port);
    QCOMPARE(proxy.user(), user);
    QCOMPARE(proxy.password(), password);
    // Compares the object as a whole, so that nothing of the "stale.test" proxy can linger beside
    // the fields checked above.
    if (type == QNetworkProxy::DefaultProxy)
        QCOMPARE(proxy, QNetworkProxy());
}

void tst_networkaccessmanager::cipherPassword_data()
{
    QTest::addColumn<bool>("explicitFolder"); // pass the folder rather than rely on the default
    QTest::addColumn<bool>("sameKey");        // the key file the text was made under is the one used
    QTest::addColumn<QString>("expected");

    // Holds a colon, which also separates the fields of the stored form, and characters that take
    // several bytes in UTF-8. cipherPassword encrypts the same literal, so both must change
    // together.
    const QString secret = QStringLiteral("Geheim: ä€ 42");
    QTest::newRow("default folder: beside the settings file") << false << true << secret;
    QTest::newRow("explicit folder") << true << true << secret;
    QTest::newRow("other passphrase: empty password") << true << false << QString();
}

void tst_networkaccessmanager::cipherPassword()
{
    QFETCH(bool, explicitFolder);
    QFETCH(bool, sameKey);
    QFETCH(QString, expected);

    // The settings file lives in its own folder; the key file in the configuration folder.
    QTemporaryDir otherFolder;
    QVERIFY(otherFolder.isValid());
    // The default folder is the one holding config.ini, which is m_dir; the explicit case uses a
    // different folder, so an ignored argument would make decryption fail.
    const QString configFolder = explicitFolder ? otherFolder.path() : m_dir->path();
    // The folder is new, so this passphrase has just been made. The test relies on
    // applyProxySettings getting the same one from that folder later.
    const QString passphrase = credentialPassphrase(configFolder);
    QVERIFY(!passphrase.isEmpty());

    const QString secret = QStringLiteral("Geheim: ä€ 42");
    const QByteArray stored = encryptWithPassphrase(secret.toUtf8(), passphrase);
    QVERIFY(isCipherStoredForm(stored));
    {
        QSettings writer(iniPath(), QSettings::IniFormat);
        writer.beginGroup(QStringLiteral("proxy"));
        writer.setValue(QStringLiteral("proxyType"), 2);
        writer.setValue(QStringLiteral("proxyProtocol"), 1);
        writer.setValue(QStringLiteral("user"), QStringLiteral("ann"));
        // The stored form consists of digits, hex digits and colons, so Latin-1 converts it
        // without loss.
        writer.setValue(QStringLiteral("password"), QString::fromLatin1(stored));
    }

    // A second new folder has a passphrase of its own, under which the stored text cannot be
    // decrypted.
    QTemporaryDir wrongFolder;
    QVERIFY(wrongFolder.isValid());
    QNetworkAccessManager manager;
    QSettings settings(iniPath(), QSettings::IniFormat);
    if (!sameKey)
        applyProxySettings(&manager, settings, wrongFolder.path());
    else if (explicitFolder)
        applyProxySettings(&manager, settings, configFolder);
    else
        applyProxySettings(&manager, settings);

    // Type and user are applied even when the password cannot be decrypted; that row ends with an
    // empty password, not with the cipher text.
    QCOMPARE(manager.proxy().type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(manager.proxy().user(), QStringLiteral("ann"));
    QCOMPARE(manager.proxy().password(), expected);
}

void tst_networkaccessmanager::storedFormTest_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("cipherForm");

    // 32 hex digits, or 16 bytes; the last digit is upper case, so mixed case must be accepted.
    const QByteArray salt = "000102030405060708090a0b0c0d0e0F";
    // One cipher block of 16 bytes, written as 32 hex digits.
    const QByteArray block = "00112233445566778899aabbccddeeff";
    QTest::newRow("one block") << "10000:" + salt + ":" + block << true;
    // Cipher text may be a multiple of the block: here 3 x 32 = 96 digits.
    QTest::newRow("three blocks, upper case") << "7:" + salt + ":" + (block + block + block).toUpper() << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("empty count") << ":" + salt + ":" + block << false;
    QTest::newRow("signed count") << "+10:" + salt + ":" + block << false;
    QTest::newRow("short salt") << "10:" + salt.left(30) + ":" + block << false;
    // 31 digits and a "g" keep the length at 32, so the character itself must cause the refusal.
    QTest::newRow("non-hex salt") << "10:" + salt.left(31) + "g:" + block << false;
    QTest::newRow("empty cipher text") << "10:" + salt + ":" << false;
    // 16 digits are valid hex but only 8 bytes, not a whole block.
    QTest::newRow("half block") << "10:" + salt + ":" + block.left(16) << false;
    QTest::newRow("four fields") << "10:" + salt + ":" + block + ":" + block << false;
    // The blank replaces the first digit, so the field still has 32 characters and a mere length
    // check would pass it.
    QTest::newRow("blank inside") << "10:" + salt + ": " + block.mid(1) << false;
}

void tst_networkaccessmanager::storedFormTest()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, cipherForm);
    QCOMPARE(isCipherStoredForm(text), cipherForm);
}

void tst_networkaccessmanager::readSettingsAppliesToItself()
{
    {
        QSettings writer(iniPath(), QSettings::IniFormat);
        writer.setValue(QStringLiteral("proxy/proxyType"), 2);
        writer.setValue(QStringLiteral("proxy/proxyProtocol"), 3);
        writer.setValue(QStringLiteral("proxy/hostName"), QStringLiteral("127.0.0.1"));
        writer.setValue(QStringLiteral("proxy/port"), 8118);
    }
    NetworkAccessManager manager;
    QSettings settings(iniPath(), QSettings::IniFormat);
    manager.readSettings(settings);
    // User and password were not stored, so the result must equal a proxy made from type, host and
    // port alone.
    QCOMPARE(manager.proxy(), QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 8118));
}

void tst_networkaccessmanager::cacheStartsEmptyEveryTime()
{
    // Follows the home folder redirected in initTestCase.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QVERIFY(!folder.isEmpty());
    // Stops the test before a manager is made, because making one empties the cache folder, and
    // that must not be a real user's.
    QVERIFY2(folder.startsWith(m_home->cachePath()), qPrintable(folder));
    const QUrl url(QStringLiteral("http://127.0.0.1/statement.html"));

    // The first run leaves an entry behind; the second must find the folder empty again.
    for (int run = 0; run < 2; ++run) {
        NetworkAccessManager manager;
        // Yields null if the manager has no cache or one of another class.
        auto *cache = qobject_cast<QNetworkDiskCache *>(manager.cache());
        QVERIFY(cache);
        // cacheDirectory() may end in a slash; going through QDir makes both paths comparable.
        QCOMPARE(QDir(cache->cacheDirectory()).absolutePath(), QDir(folder).absolutePath());
        // 4 x 1024 x 1024 bytes, or 4 MiB.
        QCOMPARE(cache->maximumCacheSize(), qint64(4194304));

        // Whatever the previous run stored is gone.
        QVERIFY(!cache->metaData(url).isValid());
        QVERIFY(!cache->data(url));
        QCOMPARE(cache->cacheSize(), qint64(0));
        // Looks at the disk itself, since the cache object could report nothing while files
        // remain.
        QCOMPARE(cacheFiles(folder), QStringList());

        QNetworkCacheMetaData meta;
        meta.setUrl(url);
        // Without this flag the disk cache refuses the entry and prepare() returns null.
        meta.setSaveToDisk(true);
        meta.setLastModified(QDateTime::currentDateTimeUtc());
        meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        // The entry is built in a fixed order: prepare() hands out a device, the body is written
        // to it, and insert() commits it. The cache owns the device, so it is not deleted here.
        QIODevice *device = cache->prepare(meta);
        QVERIFY(device);
        device->write(QByteArray(2048, 'x'));
        cache->insert(device);
        // Proves that something was really stored; otherwise the emptiness checks of the second
        // run would pass for no reason.
        QVERIFY(cache->metaData(url).isValid());
        QVERIFY(!cacheFiles(folder).isEmpty());
    }
}

// A core application is enough, as nothing here shows a widget.
QTEST_GUILESS_MAIN(tst_networkaccessmanager)
#include "tst_networkaccessmanager.moc"
