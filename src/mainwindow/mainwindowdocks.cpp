/*
 * Builds and fills the panels around the documents. The markets panel comes first:
 * createMarketsPanel makes the widget, setupMarketsModel gives it its quote model, and the two
 * settings methods then map saved flags to hidden columns and back. These later steps use the
 * stored panel pointer directly, so they need createMarketsPanel to have run. The price-alert and
 * script pages are independent of that order; they only need a page that already has a layout.
 */
#include "mainwindow/mainwindowdocks.h"

#include <QLayout>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>

#include "app/facade/appservices.h"
#include "broker/session/qforexconnect.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/pricehistorymediator.h"
#include "scripting/scriptengineconsole.h"
#include "studies/pricealerttablewidget.h"
#include "mainwindow/mainwindowstate.h"
#include "trading_gui/offerwidget.h"

namespace {
// The markets panel shows the price model's columns.
constexpr int DataFeedColumn = BestBidOfferTableModel::DataFeedColumn;
constexpr int BidColumn = BestBidOfferTableModel::BidColumn;
constexpr int AskColumn = BestBidOfferTableModel::AskColumn;
constexpr int LastColumn = BestBidOfferTableModel::LastColumn;
constexpr int PercentColumn = BestBidOfferTableModel::ChangePercentColumn;
} // namespace

MainWindowDocks::MainWindowDocks(MainWindowState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

QWidget *MainWindowDocks::createMarketsPanel(QWidget *splitter)
{
    m_offerWidget = new OfferWidget(m_state.services, splitter);
    m_offerWidget->setObjectName(QStringLiteral("marketsPanel"));
    m_offerWidget->setForexConnect(m_state.forexConnect);
    return m_offerWidget;
}

BestBidOfferTableModel *MainWindowDocks::quoteBoard() const
{
    // The model is found as a child object of the panel, which works because setupMarketsModel
    // passes the panel as the model's parent. Changing that parent would make this return null.
    return m_offerWidget ? m_offerWidget->findChild<BestBidOfferTableModel *>() : nullptr;
}

void MainWindowDocks::setupMarketsModel()
{
    cxdata::marketdata::PriceHistoryMediator *mediator = m_state.services.priceHistory;
    auto *model = new BestBidOfferTableModel(mediator, m_offerWidget);
    m_offerWidget->setModel(model);
    // The feed's watch list is what the board shows, so the feed lets go of the symbol first.
    connect(m_offerWidget, &OfferWidget::unsubscribeSymbolRequested, model,
            [mediator, model](const fx::DataFeed &dataFeed, const QString &symbol) {
                // Without a price history there is no feed list to update, but the row still
                // leaves the board.
                if (mediator)
                    mediator->removeFromInternalWatchlist(dataFeed, symbol);
                model->removeSymbol(dataFeed, symbol);
            });
}

void MainWindowDocks::readOffersTableSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
    // The defaults apply when a key is missing: a fresh settings file shows bid, ask, last and
    // change percent, and hides the data feed column.
    const bool bidAsk = settings.value(QStringLiteral("ShowBidAsk"), true).toBool();
    const bool last = settings.value(QStringLiteral("ShowLast"), true).toBool();
    const bool percent = settings.value(QStringLiteral("ShowChangePercent"), true).toBool();
    const bool dataFeed = settings.value(QStringLiteral("ShowDataFeed"), false).toBool();
    settings.endGroup();
    m_offerWidget->setColumnHidden(BidColumn, !bidAsk);
    m_offerWidget->setColumnHidden(AskColumn, !bidAsk);
    m_offerWidget->setColumnHidden(LastColumn, !last);
    m_offerWidget->setColumnHidden(PercentColumn, !percent);
    m_offerWidget->setColumnHidden(DataFeedColumn, !dataFeed);
}

void MainWindowDocks::writeOffersTableSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
    // One flag covers two columns, and either one being visible sets it. With bid hidden and ask
    // shown it is saved as true, so the next read shows both.
    settings.setValue(QStringLiteral("ShowBidAsk"),
                      !m_offerWidget->isColumnHidden(BidColumn) || !m_offerWidget->isColumnHidden(AskColumn));
    settings.setValue(QStringLiteral("ShowLast"), !m_offerWidget->isColumnHidden(LastColumn));
    settings.setValue(QStringLiteral("ShowChangePercent"), !m_offerWidget->isColumnHidden(PercentColumn));
    settings.setValue(QStringLiteral("ShowDataFeed"), !m_offerWidget->isColumnHidden(DataFeedColumn));
    settings.endGroup();
}

void MainWindowDocks::createPriceAlertTable(QWidget *page)
{
    auto *table = new PriceAlertTableWidget(m_state.services, m_state.forexConnect, m_state.window);
    // The layout reparents the table to the page, so the page owns it from here on, not the window
    // passed at construction.
    page->layout()->addWidget(table);
    page->setFocusProxy(table);
}

void MainWindowDocks::createScriptConsole(QWidget *page)
{
    auto *console = new ScriptEngineConsole(m_state.services, page);
    console->setForexConnect(m_state.forexConnect);
    page->layout()->addWidget(console);
}
