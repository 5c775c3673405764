// The broker-neutral symbol search and subscription dialogs over fake broker models: the
// filter, the keyboard path from the filter into the table, what leaves the dialog, and how
// the subscription dialog waits for the broker's answer.

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "support/fakebrokerwidgetfactory.h"
#include "widgets/lineedit.h"
#include "widgets/symboldialog.h"
#include "widgets/symbolsubscriptiondialog.h"
#include "widgets/tableview.h"

using Answer = FakeSymbolSubscription::Answer;

class TestSymbolDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void filterNarrowsRows();
    void downMovesIntoTopVisibleRow();
    void returnPicksFirstRowOnDefaultFeed();
    void activatedRowKeepsItsFeed();
    void okWithoutCurrentRowEmitsNothing();
    void emptyModelShowsPlaceholder();
    void addSymbolsOpensSubscriptionDialog();
    void subscriptionRefusalEndsTheWait_data();
    void subscriptionRefusalEndsTheWait();
    void subscriptionApplyWaitsForFinished_data();
    void subscriptionApplyWaitsForFinished();
    void subscriptionOk_data();
    void subscriptionOk();

private:
    // Shared with the dialogs, which take the factory on construction; the test keeps its own hold
    // to ask afterwards which calls and subscriptions were made.
    std::shared_ptr<FakeBrokerWidgetFactory> m_factory;
};

void TestSymbolDialog::initTestCase()
{
    qRegisterMetaType<fx::ChartSymbol>();
}

