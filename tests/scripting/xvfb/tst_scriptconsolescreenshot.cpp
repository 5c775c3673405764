// The trading script console on a real X server at 1280x540: the "Market Order with Stop
// Limit" example run against a scripted broker, with its debug line and its result in the
// output pane. The editor's gutter, the cursor line and the keyword colour must show. The
// picture is written as script-console.png (ORVANE_SCREENSHOT_DIR, else the working folder).

#include <QtTest>

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QTextCursor>

#include "scriptedbroker.h"
#include "scripting/qjsedit.h"
#include "scripting/scriptengineconsole.h"
#include "support/colorprobe.h"

class tst_ScriptConsoleScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exampleRunOnAScriptedBroker();
};

void tst_ScriptConsoleScreenshot::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
}

void tst_ScriptConsoleScreenshot::exampleRunOnAScriptedBroker()
{
    ScriptedBroker broker;
    ScriptEngineConsole console{AppServices()};
    console.setForexConnect(broker.facade.get());
    broker.login();
    console.resize(1280, 540);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));

    console.examplesMenu()->actions().at(1)->trigger();
    QTextCursor top = console.editor()->textCursor();
    top.movePosition(QTextCursor::Start);
    top.insertText(QStringLiteral("// Buys 10000 AUD/USD with a stop 25 and a limit 50 points away\n"
                                  "debug(\"Accounts: \" + AccountTable.accounts.join(\", \"));\n"));
    console.executeAction()->trigger();
    QCOMPARE(broker.commands(1).size(), 1);
    QVERIFY(console.output()->toPlainText().endsWith(QLatin1String("Sent long order for AUD/USD @ 0.7002")));
    console.editor()->moveCursor(QTextCursor::End);
    QTest::qWait(50);

    const QImage image = console.grab().toImage();
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("script-console.png"))));

    const QRect editor(console.editor()->mapTo(&console, QPoint(0, 0)), console.editor()->size());
    QVERIFY(countPixels(image, QColor(242, 241, 240), editor) > 500);  // the gutter
    QVERIFY(countPixels(image, QColor(251, 215, 200), editor) > 500);  // the cursor's line
    const auto keyword = [](const QColor &c) {
        return qAbs(c.red() - 128) + qAbs(c.green() - 128) + c.blue() < 40;
    };
    QVERIFY(countPixels(image, editor, keyword) > 20);
}

QTEST_MAIN(tst_ScriptConsoleScreenshot)
#include "tst_scriptconsolescreenshot.moc"
