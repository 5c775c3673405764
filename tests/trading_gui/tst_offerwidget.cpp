// The markets panel over a quote board of two fake feeds: its column switches, the filter
// line, the chart requests for the selected rows and the symbol removal of its context menu.

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/facade/appservices.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/stoplimitrejections.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/marketdatametatypes.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/quoteupdate.h"
#include "support/fakefeedhandler.h"
#include "support/sessioncapabilities.h"
#include "ticketrig.h"
#include "trading_gui/miniorderticket.h"
#include "trading_gui/orderticketwidget.h"
#include "trading_gui/offerwidget.h"
#include "widgets/lineedit.h"
#include "widgets/tableview.h"

using cxdata::marketdata::PriceHistoryMediator;

namespace {

// Reads through the view's own model, so sorting and filtering both show in the result. Each row
// becomes the text of column 0, an "@" and the text of column 1, for example "BTC-USD@GDAX", and
// the list keeps the order on screen.
QStringList shownSymbols(const TableView *view)
{
    QStringList symbols;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        symbols << view->model()->index(row, 0).data().toString() + QLatin1Char('@')
                       + view->model()->index(row, 1).data().toString();
    return symbols;
}

// Services whose session can do what capabilities say.
AppServices servicesWith(cxdata::BrokerCapabilities capabilities)
{
    // Sets the capabilities and leaves the other services as their default constructor makes them.
    AppServices services;
    services.capabilities = capabilities;
    return services;
}

// Right-clicks the table's viewport at local and returns the texts of the menu's visible
// entries (separators as ""), triggering the entry whose text is trigger.
QStringList contextMenuAt(OfferWidget *panel, const QPoint &local, const QString &trigger = QString())
{
    TableView *view = panel->tableView();
    const QPoint global = view->viewport()->mapToGlobal(local);
    QStringList texts;
    // Queued before the event goes out, because the menu runs its own event loop inside
    // sendEvent() and the code after that call has to wait until the menu is gone. The lambda
    // writes to texts by reference, so it depends on running before this function returns.
    QTimer::singleShot(0, panel, [&texts, trigger] {
        // Without an open popup the list stays empty, and the caller's comparison reports it.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            // What the user sees: hidden entries left out, runs of separators shown as one.
            if (!action->isVisible() || (action->isSeparator() && !texts.isEmpty() && texts.constLast().isEmpty()))
                continue;
            // Mnemonic marks are stripped from a copy of the text, so callers write entry names
            // without "&". A separator has an empty text and so ends up as "" in the list.
            texts << action->text().remove(QLatin1Char('&'));
            if (!trigger.isEmpty() && texts.constLast() == trigger)
                chosen = action;
        }
        // The menu closes before the chosen entry is triggered, so the entry's handler does not
        // run under an open popup. By then the texts have been gathered in full, whatever that
        // handler changes.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    // The event goes to the panel and not to the viewport, so the point given in viewport
    // coordinates travels through global ones into the panel's.
    QContextMenuEvent event(QContextMenuEvent::Mouse, panel->mapFromGlobal(global), global);
    QApplication::sendEvent(panel, &event);
    return texts;
}

// Object names in page index order, so a comparison checks both which pages exist and how they are
// arranged.
QStringList pageNames(const OfferWidget *panel)
{
    auto *pages = panel->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QStringList names;
    for (int i = 0; i < pages->count(); ++i)
        names << pages->widget(i)->objectName();
    return names;
}

// The colour of a symbol cell's delay swatch, or an invalid colour without one.
QColor swatchColor(const QVariant &decoration)
{
    // Qt accepts a plain colour as well as an icon for the decoration role, so both are
    // understood. A cell without decoration converts to a null icon and ends as an invalid colour,
    // which is what the test rows expect as QColor().
    if (decoration.userType() == QMetaType::QColor)
        return decoration.value<QColor>();
    const QIcon icon = decoration.value<QIcon>();
    if (icon.isNull())
        return QColor();
    // Samples the middle of the picture, where the fill counts and not a border or a smoothed
    // edge.
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

// Turns the symbols into "FEED:SYMBOL" texts such as "GDAX:BTC-USD", in the order of the request,
// so that a failed comparison prints something readable.
QStringList chartSymbolTexts(const QVector<fx::ChartSymbol> &symbols)
{
    QStringList texts;
    for (const fx::ChartSymbol &symbol : symbols)
        texts << symbol.toString();
    return texts;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and again for each row of a _data
// function, so every run starts with new feeds, a new mediator and a new panel. The broker tests
// build a second panel on the same mediator and therefore see the same three symbols.
class tst_offerwidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void columnsHideAndShow();
    void filterIgnoresSeparators_data();
    void filterIgnoresSeparators();
    void chartRequestsFollowTheSelection();
    void contextMenuRemovesTheSymbol();
    void symbolCellShowsTheDelay_data();
    void symbolCellShowsTheDelay();
    void repaintsLeaveThePixmapCacheAlone();
    void firstLayoutShowsWholeColumns_data();
    void firstLayoutShowsWholeColumns();
    void emptySpaceMenu();
    void pagesByCapability_data();
    void pagesByCapability();
    void entryOrderFromTheMenu();
    void hiddenPanelHidesAfterTheOrder();
    void hiddenPanelComesBackForARejectedStop();
    void wholeNoticeOnTheOrderTicketPage_data();
    void wholeNoticeOnTheOrderTicketPage();

private:
    // A broker-build panel on the facade over the same quote board, not shown.
    std::unique_ptr<OfferWidget> brokerPanel(QForexConnect *facade, const AppServices &services);
    // Replaces m_panel and m_model with a panel for these services. It is not shown yet; the
    // caller shows it and lets it settle.
    void makePanel(const AppServices &services);

    // Holds plain pointers to the two feed handlers below, which stay owned by this fixture.
    std::unique_ptr<PriceHistoryMediator> m_mediator;
    std::unique_ptr<FakeFeedHandler> m_gdax;
    std::unique_ptr<FakeFeedHandler> m_fxcm;
    std::unique_ptr<OfferWidget> m_panel;
    // Owned by m_panel as its child object, so the pointer is good just as long as that panel
    // lives.
    BestBidOfferTableModel *m_model = nullptr;
};

void tst_offerwidget::initTestCase()
{
    // Done once, before the first panel or signal spy exists, so that market data types can travel
    // as signal arguments.
    cxdata::registerMarketDataMetaTypes();
}

void tst_offerwidget::init()
{
    // The mediator comes first because the handlers register with it, and the quotes are in place
    // before the panel is built, so its first fill already finds them.
    m_mediator = std::make_unique<PriceHistoryMediator>();
    m_gdax = std::make_unique<FakeFeedHandler>(fx::DataFeed("GDAX"));
    m_fxcm = std::make_unique<FakeFeedHandler>(fx::DataFeed("FXCM"));
    m_mediator->registerHandler(m_gdax.get(), m_gdax->feed());
    m_mediator->registerHandler(m_fxcm.get(), m_fxcm->feed());
    // ETH-USD goes in before BTC-USD on purpose for the check at the end: the panel must list
    // BTC-USD first, so the order comes from sorting and not from insertion.
    m_gdax->addToInternalWatchlist(QStringLiteral("ETH-USD"));
    m_gdax->addToInternalWatchlist(QStringLiteral("BTC-USD"));
    m_fxcm->addToInternalWatchlist(QStringLiteral("EUR/USD"));
    using cxdata::marketdata::QuoteDelayStatus;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    // These quotes fix what the delay rows rely on: row 0 is real time, row 1 has a quote with
    // status None, and row 2, EUR/USD, has no quote at all.
    m_gdax->setQuote({QStringLiteral("BTC-USD"), {{QuoteField::Bid, 100.5}, {QuoteField::Delayed, QuoteDelayStatus::RealTime}}});
    m_gdax->setQuote({QStringLiteral("ETH-USD"), {{QuoteField::Bid, 10.5}, {QuoteField::Delayed, QuoteDelayStatus::None}}});

    makePanel(servicesWith(sessiontest::cryptoCapabilities()));
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    // Two rounds, so that work queued while the first one runs gets its turn as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The tests address rows by number, so this order is their common ground. When a check in
    // init() fails, Qt Test does not run the test function.
    QCOMPARE(shownSymbols(m_panel->tableView()), (QStringList{"BTC-USD@GDAX", "ETH-USD@GDAX", "EUR/USD@FXCM"}));
}

void tst_offerwidget::cleanup()
{
    // The order matters: the panel takes its model along, which was given a plain pointer to the
    // mediator, and the mediator was given plain pointers to the handlers. Each user goes before
    // what it uses.
    m_panel.reset();
    m_mediator.reset();
    m_gdax.reset();
    m_fxcm.reset();
}

void tst_offerwidget::columnsHideAndShow()
{
    // A new panel starts with its six columns visible, the data feed in column 1 and bid and ask
    // in columns 2 and 3.
    for (int column = 0; column < 6; ++column)
        QVERIFY(!m_panel->isColumnHidden(column));
    m_panel->setColumnHidden(1, true);
    m_panel->setColumnHidden(3, true);
    QVERIFY(m_panel->isColumnHidden(1));
    QVERIFY(m_panel->isColumnHidden(3));
    QVERIFY(!m_panel->isColumnHidden(2));
    // Asks the table itself, so that the panel's answer is not merely a flag it keeps.
    QVERIFY(m_panel->tableView()->isColumnHidden(3));
    m_panel->setColumnHidden(3, false);
    QVERIFY(!m_panel->isColumnHidden(3));

    // The more menu's switches: "Show Bid/Ask" stays checked while either column shows, and
    // turning it off hides both.
    m_panel->setColumnHidden(3, true);
    auto *button = m_panel->findChild<QToolButton *>(QStringLiteral("moreMenuButton"));
    QVERIFY(button && button->menu());
    // The menu is not popped up here, so its signal is sent by hand to give the panel the moment
    // at which it can bring the check marks up to date.
    emit button->menu()->aboutToShow();
    const QList<QAction *> actions = button->menu()->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Show Bid/Ask"));
    QVERIFY(actions.at(0)->isChecked());
    QVERIFY(!actions.at(3)->isChecked()); // data feed hidden above
    // Column 3 is already hidden and column 2 is still visible, so the entry was checked.
    // Switching it off must hide column 2 and leave column 3 hidden. setChecked() emits toggled()
    // and not triggered(), so the panel has to react to the former.
    actions.at(0)->setChecked(false);
    QVERIFY(m_panel->isColumnHidden(2));
    QVERIFY(m_panel->isColumnHidden(3));
    // Column 1 has been hidden since the start of the test, so this shows that a menu entry also
    // brings a column back.
    actions.at(3)->setChecked(true);
    QVERIFY(!m_panel->isColumnHidden(1));
}

void tst_offerwidget::filterIgnoresSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    // Matches only if case is ignored and the "/" of EUR/USD is dropped before comparing. "usd"
    // further down shows that the text may stand anywhere in the symbol, and an empty text lets
    // each row through.
    QTest::newRow("lower case without separator") << "eurusd" << QStringList{"EUR/USD@FXCM"};
    QTest::newRow("with its slash") << "EUR/USD" << QStringList{"EUR/USD@FXCM"};
    QTest::newRow("part of several") << "usd" << QStringList{"BTC-USD@GDAX", "ETH-USD@GDAX", "EUR/USD@FXCM"};
    QTest::newRow("nothing") << "xrp" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{"BTC-USD@GDAX", "ETH-USD@GDAX", "EUR/USD@FXCM"};
}

void tst_offerwidget::filterIgnoresSeparators()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    // The rows are compared straight after setText() with no event loop in between, so the filter
    // has to act at once.
    m_panel->filterLine()->setText(text);
    QCOMPARE(shownSymbols(m_panel->tableView()), shown);
    // The placeholder is visible exactly when no row is left, as with "xrp".
    QCOMPARE(m_panel->tableView()->placeholderLabel()->isVisible(), shown.isEmpty());
}

void tst_offerwidget::chartRequestsFollowTheSelection()
{
    QSignalSpy charts(m_panel.get(), &OfferWidget::showChartForSymbolsRequested);
    TableView *view = m_panel->tableView();
    QAbstractItemModel *model = view->model();
    QItemSelectionModel *selection = view->selectionModel();
    // Several cells of the last row, then the first row: one entry per row, top to bottom.
    selection->select(model->index(2, 3), QItemSelectionModel::Select);
    selection->select(model->index(2, 0), QItemSelectionModel::Select);
    selection->select(model->index(0, 4), QItemSelectionModel::Select);
    // The slot is called by its name. invokeMethod() returns false if there is no such slot, so
    // QVERIFY catches a rename, and in the same thread the call is direct, so the signal is
    // already recorded on the next line.
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "slotNewChartSubWindow"));
    QCOMPARE(charts.count(), 1);
    // The cells were selected as row 2, row 2, row 0, yet the request holds two symbols with row 0
    // first. takeFirst() also empties the spy, so the counts below start from zero.
    QCOMPARE(chartSymbolTexts(charts.takeFirst().at(0).value<QVector<fx::ChartSymbol>>()),
             (QStringList{"GDAX:BTC-USD", "FXCM:EUR/USD"}));

    // A double click opens a chart only from the symbol cell.
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "onPricesTableDoubleClicked", Q_ARG(QModelIndex, model->index(1, 2))));
    QCOMPARE(charts.count(), 0);
    // Rows 0 and 2 are still selected while row 1 is double-clicked: the request must carry the
    // clicked symbol alone and not the selection.
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "onPricesTableDoubleClicked", Q_ARG(QModelIndex, model->index(1, 0))));
    QCOMPARE(charts.count(), 1);
    QCOMPARE(chartSymbolTexts(charts.takeFirst().at(0).value<QVector<fx::ChartSymbol>>()),
             (QStringList{"GDAX:ETH-USD"}));
}

