// The trading script console: the editor's text runs as the body of a function and its
// result shows in the output pane, after the debug lines of the same run; a script that does
// not parse shows the engine's error and runs nothing; Execute follows the session state.

#include <QAction>
#include <QPlainTextEdit>
#include <QSharedPointer>
#include <QTextEdit>
#include <QtTest>

#include <memory>

#include "broker/session/qforexconnect.h"
#include "core/log.h"
#include "scripting/scriptengineconsole.h"

using cxdata::session::SessionState;

class tst_scriptengineconsole : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void executeFollowsTheSession_data();
    void executeFollowsTheSession();
    void runShowsTheResult_data();
    void runShowsTheResult();
    void syntaxErrorRunsNothing();
    void globalsLastFromRunToRun();
    void savingAppendsTheSuffix();

private:
    // Attaches a session and reports it connected, so Execute can be triggered.
    void connect();
    QString run(const QString &script);

    std::unique_ptr<QForexConnect> m_session;
    std::unique_ptr<ScriptEngineConsole> m_console;
};

void tst_scriptengineconsole::init()
{
    m_session = std::make_unique<QForexConnect>(QSharedPointer<kestal::Log>::create());
    m_console = std::make_unique<ScriptEngineConsole>();
}

void tst_scriptengineconsole::cleanup()
{
    m_console.reset();
    m_session.reset();
}

void tst_scriptengineconsole::connect()
{
    m_console->setForexConnect(m_session.get());
    emit m_session->updateSessionStatusChanged(SessionState::Connected);
}

QString tst_scriptengineconsole::run(const QString &script)
{
    m_console->editor()->setPlainText(script);
    m_console->executeAction()->trigger();
    return m_console->output()->toPlainText();
}

void tst_scriptengineconsole::executeFollowsTheSession_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("connected") << int(SessionState::Connected) << true;
    QTest::newRow("disconnected") << int(SessionState::Disconnected) << false;
    QTest::newRow("reconnecting") << int(SessionState::Reconnecting) << false;
    QTest::newRow("trading session requested") << int(SessionState::TradingSessionRequested) << false;
}

void tst_scriptengineconsole::executeFollowsTheSession()
{
    QFETCH(int, state);
    QFETCH(bool, enabled);
    QVERIFY(!m_console->executeAction()->isEnabled());
    m_console->setForexConnect(m_session.get());
    QVERIFY(!m_console->executeAction()->isEnabled()); // the session starts disconnected
    emit m_session->updateSessionStatusChanged(SessionState::Connected);
    emit m_session->updateSessionStatusChanged(SessionState(state));
    QCOMPARE(m_console->executeAction()->isEnabled(), enabled);
    QCOMPARE(m_console->account(), QStringList{"Offline"});
}

void tst_scriptengineconsole::runShowsTheResult_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");

    QTest::newRow("sum") << "return 1+2" << "3";
    QTest::newRow("the new console's text") << "return " << "undefined";
    QTest::newRow("debug lines first") << "debug('a');\nreturn 'b';" << "a\nb";
    QTest::newRow("thrown error") << "throw new TypeError('bad side')" << "TypeError: bad side";
    QTest::newRow("missing global") << "return Order.createTrueMarketOrder()"
                                    << "ReferenceError: Order is not defined";
}

void tst_scriptengineconsole::runShowsTheResult()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    connect();
    QCOMPARE(m_console->editor()->toPlainText(), QStringLiteral("return "));
    QCOMPARE(run(script), shown);
}

void tst_scriptengineconsole::syntaxErrorRunsNothing()
{
    connect();
    QCOMPARE(run(QStringLiteral("debug('sent'); return 'ok'")), QStringLiteral("sent\nok"));
    const QString shown = run(QStringLiteral("return (1 +"));
    QVERIFY2(shown.startsWith(QLatin1String("JS exception: SyntaxError: ")), qPrintable(shown));
    // One line: neither the earlier run's debug text nor its result.
    QVERIFY(!shown.contains(QLatin1Char('\n')));
    QVERIFY(!shown.contains(QLatin1String("sent")));
    QVERIFY(m_console->output()->toHtml().contains(QLatin1String("<span style=\" font-style:italic;\">JS exception:")));
}

void tst_scriptengineconsole::globalsLastFromRunToRun()
{
    connect();
    const QString counter = QStringLiteral("if (typeof count === 'undefined') count = 0; count++; return count;");
    QCOMPARE(run(counter), QStringLiteral("1"));
    QCOMPARE(run(counter), QStringLiteral("2"));
}

void tst_scriptengineconsole::savingAppendsTheSuffix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_console->editor()->setPlainText(QStringLiteral("return 1"));
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "saveAsFile", Q_ARG(QString, dir.filePath("deal"))));
    QCOMPARE(m_console->filePath(), dir.filePath("deal.js"));
    QCOMPARE(m_console->windowTitle(), QStringLiteral("Script Editor [deal.js]"));
    QFile file(dir.filePath("deal.js"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(file.readAll(), QByteArray("return 1\n"));

    m_console->editor()->clear();
    QVERIFY(QMetaObject::invokeMethod(m_console.get(), "openFile", Q_ARG(QString, dir.filePath("deal.js"))));
    QCOMPARE(m_console->editor()->toPlainText(), QStringLiteral("return 1\n"));
}

QTEST_MAIN(tst_scriptengineconsole)
#include "tst_scriptengineconsole.moc"
