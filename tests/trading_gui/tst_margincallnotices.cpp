// A margin call put in front of the user: one window per call over the window the user works
// in, titled with the account, listing every closed trade, kept up to date while the call's
// trades arrive and left until the user closes it; the log keeps the same lines.

#include <QLabel>
#include <QPointer>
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
    // The log keeps the call once and each trade once.
    QCOMPARE(records->messages().size(), 3);
    QVERIFY(records->messages().first().startsWith(QStringLiteral("Margin call on account DEMO-1001")));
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
    QCOMPARE(records->messages().size(), 4);
}

QTEST_MAIN(tst_margincallnotices)
#include "tst_margincallnotices.moc"