void tst_offerwidget::contextMenuRemovesTheSymbol()
{
    QSignalSpy removals(m_panel.get(), &OfferWidget::unsubscribeSymbolRequested);
    TableView *view = m_panel->tableView();
    // Row 1 is ETH-USD. visualRect() answers in viewport coordinates, which is what
    // contextMenuAt() takes.
    const QPoint local = view->visualRect(view->model()->index(1, 0)).center();
    // The crypto build keeps its entry-order and ticket entries out of sight.
    const QStringList texts = contextMenuAt(m_panel.get(), local, QStringLiteral("Remove ETH-USD"));
    QCOMPARE(texts, (QStringList{"Show Charts", "", "Remove ETH-USD", "Symbols...", "", "Show Bid/Ask", "Show Last",
                                 "Show Percent Change", "Show Data Feed"}));
    // The panel asks for the removal by signal, with the feed first and the symbol second, since a
    // symbol name alone would not say which feed it belongs to.
    QCOMPARE(removals.count(), 1);
    QCOMPARE(removals.at(0).at(0).value<fx::DataFeed>().name(), QStringLiteral("GDAX"));
    QCOMPARE(removals.at(0).at(1).toString(), QStringLiteral("ETH-USD"));
}

void tst_offerwidget::symbolCellShowsTheDelay_data()
{
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("color");

    // Capabilities travel through the table as plain integers and are turned back into flags in
    // the test. The row numbers refer to the sorted board of init().
    const int crypto = int(sessiontest::cryptoCapabilities());
    QTest::newRow("real time") << crypto << 0 << QColor(129, 212, 250);
    // A quote with status None and a symbol without a quote share one colour, so "unknown" looks
    // the same whichever way it comes about.
    QTest::newRow("no status") << crypto << 1 << QColor(188, 170, 164);
    QTest::newRow("no quote") << crypto << 2 << QColor(188, 170, 164);
    QTest::newRow("a session that says nothing shows it") << 0 << 1 << QColor(188, 170, 164);
    // A dealing broker's session quotes live prices only.
    QTest::newRow("broker session shows none") << int(sessiontest::brokerCapabilities()) << 0 << QColor();
    QTest::newRow("dealing quotes alone show none") << int(cxdata::BrokerCapability::DealingQuotes) << 0 << QColor();
}

