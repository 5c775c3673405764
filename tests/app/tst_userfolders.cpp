/*
 * Checks which folders and files the static functions of OrvaneApplication hand out, which of them
 * are created on request, and when a sound reaches the player. initTestCase() sets up a throwaway
 * home before the first path is asked for, and the first test stores the resulting configuration
 * folder in m_configFolder. Later tests build their expected paths from that string and cleanup()
 * puts it back, so the declaration order of the slots matters: QtTest runs them in that order. The
 * settings path, share path, notification switch and sound player belong to the whole process, so
 * a change has to be undone before another test relies on the old value.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/startup/orvaneapplication.h"
#include "support/testhome.h"

namespace {

// The marker text keeps a missing file from passing for an empty one when the result is compared
// with QByteArray().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    // The destructor closes and flushes the file on return, so callers can use the content at
    // once.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The smallest valid PCM wave file: header and a few silent samples.
QByteArray silentWave()
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // RIFF numbers are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 8;
    // writeRawData() puts down just the four characters; streaming the string with << would add a
    // length in front.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 36 + 8 * 2 gives 52 for a file of 60
    // bytes.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The format chunk: 16 bytes long, PCM, one channel, 8000 samples a second, 16000 bytes a
    // second (8000 * 2), 2 bytes per sample frame, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        out << qint16(0);
    return data;
}

} // namespace

class tst_userfolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void configIniIsAlwaysInTheConfigurationFolder();
    void settingsPathCreatesNestedFolders();
    void settingsFileCreatesEmptyFilesAndKeepsExistingOnes();
    void otherConfigurationFolderMovesConfigIni();
    void shareFolderIsBesideTheProgram();
    void downloadsLocation_data();
    void downloadsLocation();
    void sameContentFolderIsListedOnce();
    void pluginFolderOnlyWhenPresent();
    void soundsOnlyWhenEnabledAndPresent();

private:
    std::unique_ptr<TestHome> m_home;
    // Empty until the first test has learned the folder from settingsPath().
    QString m_configFolder;
};

void tst_userfolders::initTestCase()
{
    // Before anything asks for a folder: the settings library keeps what it finds first.
    m_home.reset(new TestHome(TestHome::StandardPathsTestMode::Leave));
    QVERIFY(m_home->isValid());
}

void tst_userfolders::cleanup()
{
    OrvaneApplication::setNotificationsEnabled(true);
    // Still empty if the first test stopped early; there is no folder to go back to then.
    if (!m_configFolder.isEmpty())
        OrvaneApplication::setSettingsPath(m_configFolder);
}

// Runs first: the first request of the process names a subfolder, and "config.ini" must still
// land in the configuration folder itself.
void tst_userfolders::configIniIsAlwaysInTheConfigurationFolder()
{
    // This call has to stay ahead of settingsPath() below, or the case of a first request that
    // names a subfolder is no longer covered.
    const QString relay = OrvaneApplication::settingsFile(QStringLiteral("rpx_practice.ini"), QStringLiteral("accounts.d"));
    m_configFolder = OrvaneApplication::settingsPath();
    QCOMPARE(m_configFolder, m_home->configPath() + QStringLiteral("/Corvexa/Orvane Vexil"));
    QCOMPARE(relay, m_configFolder + QStringLiteral("/accounts.d/rpx_practice.ini"));
    QVERIFY(QFileInfo(relay).isFile());

    const QString configIni = OrvaneApplication::settingsFile();
    QCOMPARE(configIni, m_configFolder + QStringLiteral("/config.ini"));
    QVERIFY(QFileInfo(configIni).isFile());
    // An empty file name means config.ini, and the subfolder is then ignored: the result is not
    // workspaces/config.ini.
    QCOMPARE(OrvaneApplication::settingsFile(QString(), QStringLiteral("workspaces")), configIni);
}

void tst_userfolders::settingsPathCreatesNestedFolders()
{
    const QString levels = OrvaneApplication::settingsPath(QStringLiteral("presets/levels"));
    QCOMPARE(levels, m_configFolder + QStringLiteral("/presets/levels"));
    // The parent level is checked too, since one request has to create both.
    QVERIFY(QFileInfo(m_configFolder + QStringLiteral("/presets")).isDir());
    QVERIFY(QFileInfo(levels).isDir());
    // Cleaned the toolkit's way.
    QCOMPARE(OrvaneApplication::settingsPath(QStringLiteral("presets//styles/.")),
             m_configFolder + QStringLiteral("/presets/styles"));
    // The doubled slash and the trailing dot are gone from the returned path, and the cleaned
    // folder is the one on disk.
    QVERIFY(QFileInfo(m_configFolder + QStringLiteral("/presets/styles")).isDir());
}

void tst_userfolders::settingsFileCreatesEmptyFilesAndKeepsExistingOnes()
{
    const QString alarms = OrvaneApplication::settingsFile(QStringLiteral("alarms.ini"));
    QCOMPARE(alarms, m_configFolder + QStringLiteral("/alarms.ini"));
    // An empty array instead of the "<unreadable>" marker shows that the request created the file.
    QCOMPARE(readAll(alarms), QByteArray());

    // With content in place, a second request must return the same path without truncating the
    // file.
    writeFile(alarms, "[0]\nsymbol=BTC-USD\n");
    QCOMPARE(OrvaneApplication::settingsFile(QStringLiteral("alarms.ini")), alarms);
    QCOMPARE(readAll(alarms), QByteArray("[0]\nsymbol=BTC-USD\n"));
}

void tst_userfolders::otherConfigurationFolderMovesConfigIni()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    // This folder does not exist yet, so setSettingsPath() has to create it.
    const QString folder = other.path() + QStringLiteral("/profile");
    OrvaneApplication::setSettingsPath(folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(OrvaneApplication::settingsPath(), folder);
    QCOMPARE(OrvaneApplication::settingsFile(), folder + QStringLiteral("/config.ini"));
    QVERIFY(QFileInfo(folder + QStringLiteral("/config.ini")).isFile());
}

void tst_userfolders::shareFolderIsBesideTheProgram()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    // An empty share path selects the default beside the program.
    OrvaneApplication::setSharePath(QString());
    QCOMPARE(OrvaneApplication::sharePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/share"));

    OrvaneApplication::setSharePath(share.path());
    QCOMPARE(OrvaneApplication::sharePath(QStringLiteral("sounds")), share.path() + QStringLiteral("/sounds"));
    QVERIFY(QFileInfo(share.path() + QStringLiteral("/sounds")).isDir());
    // cleanup() does not restore the share path, so the test does it before its temporary folder
    // goes away.
    OrvaneApplication::setSharePath(QString());
}

// The rows go from the preferred source to the last resort. "expected" is relative, because the
// temporary folder is known only once the test runs.
void tst_userfolders::downloadsLocation_data()
{
    QTest::addColumn<bool>("platformLocation");
    QTest::addColumn<bool>("downloadsFolder");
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
    // A null string stands for a platform that reports no location. The platform folder is not
    // created here, so its path has to come back although nothing exists there.
    const QString platform = platformLocation ? dir.path() + QStringLiteral("/platform") : QString();
    QCOMPARE(OrvaneApplication::downloadsLocation(platform, home), dir.path() + QLatin1Char('/') + expected);
}

void tst_userfolders::sameContentFolderIsListedOnce()
{
    // A configuration folder that is the program's folder: its "scripts" is one folder
    // reached by two candidates.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString scripts = programFolder + QStringLiteral("/scripts");
    QVERIFY2(!QFileInfo::exists(scripts), "left over from an earlier run");
    OrvaneApplication::setSettingsPath(programFolder);
    // The list is taken first and the traces are removed before the comparison: a failing QCOMPARE
    // returns at once and would leave them beside the program for the next run.
    const QStringList found = OrvaneApplication::scriptDirectories();
    QDir(scripts).removeRecursively();
    QDir(programFolder).remove(QStringLiteral("config.ini"));
    // "scripts" is already deleted here, and canonicalFilePath() gives an empty string for a
    // missing path, so the parent is resolved and the name appended.
    QCOMPARE(found, QStringList{QFileInfo(programFolder).canonicalFilePath() + QStringLiteral("/scripts")});

    OrvaneApplication::setSettingsPath(m_configFolder);
    // The configuration subfolder is created, so it is always there.
    const QStringList templateFolders = OrvaneApplication::templateDirectories();
    // Empty if the folder does not exist, so the next check shows that the request above created
    // it.
    const QString templates = QFileInfo(m_configFolder + QStringLiteral("/templates")).canonicalFilePath();
    QVERIFY(!templates.isEmpty());
    // Checks for membership, not equality, because other candidate folders may be listed as well.
    QVERIFY2(templateFolders.contains(templates), qPrintable(templateFolders.join(QLatin1Char(','))));
    QVERIFY(OrvaneApplication::indicatorDirectories().contains(
        QFileInfo(m_configFolder + QStringLiteral("/indicators")).canonicalFilePath()));
}

void tst_userfolders::pluginFolderOnlyWhenPresent()
{
    const QString plugins = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
    QVERIFY2(!QFileInfo::exists(plugins), "left over from an earlier run");
    // Asking must not create this folder: the list stays empty while it is missing.
    QCOMPARE(OrvaneApplication::pluginDirectories(), QStringList());
    QVERIFY(QDir().mkpath(plugins));
    const QStringList found = OrvaneApplication::pluginDirectories();
    // Removed before the comparison, or a failure would leave it behind and trip the check at the
    // top in the next run.
    QDir(plugins).removeRecursively();
    QCOMPARE(found, QStringList{QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
                                + QStringLiteral("/plugins")});
}

void tst_userfolders::soundsOnlyWhenEnabledAndPresent()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    OrvaneApplication::setSharePath(share.path());
    // This request also creates the folder that the two files go into.
    const QString sounds = OrvaneApplication::sharePath(QStringLiteral("sounds"));
    writeFile(sounds + QStringLiteral("/alert.wav"), silentWave());
    writeFile(sounds + QStringLiteral("/damaged.wav"), "RIFF");
    QStringList played;
    // Records the paths instead of sounding them, so each step below can check what reached the
    // player.
    OrvaneApplication::setSoundPlayer([&played](const QString &path) { played.append(path); });

    // The file exists, so only the switch can hold the sound back.
    OrvaneApplication::setNotificationsEnabled(false);
    OrvaneApplication::playSound(QStringLiteral("alert.wav"));
    QCOMPARE(played, QStringList());

    OrvaneApplication::setNotificationsEnabled(true);
    // A missing file and an empty name both have to end before the player is called.
    OrvaneApplication::playSound(QStringLiteral("missing.wav"));
    OrvaneApplication::playSound(QString());
    QCOMPARE(played, QStringList());

    OrvaneApplication::playSound(QStringLiteral("alert.wav"));
    // Exactly one entry also shows that none of the earlier calls was merely postponed.
    QCOMPARE(played, QStringList{sounds + QStringLiteral("/alert.wav")});

    // The built-in player returns at once, also for a damaged file and without a sound
    // server, and the process still ends normally afterwards.
    OrvaneApplication::setSoundPlayer(nullptr);
    QElapsedTimer timer;
    timer.start();
    OrvaneApplication::playSound(QStringLiteral("alert.wav"));
    OrvaneApplication::playSound(QStringLiteral("damaged.wav"));
    OrvaneApplication::playSound(QStringLiteral("alert.wav"));
    // A wide limit for three calls: it is there to catch a player that blocks, not to measure
    // speed.
    QVERIFY(timer.elapsed() < 5000);
    OrvaneApplication::setSharePath(QString());
}

QTEST_MAIN(tst_userfolders)
#include "tst_userfolders.moc"
