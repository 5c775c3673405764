// Symbol linking by channel: windows on one channel follow each other through a hub that
// re-broadcasts every announcement to everyone, the sender included.

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

#include "widgets/linksymbol.h"
#include "widgets/linksymbolcombobox.h"

namespace {

// The three symbols are picked for their pairwise differences: kBtc and kEth share a feed, while
// kBtc and kBtcOtherFeed share a name, so a comparison by name alone would wrongly take the last
// two as equal.
const fx::ChartSymbol kBtc(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX"));
const fx::ChartSymbol kEth(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX"));
const fx::ChartSymbol kBtcOtherFeed(QStringLiteral("BTC-USD"), fx::DataFeed("BITFINEX"));

// The main window's part: stores nothing, filters nothing.
class Hub : public QObject
{
    Q_OBJECT
public slots:
    // Sender and receivers live in one thread, so the connections are direct: the echo gets back
    // to the announcing link before that link's own emit returns.
    void linkSymbol(int channel, fx::ChartSymbol symbol) { emit linkSymbolChanged(channel, symbol); }
signals:
    void linkSymbolChanged(int channel, fx::ChartSymbol symbol);
};

// A linkable window: its combo box, and an owner that switches at once (or never, when it
// cannot show what it is asked for) and reports what it shows.
struct Window
{
    LinkSymbolComboBox combo;
    // The spies watch an object that belongs to the combo box, so they must stay declared after
    // it: members are built in this order and destroyed in reverse.
    QSignalSpy activations{combo.linkSymbol(), &LinkSymbol::activate};
    QSignalSpy announcements{combo.linkSymbol(), &LinkSymbol::symbolChanged};

    Window(Hub &hub, int channel, const fx::ChartSymbol &shown, bool follows = true)
    {
        LinkSymbol *link = combo.linkSymbol();
        QObject::connect(link, &LinkSymbol::symbolChanged, &hub, &Hub::linkSymbol);
        QObject::connect(&hub, &Hub::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
        // This closes the loop: an activation stores the symbol, which announces it to the hub
        // again. The loop ends only because a link that already holds the symbol does not
        // activate.
        if (follows)
            QObject::connect(link, &LinkSymbol::activate, link, &LinkSymbol::setSymbol);
        // The symbol goes in while the link is still on channel 0, where storing is silent. With
        // the channel set first, building b with kEth in joiningPullsNothing would switch a away
        // from kBtc.
        link->setSymbol(shown);
        link->setChannel(channel);
        activations.clear();
        announcements.clear();
    }
    LinkSymbol *link() { return combo.linkSymbol(); }
};

} // namespace

class TestLinkSymbol : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy records arguments as QVariant, so the symbol type is registered before the first
    // test makes a spy.
    void initTestCase() { qRegisterMetaType<fx::ChartSymbol>(); }
    void comboBoxItemsAndTip();
    void channelFollowsComboBoxBothWays();
    void aChangeReachesTheChannelAndStops();
    void announcementsAreFiltered_data();
    void announcementsAreFiltered();
    void joiningPullsNothing();
    void aWindowThatIgnoresActivateIsAskedAgain();
};

void TestLinkSymbol::comboBoxItemsAndTip()
{
    LinkSymbolComboBox combo;
    QCOMPARE(combo.count(), 5);
    // Row and channel number coincide: row 0, shown as "-", is channel 0 and means unlinked, and
    // rows 1 to 4 are the real channels.
    const QStringList texts{"-", "1", "2", "3", "4"};
    for (int i = 0; i < combo.count(); ++i) {
        QCOMPARE(combo.itemText(i), texts.at(i));
        QVERIFY(combo.itemIcon(i).isNull());
        QVERIFY(!combo.itemData(i).isValid());
    }
    QCOMPARE(combo.toolTip(), QStringLiteral("Linking Symbol by Channel"));
    QCOMPARE(combo.linkSymbol()->parent(), &combo);
    QCOMPARE(combo.linkSymbol()->channel(), 0);
    QVERIFY(combo.linkSymbol()->symbol().isEmpty());
}

void TestLinkSymbol::channelFollowsComboBoxBothWays()
{
    LinkSymbolComboBox combo;
    LinkSymbol *link = combo.linkSymbol();
    QSignalSpy channels(link, &LinkSymbol::channelChanged);

    combo.setCurrentIndex(2); // what a user's choice of "2" does
    QCOMPARE(link->channel(), 2);
    QCOMPARE(channels.count(), 1);
    QCOMPARE(channels.at(0).at(0).toInt(), 2);

    // Setting the channel it already has must stay silent, which also lets the two-way tie between
    // link and combo box settle.
    link->setChannel(2);
    QCOMPARE(channels.count(), 1);

    link->setChannel(4); // a restored channel moves the combo box
    QCOMPARE(combo.currentIndex(), 4);
    // The count goes from 1 to 2, not 3: when the combo box moves to row 4 it can only hand the
    // link the channel it already has.
    QCOMPARE(channels.count(), 2);
    link->setChannel(0);
    QCOMPARE(combo.currentIndex(), 0);
}

void TestLinkSymbol::aChangeReachesTheChannelAndStops()
{
    Hub hub;
    Window a(hub, 2, kBtc), b(hub, 2, kBtc), other(hub, 3, kBtc), unlinked(hub, 0, kBtc);
    QSignalSpy broadcasts(&hub, &Hub::linkSymbolChanged);

    // All of this runs inside the one call: a stores ETH and announces it, the hub broadcasts, b
    // is activated, stores ETH and announces in turn, and the hub broadcasts again. The second
    // round finds ETH on both links of channel 2 and activates nobody.
    a.link()->setSymbol(kEth);

    QCOMPARE(b.link()->symbol(), kEth);
    QCOMPARE(b.activations.count(), 1);
    QCOMPARE(a.activations.count(), 0); // its own echo finds its own symbol
    QCOMPARE(other.link()->symbol(), kBtc);
    QCOMPARE(unlinked.link()->symbol(), kBtc);
    QCOMPARE(other.activations.count() + unlinked.activations.count(), 0);
    // A's announcement and B's report back; then everyone on channel 2 holds ETH.
    QCOMPARE(broadcasts.count(), 2);
    QCOMPARE(broadcasts.at(0).at(0).toInt(), 2);
    QCOMPARE(broadcasts.at(0).at(1).value<fx::ChartSymbol>(), kEth);
    QCOMPARE(b.announcements.count(), 1);
    QCOMPARE(unlinked.announcements.count(), 0);

    unlinked.link()->setSymbol(kEth); // stored silently on channel 0
    QCOMPARE(unlinked.link()->symbol(), kEth);
    QCOMPARE(unlinked.announcements.count(), 0);
    QCOMPARE(broadcasts.count(), 2);
}

void TestLinkSymbol::announcementsAreFiltered_data()
{
    // The link under test holds kBtc in each row, so a row says which channel it is on, what
    // arrives, and whether that must activate it.
    QTest::addColumn<int>("ownChannel");
    QTest::addColumn<int>("channel");
    QTest::addColumn<fx::ChartSymbol>("symbol");
    QTest::addColumn<bool>("activates");

    QTest::newRow("same channel, other symbol") << 3 << 3 << kEth << true;
    QTest::newRow("same channel, same symbol") << 3 << 3 << kBtc << false;
    QTest::newRow("only the feed differs") << 3 << 3 << kBtcOtherFeed << true;
    // Names are compared with case, so "btc-usd" counts as a different symbol from "BTC-USD".
    QTest::newRow("symbol differs in case") << 3 << 3 << fx::ChartSymbol(QStringLiteral("btc-usd"), fx::DataFeed("GDAX")) << true;
    QTest::newRow("other channel") << 3 << 1 << kEth << false;
    QTest::newRow("unlinked window") << 0 << 2 << kEth << false;
    // Here the channels are equal, 0 and 0, so a plain equality check would let the announcement
    // through; channel 0 has to be excluded explicitly.
    QTest::newRow("channel 0 on an unlinked window") << 0 << 0 << kEth << false;
    QTest::newRow("negative channel") << 0 << -1 << kEth << false;
}

void TestLinkSymbol::announcementsAreFiltered()
{
    QFETCH(int, ownChannel);
    QFETCH(int, channel);
    QFETCH(fx::ChartSymbol, symbol);
    QFETCH(bool, activates);

    // No owner is connected to activate here, so nothing calls setSymbol in answer and the stored
    // symbol must still be kBtc at the end.
    LinkSymbol link;
    link.setSymbol(kBtc);
    link.setChannel(ownChannel);
    QSignalSpy activations(&link, &LinkSymbol::activate);
    link.changeSymbol(channel, symbol);
    QCOMPARE(activations.count(), activates ? 1 : 0);
    if (activates)
        QCOMPARE(activations.at(0).at(0).value<fx::ChartSymbol>(), symbol);
    QCOMPARE(link.symbol(), kBtc); // stored only when the owner reports back
}

void TestLinkSymbol::joiningPullsNothing()
{
    Hub hub;
    // Windows a and b share channel 1 and yet show different symbols: a channel has no symbol of
    // its own, only announcements passing through.
    Window a(hub, 1, kBtc), b(hub, 1, kEth), joiner(hub, 0, kBtcOtherFeed);
    QSignalSpy broadcasts(&hub, &Hub::linkSymbolChanged);

    joiner.link()->setChannel(1);
    QCOMPARE(broadcasts.count(), 0);
    QCOMPARE(a.link()->symbol(), kBtc);
    QCOMPARE(b.link()->symbol(), kEth);
    QCOMPARE(joiner.link()->symbol(), kBtcOtherFeed);

    b.link()->setSymbol(kBtcOtherFeed);
    QCOMPARE(a.link()->symbol(), kBtcOtherFeed);
    QCOMPARE(joiner.activations.count(), 0); // already showing it
    QCOMPARE(a.activations.count(), 1);
}

void TestLinkSymbol::aWindowThatIgnoresActivateIsAskedAgain()
{
    Hub hub;
    Window a(hub, 4, kBtc), quoteBar(hub, 4, kBtc, /*follows=*/false);

    a.link()->setSymbol(kEth);
    QCOMPARE(quoteBar.activations.count(), 1);
    QCOMPARE(quoteBar.link()->symbol(), kBtc);

    // The link compares with its own stored symbol, not with the last one it asked for. Going back
    // to kBtc matches what quoteBar still holds, so the count stays at 1; kEth differs again and
    // makes it 2.
    a.link()->setSymbol(kBtc);
    a.link()->setSymbol(kEth);
    QCOMPARE(quoteBar.activations.count(), 2); // kBtc matched its own symbol
}

// QTEST_MAIN sets up the application object that widgets need. The moc file is included below
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestLinkSymbol)
#include "tst_linksymbol.moc"
