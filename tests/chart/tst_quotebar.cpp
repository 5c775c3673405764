// The quote strip: its command line's commands, the offer it shows and when its values fold
// away. The broker's offers table is filled through its row store, as the broker session would
// after login;
// the other feeds' quotes come from a quote board over a fake feed.

#include <QCompleter>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "broker/session/qforexconnect.h"
#include "brokeroffers.h"
#include "chart/quotebar.h"
#include "marketdata/offercolumnsproxymodel.h"
#include "widgets/lineedit.h"
#include "widgets/linksymbol.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/marketdatametatypes.h"
#include "support/fakefeedhandler.h"

namespace {

using Column = OfferColumnsProxyModel::Column;

// A bar inside a window, over a broker session with three offers.
struct Rig
{
    // Order matters: the bar needs the session and the window, and the spies need the bar. Each
    // spy records one kind of request the bar can make.
    QForexConnect session{nullptr};
    QWidget window;
    // A member and a child of the window at once. It is declared after the window, so it is
    // destroyed first and takes itself off the window's list of children before the window deletes
    // the rest.
    QLineEdit elsewhere{&window};
    QuoteBar *bar = new QuoteBar(&session, &window);
    QSignalSpy symbols{bar, &QuoteBar::replaceChartSymbolRequested};
    QSignalSpy charts{bar, &QuoteBar::showChartForSymbolRequested};
    QSignalSpy intervals{bar, &QuoteBar::replaceChartIntervalRequested};
    QSignalSpy instruments{bar, &QuoteBar::replaceChartInstrumentRequested};
    QSignalSpy instrumentCharts{bar, &QuoteBar::showChartForInstrumentRequested};

    Rig()
    {
        // After the name come the digits, the instrument type, bid, ask, low and high. The order
        // of these three calls fixes the rows: EUR/USD is 0 and USD/JPY is 1, which the price
        // tests rely on.
        addBrokerOffer(session, {"EUR/USD", 5, 1, 1.08123, 1.08135, 1.07500, 1.09000});
        addBrokerOffer(session, {"USD/JPY", 3, 1, 151.234, 151.250, 150.0, 152.0});
        addBrokerOffer(session, {"XAU/USD", 2, 4, 2031.15, 2031.65, 2020.0, 2040.0});
        // Sent once the offers are there, as it would be after login; the bar's completer depends
        // on it.
        emit session.tablesLoaded();
        // Lets the window itself hold the focus, which is where Escape has to send it.
        window.setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(&elsewhere);
        window.show();
    }

    // Types the text and finishes editing as Return does.
    void enter(const QString &text)
    {
        bar->commandLine()->setText(text);
        // Emitted by hand, so the command runs without the line having to hold the keyboard focus.
        emit bar->commandLine()->editingFinished();
    }
    int emitted() const
    {
        // The sum over all request signals lets a test show that a command caused its own signal
        // and no other.
        return symbols.count() + charts.count() + intervals.count() + instruments.count() + instrumentCharts.count();
    }
    QStringList values() const
    {
        QStringList texts;
        for (QLabel *label : bar->valueLabels())
            texts << label->text();
        return texts;
    }
    QPropertyAnimation *runningFold() const
    {
        // The animation is looked up among the children of the values container. The result is
        // null when no fold is under way.
        for (auto *fold : bar->valuesContainer()->findChildren<QPropertyAnimation *>()) {
            if (fold->state() == QAbstractAnimation::Running)
                return fold;
        }
        return nullptr;
    }
    // Runs a running fold of the values to its end, as 1000 ms of waiting would.
    bool finishFold()
    {
        QPropertyAnimation *fold = runningFold();
        if (!fold)
            return false;
        // A fold of another length is reported as a failure, so a changed duration shows up in
        // each test that finishes one.
        if (fold->duration() != 1000)
            return false;
        // Moving the animation to its end makes it stop and emit finished, so whatever hangs on
        // that happens now and not after a second.
        fold->setCurrentTime(fold->duration());
        return true;
    }
};

// A quote board over one crypto feed whose name is not all upper case, quoting one symbol.
struct Board
{
    cxdata::marketdata::PriceHistoryMediator mediator;
    // The feed's mixed case name is what lets the tests tell the board's spelling from plain upper
    // casing.
    FakeFeedHandler feed{fx::DataFeed("Bitstamp")};
    std::unique_ptr<BestBidOfferTableModel> model;

