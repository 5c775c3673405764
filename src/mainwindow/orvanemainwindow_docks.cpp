#include "mainwindow/orvanemainwindow.h"

// The panels around the documents: the markets panel beside the sub-window area, and the
// price-alert and script pages of the tables dock.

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
#include "trading_gui/offerwidget.h"

namespace {
// The markets panel shows the price model's columns.
constexpr int DataFeedColumn = BestBidOfferTableModel::DataFeedColumn;
constexpr int BidColumn = BestBidOfferTableModel::BidColumn;
constexpr int AskColumn = BestBidOfferTableModel::AskColumn;
constexpr int LastColumn = BestBidOfferTableModel::LastColumn;
constexpr int PercentColumn = BestBidOfferTableModel::ChangePercentColumn;
} // namespace

QWidget *OrvaneMainWindow::createMarketsPanel()
{
    m_offerWidget = new OfferWidget(m_marketsSplitter);
    m_offerWidget->setObjectName(QStringLiteral("marketsPanel"));
    m_offerWidget->setForexConnect(m_forexConnect);
    return m_offerWidget;
}

void OrvaneMainWindow::setupMarketsModel()
{
    cxdata::marketdata::PriceHistoryMediator *mediator = AppCore::priceHistoryMediator();
    auto *model = new BestBidOfferTableModel(mediator, m_offerWidget);
    m_offerWidget->setModel(model);
    // The feed's watch list is what the board shows, so the feed lets go of the symbol first.
    connect(m_offerWidget, &OfferWidget::unsubscribeSymbolRequested, model,
            [mediator, model](const fx::DataFeed &dataFeed, const QString &symbol) {
                if (mediator)
                    mediator->removeFromInternalWatchlist(dataFeed, symbol);
                model->removeSymbol(dataFeed, symbol);
            });
}

void OrvaneMainWindow::connectMarketsPanel()
{
    connect(m_offerWidget, &OfferWidget::showChartForSymbolsRequested, this,
            &OrvaneMainWindow::slotNewChartSubWindow2);
    connect(m_offerWidget, &OfferWidget::showTicketsForSymbolsRequested, this,
            &OrvaneMainWindow::slotNewTicketSubWindow);
    LinkSymbol *link = m_offerWidget->linkSymbol();
    connect(this, &OrvaneMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
    connect(link, &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
}

void OrvaneMainWindow::readOffersTableSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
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

void OrvaneMainWindow::writeOffersTableSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("OffersTableSettings"));
    settings.setValue(QStringLiteral("ShowBidAsk"),
                      !m_offerWidget->isColumnHidden(BidColumn) || !m_offerWidget->isColumnHidden(AskColumn));
    settings.setValue(QStringLiteral("ShowLast"), !m_offerWidget->isColumnHidden(LastColumn));
    settings.setValue(QStringLiteral("ShowChangePercent"), !m_offerWidget->isColumnHidden(PercentColumn));
    settings.setValue(QStringLiteral("ShowDataFeed"), !m_offerWidget->isColumnHidden(DataFeedColumn));
    settings.endGroup();
}

void OrvaneMainWindow::createPriceAlertTable()
{
    auto *table = new PriceAlertTableWidget(m_forexConnect, this);
    m_priceAlertPage->layout()->addWidget(table);
    m_priceAlertPage->setFocusProxy(table);
}

void OrvaneMainWindow::createScriptConsole()
{
    auto *console = new ScriptEngineConsole(m_scriptPage);
    console->setForexConnect(m_forexConnect);
    m_scriptPage->layout()->addWidget(console);
}
