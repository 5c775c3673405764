// The status bar concern on its own: a bare QMainWindow, the few actions of the form it is
// handed, the shared state and a driven clock are all it needs, so its connection states,
// timed clears and alerts are tried without building a whole main window.

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTranslator>

#include <memory>

#include "chart/quotebar.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowstatusbar.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "support/fakefeedhandler.h"
#include "resources/resources.h"
#include "support/drivenclock.h"
#include "support/testhome.h"

using cxdata::session::SessionState;

namespace {
struct StatusBarRig
{
    explicit StatusBarRig(const QDateTime &start = QDateTime())
        : clock(start)
    {
        window.setStatusBar(new QStatusBar(&window));
        state.window = &window;
        for (QAction **action : {&form.actionLogin, &form.actionLogout, &form.actionChange_Password,
                                 &form.actionLayoutLock, &form.actionScreenMode})
            *action = new QAction(&window);
        status = std::make_unique<MainWindowStatusBar>(state, form);
        status->setup(nullptr);
    }

    QStatusBar *bar() const { return window.statusBar(); }
    int shownStatus() const { return bar()->property("connectionStatus").toInt(); }

    TestHome home;
    DrivenClock clock;
    QMainWindow window;
    MainWindowStatusBar::Form form;
    MainWindowState state;
    std::unique_ptr<MainWindowStatusBar> status;
};

// Answers one text of the window's context, as the window's translation would.
class WindowTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "OrvaneMainWindow") == 0 && qstrcmp(sourceText, "Quote symbol (%1)") == 0)
            return QStringLiteral("Kursabfrage (%1)");
        return QString();
    }
};
} // namespace

class tst_MainWindowStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { orvane::initResources(); }
    void setupFillsTheBar();
    void textsTakeTheWindowsTranslation();
    void connectionStates_data();
    void connectionStates();
    void alertHoldsTheClearForItsMinute();
    void messageClearsOnTime();
    void unknownFeedIsToldAndGivesNoFeed();
    void typedSymbolTakesTheFeedsSpelling_data();
    void typedSymbolTakesTheFeedsSpelling();
    void typingOutlastsAMessage_data();
    void typingOutlastsAMessage();
    void focusKeyReachesTheQuoteBarUnderAMessage();
};

void tst_MainWindowStatusBar::setupFillsTheBar()
{
    StatusBarRig rig;
    QVERIFY(rig.status->statusLabel());
    QCOMPARE(rig.status->statusLabel()->objectName(), QStringLiteral("statusLabel"));
    QVERIFY(rig.status->serverTimeLabel());
    QVERIFY(rig.status->quoteBar());
    QCOMPARE(rig.bar()->findChild<QuoteBar *>(QStringLiteral("quoteBar")), rig.status->quoteBar());
    // The quote bar's focus key is the window's, whichever widget has the focus.
    bool focusKey = false;
    for (QAction *action : rig.window.actions())
        focusKey = focusKey || action->shortcut() == QKeySequence(Qt::CTRL + Qt::Key_Semicolon);
    QVERIFY(focusKey);
}

// The concern's texts are in the window's translation context, so the window's translation
// serves them although the concern never includes the window.
void tst_MainWindowStatusBar::textsTakeTheWindowsTranslation()
{
    WindowTranslator translator;
    QCoreApplication::installTranslator(&translator);
    StatusBarRig rig;
    QCoreApplication::removeTranslator(&translator);
    QStringList placeholders;
    for (const QLineEdit *edit : rig.status->quoteBar()->findChildren<QLineEdit *>())
        placeholders << edit->placeholderText();
    QVERIFY2(placeholders.contains(QStringLiteral("Kursabfrage (Ctrl+;)")), qPrintable(placeholders.join(u'|')));
}

void tst_MainWindowStatusBar::connectionStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("loginEnabled");
    QTest::newRow("connected") << int(SessionState::Connected) << false;
    QTest::newRow("disconnected") << int(SessionState::Disconnected) << true;
}