    Board()
    {
        namespace QuoteField = cxdata::marketdata::QuoteField;
        mediator.registerHandler(&feed, feed.feed());
        feed.addToInternalWatchlist(QStringLiteral("BTC-EUR"));
        // The quote is in place before the model exists, so the feed has an answer ready when the
        // board asks.
        feed.setQuote({QStringLiteral("BTC-EUR"), {{QuoteField::Bid, 42000.5}, {QuoteField::Ask, 42001.25}}});
        model = std::make_unique<BestBidOfferTableModel>(&mediator);
        // The board asks the feed for its quotes and fills the row when they come.
        QTest::qWaitFor([this] {
            return model->index(0, BestBidOfferTableModel::AskColumn).data().isValid();
        });
    }
    // The model goes first, while the mediator and the feed it works with still exist.
    ~Board() { model.reset(); }
};

} // namespace

class TestQuoteBar : public QObject
{
    Q_OBJECT

private slots:
    // The market data types have to be known to Qt's meta system before signals carrying them are
    // queued or recorded.
    void initTestCase() { cxdata::registerMarketDataMetaTypes(); }
    void commands_data();
    void commands();
    void feedCommands_data();
    void feedCommands();
    void otherFeedsQuoteFromTheBoard_data();
    void otherFeedsQuoteFromTheBoard();
    void valuesAreCentred();
    void plainTextShowsOffer_data();
    void plainTextShowsOffer();
    void otherFeedKeepsRowForMenu();
    void priceChangesOfTheShownRowOnly();
    void emptyingFoldsValues();
    void showingStopsFold();
    void escapeLeavesWithoutCommand();
    void completerFollowsTables();
};

void TestQuoteBar::commands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("signal"); // empty: nothing is emitted and the text stays
    QTest::addColumn<QString>("value");
    QTest::newRow("s lower case") << "s eur/usd" << "symbol" << "EUR/USD";
    QTest::newRow("c lower case") << "c eur/usd" << "chart" << "EUR/USD";
    // A feed in front of the symbol selects the instrument signals instead of the symbol ones.
    // Without a quote board, both parts are put into upper case.
    QTest::newRow("s with feed") << "s fxcm:eur/usd" << "instrument" << "FXCM:EUR/USD";
    QTest::newRow("c with feed") << "c gdax:btc-usd" << "instrument chart" << "GDAX:BTC-USD";
    // Each half around the colon must be present: a missing feed, as here, or a missing symbol, as
    // in the next row, makes the command invalid.
    QTest::newRow("s with empty feed") << "s :eur/usd" << "" << "";
    QTest::newRow("s feed without symbol") << "s gdax:" << "" << "";
    QTest::newRow("s without symbol") << "s " << "" << "";
    QTest::newRow("i m5") << "i m5" << "interval" << "m5";
    QTest::newRow("i H1") << "i H1" << "interval" << "H1";
    // Letter case matters for intervals: m5 is accepted, while M5 means months and five of them is
    // not offered.
    QTest::newRow("i M5 five months") << "i M5" << "" << "";
    QTest::newRow("i m7") << "i m7" << "" << "";
    // Commands are lower case only, so this whole text is taken as a symbol name and no request is
    // sent.
    QTest::newRow("upper-case S is a symbol") << "S EUR/USD" << "" << "";
}

void TestQuoteBar::commands()
{
    QFETCH(QString, text);
    QFETCH(QString, signal);
    QFETCH(QString, value);
    Rig rig;
    rig.enter(text);
    if (signal.isEmpty()) {
        QCOMPARE(rig.emitted(), 0);
        QCOMPARE(rig.bar->commandLine()->text(), text);
        return;
    }
    // Any name not listed falls through to the intervals spy, so a new kind of signal needs its
    // own line here.
    QSignalSpy &spy = signal == QLatin1String("symbol") ? rig.symbols
                    : signal == QLatin1String("chart") ? rig.charts
                    : signal == QLatin1String("instrument") ? rig.instruments
                    : signal == QLatin1String("instrument chart") ? rig.instrumentCharts : rig.intervals;
    QCOMPARE(rig.emitted(), 1);
    QCOMPARE(spy.count(), 1);
    const QVariant argument = spy.at(0).at(0);
    // The instrument signals carry a ChartSymbol and the others text, so the comparison follows
    // the type of the argument.
    if (argument.canConvert<fx::ChartSymbol>())
        QCOMPARE(argument.value<fx::ChartSymbol>().toString(), value);
    else
        QCOMPARE(argument.toString(), value);
    // An accepted command clears the line, whereas a refused one stays there for correction, as
    // checked above.
    QVERIFY(rig.bar->commandLine()->text().isEmpty());
}

