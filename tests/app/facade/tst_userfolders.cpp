/*
 * Checks which folders and files the application facade names, which of them it creates, and which
 * wave files reach a sound player. Everything runs against a temporary home set up once before the
 * tests, and the first test stores the configuration folder that later tests compare with. Tests
 * move the facade's process-wide state, such as the settings path, share path, sound player and
 * notification flag, so a shared cleanup step after each test puts the settings path and flag
 * back. The sound tests build wave files in memory and feed them both to the parser directly and,
 * as files in a temporary share folder, to the facade.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/facade/appcore.h"
#include "app/facade/appservices.h"
#include "app/facade/soundeffects.h"
#include "support/testfiles.h"
#include "support/wavefile.h"
#include "support/testhome.h"

namespace {

// The smallest valid PCM wave file: header and a few silent samples.
QByteArray silentWave()
{
    // With the defaults this holds eight 16-bit mono samples, 16 bytes of sound data, as the size
    // check in waveFormats() shows.
    return testWave(1, 1, 16);
}

} // namespace

class tst_userfolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Must stay the first test: Qt Test runs the slots in the order declared here, and this one
    // fills m_configFolder, which most later tests compare with.
    void configIniIsAlwaysInTheConfigurationFolder();
    void settingsPathCreatesNestedFolders();
    void settingsFileCreatesEmptyFilesAndKeepsExistingOnes();
    void otherConfigurationFolderMovesConfigIni();
    void servicesNameTheFacadesFolders();
    void shareFolderIsBesideTheProgram();
    void downloadsLocation_data();
    void downloadsLocation();
    void sameContentFolderIsListedOnce();
    void pluginFolderOnlyWhenPresent();
    void soundsOnlyWhenEnabledAndPresent();
    void waveFormats_data();
    void waveFormats();
    void onlyCompleteWavesGetAPlayer_data();
    void onlyCompleteWavesGetAPlayer();

private:
    // Lives as long as the test object, so the temporary home is there for all tests.
    std::unique_ptr<TestHome> m_home;
    // Empty until the first test has asked the facade for its folder; cleanup() leaves the
    // settings path alone until then.
    QString m_configFolder;
};

void tst_userfolders::initTestCase()
{
    // Before anything asks for a folder: the settings library keeps what it finds first.
    m_home.reset(new TestHome(TestHome::StandardPathsTestMode::Leave));
    // When this fails, Qt Test runs none of the test functions, so none of them works on folders
    // outside the temporary home.
    QVERIFY(m_home->isValid());
}

// Runs after each test function, also after one that a failed check ended early, which is why the
// restoring is done here and not at the end of the tests.
void tst_userfolders::cleanup()
{
    AppCore::setNotificationsEnabled(true);
    if (!m_configFolder.isEmpty())
        AppCore::setSettingsPath(m_configFolder);
}

// Runs first: the first request of the process names a subfolder, and "config.ini" must still
// land in the configuration folder itself.
void tst_userfolders::configIniIsAlwaysInTheConfigurationFolder()
{
    // The file name comes first and the subfolder second. The call creates both the subfolder and
    // the file, as the checks below show.
    const QString relay = AppCore::settingsFile(QStringLiteral("rpx_practice.ini"), QStringLiteral("accounts.d"));
    m_configFolder = AppCore::settingsPath();
    QCOMPARE(m_configFolder, m_home->configPath() + QStringLiteral("/Corvexa/Orvane Vexil"));
    QCOMPARE(relay, m_configFolder + QStringLiteral("/accounts.d/rpx_practice.ini"));
    QVERIFY(QFileInfo(relay).isFile());

    const QString configIni = AppCore::settingsFile();
    QCOMPARE(configIni, m_configFolder + QStringLiteral("/config.ini"));
    QVERIFY(QFileInfo(configIni).isFile());
    // Without a file name the subfolder is ignored too: the answer is "config.ini" in the
    // configuration folder, not in "workspaces".
    QCOMPARE(AppCore::settingsFile(QString(), QStringLiteral("workspaces")), configIni);
}

void tst_userfolders::settingsPathCreatesNestedFolders()
{
    // One call makes both levels, "presets" and "presets/levels".
    const QString levels = AppCore::settingsPath(QStringLiteral("presets/levels"));
    QCOMPARE(levels, m_configFolder + QStringLiteral("/presets/levels"));
    QVERIFY(QFileInfo(m_configFolder + QStringLiteral("/presets")).isDir());
    QVERIFY(QFileInfo(levels).isDir());
    // Cleaned the toolkit's way.
    QCOMPARE(AppCore::settingsPath(QStringLiteral("presets//styles/.")),
             m_configFolder + QStringLiteral("/presets/styles"));
    QVERIFY(QFileInfo(m_configFolder + QStringLiteral("/presets/styles")).isDir());
}

void tst_userfolders::settingsFileCreatesEmptyFilesAndKeepsExistingOnes()
{
    const QString alarms = AppCore::settingsFile(QStringLiteral("alarms.ini"));
    QCOMPARE(alarms, m_configFolder + QStringLiteral("/alarms.ini"));
    QCOMPARE(readFile(alarms), QByteArray());

    // Content is written between two requests for the same file, so a request that truncated or
    // recreated it would show up in the second comparison.
    QVERIFY(writeFile(alarms, "[0]\nsymbol=BTC-USD\n"));
    QCOMPARE(AppCore::settingsFile(QStringLiteral("alarms.ini")), alarms);
    QCOMPARE(readFile(alarms), QByteArray("[0]\nsymbol=BTC-USD\n"));
}

void tst_userfolders::otherConfigurationFolderMovesConfigIni()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    // The temporary folder exists but "profile" in it does not, so the check after the call shows
    // that setting the path creates the folder.
    const QString folder = other.path() + QStringLiteral("/profile");
    AppCore::setSettingsPath(folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(AppCore::settingsPath(), folder);
    QCOMPARE(AppCore::settingsFile(), folder + QStringLiteral("/config.ini"));
    QVERIFY(QFileInfo(folder + QStringLiteral("/config.ini")).isFile());
}

// The services a constructor is handed name the same folders and files as the facade: the
// per-user folder when they are given none, else the folder the facade gathered into them.
void tst_userfolders::servicesNameTheFacadesFolders()
{
    // Default-constructed services carry no folder of their own and fall back to the per-user one,
    // which cleanup() has made current again after the test before.
    const AppServices byDefault;
    QCOMPARE(byDefault.settingsPath(), m_configFolder);
    QCOMPARE(byDefault.settingsPath(QStringLiteral("presets//levels/.")), m_configFolder + QStringLiteral("/presets/levels"));
    QCOMPARE(byDefault.settingsFile(), m_configFolder + QStringLiteral("/config.ini"));
    QCOMPARE(byDefault.settingsFile(QString(), QStringLiteral("workspaces")), m_configFolder + QStringLiteral("/config.ini"));
    QCOMPARE(byDefault.settingsFile(QStringLiteral("rpx_practice.ini"), QStringLiteral("accounts.d")),
             m_configFolder + QStringLiteral("/accounts.d/rpx_practice.ini"));

    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString folder = other.path() + QStringLiteral("/profile");
    AppCore::setSettingsPath(folder);
    // Gathered after the path was changed, because the services carry the folder as a value in
    // settingsFolder.
    const AppServices gathered = AppCore::services();
    QCOMPARE(gathered.settingsFolder, folder);
    QCOMPARE(gathered.settingsFile(QStringLiteral("baskets.ini")), AppCore::settingsFile(QStringLiteral("baskets.ini")));
    QVERIFY(QFileInfo(folder + QStringLiteral("/baskets.ini")).isFile());
    QCOMPARE(gathered.settingsPath(QStringLiteral("watchlists")), AppCore::settingsPath(QStringLiteral("watchlists")));
}

void tst_userfolders::shareFolderIsBesideTheProgram()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    // An empty path selects the default, the "share" folder beside the program; the same call at
    // the end undoes the temporary folder for the tests that follow.
    AppCore::setSharePath(QString());
    QCOMPARE(AppCore::sharePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/share"));

    AppCore::setSharePath(share.path());
    QCOMPARE(AppCore::sharePath(QStringLiteral("sounds")), share.path() + QStringLiteral("/sounds"));
    // Asking for a subfolder of the share folder creates it, which the sound tests rely on when
    // they write their files to "sounds".
    QVERIFY(QFileInfo(share.path() + QStringLiteral("/sounds")).isDir());
    AppCore::setSharePath(QString());
}

void tst_userfolders::downloadsLocation_data()
{
    QTest::addColumn<bool>("platformLocation");
    QTest::addColumn<bool>("downloadsFolder");
    // Relative to the temporary folder of the row; the test puts that folder's path in front.
    QTest::addColumn<QString>("expected");
    QTest::newRow("platform location wins") << true << true << "platform";
    QTest::newRow("home's Downloads") << false << true << "home/Downloads";
    QTest::newRow("home itself") << false << false << "home";
}

void tst_userfolders::downloadsLocation()
{
    QFETCH(bool, platformLocation);
    QFETCH(bool, downloadsFolder);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home));
    if (downloadsFolder)
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Downloads")));
    // The platform folder is never created, so the first row also shows that a location given by
    // the platform is taken as it is, even when home has a "Downloads" folder.
    const QString platform = platformLocation ? dir.path() + QStringLiteral("/platform") : QString();
    QCOMPARE(AppCore::downloadsLocation(platform, home), dir.path() + QLatin1Char('/') + expected);
}

void tst_userfolders::sameContentFolderIsListedOnce()
{
    // A configuration folder that is the program's folder: its "scripts" is one folder
    // reached by two candidates.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString scripts = programFolder + QStringLiteral("/scripts");
    // The folder is deleted recursively below, so the test refuses to start when one already
    // exists beside the program.
    QVERIFY2(!QFileInfo::exists(scripts), "left over from an earlier run");
    AppCore::setSettingsPath(programFolder);
    const QStringList found = AppCore::scriptDirectories();
    // Removed before the comparison, since a failed QCOMPARE leaves the function at once and the
    // leftover folder would stop the next run.
    QDir(scripts).removeRecursively();
    QDir(programFolder).remove(QStringLiteral("config.ini"));
    // The canonical path is taken of the program folder and "scripts" is appended, because
    // canonicalFilePath() gives an empty string for a folder that no longer exists.
    QCOMPARE(found, QStringList{QFileInfo(programFolder).canonicalFilePath() + QStringLiteral("/scripts")});

    AppCore::setSettingsPath(m_configFolder);
    // The configuration subfolder is created, so it is always there.
    const QStringList templateFolders = AppCore::templateDirectories();
    const QString templates = QFileInfo(m_configFolder + QStringLiteral("/templates")).canonicalFilePath();
    // An empty canonical path would mean that the folder was not created by the call above.
    QVERIFY(!templates.isEmpty());
    QVERIFY2(templateFolders.contains(templates), qPrintable(templateFolders.join(QLatin1Char(','))));
    QVERIFY(AppCore::indicatorDirectories().contains(
        QFileInfo(m_configFolder + QStringLiteral("/indicators")).canonicalFilePath()));
}

void tst_userfolders::pluginFolderOnlyWhenPresent()
{
    const QString plugins = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
    QVERIFY2(!QFileInfo::exists(plugins), "left over from an earlier run");
    // Unlike the configuration subfolders, this one is not created by asking for it: the list is
    // empty until the folder is made by hand below.
    QCOMPARE(AppCore::pluginDirectories(), QStringList());
    QVERIFY(QDir().mkpath(plugins));
    const QStringList found = AppCore::pluginDirectories();
    // Deleted before the comparison, so that a failure leaves nothing beside the program.
    QDir(plugins).removeRecursively();
    QCOMPARE(found, QStringList{QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
                                + QStringLiteral("/plugins")});
}

void tst_userfolders::soundsOnlyWhenEnabledAndPresent()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    AppCore::setSharePath(share.path());
    const QString sounds = AppCore::sharePath(QStringLiteral("sounds"));
    QVERIFY(writeFile(sounds + QStringLiteral("/alert.wav"), silentWave()));
    QVERIFY(writeFile(sounds + QStringLiteral("/damaged.wav"), "RIFF"));
    QStringList played;
    // Stands in for the built-in player and records the paths it is given, so the choice of what
    // to play can be checked without a sound device.
    AppCore::setSoundPlayer([&played](const QString &path) { played.append(path); });

    // The file exists here, so the flag alone keeps it from being played.
    AppCore::setNotificationsEnabled(false);
    AppCore::playSound(QStringLiteral("alert.wav"));
    QCOMPARE(played, QStringList());

    AppCore::setNotificationsEnabled(true);
    // Now the flag is on, and it is the missing file or the empty name that keeps the player from
    // being called.
    AppCore::playSound(QStringLiteral("missing.wav"));
    AppCore::playSound(QString());
    QCOMPARE(played, QStringList());

    AppCore::playSound(QStringLiteral("alert.wav"));
    QCOMPARE(played, QStringList{sounds + QStringLiteral("/alert.wav")});

    // The built-in player returns at once, also for a damaged file and without a sound
    // server, and the process still ends normally afterwards.
    AppCore::setSoundPlayer(nullptr);
    QElapsedTimer timer;
    timer.start();
    AppCore::playSound(QStringLiteral("alert.wav"));
    AppCore::playSound(QStringLiteral("damaged.wav"));
    AppCore::playSound(QStringLiteral("alert.wav"));
    // A generous limit for three calls: it is there to catch a call that waits for the sound or
    // for a server, not to measure speed.
    QVERIFY(timer.elapsed() < 5000);
    AppCore::setSharePath(QString());
}

void tst_userfolders::waveFormats_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("floatingPoint");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleSize");
    QTest::newRow("16-bit PCM mono") << testWave(1, 1, 16) << true << false << 1 << 16;
    QTest::newRow("8-bit PCM stereo") << testWave(1, 2, 8) << true << false << 2 << 8;
    QTest::newRow("32-bit float") << testWave(3, 1, 32) << true << true << 1 << 32;
    // Refused files are expected to leave the result at false and zero, which is what the last
    // three columns of these rows say.
    QTest::newRow("ADPCM") << testWave(2, 1, 16) << false << false << 0 << 0;
    QTest::newRow("12-bit PCM") << testWave(1, 1, 12) << false << false << 0 << 0;
    QTest::newRow("format chunk too short") << testWave(1, 1, 16, 8, 8) << false << false << 0 << 0;
}

void tst_userfolders::waveFormats()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, playable);
    QFETCH(bool, floatingPoint);
    QFETCH(int, channels);
    QFETCH(int, sampleSize);
    // QBuffer works on the byte array itself, not a copy, so content has to outlive it.
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    SoundEffects::Wave wave;
    QCOMPARE(SoundEffects::readWave(&buffer, &wave), playable);
    QCOMPARE(wave.floatingPoint, floatingPoint);
    QCOMPARE(wave.channels, channels);
    QCOMPARE(wave.sampleSize, sampleSize);
    QCOMPARE(wave.sampleRate, playable ? 8000 : 0);
    // Eight samples per channel times bytes per sample: 8-bit stereo gives 8 * 2 * 8 / 8 = 16
    // bytes, 32-bit float mono gives 8 * 1 * 32 / 8 = 32.
    QCOMPARE(wave.samples.size(), playable ? 8 * channels * sampleSize / 8 : 0);
}

void tst_userfolders::onlyCompleteWavesGetAPlayer_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("complete");
    const QByteArray wave = silentWave();
    QByteArray noFormat = wave;
    // The first chunk name follows the 12-byte RIFF header. Overwriting it with four other letters
    // keeps all offsets, so the format chunk is merely no longer recognised.
    noFormat.replace(12, 4, "junk");
    QByteArray oddChunk = wave.left(12);
    // Chunks are padded to an even length: the size says 3, "abc" follows, then one pad byte, 4 +
    // 4 + 3 + 1 = 12 bytes. A reader that skips only 3 would look for the next chunk one byte too
    // early. The explicit length keeps the zero bytes in the array.
    oddChunk += QByteArray("LIST\x03\0\0\0abc\0", 12);
    oddChunk += wave.mid(12);
    QTest::newRow("whole file") << wave << true;
    QTest::newRow("odd-sized chunk before the format") << oddChunk << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("RIFF alone") << QByteArray("RIFF") << false;
    QTest::newRow("header alone") << wave.left(12) << false;
    // 12 bytes of RIFF header, 8 of chunk name and size and 16 of format make 36, so the cut falls
    // just before the data chunk.
    QTest::newRow("cut before the data chunk") << wave.left(36) << false;
    QTest::newRow("data cut short") << wave.left(wave.size() - 2) << false;
    QTest::newRow("no format chunk") << noFormat << false;
    QTest::newRow("not a wave") << QByteArray(64, 'x') << false;
    // The size bytes read as 4294967295 unsigned, or -1 in a signed 32-bit number; neither may
    // pass as a size that the file satisfies.
    QTest::newRow("chunk size beyond 2 GiB") << (wave.left(36) + QByteArray("data\xff\xff\xff\xff", 8)) << false;
}

// Only a file whose samples are all there is played; the player belongs to the application.
void tst_userfolders::onlyCompleteWavesGetAPlayer()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, complete);
    QBuffer buffer(&content);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(SoundEffects::isCompleteWave(&buffer), complete);

    QTemporaryDir share;
    QVERIFY(share.isValid());
    AppCore::setSharePath(share.path());
    QVERIFY(writeFile(AppCore::sharePath(QStringLiteral("sounds")) + QStringLiteral("/sound.wav"), content));
    AppCore::setSoundPlayer(nullptr);
    AppCore::setNotificationsEnabled(true);
    SoundEffects *effects = SoundEffects::forApplication();
    QCOMPARE(effects->parent(), qApp);
    // Sounds from earlier rows may still be playing, so the count is compared with its value
    // before the call and not with zero.
    const int before = effects->playing();
    AppCore::playSound(QStringLiteral("sound.wav"));
    // Whether a complete one is still playing depends on the machine's sound device.
    if (!complete)
        QCOMPARE(effects->playing(), before);
    AppCore::setSharePath(QString());
}

// Creates the application object before the tests run; applicationDirPath() and the parent check
// on the sound effects need it.
QTEST_MAIN(tst_userfolders)
#include "tst_userfolders.moc"
