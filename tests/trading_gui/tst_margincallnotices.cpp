// A margin call put in front of the user: one window per call over the window the user works
// in, titled with the account, listing every closed trade, kept up to date while the call's
// trades arrive and left until the user closes it; the log keeps the same lines. The window
// shows every line it lists, or scrolls them once they are taller than the screen. The log's
// headline gives the count the window gives, however the call's trades are reported.

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "support/recordingdialogopener.h"
#include "support/recordinglog.h"
#include "trading_gui/margincalldialog.h"
#include "trading_gui/margincallnotices.h"

using corvexa::forexconnect::ClosedTrade;

namespace {

ClosedTrade closed(const QByteArray &id, const QByteArray &instrument)
{
    ClosedTrade trade;
    trade.tradeId = id;
    trade.accountId = "DEMO-1001";
    trade.instrument = instrument;
    trade.amount = 1000;
    trade.buySell = "B";
    trade.openRate = 1.2;
    trade.closeRate = 1.19;
    trade.grossPl = -10;
    return trade;
}

QVector<ClosedTrade> closedTrades(int count)
{
    QVector<ClosedTrade> trades;
    for (int i = 0; i < count; ++i)
        trades << closed(QByteArray::number(50 + i), i % 2 ? "USD/JPY" : "EUR/USD");
    return trades;
}

MarginCall call(const QVector<ClosedTrade> &trades)
{
    MarginCall made;
    made.accountId = "DEMO-1001";
    made.accountName = "Demo account 1001";
    made.time = QDateTime(QDate(2026, 12, 16), QTime(17, 5, 1));
    made.closed = trades;
    return made;
}

} // namespace

class tst_margincallnotices : public QObject
{
    Q_OBJECT

private slots:
    void callStaysOnScreenUntilRead();
    void logCountsWhatTheWindowShows_data();
    void logCountsWhatTheWindowShows();
    void everyClosedTradeIsInView_data();
    void everyClosedTradeIsInView();
};

void tst_margincallnotices::callStaysOnScreenUntilRead()
{
    QWidget host;
    auto opener = std::make_shared<RecordingDialogOpener>(&host);
    QSharedPointer<RecordingLogHandler> records;
    MarginCallNotices notices(opener, recordingLog(&records));

    notices.tell(call({closed("12", "EUR/USD")}));
    QCOMPARE(opener->requests(), 1);
    QPointer<MarginCallDialog> dialog = notices.dialogOf(call({}));
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), &host);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Margin Call on DEMO-1001"));
    QVERIFY(dialog->headline().contains(QStringLiteral("the broker closed 1 position at market")));
    QCOMPARE(dialog->tradeLines(), QStringList{"Trade 12: Buy 1000 EUR/USD, opened at 1.2, closed at 1.19, P/L -10.00"});

    // The call's second trade arrives: the same window says it, no second one opens.
    notices.tell(call({closed("12", "EUR/USD"), closed("13", "USD/JPY")}));
    QCOMPARE(opener->requests(), 1);
    QVERIFY(dialog->headline().contains(QStringLiteral("the broker closed 2 positions at market")));
    QCOMPARE(dialog->tradeLines().size(), 2);
    QVERIFY(dialog->tradeLines().last().startsWith(QStringLiteral("Trade 13: Buy 1000 USD/JPY")));
    // The log keeps the call once and each trade once, once the report has been taken in.
    QTRY_COMPARE(records->messages().size(), 3);
    QCOMPARE(records->messages().first(), dialog->headline());
    QVERIFY(records->messages().at(2).startsWith(QStringLiteral("Trade 13:")));

    // Nothing but the user closes it; OK does, and a trade of the call arriving later opens
    // the whole call again.
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Return);
    QTRY_VERIFY(!dialog);
    notices.tell(call({closed("12", "EUR/USD"), closed("13", "USD/JPY"), closed("14", "GBP/USD")}));
    QCOMPARE(opener->requests(), 2);
    QVERIFY(notices.dialogOf(call({})));
    QCOMPARE(notices.dialogOf(call({}))->tradeLines().size(), 3);
    // The later trade comes under a headline with the call's new count.
    QTRY_COMPARE(records->messages().size(), 5);
    QCOMPARE(records->messages().at(3), notices.dialogOf(call({}))->headline());
    QVERIFY(records->messages().at(4).startsWith(QStringLiteral("Trade 14:")));
}

void tst_margincallnotices::logCountsWhatTheWindowShows_data()
{
    // The trades of each report of the call, as the broker's rows come: one table update
    // brings the first closed trade, the account's flag and the other closed trades.
    QTest::addColumn<QVector<int>>("reports");
    QTest::newRow("nine in one update") << QVector<int>{9};
    QTest::newRow("nine, then one more") << QVector<int>{9, 1};
    QTest::newRow("updates of 4, 4 and 1") << QVector<int>{4, 4, 1};
    QTest::newRow("the flag before any trade") << QVector<int>{0, 3};
}

