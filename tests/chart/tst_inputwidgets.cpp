// The small input widgets: the line edit with its clear button, the symbol line edit's
// completer, the inline input row, the tool button that remembers the last menu pick, and
// the pick-one popup menu.

#include <QApplication>
#include <QCompleter>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "broker/session/qforexconnect.h"
#include "brokeroffers.h"
#include "chart/getitemfrompopupmenu.h"
#include "widgets/symbollineedit.h"
#include "resources/resources.h"
#include "widgets/inputedit.h"
#include "widgets/lineedit.h"
#include "widgets/toolbuttonmenuaction.h"

namespace {

// Menus run their own event loop; this acts on the first menu that pops up, from the event
// loop, and keeps looking (without waiting for real time) until one is there.
void whenMenuShows(std::function<void(QMenu *)> act, int attempts = 1000)
{
    // Call this before the code that opens the menu, because that code does not return until the
    // menu closes. The zero timer fires inside the menu's own event loop. Each miss queues another
    // look with one attempt less, so by default it looks at most 1001 times and then gives up. An
    // active popup that is not a QMenu counts as a miss.
    QTimer::singleShot(0, qApp, [act, attempts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu)
            act(menu);
        else if (attempts > 0)
            whenMenuShows(act, attempts - 1);
    });
}

} // namespace

class TestInputWidgets : public QObject
{
    Q_OBJECT

private slots:
    // The resources are registered before any widget is built, so that icons kept in them can be
    // found.
    void initTestCase() { orvane::initResources(); }
    void clearButtonFollowsTheText();
    void symbolCompletionWaitsForTheTables();
    void inputRowSignals_data();
    void inputRowSignals();
    void toolButtonFaceFollowsTheLastPick();
    void toolButtonMenuOnRightOrShiftClick();
    void popupMenuPickAndDismiss();
};

void TestInputWidgets::clearButtonFollowsTheText()
{
    LineEdit edit;
    edit.resize(200, edit.sizeHint().height());
    edit.show();
    // isVisible is only true for a child whose window is shown, so the checks on the button mean
    // something only after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QToolButton *clear = edit.clearButton();
    QVERIFY(!clear->isVisible());
    QVERIFY(!clear->icon().isNull());
    // The padding keeps long text from running under the button, so it has to be as wide as the
    // button wants to be.
    QVERIFY(edit.styleSheet().contains(QStringLiteral("padding-right: %1px").arg(clear->sizeHint().width())));
    // The button's left edge is expected at the edit's right pixel minus the hinted width; the
    // final - 1 is there because QRect's right is the last pixel inside. With a hint and width of
    // 20 in this 200 pixel edit that is 199 - 20 + 20 - 1 = 198.
    QCOMPARE(clear->geometry().right(), edit.rect().right() - clear->sizeHint().width() + clear->width() - 1);

    QTest::keyClick(&edit, Qt::Key_A);
    QVERIFY(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(edit.text().isEmpty());
    QVERIFY(!clear->isVisible());

    // Text set from code has to show and hide the button just as typing does.
    edit.setText(QStringLiteral("EUR/USD"));
    QVERIFY(clear->isVisible());
    edit.setText(QString());
    QVERIFY(!clear->isVisible());
}

void TestInputWidgets::symbolCompletionWaitsForTheTables()
{
    QForexConnect session(nullptr);
    QCOMPARE(session.offerModel()->columnCount(), 25);
    QVERIFY(!session.isTablesLoaded());

    SymbolLineEdit edit;
    edit.setSession(&session);
    QVERIFY(!edit.completer()); // tables not loaded: nothing to complete yet

    // The offers are added before the signal, as the line edit builds its completer when
    // tablesLoaded arrives.
    for (const char *instrument : {"EUR/USD", "EUR/JPY", "USD/CHF"})
        addBrokerOffer(session, {instrument});
    emit session.tablesLoaded();
    QCompleter *completer = edit.completer();
    QVERIFY(completer);
    QCOMPARE(completer->model(), session.offerModel());
    QCOMPARE(completer->completionColumn(), 1);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
    completer->setCompletionPrefix(QStringLiteral("eur"));
    // Both EUR/USD and EUR/JPY begin with the lower case prefix when case is ignored; USD/CHF does
    // not.
    QCOMPARE(completer->completionCount(), 2);

    edit.setCompleter(nullptr); // a re-login sets it up again
    emit session.tablesLoaded();
    QVERIFY(edit.completer());
    QCOMPARE(edit.completer()->completionColumn(), 1);
    QCOMPARE(edit.completer()->model(), session.offerModel());
}

void TestInputWidgets::inputRowSignals_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("signalsInOrder");

    // The OK button emits both forms of accepted, the one without text first. Return emits only
    // the one with the text. Closing comes last in each row, so receivers have the answer before
    // the row disappears.
    QTest::newRow("OK button") << "ok" << QStringList{"accepted()", "accepted(Ticket)", "close"};
    QTest::newRow("Return") << "return" << QStringList{"accepted(Ticket)", "close"};
    QTest::newRow("Cancel button") << "cancel" << QStringList{"rejected()", "close"};
}

