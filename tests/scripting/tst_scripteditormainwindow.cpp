// The script editor window: its form (title, menu, tabbed document area), New Script adding a
// console per trigger, each with an engine of its own, and closing: a tab takes its console
// with it, the window (by its Close action or like a frame button) takes every tab.

#include <QAction>
#include <QJSEngine>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

#include "scriptedbroker.h"
#include "scripting/qjsedit.h"
#include "scripting/scripteditormainwindow.h"
#include "scripting/scriptengineconsole.h"

namespace {

// Strips every ampersand, so "&File" compares as "File" and the expected titles don't depend on
// which letter carries the accelerator. The argument is taken by value, so the caller's text keeps
// its marks.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Searches all descendants by object name, not by visible text. A name without a match gives null,
// and callers use the result unchecked, so the names passed here must equal the actions' object
// names.
QAction *action(QWidget &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

} // namespace

class tst_scripteditormainwindow : public QObject
{
    Q_OBJECT

private slots:
    void formAsDocumented();
    void consolesHaveSeparateEngines();
    void closingATabDeletesItsConsole();
    void closingTheWindowDeletesEverything_data();
    void closingTheWindowDeletesEverything();

private:
    // Kept out of the slots section: Qt Test runs each private slot as a test.
    static QList<ScriptEngineConsole *> consoles(ScriptEditorMainWindow &window);
};

// Follows the area's default order, which is creation order, so index 0 is the console made first.
// A subwindow holding some other widget fails the cast and is skipped.
QList<ScriptEngineConsole *> tst_scripteditormainwindow::consoles(ScriptEditorMainWindow &window)
{
    QList<ScriptEngineConsole *> result;
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList()) {
        if (auto *console = qobject_cast<ScriptEngineConsole *>(sub->widget()))
            result << console;
    }
    return result;
}

