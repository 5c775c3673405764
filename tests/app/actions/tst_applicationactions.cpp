/*
 * Checks the application-wide actions that ApplicationActions hands out by kind: their texts,
 * roles and shortcuts, the web pages read from a settings file, and the closing of windows on
 * exit. Each test builds its own ApplicationActions over the shared m_services, whose settings
 * folder lies in a temporary home. Exit may open a modal question that blocks the test, so the
 * answer has to be scheduled before the action is triggered.
 */
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "app/actions/applicationactions.h"
#include "app/facade/appservices.h"
#include "support/testhome.h"

namespace {

// Answers the next modal question box with the given button and keeps its text.
void answerNextQuestion(QMessageBox::StandardButton button, QString *text)
{
    // A zero timer fires as soon as an event loop runs, which is the question box's own loop while
    // it blocks the caller. The text is written through a pointer, so the caller's string must
    // live until the timer has fired.
    QTimer::singleShot(0, [button, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a modal box the text stays as it was, which is how a test sees that nothing was
        // asked.
        if (!box)
            return;
        *text = box->windowTitle() + QLatin1Char('|') + box->text();
        // Comes last, because the click ends the box and the text must be read before that.
        box->button(button)->click();
    });
}

} // namespace

class tst_applicationactions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void actionsByKind_data();
    void actionsByKind();
    void unknownKindsGiveNull_data();
    void unknownKindsGiveNull();
    void restartIsRequested();
    void webPagesComeFromTheSettingsFile_data();
    void webPagesComeFromTheSettingsFile();
    void exitWithOneWindowClosesWithoutAsking();
    void exitWithSeveralWindowsAsks_data();
    void exitWithSeveralWindowsAsks();

private:
    std::unique_ptr<TestHome> m_home;
    // The actions' configuration folder, in the test's home.
    AppServices m_services;
    // Held here and not in the tests, since a failing QVERIFY or QCOMPARE returns at once;
    // cleanup() still runs then and deletes the windows.
    QList<QWidget *> m_windows;
};

void tst_applicationactions::initTestCase()
{
    // The home has to exist before the settings folder can be placed in it.
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
    m_services.settingsFolder = m_home->configPath() + QStringLiteral("/orvane");
    // Some tests close every visible window. By default Qt would then ask the whole application to
    // quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_applicationactions::init()
{
    // Empties the file so that links written for one row do not reach the next. The temporary
    // QSettings saves when it is destroyed, at the end of the statement.
    QSettings(m_services.settingsFile(), QSettings::IniFormat).clear();
}

void tst_applicationactions::cleanup()
{
    qDeleteAll(m_windows);
    // qDeleteAll() leaves the dead pointers in the list, and the next cleanup() would delete them
    // again.
    m_windows.clear();
}

void tst_applicationactions::actionsByKind_data()
{
    // Kinds and roles are plain ints here, so a renumbered kind shows up as a failing row.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("role");
    QTest::addColumn<QKeySequence>("shortcut");
    // Standard keys differ between platforms. Both sides resolve them at run time, so the row
    // holds even where a key has no binding.
    QTest::newRow("Help") << 1 << "Orvane Help" << int(QAction::TextHeuristicRole)
                          << QKeySequence(QKeySequence::HelpContents);
    QTest::newRow("Report a Bug") << 2 << "Report a Bug" << int(QAction::ApplicationSpecificRole) << QKeySequence();
    QTest::newRow("About Qt") << 3 << "About Qt" << int(QAction::AboutQtRole) << QKeySequence();
    QTest::newRow("About") << 4 << "About Orvane" << int(QAction::AboutRole) << QKeySequence();
    QTest::newRow("Options") << 5 << "Options..." << int(QAction::PreferencesRole)
                             << QKeySequence(QKeySequence::Preferences);
    QTest::newRow("Restart") << 6 << "Restart Orvane" << int(QAction::ApplicationSpecificRole) << QKeySequence();
    QTest::newRow("Exit") << 7 << "Exit" << int(QAction::QuitRole) << QKeySequence(QKeySequence::Quit);
}

void tst_applicationactions::actionsByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, role);
    QFETCH(QKeySequence, shortcut);
    ApplicationActions actions(m_services, QStringLiteral("Orvane"));
    QAction *action = actions.action(kind);
    QVERIFY(action);
    // The actions belong to the ApplicationActions object and die with it.
    QCOMPARE(action->parent(), &actions);
    QCOMPARE(action->text(), text);
    QCOMPARE(int(action->menuRole()), role);
    QCOMPARE(action->shortcut(), shortcut);
}