void tst_offerwidget::makePanel(const AppServices &services)
{
    // Assigning deletes the former panel together with the model that was its child.
    m_panel = std::make_unique<OfferWidget>(services);
    // No broker connection stands behind this panel; its quotes come from the mediator alone.
    m_panel->setForexConnect(nullptr);
    m_model = new BestBidOfferTableModel(m_mediator.get(), m_panel.get());
    m_panel->setModel(m_model);
    m_panel->resize(500, 400);
}

void tst_offerwidget::symbolCellShowsTheDelay()
{
    QFETCH(int, capabilities);
    QFETCH(int, row);
    QFETCH(QColor, color);
    // A panel of a session with these capabilities, settled as init() settles its own.
    makePanel(servicesWith(cxdata::BrokerCapabilities(capabilities)));
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "hideColumns"));
    const QAbstractItemModel *model = m_panel->tableView()->model();
    // The swatch belongs to the symbol column. The bid cell of the same row, checked next, must
    // carry no decoration.
    QCOMPARE(swatchColor(model->index(row, 0).data(Qt::DecorationRole)), color);
    QVERIFY(!model->index(row, 2).data(Qt::DecorationRole).isValid());
}

// Qt's pixmap cache is shared by the whole program and its limit pushes out the oldest
// picture first: a picture put in after the first repaint and still there after a thousand
// more shows that the repaints added nothing. The repaints are synchronous and no event runs
// between them, so the cache's own timed trimming cannot remove the picture either.
void tst_offerwidget::repaintsLeaveThePixmapCacheAlone()
{
    using cxdata::marketdata::QuoteDelayStatus;
    namespace QuoteField = cxdata::marketdata::QuoteField;
    // The limit holds for the whole program, so it is kept here and put back at the end.
    const int limit = QPixmapCache::cacheLimit();
    // The limit is in kilobytes. A 16 by 16 picture of 32 bits per pixel takes 1 KB, so a thousand
    // repaints adding one such picture each would fill 256 KB several times over and push the
    // probe out.
    QPixmapCache::setCacheLimit(256);
    QWidget *viewport = m_panel->tableView()->viewport();
    // Each tick changes both price and status: tick 1 gives a bid of 100.75 and Delayed, tick 2
    // gives 101.0 and RealTime. Odd ticks are delayed and even ones real time, so the swatch
    // changes colour at every repaint.
    const auto tick = [this, viewport](int i) {
        cxdata::marketdata::QuoteUpdate quote;
        quote.symbol = QStringLiteral("BTC-USD");
        quote.changedFields = {QuoteField::Bid, QuoteField::Delayed};
        quote.values = {{QuoteField::Bid, 100.5 + i * 0.25},
                        {QuoteField::Delayed, i % 2 ? QuoteDelayStatus::Delayed : QuoteDelayStatus::RealTime}};
        m_gdax->pushQuote(quote);
        viewport->repaint();
    };
    QCOMPARE(swatchColor(m_panel->tableView()->model()->index(0, 0).data(Qt::DecorationRole)),
             QColor(129, 212, 250));
    // One tick of each status before the probe goes in, so that pictures a first drawing may
    // rightly cache are already there and do not count against the panel.
    tick(0);
    tick(1);
    QCOMPARE(swatchColor(m_panel->tableView()->model()->index(0, 0).data(Qt::DecorationRole)),
             QColor(255, 224, 130));
    QPixmap probe(16, 16);
    probe.fill(Qt::red);
    const QString probeKey = QStringLiteral("tst_offerwidget probe");
    QVERIFY(QPixmapCache::insert(probeKey, probe));
    // Ticks 2 to 1001, which makes a thousand repaints.
    for (int i = 2; i < 1002; ++i)
        tick(i);
    QPixmap found;
    // The result is kept in a variable because a failing QVERIFY leaves the function at once; the
    // probe and the lowered limit have to be gone by then.
    const bool kept = QPixmapCache::find(probeKey, &found);
    QPixmapCache::remove(probeKey);
    QPixmapCache::setCacheLimit(limit);
    QVERIFY(kept);
}