// With a board the typed feed and symbol take the board's spelling.
void TestQuoteBar::feedCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    // BTC-EUR is on the board, so feed and symbol come out as the board spells them.
    QTest::newRow("listed") << "s bitstamp:btc-eur" << "Bitstamp:BTC-EUR";
    // ETH-EUR is not on the board, so even the feed's name falls back to upper case.
    QTest::newRow("not listed") << "s bitstamp:eth-eur" << "BITSTAMP:ETH-EUR";
}

void TestQuoteBar::feedCommands()
{
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    Board board;
    // Declared after the board, so the bar is destroyed before the model it was given.
    Rig rig;
    rig.bar->setQuoteBoard(board.model.get());
    rig.enter(text);
    QCOMPARE(rig.instruments.count(), 1);
    QCOMPARE(rig.instruments.at(0).at(0).value<fx::ChartSymbol>().toString(), symbol);
    QVERIFY(rig.bar->commandLine()->text().isEmpty());
}

void TestQuoteBar::otherFeedsQuoteFromTheBoard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::newRow("feed and symbol") << "bitstamp:btc-eur" << true;
    // The broker has no such offer, so the symbol alone is found on the board.
    QTest::newRow("symbol alone") << "btc-eur" << true;
    // The board does list this symbol, but under another feed, and a feed that was typed must
    // match.
    QTest::newRow("other feed") << "gdax:btc-eur" << false;
    QTest::newRow("not quoted") << "bitstamp:eth-eur" << false;
}

void TestQuoteBar::otherFeedsQuoteFromTheBoard()
{
    QFETCH(QString, text);
    QFETCH(bool, shown);
    Board board;
    Rig rig;
    rig.bar->setQuoteBoard(board.model.get());
    QSignalSpy links(rig.bar->linkSymbol(), &LinkSymbol::symbolChanged);
    // The channel is set before the text is entered, so the broadcast counted below has a channel
    // to go to.
    rig.bar->linkSymbol()->setChannel(1);
    rig.enter(text);
    QCOMPARE(rig.bar->valuesContainer()->isVisible(), shown);
    if (!shown) {
        QVERIFY(rig.bar->currentSymbol().isEmpty());
        return;
    }
    QCOMPARE(rig.bar->currentSymbol(), QStringLiteral("BTC-EUR"));
    // Bid, high, low, ask: the board has no day range.
    QCOMPARE(rig.values(), (QStringList{"42,000.50", "-", "-", "42,001.25"}));
    QCOMPARE(links.count(), 1);
    // The broadcast carries the board's spelling and feed, not the lower case text that was typed.
    QCOMPARE(links.at(0).at(1).value<fx::ChartSymbol>().toString(), QStringLiteral("Bitstamp:BTC-EUR"));

    // A live quote of the shown row reaches the labels.
    namespace QuoteField = cxdata::marketdata::QuoteField;
    cxdata::marketdata::QuoteUpdate update;
    update.symbol = QStringLiteral("BTC-EUR");
    // Only the bid is marked as changed although both values are sent, and the test looks at the
    // bid label alone.
    update.changedFields = {QuoteField::Bid};
    update.values = {{QuoteField::Bid, 42100.0}, {QuoteField::Ask, 42101.0}};
    board.feed.pushQuote(update);
    // Retried for a while, because the quote may need some turns of the event loop to get from the
    // feed to the label.
    QTRY_COMPARE(rig.bar->valueLabels().at(0)->text(), QStringLiteral("42,100.00"));

    // A crypto chart's symbol broadcast on the bar's channel shows its quote as well.
    rig.enter(QStringLiteral("eur/usd"));
    QCOMPARE(rig.bar->currentSymbol(), QStringLiteral("EUR/USD"));
    // Emitted by hand in place of another window on the same channel.
    emit rig.bar->linkSymbol()->activate(fx::ChartSymbol(QStringLiteral("BTC-EUR"), fx::DataFeed("Bitstamp")));
    QCOMPARE(rig.bar->currentSymbol(), QStringLiteral("BTC-EUR"));
}