void tst_margincallnotices::logCountsWhatTheWindowShows()
{
    QFETCH(QVector<int>, reports);
    QWidget host;
    auto opener = std::make_shared<RecordingDialogOpener>(&host);
    QSharedPointer<RecordingLogHandler> records;
    MarginCallNotices notices(opener, recordingLog(&records));
    int total = 0;
    for (const int trades : reports)
        total += trades;
    const QVector<ClosedTrade> all = closedTrades(total);

    int told = 0;
    int logged = 0;
    for (const int trades : reports) {
        // A report tells the call once for the flag or each trade, all in one turn.
        const int first = told;
        for (told = trades == 0 ? told : told + 1; told <= first + trades; ++told)
            notices.tell(call(all.mid(0, told)));
        --told;
        QTRY_VERIFY(records->messages().size() > logged);
        const QStringList added = records->messages().mid(logged);
        logged = records->messages().size();

        // One headline, the window's, then the report's trades in order.
        MarginCallDialog *dialog = notices.dialogOf(call({}));
        QVERIFY(dialog);
        QCOMPARE(added.first(), dialog->headline());
        QCOMPARE(added.mid(1), dialog->tradeLines().mid(first));
    }
    // Nothing more is written for a report that added nothing.
    notices.tell(call(all));
    QCoreApplication::processEvents();
    QCOMPARE(records->messages().size(), logged);
}

void tst_margincallnotices::everyClosedTradeIsInView_data()
{
    QTest::addColumn<int>("trades");
    QTest::addColumn<bool>("oneByOne"); // the call's trades arrive one report at a time
    // The call before any of its trades is reported.
    QTest::newRow("none yet") << 0 << false;
    for (const int trades : {1, 2, 3}) {
        QTest::addRow("%d at once", trades) << trades << false;
        QTest::addRow("%d one by one", trades) << trades << true;
    }
    // Taller than the screen: the lines scroll.
    QTest::newRow("many at once") << 120 << false;
    QTest::newRow("many one by one") << 120 << true;
}

void tst_margincallnotices::everyClosedTradeIsInView()
{
    QFETCH(int, trades);
    QFETCH(bool, oneByOne);
    QWidget host;
    auto opener = std::make_shared<RecordingDialogOpener>(&host);
    MarginCallNotices notices(opener, nullptr);
    const QVector<ClosedTrade> all = closedTrades(trades);
    for (int told = oneByOne ? 0 : trades; told <= trades; ++told)
        notices.tell(call(all.mid(0, told)));
    QPointer<MarginCallDialog> dialog = notices.dialogOf(call({}));
    QVERIFY(dialog);
    QCOMPARE(dialog->tradeLines().size(), trades);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCoreApplication::processEvents();

    const auto *headline = dialog->findChild<QLabel *>(QStringLiteral("headline"));
    const auto *lines = dialog->findChild<QLabel *>(QStringLiteral("closedTrades"));
    QVERIFY(headline && lines);
    QVERIFY(headline->height() >= headline->heightForWidth(headline->width()));
    const QRect screen = dialog->screen()->availableGeometry();
    QVERIFY(dialog->height() <= screen.height());
    if (trades == 0) {
        QVERIFY(!lines->isVisible());
        return;
    }
    // What of the lines is on screen: the label as far as the window (and any scrolling
    // viewport around it) leaves it visible.
    const QRect inView = lines->visibleRegion().boundingRect();
    const QSize needed = lines->sizeHint();
    QVERIFY2(inView.width() >= needed.width(), qPrintable(QStringLiteral("%1 of %2 px wide").arg(inView.width()).arg(needed.width())));
    QScrollBar *scrollBar = nullptr;
    for (QScrollBar *bar : dialog->findChildren<QScrollBar *>()) {
        if (bar->orientation() == Qt::Vertical && bar->isVisible())
            scrollBar = bar;
    }
    if (needed.height() + 200 < screen.height()) {
        QVERIFY2(inView.height() >= needed.height(),
                 qPrintable(QStringLiteral("%1 of %2 px of lines in view").arg(inView.height()).arg(needed.height())));
        QVERIFY(!scrollBar);
        // And no more: the window grows by a line with each line.
        QVERIFY2(lines->height() < needed.height() + lines->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 px for %2 px of lines").arg(lines->height()).arg(needed.height())));
    } else {
        // Beyond the screen: the window takes the screen's height and the rest scrolls into
        // view, a few lines at least standing in view.
        QVERIFY2(scrollBar, "the lines do not scroll");
        QVERIFY(inView.height() >= 3 * lines->fontMetrics().lineSpacing());
        QVERIFY(lines->height() >= needed.height());
        QCOMPARE(scrollBar->maximum(), lines->height() - inView.height());
    }
}

QTEST_MAIN(tst_margincallnotices)
#include "tst_margincallnotices.moc"