void tst_offerwidget::firstLayoutShowsWholeColumns_data()
{
    QTest::addColumn<int>("width");
    // Counts shown columns from the left. With the data feed hidden, 2 means columns 0 and 2, and
    // 4 means columns 0, 2, 3 and 4.
    QTest::addColumn<int>("wholeColumns");
    // The panel takes at most three tenths of its window: at 1600 px the symbol, bid, ask and
    // last are whole; a small window keeps its room for the charts and shows symbol and bid.
    QTest::newRow("1008 px") << 1008 << 2;
    QTest::newRow("1600 px") << 1600 << 4;
}

void tst_offerwidget::firstLayoutShowsWholeColumns()
{
    // The panel beside a workspace that takes every spare pixel, as in the main window, with
    // the quotes arriving after the columns were sized: no column elides its text.
    QSplitter splitter(Qt::Horizontal);
    // No parent is needed: the splitter takes ownership of the workspace and of the panel when
    // they are added, and the model goes with the panel.
    auto *workspace = new QWidget;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    workspace->setSizePolicy(policy);
    splitter.addWidget(workspace);
    auto *panel = new OfferWidget(servicesWith(sessiontest::cryptoCapabilities()));
    panel->setForexConnect(nullptr);
    auto *model = new BestBidOfferTableModel(m_mediator.get(), panel);
    panel->setModel(model);
    panel->setColumnHidden(1, true); // the data feed, hidden on a first start
    splitter.addWidget(panel);
    QFETCH(int, width);
    splitter.resize(width, 600);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    // The feed knows the symbol and its quote before the model is told, so the new row can show
    // 1234.5678 from the start. That bid is wider than the ones the columns were first laid out
    // with.
    m_gdax->addToInternalWatchlist(QStringLiteral("LTC-USD"));
    m_gdax->setQuote({QStringLiteral("LTC-USD"), {{cxdata::marketdata::QuoteField::Bid, 1234.5678}}});
    model->onSymbolSubscriptionChanged(m_gdax->feed(), QStringLiteral("LTC-USD"), true);
    // Three symbols from init() plus LTC-USD.
    QTRY_COMPARE(panel->tableView()->model()->rowCount(), 4);
    QCoreApplication::processEvents();

    TableView *table = panel->tableView();
    QHeaderView *header = table->horizontalHeader();
    int shown = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        ++shown;
        // The wider of the cells and the header decides. The cast is there because QTableView
        // redeclares sizeHintForColumn() as protected while the base class has it public; the call
        // is virtual, so the table's own answer still comes back.
        const int needed = std::max(static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column), header->sectionSizeHint(column));
        QVERIFY2(table->columnWidth(column) >= needed,
                 qPrintable(QStringLiteral("column %1: %2 < %3").arg(column).arg(table->columnWidth(column)).arg(needed)));
    }
    // Six columns less the hidden data feed.
    QCOMPARE(shown, 5);
    // The price columns keep their width however narrow the panel: it scrolls instead.
    for (int column : {2, 3, 4})
        QCOMPARE(table->columnWidth(column), table->fontMetrics().horizontalAdvance(QStringLiteral("mmm.mmmm")));
    // The splitter gives the panel its hint, which holds the first shown columns whole (on a
    // wide window all of them): none of those is cut off at the panel's edge.
    QFETCH(int, wholeColumns);
    int whole = 0;
    for (int column = 0; column < table->model()->columnCount() && whole < wholeColumns; ++column) {
        if (table->isColumnHidden(column))
            continue;
        ++whole;
        // The right edge in viewport coordinates, which may touch the viewport's width but not
        // pass it.
        const int end = table->columnViewportPosition(column) + table->columnWidth(column);
        QVERIFY2(end <= table->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(end).arg(table->viewport()->width())));
    }
    if (wholeColumns == shown)
        QVERIFY(!table->horizontalScrollBar()->isVisible());
}