void TestQuoteBar::valuesAreCentred()
{
    Rig rig;
    rig.enter(QStringLiteral("eur/usd"));
    for (QLabel *label : rig.bar->valueLabels()) {
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        // Alignment is a set of flags, so the centre bit being set does not rule out that the
        // right bit is set too.
        QVERIFY(!(label->alignment() & Qt::AlignRight));
    }
}

void TestQuoteBar::plainTextShowsOffer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("values"); // bid, high, low, ask
    // Forex prices are shown with one digit less than the offer has: with 5 digits, 1.08123
    // becomes 1.0812 and 1.08135 is rounded to 1.0814.
    QTest::newRow("forex 5 digits shows 4")
        << "eur/usd" << true << QStringList{"1.0812", "1.0900", "1.0750", "1.0814"};
    QTest::newRow("feed and symbol")
        << "fxcm:eur/usd" << true << QStringList{"1.0812", "1.0900", "1.0750", "1.0814"};
    QTest::newRow("forex 3 digits shows 2")
        << "USD/JPY" << true << QStringList{"151.23", "152.00", "150.00", "151.25"};
    // Other instruments keep all their digits, 2 here, and thousands are grouped with commas.
    QTest::newRow("not forex keeps its digits")
        << "xau/usd" << true << QStringList{"2,031.15", "2,040.00", "2,020.00", "2,031.65"};
    // The broker does have this symbol, but the typed feed is a different one, so its offer must
    // not be shown in its place.
    QTest::newRow("other feed") << "gdax:eur/usd" << false << QStringList();
    QTest::newRow("unknown") << "S EUR/USD" << false << QStringList();
}

void TestQuoteBar::plainTextShowsOffer()
{
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(QStringList, values);
    Rig rig;
    QSignalSpy links(rig.bar->linkSymbol(), &LinkSymbol::symbolChanged);
    rig.bar->linkSymbol()->setChannel(1);
    rig.enter(text);
    // Plain text is not a command: it stays on the line and sends no request, even when an offer
    // is found.
    QCOMPARE(rig.bar->commandLine()->text(), text);
    QCOMPARE(rig.emitted(), 0);
    QCOMPARE(rig.bar->valuesContainer()->isVisible(), shown);
    if (!shown) {
        QVERIFY(rig.bar->currentSymbol().isEmpty());
        return;
    }
    QCOMPARE(rig.values(), values);
    QCOMPARE(links.count(), 1);
    // The broker's feed is filled in on the broadcast even when the text named no feed.
    QCOMPARE(links.at(0).at(1).value<fx::ChartSymbol>().dataFeed, fx::DataFeed("FXCM"));
}

void TestQuoteBar::otherFeedKeepsRowForMenu()
{
    Rig rig;
    std::unique_ptr<QMenu> none(rig.bar->createContextMenu());
    QVERIFY(!none); // nothing shown yet: no menu

    rig.enter(QStringLiteral("eur/usd"));
    rig.bar->linkSymbol()->setChannel(2);
    // There is no quote board here, so the bar has nothing to show for this symbol and folds its
    // values away. It still remembers EUR/USD, and the context menu goes on working with that.
    emit rig.bar->linkSymbol()->activate(fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX")));
    QVERIFY(rig.finishFold());
    QVERIFY(rig.bar->valuesContainer()->isHidden());
    QCOMPARE(rig.bar->currentSymbol(), QStringLiteral("EUR/USD"));

    std::unique_ptr<QMenu> menu(rig.bar->createContextMenu());
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 3);
    // The actions are reached by position: the first replaces the chart's symbol and the third
    // asks for the tickets. Reordering the menu means changing this test.
    menu->actions().at(0)->trigger();
    QCOMPARE(rig.symbols.count(), 1);
    QCOMPARE(rig.symbols.at(0).at(0).toString(), QStringLiteral("EUR/USD"));
    QSignalSpy tickets(rig.bar, &QuoteBar::showTicketsForSymbolRequested);
    menu->actions().at(2)->trigger();
    QCOMPARE(tickets.count(), 1);
}