// The label, the bar's colour code and the login actions follow the session alone.
void tst_MainWindowStatusBar::connectionStates()
{
    QFETCH(int, state);
    QFETCH(bool, loginEnabled);
    StatusBarRig rig;
    rig.status->sessionStatusChanged(SessionState(state));
    const ConnectionStatusInfo info = StatusLine::lookup(state);
    QCOMPARE(rig.status->statusLabel()->text(), QStringLiteral("<u>%1</u>").arg(info.text));
    QCOMPARE(rig.shownStatus(), info.code);
    QCOMPARE(rig.status->lastConnectionStatus(), info.code);
    QCOMPARE(rig.form.actionLogin->isEnabled(), loginEnabled);
    QCOMPARE(rig.form.actionLogout->isEnabled(), !loginEnabled);
    QCOMPARE(rig.form.actionChange_Password->isEnabled(), !loginEnabled);
    // The state is also told as a message, cleared after the standard time.
    QCOMPARE(rig.bar()->currentMessage(), info.text);
    rig.clock.advanceSeconds(8);
    QVERIFY(rig.bar()->currentMessage().isEmpty());
}

void tst_MainWindowStatusBar::alertHoldsTheClearForItsMinute()
{
    StatusBarRig rig; // 10:00:00 UTC
    rig.status->sessionStatusChanged(SessionState::Connected);
    const int connected = rig.shownStatus();
    rig.clock.advanceSeconds(50);
    rig.status->showAlert(QStringLiteral("x"), -1);
    QCOMPARE(rig.shownStatus(), -1);
    QCOMPARE(rig.bar()->currentMessage(), QStringLiteral("x"));

    rig.clock.advanceSeconds(8); // 10:00:58, still the alert's minute
    QCOMPARE(rig.shownStatus(), -1);
    QCOMPARE(rig.bar()->currentMessage(), QStringLiteral("x"));

    rig.clock.advanceSeconds(8); // 10:01:06: the postponed clear brings the connection back
    QCOMPARE(rig.shownStatus(), connected);
    QVERIFY(rig.bar()->currentMessage().isEmpty());
}

void tst_MainWindowStatusBar::messageClearsOnTime()
{
    StatusBarRig rig(QDateTime(QDate(2018, 1, 15), QTime(11, 0, 5), Qt::UTC));
    rig.status->showMessageFor(QStringLiteral("saved"), 3000);
    rig.clock.advance(2999);
    QCOMPARE(rig.bar()->currentMessage(), QStringLiteral("saved"));
    rig.clock.advance(1);
    QVERIFY(rig.bar()->currentMessage().isEmpty());

    rig.status->showMessage(QStringLiteral("request 7"), QStringLiteral("refused"));
    QCOMPARE(rig.bar()->currentMessage(), QStringLiteral("refused"));
}

// Without a registered feed of that name the symbol keeps no feed and the user is told why.
void tst_MainWindowStatusBar::unknownFeedIsToldAndGivesNoFeed()
{
    StatusBarRig rig;
    const fx::ChartSymbol known = rig.status->knownFeedSymbol(fx::ChartSymbol(QStringLiteral("BTC-USD"),
                                                                              fx::DataFeed("NOWHERE")));
    QCOMPARE(known.symbol, QStringLiteral("BTC-USD"));
    QVERIFY(known.dataFeed.isEmpty());
    QCOMPARE(rig.bar()->currentMessage(), QStringLiteral("There is no data feed \"NOWHERE\""));
}

void tst_MainWindowStatusBar::typedSymbolTakesTheFeedsSpelling_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("symbol");
    // The quote bar hands the symbol on upper case, the feed name as typed.
    QTest::newRow("the feed's own case") << "bitfinex:TBTCUSD" << "BITFINEX:tBTCUSD";
    QTest::newRow("as the feed writes it") << "BITFINEX:tBTCUSD" << "BITFINEX:tBTCUSD";
    // Unknown to the feed: kept as typed, and the chart will say so.
    QTest::newRow("unknown") << "BITFINEX:TXRPUSD" << "BITFINEX:TXRPUSD";
}