// The caller owns the panel and must keep the facade alive longer. The tests do so by declaring
// their TicketRig before the panel, so that the panel is destroyed first.
std::unique_ptr<OfferWidget> tst_offerwidget::brokerPanel(QForexConnect *facade, const AppServices &services)
{
    auto panel = std::make_unique<OfferWidget>(services);
    panel->setForexConnect(facade);
    panel->setModel(new BestBidOfferTableModel(m_mediator.get(), panel.get()));
    panel->resize(500, 700);
    return panel;
}

void tst_offerwidget::emptySpaceMenu()
{
    TableView *view = m_panel->tableView();
    // Three pixels above the lower edge, under the last of the three rows. The next check makes
    // sure that no cell has grown to reach that point.
    const QPoint below(5, view->viewport()->height() - 3);
    QVERIFY(!view->indexAt(below).isValid());
    // Without a symbol under the mouse, the chart and removal entries are gone, and what is left
    // concerns the panel as a whole.
    QCOMPARE(contextMenuAt(m_panel.get(), below),
             (QStringList{"Symbols...", "", "Show Bid/Ask", "Show Last", "Show Percent Change", "Show Data Feed"}));

    // Three selected rows make one request, in row order.
    QSignalSpy charts(m_panel.get(), &OfferWidget::showChartForSymbolsRequested);
    view->selectAll();
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "slotNewChartSubWindow"));
    QCOMPARE(charts.count(), 1);
    QCOMPARE(chartSymbolTexts(charts.takeFirst().at(0).value<QVector<fx::ChartSymbol>>()),
             (QStringList{"GDAX:BTC-USD", "GDAX:ETH-USD", "FXCM:EUR/USD"}));
}

