// The program's broker dialog opener: a dialog opens over the window the user works in, or
// as a window of its own when none is active, and always comes up in front.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopedPointer>
#include <QWidget>
#include <QtTest/QTest>

#include "trading_gui/activewindowdialogopener.h"

// Calls the opener directly with small maker lambdas, then checks which parent it hands them and
// what it returns.
class tst_activewindowdialogopener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOverTheActiveWindow_data();
    void opensOverTheActiveWindow();
    void nothingMadeNothingShown();
};

void tst_activewindowdialogopener::opensOverTheActiveWindow_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::newRow("a window is active") << true;
    QTest::newRow("no window is active") << false;
}

void tst_activewindowdialogopener::opensOverTheActiveWindow()
{
    QFETCH(bool, windowActive);

    QWidget window;
    if (windowActive) {
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // Holds the starting state for both rows: in the second, a window still active from elsewhere
    // would become the parent and spoil the case.
    QCOMPARE(QApplication::activeWindow(), windowActive ? &window : nullptr);

    ActiveWindowDialogOpener opener;
    QWidget *givenParent = nullptr;
    // The lambda records the parent it was given, so the checks can tell the opener's choice apart
    // from the parent the dialog ends up with.
    QPointer<QDialog> dialog = opener.openDialog([&givenParent](QWidget *parent) {
        givenParent = parent;
        return new QDialog(parent);
    });
    // Without a parent nothing else deletes the dialog, so the scoped pointer takes it; otherwise
    // `window` deletes it as its child. This comes before the checks because a failing one returns
    // at once.
    QScopedPointer<QDialog> owned(windowActive ? nullptr : dialog.data());

    QVERIFY(dialog);
    QCOMPARE(givenParent, windowActive ? &window : nullptr);
    QCOMPARE(dialog->parentWidget(), givenParent);
    QVERIFY(dialog->isVisible());
}

void tst_activewindowdialogopener::nothingMadeNothingShown()
{
    ActiveWindowDialogOpener opener;
    QVERIFY(!opener.openDialog([](QWidget *) { return static_cast<QDialog *>(nullptr); }));
    // Here the maker itself is default-constructed, unlike the one above, which runs and returns
    // null.
    QVERIFY(!opener.openDialog(IBrokerDialogOpener::DialogMaker()));
}

QTEST_MAIN(tst_activewindowdialogopener)
#include "tst_activewindowdialogopener.moc"