// Runs before each test function, so recorded calls, symbols and the chosen answer never carry
// over from one test to the next.
void TestSymbolDialog::init()
{
    m_factory = std::make_shared<FakeBrokerWidgetFactory>();
    // Three symbols have an empty feed and one names its own. That difference decides whether the
    // default feed is filled in when a symbol leaves the dialog.
    m_factory->setSymbols({fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed()),
                           fx::ChartSymbol(QStringLiteral("USD/JPY"), fx::DataFeed()),
                           fx::ChartSymbol(QStringLiteral("EUR/GBP"), fx::DataFeed()),
                           fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX"))});
}

void TestSymbolDialog::filterNarrowsRows()
{
    SymbolDialog dialog(m_factory);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Symbol Search"));
    QCOMPARE(dialog.lineEdit()->placeholderText(), QStringLiteral("Filter symbols"));
    QCOMPARE(dialog.tableView()->model()->rowCount(), 4);
    // Matching ignores case: "eur" keeps EUR/USD and EUR/GBP. The next keys are appended, making
    // "eur/g", which leaves only EUR/GBP.
    QTest::keyClicks(dialog.lineEdit(), QStringLiteral("eur"));
    QCOMPARE(dialog.tableView()->model()->rowCount(), 2);
    QTest::keyClicks(dialog.lineEdit(), QStringLiteral("/g"));
    QCOMPARE(dialog.tableView()->model()->rowCount(), 1);
}

void TestSymbolDialog::downMovesIntoTopVisibleRow()
{
    SymbolDialog dialog(m_factory);
    dialog.show();
    // Keyboard focus needs a window that is really on screen, so the test waits for it before
    // setting focus and sending keys.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.lineEdit()->setFocus();
    // "usd" matches anywhere in the name, so EUR/USD, USD/JPY and BTC-USD remain, and the top row
    // is EUR/USD.
    QTest::keyClicks(dialog.lineEdit(), QStringLiteral("usd"));
    QTest::keyClick(dialog.lineEdit(), Qt::Key_Down);
    // Focus can arrive a little later if the window system is slow to activate the window, so this
    // polls instead of checking once.
    QTRY_VERIFY(dialog.tableView()->hasFocus());
    const QModelIndex current = dialog.tableView()->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(current.row(), 0);
    QCOMPARE(current.data().toString(), QStringLiteral("EUR/USD"));
    // The key went to the table, not into the filter.
    QCOMPARE(dialog.lineEdit()->text(), QStringLiteral("usd"));
}

void TestSymbolDialog::returnPicksFirstRowOnDefaultFeed()
{
    SymbolDialog dialog(m_factory);
    // The default feed is asked when the symbol leaves, not when the dialog is made.
    fx::DataFeed defaultFeed("OTHER");
    // The lambda captures the variable by reference, so the assignment after it is seen. A dialog
    // that called it right here would report OTHER instead of FXCM.
    dialog.setDefaultDataFeed([&defaultFeed] { return defaultFeed; });
    defaultFeed = fx::DataFeed("FXCM");
    QSignalSpy selected(&dialog, &SymbolDialog::symbolSelected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.lineEdit()->setFocus();
    QTest::keyClicks(dialog.lineEdit(), QStringLiteral("EUR/U"));
    // No row has been selected by hand: Return in the filter takes the first remaining row,
    // EUR/USD, fills its empty feed with FXCM, emits it and accepts the dialog.
    QTest::keyClick(dialog.lineEdit(), Qt::Key_Return);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<fx::ChartSymbol>(),
             fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed("FXCM")));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestSymbolDialog::activatedRowKeepsItsFeed()
{
    SymbolDialog dialog(m_factory);
    dialog.setDefaultDataFeed([] { return fx::DataFeed("FXCM"); });
    QSignalSpy selected(&dialog, &SymbolDialog::symbolSelected);
    dialog.lineEdit()->setText(QStringLiteral("btc"));
    const QModelIndex row = dialog.tableView()->model()->index(0, 0);
    dialog.tableView()->setCurrentIndex(row);
    // The signal is emitted by hand because the gesture that activates a row, a single or a double
    // click, depends on the platform style.
    emit dialog.tableView()->activated(row);
    // Exactly one emission: the symbol must not go out once for the activation and again for the
    // dialog closing. Its own feed GDAX wins over the default FXCM.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<fx::ChartSymbol>(),
             fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX")));
}

void TestSymbolDialog::okWithoutCurrentRowEmitsNothing()
{
    SymbolDialog dialog(m_factory);
    QSignalSpy selected(&dialog, &SymbolDialog::symbolSelected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Clears any current row just before OK, once the dialog is on screen, so that OK has nothing
    // to pick from.
    dialog.tableView()->setCurrentIndex(QModelIndex());
    dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
    // OK without a row still accepts and closes the dialog, so callers must take the symbol from
    // the signal and not infer a choice from the result.
    QCOMPARE(selected.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestSymbolDialog::emptyModelShowsPlaceholder()
{
    // The symbols have to be replaced before the dialogs are made, as each one is built from what
    // the factory offers.
    m_factory->setSymbols({});
    SymbolDialog dialog(m_factory);
    QVERIFY(dialog.tableView()->model());
    QCOMPARE(dialog.tableView()->placeholderText(), QStringLiteral("<big>No symbols</big>"));
    // These dialogs are never shown, so isVisible() would be false in any case. isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(!dialog.tableView()->placeholderLabel()->isHidden());

    SymbolSubscriptionDialog subscriptions(m_factory);
    QCOMPARE(subscriptions.windowTitle(), QStringLiteral("Symbol Subscription List"));
    QCOMPARE(subscriptions.tableView()->placeholderText(), QStringLiteral("<big>No symbols</big>"));
    QVERIFY(!subscriptions.tableView()->placeholderLabel()->isHidden());
}

void TestSymbolDialog::addSymbolsOpensSubscriptionDialog()
{
    SymbolDialog dialog(m_factory);
    QPushButton *add = nullptr;
    // "Add Symbols" is not a standard button, so it can only be found by its text.
    for (QAbstractButton *button : dialog.buttonBox()->buttons()) {
        if (button->text() == QStringLiteral("Add Symbols"))
            add = qobject_cast<QPushButton *>(button);
    }
    QVERIFY(add);
    // A button with the action role neither accepts nor rejects, so the search dialog stays open
    // underneath the subscription dialog.
    QCOMPARE(dialog.buttonBox()->buttonRole(add), QDialogButtonBox::ActionRole);
    add->click();
    // Comparing the whole list also proves that the click made no other call to the factory.
    QCOMPARE(m_factory->calls(), QStringList{QStringLiteral("symbolSubscription")});
    QDialog *opened = m_factory->lastDialog();
    QVERIFY(opened);
    QCOMPARE(opened->parentWidget(), &dialog);
    // The opened dialog deletes itself on closing, so nobody may keep a plain pointer to it beyond
    // that; the search dialog is its parent in the meantime.
    QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(opened->isVisible());
}

void TestSymbolDialog::subscriptionApplyWaitsForFinished_data()
{
    // The enum travels as an int, which spares registering it as a meta-type, and is cast back
    // where it is used.
    QTest::addColumn<int>("answer");
    QTest::newRow("broker answers later") << int(Answer::Later);
    // Here the answer arrives while the Apply click is still being handled. A dialog that showed
    // the busy bar only after sending the request would leave it standing for good.
    QTest::newRow("broker answers at once") << int(Answer::AtOnce);
}

void TestSymbolDialog::subscriptionApplyWaitsForFinished()
{
    QFETCH(int, answer);
    m_factory->setSymbols({fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed())}, Answer(answer));
    SymbolSubscriptionDialog dialog(m_factory);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.progressBar()->isHidden());
    QAbstractItemModel *model = dialog.tableView()->model();
    // Ticking the box through the model makes a pending change, so Apply has something to send.
    QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));

    dialog.buttonBox()->button(QDialogButtonBox::Apply)->click();
    FakeSymbolSubscription *subscription = m_factory->lastSubscription();
    QCOMPARE(subscription->applied(), 1);
    // Only a late answer leaves a gap between click and answer in which the busy bar can be seen.
    if (Answer(answer) == Answer::Later) {
        QVERIFY(!dialog.progressBar()->isHidden());
        subscription->finishRequest();
    }
    QVERIFY(dialog.progressBar()->isHidden());
    // Unlike OK, Apply leaves the dialog open once the answer is in.
    QVERIFY(dialog.isVisible());
}