void tst_offerwidget::pagesByCapability_data()
{
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("tickets");

    // The capabilities decide over the ticket page and the ticket widgets together. A session with
    // no capability set is treated like a broker's, so the tickets go away only for sessions that
    // say so.
    const QStringList both{"offersPage", "orderTicketPage"};
    QTest::newRow("broker") << int(sessiontest::brokerCapabilities()) << both << true;
    QTest::newRow("crypto") << int(sessiontest::cryptoCapabilities()) << QStringList{"offersPage"} << false;
    QTest::newRow("quotes only") << int(cxdata::BrokerCapability::QuotesOnly) << QStringList{"offersPage"} << false;
    QTest::newRow("a session that says nothing") << 0 << both << true;
}

void tst_offerwidget::pagesByCapability()
{
    QFETCH(int, capabilities);
    QFETCH(QStringList, pages);
    QFETCH(bool, tickets);
    const AppServices session = servicesWith(cxdata::BrokerCapabilities(capabilities));
    TicketRig rig(1000, false);
    std::unique_ptr<OfferWidget> panel = brokerPanel(rig.facade.get(), session);
    QCOMPARE(pageNames(panel.get()), pages);
    auto *selector = panel->findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(selector->count(), pages.size());
    // This panel is not shown, so isVisible() would be false for every child. isHidden() tells
    // whether the widget itself was hidden, which is what the capabilities control.
    QCOMPARE(selector->isHidden(), !tickets);
    QCOMPARE(panel->miniTicket()->isHidden(), !tickets);
    QCOMPARE(panel->orderTicket()->isHidden(), !tickets);
    // The panel's symbol link is the mini ticket's.
    QCOMPARE(panel->linkSymbol(), panel->miniTicket()->linkSymbol());
}