void tst_scripteditormainwindow::formAsDocumented()
{
    ScriptedBroker broker;
    auto *window = new ScriptEditorMainWindow(AppServices(), nullptr, broker.facade.get());
    QPointer<ScriptEditorMainWindow> guard(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Script Editor"));
    QCOMPARE(window->objectName(), QStringLiteral("ScriptEditorMainWindow"));
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(window->size(), QSize(800, 600));

    QMdiArea *area = window->mdiArea();
    QCOMPARE(area->viewMode(), QMdiArea::TabbedView);
    QVERIFY(area->documentMode());
    QVERIFY(area->tabsClosable());
    QVERIFY(area->tabsMovable());
    QCOMPARE(area->styleSheet(), QStringLiteral("QTabBar { qproperty-expanding: false; }"));
    QVERIFY(area->subWindowList().isEmpty());

    QCOMPARE(window->menuBar()->actions().size(), 1);
    QMenu *file = window->findChild<QMenu *>(QStringLiteral("menuFile"));
    QCOMPARE(plain(file->title()), QStringLiteral("File"));
    QStringList entries;
    for (QAction *action : file->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : plain(action->text()));
    // Separators were recorded as "-", so this checks the grouping as well as the texts and their
    // order.
    QCOMPARE(entries, (QStringList{"New Script", "New Study", "-", "Close"}));
    // Every entry got an Alt-key accelerator of its own.
    QSet<QChar> keys;
    // The set drops duplicates and the letters are lower-cased: "&New Script" beside "&New Study"
    // would both give "n" and leave two keys instead of three. The loop variable hides the
    // action() helper only until the loop ends.
    for (QAction *action : file->actions()) {
        const int amp = action->text().indexOf(QLatin1Char('&'));
        if (!action->isSeparator()) {
            QVERIFY2(amp >= 0, qPrintable(action->text()));
            keys.insert(action->text().at(amp + 1).toLower());
        }
    }
    QCOMPARE(keys.size(), 3);
    QCOMPARE(action(*window, "actionClose")->shortcut(), QKeySequence(QKeySequence::Close));
    delete window;
}

void tst_scripteditormainwindow::consolesHaveSeparateEngines()
{
    ScriptedBroker broker;
    ScriptEditorMainWindow window(AppServices(), nullptr, broker.facade.get());
    // The window is on the stack, so closing must not delete it. It is declared after the broker
    // and therefore destroyed before the facade it was given.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    action(window, "actionNew_Script")->trigger();
    action(window, "actionNew_Script")->trigger();
    const QList<ScriptEngineConsole *> made = consoles(window);
    QCOMPARE(made.size(), 2);
    QMdiSubWindow *current = window.mdiArea()->currentSubWindow();
    QCOMPARE(current, window.mdiArea()->subWindowList().constLast());
    QVERIFY(current->isMaximized());
    QCOMPARE(current->windowTitle(), QStringLiteral("Script Editor"));

    // Both are trading consoles on the window's session: Execute follows its login.
    broker.login();
    for (ScriptEngineConsole *console : made)
        QTRY_VERIFY(console->executeAction()->isEnabled());
    QVERIFY(made[0]->engine() != made[1]->engine());
    // Assigning without a declaration creates a global in this console's engine. The other console
    // asks with typeof, which yields "undefined" for an unknown name where a plain read would
    // throw.
    made[0]->editor()->setPlainText(QStringLiteral("shared = 42; return shared;"));
    made[0]->executeAction()->trigger();
    QCOMPARE(made[0]->output()->toPlainText(), QStringLiteral("42"));
    made[1]->editor()->setPlainText(QStringLiteral("return typeof shared;"));
    made[1]->executeAction()->trigger();
    QCOMPARE(made[1]->output()->toPlainText(), QStringLiteral("undefined"));

    // Ctrl+R runs the console that has the focus, not every console of the window.
    QApplication::setActiveWindow(&window);
    // Shortcuts are matched against the active window and its focus widget, so the key press must
    // wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    made[1]->editor()->setPlainText(QStringLiteral("return 'second';"));
    made[1]->editor()->setFocus();
    QTest::keyClick(made[1]->editor(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(made[1]->output()->toPlainText(), QStringLiteral("second"));
    QCOMPARE(made[0]->output()->toPlainText(), QStringLiteral("42"));
}

void tst_scripteditormainwindow::closingATabDeletesItsConsole()
{
    // No session is needed, since this test never executes a script.
    ScriptEditorMainWindow window(AppServices(), nullptr, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    action(window, "actionNew_Script")->trigger();
    action(window, "actionNew_Script")->trigger();
    // QPointer turns null when its object is destroyed, so deletion can be observed without
    // touching freed memory.
    QPointer<ScriptEngineConsole> first(consoles(window).first());
    QPointer<QJSEngine> engine(first->engine());
    window.mdiArea()->subWindowList().first()->close();
    // Deletion may wait for the event loop, hence the polling. The engine is then checked without
    // a wait: it must not outlive its console.
    QTRY_VERIFY(!first);
    QVERIFY(!engine);
    QCOMPARE(consoles(window).size(), 1);
}

void tst_scripteditormainwindow::closingTheWindowDeletesEverything_data()
{
    QTest::addColumn<bool>("byAction");
    QTest::newRow("Close action") << true;
    QTest::newRow("frame button") << false;
}

void tst_scripteditormainwindow::closingTheWindowDeletesEverything()
{
    QFETCH(bool, byAction);
    // Allocated with new and never deleted here, because WA_DeleteOnClose stays set and closing
    // frees the window.
    auto *window = new ScriptEditorMainWindow(AppServices(), nullptr, nullptr);
    window->show();
    action(*window, "actionNew_Script")->trigger();
    QPointer<ScriptEditorMainWindow> guard(window);
    QPointer<ScriptEngineConsole> console(consoles(*window).first());
    if (byAction)
        action(*window, "actionClose")->trigger();
    else
        window->close();
    QTRY_VERIFY(!guard);
    QVERIFY(!console);
}

// Supplies main() with the application object that widgets require. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_scripteditormainwindow)
#include "tst_scripteditormainwindow.moc"