void TestSymbolDialog::subscriptionOk_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("applied");
    // Says whether the dialog must still be open right after the OK click, before any late answer
    // is given.
    QTest::addColumn<bool>("openUntilAnswer");
    // Without a change nothing is sent, hence 0 applied, and OK does not wait for an answer that
    // would never come.
    QTest::newRow("no changes close at once") << false << int(Answer::Later) << 0 << false;
    QTest::newRow("changes close on the answer") << true << int(Answer::Later) << 1 << true;
    QTest::newRow("changes answered at once") << true << int(Answer::AtOnce) << 1 << false;
    QTest::newRow("no answer keeps the busy bar") << true << int(Answer::Never) << 1 << true;
}

void TestSymbolDialog::subscriptionOk()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(int, applied);
    QFETCH(bool, openUntilAnswer);
    m_factory->setSymbols({fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed())}, Answer(answer));
    SymbolSubscriptionDialog dialog(m_factory);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (change) {
        QAbstractItemModel *model = dialog.tableView()->model();
        QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    }
    dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
    FakeSymbolSubscription *subscription = m_factory->lastSubscription();
    QCOMPARE(subscription->applied(), applied);
    QCOMPARE(dialog.isVisible(), openUntilAnswer);
    // The dialog has closed already, so there is no waiting state left to check.
    if (!openUntilAnswer) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    QVERIFY(!dialog.progressBar()->isHidden());
    // With Answer::Never the test stops here, with the dialog open and the bar busy; only a late
    // answer goes on to close it.
    if (Answer(answer) == Answer::Later) {
        subscription->finishRequest();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void TestSymbolDialog::subscriptionRefusalEndsTheWait_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("apply") << int(QDialogButtonBox::Apply);
    QTest::newRow("ok") << int(QDialogButtonBox::Ok);
}

// A refused change ends the busy bar and says why; the dialog stays open even after OK, and
// the next answer without a refusal clears the text (and closes after OK).
void TestSymbolDialog::subscriptionRefusalEndsTheWait()
{
    QFETCH(int, button);
    m_factory->setSymbols({fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed())}, Answer::Later);
    SymbolSubscriptionDialog dialog(m_factory);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.errorLabel()->isHidden());
    QAbstractItemModel *model = dialog.tableView()->model();
    QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));

    dialog.buttonBox()->button(QDialogButtonBox::StandardButton(button))->click();
    FakeSymbolSubscription *subscription = m_factory->lastSubscription();
    QVERIFY(!dialog.progressBar()->isHidden());
    // The refusal comes after the click has returned. For OK it must also hold back the closing,
    // so that the reason can be read.
    subscription->refuseRequest(QStringLiteral("Unknown offer"));
    QVERIFY(dialog.progressBar()->isHidden());
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.errorLabel()->isHidden());
    // Only the broker's reason is checked, so the label is free to put its own words around it.
    QVERIFY2(dialog.errorLabel()->text().contains(QLatin1String("Unknown offer")), qPrintable(dialog.errorLabel()->text()));

    // The same button is pressed again without touching the model: the refused change is still
    // pending and can be sent once more.
    dialog.buttonBox()->button(QDialogButtonBox::StandardButton(button))->click();
    // The old error is gone as soon as the new request is out, before its answer, so it never
    // stands beside the busy bar.
    QVERIFY(dialog.errorLabel()->isHidden());
    QVERIFY(!dialog.progressBar()->isHidden());
    subscription->finishRequest();
    // The successful answer closes the dialog only when OK sent the request; the earlier refusal
    // does not turn the second OK into an Apply.
    QCOMPARE(dialog.isVisible(), button == int(QDialogButtonBox::Apply));
    if (dialog.isVisible())
        QVERIFY(dialog.progressBar()->isHidden());
    else
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestSymbolDialog)
#include "tst_symboldialog.moc"
