// The shell the facade hands the windows in its services: it shares the notification flag and
// the colour scheme with the facade's statics, tells a theme change through the facade's
// signal as well as its own, asks for a new window from the event loop and lists the windows
// the root registered.

#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/facade/appcore.h"
#include "app/facade/appservices.h"
#include "app/facade/iapplicationshell.h"
#include "core/chartcolorscheme.h"

class tst_applicationshell : public QObject
{
    Q_OBJECT

private slots:
    void noShellWithoutAFacade();
    void flagAndSchemeAreTheFacades();
    void newWindowIsAskedFromTheEventLoop();
    void listsTheRegisteredWindowsNewestFirst();
};

void tst_applicationshell::noShellWithoutAFacade()
{
    QCOMPARE(AppCore::services().shell, nullptr);
    QObject controller;
    AppCore core(&controller);
    QVERIFY(AppCore::services().shell);
}

void tst_applicationshell::flagAndSchemeAreTheFacades()
{
    QObject controller;
    AppCore core(&controller);
    IApplicationShell *shell = AppCore::services().shell;
    QVERIFY(shell);

    shell->setNotificationsEnabled(false);
    QVERIFY(!AppCore::isNotificationsEnabled());
    AppCore::setNotificationsEnabled(true);
    QVERIFY(shell->notificationsEnabled());

    const ChartColorScheme before = AppCore::currentColorScheme();
    const ChartColorScheme next(before.scheme() == 2 ? 3 : 2);
    QSignalSpy told(shell, &IApplicationShell::themeChanged);
    QSignalSpy facadeTold(&core, &AppCore::themeChanged);
    QVERIFY(shell->changeTheme(next));
    QCOMPARE(AppCore::currentColorScheme(), next);
    QCOMPARE(AppCore::services().currentColorScheme(), next);
    // The scheme in use again tells nobody, through the shell or the static.
    QVERIFY(!shell->changeTheme(next));
    QVERIFY(!AppCore::changeTheme(next));
    QCOMPARE(told.count(), 1);
    QCOMPARE(facadeTold.count(), 1);
    QVERIFY(AppCore::changeTheme(before));
    QCOMPARE(told.count(), 2);
}

void tst_applicationshell::newWindowIsAskedFromTheEventLoop()
{
    QObject controller;
    AppCore core(&controller);
    QSignalSpy requests(&core, &AppCore::newMainWindowRequested);
    AppCore::services().shell->requestNewMainWindow();
    QCOMPARE(requests.count(), 0);
    QTRY_COMPARE(requests.count(), 1);
}

void tst_applicationshell::listsTheRegisteredWindowsNewestFirst()
{
    QObject controller;
    AppCore core(&controller);
    QMainWindow first;
    auto *second = new QMainWindow;
    core.addMainWindow(&first);
    core.addMainWindow(second);
    const IApplicationShell *shell = AppCore::services().shell;
    QCOMPARE(shell->mainWindows(), (QList<QMainWindow *>{second, &first}));
    delete second;
    QCOMPARE(shell->mainWindows(), QList<QMainWindow *>{&first});
}

QTEST_MAIN(tst_applicationshell)
#include "tst_applicationshell.moc"