void tst_applicationactions::unknownKindsGiveNull_data()
{
    QTest::addColumn<int>("kind");
    // 0 and 8 lie just outside the valid kinds 1 to 7.
    QTest::newRow("0") << 0;
    QTest::newRow("8") << 8;
    QTest::newRow("-1") << -1;
}

void tst_applicationactions::unknownKindsGiveNull()
{
    QFETCH(int, kind);
    ApplicationActions actions(m_services, QStringLiteral("Orvane"));
    QCOMPARE(actions.action(kind), nullptr);
}

void tst_applicationactions::restartIsRequested()
{
    ApplicationActions actions(m_services, QStringLiteral("Orvane"));
    QSignalSpy requests(&actions, &ApplicationActions::restartRequested);
    actions.action(ApplicationActions::Restart)->trigger();
    QCOMPARE(requests.count(), 1);
}

void tst_applicationactions::webPagesComeFromTheSettingsFile_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("used");
    // A page counts only with an http or https scheme and a host; the rows below each break one of
    // these conditions.
    QTest::newRow("not set") << QString() << false;
    QTest::newRow("https page") << "https://support.corvexa.example/orvane" << true;
    QTest::newRow("http page") << "http://127.0.0.1:8080/help" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("other scheme") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "https://" << false;
}

void tst_applicationactions::webPagesComeFromTheSettingsFile()
{
    QFETCH(QString, value);
    QFETCH(bool, used);
    {
        // QSettings saves its changes when the block ends, so the file holds both links before
        // ApplicationActions is built.
        QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("links/help"), value);
        settings.setValue(QStringLiteral("links/reportBug"), value);
    }
    ApplicationActions actions(m_services, QStringLiteral("Orvane"));
    // A refused value gives an empty QUrl, and the action that would open it is disabled.
    QCOMPARE(actions.helpUrl(), used ? QUrl(value) : QUrl());
    QCOMPARE(actions.reportBugUrl(), used ? QUrl(value) : QUrl());
    QCOMPARE(actions.action(ApplicationActions::Help)->isEnabled(), used);
    QCOMPARE(actions.action(ApplicationActions::ReportBug)->isEnabled(), used);
}

void tst_applicationactions::exitWithOneWindowClosesWithoutAsking()
{
    m_windows.append(new QWidget);
    m_windows.last()->show();
    QString question;
    // The answer is No, so that a question asked by mistake would keep the window open and fail
    // the visibility check.
    answerNextQuestion(QMessageBox::No, &question);

    ApplicationActions actions(m_services, QStringLiteral("Orvane"));
    actions.action(ApplicationActions::Exit)->trigger();
    QVERIFY(!m_windows.last()->isVisible());
    // Lets the pending timer fire while 'question' still exists; it finds no box and leaves the
    // string empty.
    QCoreApplication::processEvents();
    QCOMPARE(question, QString());
}

void tst_applicationactions::exitWithSeveralWindowsAsks_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("two, confirmed") << 2 << true;
    QTest::newRow("two, declined") << 2 << false;
    QTest::newRow("three, declined") << 3 << false;
}

void tst_applicationactions::exitWithSeveralWindowsAsks()
{
    QFETCH(int, windows);
    QFETCH(bool, confirm);
    for (int i = 0; i < windows; ++i) {
        m_windows.append(new QWidget);
        m_windows.last()->show();
    }
    // A hidden window does not count.
    m_windows.append(new QWidget);

    QString question;
    answerNextQuestion(confirm ? QMessageBox::Yes : QMessageBox::No, &question);
    ApplicationActions actions(m_services, QStringLiteral("Orvane"));
    actions.action(ApplicationActions::Exit)->trigger();

    // With two shown windows three widgets exist, yet the question has to say 2.
    QCOMPARE(question, QStringLiteral("Confirm Close|You are about to close %1 windows. "
                                      "Are you sure you want to continue?").arg(windows));
    // Stops before the last entry, the window that was never shown: it would fail the declined
    // rows, where the others stay visible.
    for (int i = 0; i < windows; ++i)
        QCOMPARE(m_windows.at(i)->isVisible(), !confirm);
}

QTEST_MAIN(tst_applicationactions)
#include "tst_applicationactions.moc"