void tst_offerwidget::entryOrderFromTheMenu()
{
    const AppServices session = servicesWith(sessiontest::brokerCapabilities());
    TicketRig rig;
    std::unique_ptr<OfferWidget> panel = brokerPanel(rig.facade.get(), session);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    TableView *view = panel->tableView();
    QTRY_COMPARE(view->model()->rowCount(), 3);
    const QPoint local = view->visualRect(view->model()->index(2, 0)).center();
    // Row 2 is EUR/USD, a symbol without a quote, so the entry order must be possible without a
    // price on the board.
    const QStringList texts = contextMenuAt(panel.get(), local, QStringLiteral("Create EUR/USD Stop Entry"));
    QCOMPARE(texts.mid(0, 5), (QStringList{"Show Charts", "Show Tickets", "", "Create EUR/USD Limit Entry",
                                           "Create EUR/USD Stop Entry"}));
    auto *pages = panel->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("orderTicketPage"));
    QCOMPARE(panel->orderTicket()->symbol(), QStringLiteral("EUR/USD"));
    QCOMPARE(panel->orderTicket()->findChild<QComboBox *>(QStringLiteral("orderType"))->currentText(),
             QStringLiteral("Stop Entry"));
    // The panel was already on screen when the ticket opened, so it must not note that it has to
    // hide again after the order.
    QVERIFY(!panel->hiddenBeforeTicket());

    // "Show Tickets" asks for one mini ticket per selected row.
    QSignalSpy tickets(panel.get(), &OfferWidget::showTicketsForSymbolsRequested);
    // One selected cell is enough for its row to count.
    view->selectionModel()->select(view->model()->index(2, 1), QItemSelectionModel::Select);
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "slotNewTicketSubWindow"));
    QCOMPARE(tickets.count(), 1);
    QCOMPARE(tickets.at(0).at(0).toStringList(), QStringList{"EUR/USD"});
}

void tst_offerwidget::hiddenPanelHidesAfterTheOrder()
{
    const AppServices session = servicesWith(sessiontest::brokerCapabilities());
    TicketRig rig;
    std::unique_ptr<OfferWidget> panel = brokerPanel(rig.facade.get(), session);
    // brokerPanel() does not show the panel, which is the starting point this test needs.
    QVERIFY(!panel->isVisible());
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = QStringLiteral("GBP/USD");
    prefill.rate = 1.2400;
    prefill.orderType = cxdata::trading::LimitEntryOrder;
    prefill.buySell = cxdata::trading::Sell;
    // The slot brings the panel up itself and remembers that it was hidden, which decides what
    // happens once the ticket is done.
    panel->slotNewEntryStopLimitOrder(prefill);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->hiddenBeforeTicket());
    auto *pages = panel->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("orderTicketPage"));
    QCOMPARE(panel->orderTicket()->symbol(), QStringLiteral("GBP/USD"));

    panel->orderTicket()->findChild<QPushButton *>(QStringLiteral("longBtn"))->click();
    // The button decides the side: the prefill says Sell, but the click on longBtn sends 5=B. The
    // prefilled rate of 1.2400 arrives as d1.24.
    QCOMPARE(rig.commands(1), QStringList{"1=CreateOrder 22=LE 2=A1 3=2 5=B 7=d1.24 6=i1000 12=GTC"});
    QVERIFY(!panel->isVisible());

    // A pending buy of the mini ticket opens the same page; Escape on the ticket hides again.
    panel->miniTicket()->findChild<QPushButton *>(QStringLiteral("buyPendingPushButton"))->click();
    QVERIFY(panel->isVisible());
    // The ticket has moved on from GBP/USD to the mini ticket's symbol, so nothing of the earlier
    // prefill is left in that field.
    QCOMPARE(panel->orderTicket()->symbol(), QStringLiteral("EUR/USD"));
    panel->orderTicket()->reject();
    QVERIFY(!panel->isVisible());
}