void tst_MainWindowStatusBar::typedSymbolTakesTheFeedsSpelling()
{
    QFETCH(QString, typed);
    QFETCH(QString, symbol);
    StatusBarRig rig;
    cxdata::marketdata::PriceHistoryMediator mediator;
    FakeFeedHandler feed{fx::DataFeed("BITFINEX")};
    feed.setSymbolAttributes(QStringLiteral("tBTCUSD"), cxdata::marketdata::SymbolAttributes());
    mediator.registerHandler(&feed, feed.feed());
    rig.state.services.priceHistory = &mediator;
    QCOMPARE(rig.status->knownFeedSymbol(fx::ChartSymbol::fromString(typed)).toString(), symbol);
    QVERIFY(rig.bar()->currentMessage().isEmpty());
}

namespace {
// Types the text key by key into whichever widget has the keyboard focus at that moment, as
// the keyboard does; false when nothing has it.
bool typeIntoFocus(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClick(focus, c.toLatin1());
    }
    return true;
}
} // namespace

void tst_MainWindowStatusBar::typingOutlastsAMessage_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("session state") << 0;
    QTest::newRow("timed message") << 1;
    QTest::newRow("alert") << 2;
}

// A message that comes while a command is being typed into the quote bar (the session's state,
// a failed request, an alert) does not take the line away from under the typist: every key
// stays in it, and the message is told once the typist leaves the line.
void tst_MainWindowStatusBar::typingOutlastsAMessage()
{
    QFETCH(int, kind);
    StatusBarRig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QuoteBar *quoteBar = rig.status->quoteBar();
    auto *line = qobject_cast<QLineEdit *>(quoteBar->focusProxy());
    QVERIFY(line);
    quoteBar->setFocus();
    QVERIFY(line->hasFocus());

    QVERIFY(typeIntoFocus(QStringLiteral("s")));
    QString told;
    if (kind == 0) {
        rig.status->sessionStatusChanged(SessionState::Connected);
        told = StatusLine::lookup(int(SessionState::Connected)).text;
    } else if (kind == 1) {
        told = QStringLiteral("request 7 failed");
        rig.status->showMessageFor(told, 3000);
    } else {
        told = QStringLiteral("alert");
        rig.status->showAlert(told, -1);
        QCOMPARE(rig.shownStatus(), -1);
    }
    QVERIFY(quoteBar->isVisible());
    QVERIFY(typeIntoFocus(QStringLiteral(" gemini:ethusd")));
    QCOMPARE(line->text(), QStringLiteral("s gemini:ethusd"));
    QVERIFY(line->hasFocus());

    // Leaving the line tells the message, for its whole time from then on.
    rig.clock.advanceSeconds(10);
    QVERIFY(rig.bar()->currentMessage().isEmpty());
    line->clearFocus();
    QCOMPARE(rig.bar()->currentMessage(), told);
    rig.clock.advanceSeconds(kind == 2 ? 70 : 8);
    QVERIFY(rig.bar()->currentMessage().isEmpty());
}

// The quote bar's focus key while a message hides the line: the line comes back and has the
// focus, so what is typed next goes into it.
void tst_MainWindowStatusBar::focusKeyReachesTheQuoteBarUnderAMessage()
{
    StatusBarRig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    rig.status->showMessageFor(QStringLiteral("saved"), -1);
    QuoteBar *quoteBar = rig.status->quoteBar();
    auto *line = qobject_cast<QLineEdit *>(quoteBar->focusProxy());
    QVERIFY(line);
    QTest::keyClick(&rig.window, Qt::Key_Semicolon, Qt::ControlModifier);
    QVERIFY(quoteBar->isVisible());
    QVERIFY(line->hasFocus());
    QVERIFY(typeIntoFocus(QStringLiteral("s okex:eth_usdt")));
    QCOMPARE(line->text(), QStringLiteral("s okex:eth_usdt"));
}

QTEST_MAIN(tst_MainWindowStatusBar)
#include "tst_mainwindowstatusbar.moc"
