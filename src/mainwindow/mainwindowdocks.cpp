#include "mainwindow/mainwindowdocks.h"

#include <QLayout>
#include <QSettings>
#include <QSplitter>

#include "app/facade/appcore.h"
#include "broker/session/qforexconnect.h"
#include "widgets/linksymbol.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/pricehistorymediator.h"
#include "scripting/scriptengineconsole.h"
#include "studies/pricealerttablewidget.h"
#include "mainwindow/orvanemainwindow.h"
#include "trading_gui/offerwidget.h"

namespace {
// The markets panel shows the price model's columns.
constexpr int DataFeedColumn = BestBidOfferTableModel::DataFeedColumn;
constexpr int BidColumn = BestBidOfferTableModel::BidColumn;
constexpr int AskColumn = BestBidOfferTableModel::AskColumn;
constexpr int LastColumn = BestBidOfferTableModel::LastColumn;
constexpr int PercentColumn = BestBidOfferTableModel::ChangePercentColumn;
} // namespace

MainWindowDocks::MainWindowDocks(OrvaneMainWindow *window)
    : QObject(window)
    , m_window(window)
{
}

QWidget *MainWindowDocks::createMarketsPanel()
{
    m_window->m_offerWidget = new OfferWidget(m_window->m_marketsSplitter);
    m_window->m_offerWidget->setObjectName(QStringLiteral("marketsPanel"));
    m_window->m_offerWidget->setForexConnect(m_window->m_forexConnect);
    return m_window->m_offerWidget;
}

void MainWindowDocks::setupMarketsModel()
{
    cxdata::marketdata::PriceHistoryMediator *mediator = AppCore::priceHistoryMediator();
    auto *model = new BestBidOfferTableModel(mediator, m_window->m_offerWidget);
    m_window->m_offerWidget->setModel(model);
    // The feed's watch list is what the board shows, so the feed lets go of the symbol first.
    connect(m_window->m_offerWidget, &OfferWidget::unsubscribeSymbolRequested, model,
            [mediator, model](const fx::DataFeed &dataFeed, const QString &symbol) {
                if (mediator)
                    mediator->removeFromInternalWatchlist(dataFeed, symbol);
                model->removeSymbol(dataFeed, symbol);
            });
}

void MainWindowDocks::connectMarketsPanel()
{
    connect(m_window->m_offerWidget, &OfferWidget::showChartForSymbolsRequested, m_window,
            &OrvaneMainWindow::slotNewChartSubWindow2);
    connect(m_window->m_offerWidget, &OfferWidget::showTicketsForSymbolsRequested, m_window,
            &OrvaneMainWindow::slotNewTicketSubWindow);
    LinkSymbol *link = m_window->m_offerWidget->linkSymbol();
    connect(m_window, &OrvaneMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
    connect(link, &LinkSymbol::symbolChanged, m_window, &OrvaneMainWindow::linkSymbol);
}

void MainWindowDocks::readOffersTableSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
    const bool bidAsk = settings.value(QStringLiteral("ShowBidAsk"), true).toBool();
    const bool last = settings.value(QStringLiteral("ShowLast"), true).toBool();
    const bool percent = settings.value(QStringLiteral("ShowChangePercent"), true).toBool();
    const bool dataFeed = settings.value(QStringLiteral("ShowDataFeed"), false).toBool();
    settings.endGroup();
    m_window->m_offerWidget->setColumnHidden(BidColumn, !bidAsk);
    m_window->m_offerWidget->setColumnHidden(AskColumn, !bidAsk);
    m_window->m_offerWidget->setColumnHidden(LastColumn, !last);
    m_window->m_offerWidget->setColumnHidden(PercentColumn, !percent);
    m_window->m_offerWidget->setColumnHidden(DataFeedColumn, !dataFeed);
}

void MainWindowDocks::writeOffersTableSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
    settings.setValue(QStringLiteral("ShowBidAsk"),
                      !m_window->m_offerWidget->isColumnHidden(BidColumn) || !m_window->m_offerWidget->isColumnHidden(AskColumn));
    settings.setValue(QStringLiteral("ShowLast"), !m_window->m_offerWidget->isColumnHidden(LastColumn));
    settings.setValue(QStringLiteral("ShowChangePercent"), !m_window->m_offerWidget->isColumnHidden(PercentColumn));
    settings.setValue(QStringLiteral("ShowDataFeed"), !m_window->m_offerWidget->isColumnHidden(DataFeedColumn));
    settings.endGroup();
}

void MainWindowDocks::createPriceAlertTable()
{
    auto *table = new PriceAlertTableWidget(m_window->m_forexConnect, m_window);
    m_window->m_priceAlertPage->layout()->addWidget(table);
    m_window->m_priceAlertPage->setFocusProxy(table);
}

void MainWindowDocks::createScriptConsole()
{
    auto *console = new ScriptEngineConsole(m_window->m_scriptPage);
    console->setForexConnect(m_window->m_forexConnect);
    m_window->m_scriptPage->layout()->addWidget(console);
}