// An entry order sent from the panel's ticket hides the panel again; when it fills and the
// broker rejects its stop, the panel comes back on the ticket that says so.
void tst_offerwidget::hiddenPanelComesBackForARejectedStop()
{
    const AppServices session = servicesWith(sessiontest::brokerCapabilities());
    TicketRig rig;
    std::unique_ptr<OfferWidget> panel = brokerPanel(rig.facade.get(), session);
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = QStringLiteral("EUR/USD");
    prefill.rate = 1.1000;
    prefill.orderType = cxdata::trading::LimitEntryOrder;
    prefill.buySell = cxdata::trading::Buy;
    panel->slotNewEntryStopLimitOrder(prefill);
    OrderTicketWidget *ticket = panel->orderTicket();
    ticket->findChild<QCheckBox *>(QStringLiteral("useStopLoss"))->setChecked(true);
    ticket->findChild<QDoubleSpinBox *>(QStringLiteral("stopRate"))->setValue(1.09);
    // In place before the click, because the request id in its first signal is needed to tie the
    // broker's answers to this order.
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    ticket->findChild<QPushButton *>(QStringLiteral("longBtn"))->click();
    QCOMPARE(rig.commands(1).size(), 1);
    QVERIFY(!panel->isVisible());
    // The trader looks at the quotes meanwhile.
    auto *pages = panel->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // Leaves the ticket page, so that finding it current later proves the panel switched back by
    // itself.
    pages->setCurrentIndex(0);

    stoplimitrejections::Order order;
    // The pushed updates carry the id of the request just sent. Order 51 is first placed with its
    // stop and then filled as trade 52 without it, and the notice must name both numbers.
    order.requestId = sent.first().first().toByteArray();
    rig.backend->pushUpdates(stoplimitrejections::entryPlaced(order, "51", 1.09));
    rig.backend->pushUpdates(
        stoplimitrejections::entryFilledWithout(order, "51", "52", "Stop rejected: Stop too close to market"));
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("orderTicketPage"));
    QVERIFY(ticket->findChild<QLabel *>(QStringLiteral("errorLabel"))->text().startsWith(
        QStringLiteral("The broker rejected the stop of trade 52 (EUR/USD), opened by order 51")));
    // Escape hides it again, as after an order.
    ticket->reject();
    QVERIFY(!panel->isVisible());
}

void tst_offerwidget::wholeNoticeOnTheOrderTicketPage_data()
{
    QTest::addColumn<int>("width");
    // The same width that brokerPanel() gives. At 320 px the notice wraps into more lines and
    // needs more height.
    QTest::newRow("as the panel opens") << 500;
    QTest::newRow("a narrow panel") << 320;
}

// The Order Ticket page shows a notice longer than the risk text's two lines whole, inside the
// ticket and above Sell and Buy.
void tst_offerwidget::wholeNoticeOnTheOrderTicketPage()
{
    QFETCH(int, width);
    const AppServices session = servicesWith(sessiontest::brokerCapabilities());
    TicketRig rig;
    std::unique_ptr<OfferWidget> panel = brokerPanel(rig.facade.get(), session);
    panel->resize(width, 700);
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = QStringLiteral("EUR/USD");
    prefill.rate = 1.1000;
    prefill.orderType = cxdata::trading::LimitEntryOrder;
    prefill.buySell = cxdata::trading::Buy;
    panel->slotNewEntryStopLimitOrder(prefill);
    // The prefill slot has shown the panel, and it must be exposed for the geometry below to be
    // real.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    OrderTicketWidget *ticket = panel->orderTicket();
    ticket->findChild<QCheckBox *>(QStringLiteral("useStopLoss"))->setChecked(true);
    ticket->findChild<QDoubleSpinBox *>(QStringLiteral("stopRate"))->setValue(1.09);
    QSignalSpy sent(rig.facade->orderRequestManager(), &OrderRequestManager::requestSent);
    auto *buy = ticket->findChild<QPushButton *>(QStringLiteral("longBtn"));
    buy->click();
    QCOMPARE(sent.size(), 1);
    stoplimitrejections::Order order;
    order.requestId = sent.first().first().toByteArray();
    rig.backend->pushUpdates(stoplimitrejections::entryPlaced(order, "43", 1.09));
    rig.backend->pushUpdates(
        stoplimitrejections::entryFilledWithout(order, "43", "44", "Stop rejected: Ticket entry stop refused I8"));
    QTRY_VERIFY(panel->isVisible());
    auto *error = ticket->findChild<QLabel *>(QStringLiteral("errorLabel"));
    QTRY_VERIFY(error->isVisible());
    // The broker's text loses its leading "Stop rejected: " and is set between the trade it
    // concerns and the consequence for the position.
    QCOMPARE(error->text(), QStringLiteral("The broker rejected the stop of trade 44 (EUR/USD), opened by order 43: "
                                           "Ticket entry stop refused I8. The position has no stop."));
    // The new text changes the label's height, so the layout gets its turn before anything is
    // measured.
    QCoreApplication::processEvents();
    const QRect area = error->geometry();
    // The label is tall enough when the height its wrapped text needs at the present width fits
    // into the height it was given.
    QVERIFY2(error->heightForWidth(area.width()) <= area.height(),
             qPrintable(QStringLiteral("%1 px high for a text of %2 px at %3 px")
                            .arg(area.height())
                            .arg(error->heightForWidth(area.width()))
                            .arg(area.width())));
    // geometry() is relative to a widget's parent, so these two comparisons hold as long as the
    // label and the button sit directly in the ticket.
    QVERIFY(ticket->rect().contains(area));
    QVERIFY(!area.intersects(buy->geometry()));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class lives in this source file and not in a header.
QTEST_MAIN(tst_offerwidget)
#include "tst_offerwidget.moc"