void TestInputWidgets::inputRowSignals()
{
    QFETCH(QString, how);
    QFETCH(QStringList, signalsInOrder);

    QWidget container;
    auto *input = new InputEdit(&container);
    input->setLabelText(QStringLiteral("New list"));
    input->setText(QStringLiteral("Ticket"));
    // signalClose carries true on closing, which setHidden takes as its argument, so the row hides
    // its container through this connection.
    QObject::connect(input, &InputEdit::signalClose, &container, &QWidget::setHidden);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    QCOMPARE(input->label()->text(), QStringLiteral("New list"));
    QCOMPARE(input->okButton()->toolTip(), QStringLiteral("Ok"));
    QCOMPARE(input->cancelButton()->toolTip(), QStringLiteral("Cancel"));

    // One shared list instead of a spy for each signal, because separate spies could not show the
    // order between different signals.
    QStringList seen;
    QObject::connect(input, qOverload<>(&InputEdit::accepted), [&] { seen << "accepted()"; });
    QObject::connect(input, qOverload<QString>(&InputEdit::accepted),
                     [&](const QString &text) { seen << QStringLiteral("accepted(%1)").arg(text); });
    QObject::connect(input, &InputEdit::rejected, [&] { seen << "rejected()"; });
    QObject::connect(input, &InputEdit::signalClose, [&](bool close) { seen << (close ? "close" : "open"); });

    if (how == QLatin1String("ok"))
        QTest::mouseClick(input->okButton(), Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(input->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(input->lineEdit(), Qt::Key_Return);

    QCOMPARE(seen, signalsInOrder);
    // isHidden is a widget's own flag and is not set by hiding its parent, so this shows that the
    // row hides itself besides the container.
    QVERIFY(input->isHidden());
    QVERIFY(container.isHidden());
    // The text is not cleared by closing, whichever way the row was left.
    QCOMPARE(input->lineEdit()->text(), QStringLiteral("Ticket"));
}

void TestInputWidgets::toolButtonFaceFollowsTheLastPick()
{
    QToolBar bar;
    ToolButtonMenuAction action(&bar);
    // There is no menu before the action is on a tool bar: adding it to the bar below is what
    // brings the button and its menu. The default action set before that has to be passed on to
    // the button.
    QVERIFY(!action.menu());
    QAction first(QStringLiteral("A"), nullptr), second(QStringLiteral("B"), nullptr);
    action.setDefaultAction(&first);
    bar.addAction(&action);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    ToolButton *button = action.button();
    QVERIFY(button && action.menu());
    QCOMPARE(action.menu()->parent(), button);
    QVERIFY(action.menu()->isTearOffEnabled());
    QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(button->defaultAction(), &first);
    action.menu()->addAction(&first);
    action.menu()->addAction(&second);

    // Only the menu's signal is emitted here and not the action's own, so the spy attached
    // afterwards counts nothing but the click on the button.
    emit action.menu()->triggered(&second); // the user's pick in the menu
    QCOMPARE(button->defaultAction(), &second);
    QCOMPARE(button->text(), QStringLiteral("B"));
    QSignalSpy picked(&second, &QAction::triggered);
    button->click();
    // Clicking the face must run the action picked last, once, without opening the menu.
    QCOMPARE(picked.count(), 1);
}

void TestInputWidgets::toolButtonMenuOnRightOrShiftClick()
{
    QWidget window;
    auto *withMenu = new ToolButton(&window);
    auto *menu = new QMenu(withMenu);
    menu->addAction(QStringLiteral("X"));
    withMenu->setMenu(menu);
    auto *plain = new ToolButton(&window);
    // The window has no layout, so the second button is moved down to keep it from covering the
    // first.
    plain->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int opened = 0;
    auto closeIt = [&opened](QMenu *shown) {
        ++opened;
        shown->close();
    };
    // The closer is queued first, since the click does not return while the menu is open.
    whenMenuShows(closeIt);
    QTest::mouseClick(withMenu, Qt::RightButton);
    QCOMPARE(opened, 1);
    whenMenuShows(closeIt);
    // The menu opens on the press already, so the count is checked before the release, which is
    // sent only to leave the button up again.
    QTest::mousePress(withMenu, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(opened, 2);
    QTest::mouseRelease(withMenu, Qt::LeftButton, Qt::ShiftModifier);

    QSignalSpy clicked(plain, &QToolButton::clicked);
    // Without a menu, Shift makes no difference and this is an ordinary click. A right click does
    // nothing then, so the count stays at 1.
    QTest::mouseClick(plain, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(plain, Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
}

void TestInputWidgets::popupMenuPickAndDismiss()
{
    QWidget parent;
    bool ok = false;
    QString title, description;
    // The lambda runs while getItemFromPopupMenu is still waiting for a choice, so the local
    // variables it writes through references are alive.
    whenMenuShows([&](QMenu *menu) {
        title = menu->accessibleName();
        description = menu->accessibleDescription();
        QAction *second = menu->actions().at(1);
        // The action's rectangle is in the menu's own coordinates, so its centre can be clicked
        // directly. Index 1 is "Minute", the result expected below.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(second).center());
    });
    QCOMPARE(getItemFromPopupMenu(&parent, QStringLiteral("Elliott Impulse Wave"), QStringLiteral("Wave Size"),
                                  {QStringLiteral("Minor"), QStringLiteral("Minute"), QStringLiteral("Minuette")}, &ok),
             QStringLiteral("Minute"));
    QVERIFY(ok);
    QCOMPARE(title, QStringLiteral("Elliott Impulse Wave"));
    QCOMPARE(description, QStringLiteral("Wave Size"));

    int shown = 0;
    whenMenuShows([&](QMenu *menu) {
        // The added 1 tells an empty menu that was shown, giving 1, from one that never appeared,
        // giving 0.
        shown = menu->actions().size() + 1;
        menu->close();
    });
    const QString none = getItemFromPopupMenu(&parent, QString(), QString(), {}, &ok);
    QVERIFY(none.isNull());
    // ok was left true by the pick above, so this shows that dismissing the menu writes false to
    // it.
    QVERIFY(!ok);
    QCOMPARE(shown, 1); // an empty menu, shown all the same
    whenMenuShows([](QMenu *menu) { menu->close(); });
    // The ok pointer may be null; the null string alone then tells that nothing was picked.
    QVERIFY(getItemFromPopupMenu(&parent, QString(), QString(), {QStringLiteral("A")}, nullptr).isNull());
}

QTEST_MAIN(TestInputWidgets)
#include "tst_inputwidgets.moc"