void TestQuoteBar::priceChangesOfTheShownRowOnly()
{
    Rig rig;
    rig.enter(QStringLiteral("eur/usd"));
    const QStringList before = rig.values();
    // Row 1 is USD/JPY, which is not on show, so none of the labels may change.
    setBrokerOfferBid(rig.session, 1, 149.0);
    QCOMPARE(rig.values(), before);
    // Row 0 is the offer on show: 1.09876 at four digits is rounded to 1.0988.
    setBrokerOfferBid(rig.session, 0, 1.09876);
    QCOMPARE(rig.bar->valueLabels().at(0)->text(), QStringLiteral("1.0988"));
}

void TestQuoteBar::emptyingFoldsValues()
{
    Rig rig;
    rig.enter(QStringLiteral("eur/usd"));
    QVERIFY(rig.bar->valuesContainer()->isVisible());
    rig.bar->commandLine()->clear();
    // Still visible while it folds, hidden at the end.
    QVERIFY(rig.bar->valuesContainer()->isVisible());
    QVERIFY(rig.finishFold());
    QVERIFY(rig.bar->valuesContainer()->isHidden());

    rig.enter(QStringLiteral("eur/usd"));
    QVERIFY(rig.bar->valuesContainer()->isVisible());
    // GBP/USD is not among the three offers and the command is accepted all the same, so a command
    // is not checked against the table.
    rig.enter(QStringLiteral("s gbp/usd")); // an accepted command empties the line as well
    QVERIFY(rig.finishFold());
    QVERIFY(rig.bar->valuesContainer()->isHidden());
}

void TestQuoteBar::showingStopsFold()
{
    Rig rig;
    rig.enter(QStringLiteral("eur/usd"));
    rig.bar->commandLine()->clear();
    // A QPointer turns null when its object is deleted, so the wait below is for the animation to
    // be gone altogether and not merely stopped.
    QPointer<QPropertyAnimation> fold = rig.runningFold();
    QVERIFY(fold);
    // This must cancel the fold that is still running; otherwise its end would hide the values
    // that have just been shown.
    rig.enter(QStringLiteral("usd/jpy"));
    // The fold is over and cannot hide the offer shown after it began.
    QTRY_VERIFY(!fold);
    QVERIFY(rig.bar->valuesContainer()->isVisible());
    QCOMPARE(rig.bar->currentSymbol(), QStringLiteral("USD/JPY"));
}

void TestQuoteBar::escapeLeavesWithoutCommand()
{
    Rig rig;
    // A widget only gets the keyboard focus in the active window, so the window is activated
    // before the focus is asked for.
    QApplication::setActiveWindow(&rig.window);
    rig.bar->setFocus();
    // Focus given to the bar has to end up in its command line.
    QTRY_VERIFY(rig.bar->commandLine()->hasFocus());
    rig.bar->commandLine()->setText(QStringLiteral("s eur/usd"));
    // A QLineEdit normally emits editingFinished when it loses the focus, which would run the
    // command. Escape has to leave without that, and with the text kept.
    QTest::keyClick(rig.bar->commandLine(), Qt::Key_Escape);
    QVERIFY(!rig.bar->commandLine()->hasFocus());
    QVERIFY(rig.window.hasFocus());
    QCOMPARE(rig.emitted(), 0);
    QCOMPARE(rig.bar->commandLine()->text(), QStringLiteral("s eur/usd"));
}

void TestQuoteBar::completerFollowsTables()
{
    Rig rig;
    QCompleter *completer = rig.bar->commandLine()->completer();
    QVERIFY(completer);
    QCOMPARE(completer->completionColumn(), 1);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    completer->setCompletionPrefix(QStringLiteral("usd"));
    // Only USD/JPY starts with the prefix. EUR/USD and XAU/USD merely contain it and do not count.
    QCOMPARE(completer->completionCount(), 1);
    // This index belongs to the completer's filtered model, where USD/JPY is row 0, although it is
    // row 1 of the offers. The bar has to find the right offer from it.
    rig.bar->setCurrentIndex(completer->completionModel()->index(0, 1));
    QCOMPARE(rig.bar->currentSymbol(), QStringLiteral("USD/JPY"));
    // The offer has 3 digits and is forex, so one is dropped.
    QCOMPARE(rig.bar->displayDigits(), 2);
    QVERIFY(rig.bar->valuesContainer()->isVisible());
}

QTEST_MAIN(TestQuoteBar)
#include "tst_quotebar.moc"
