/*
 * Builds a window around one TabWidget and fills it with six broker tables in the constructor.
 * Each add function creates its table, gives it its empty text or widget factory where needed, and
 * passes it to addPage(), which takes the first tab text from the page's window title. Closing a
 * tab goes through closePage(), which takes the page out and deletes it.
 */
#include "trading_gui/tradeblotterwidget.h"

#include <QHBoxLayout>
#include <QIcon>

#include "trading_gui/accounttablewidget.h"
#include "trading_gui/closedtradetablewidget.h"
#include "trading_gui/messagetablewidget.h"
#include "trading_gui/ordertablewidget.h"
#include "trading_gui/summarytablewidget.h"
#include "trading_gui/tabwidget.h"
#include "trading_gui/tradetablewidget.h"

TradeBlotterWidget::TradeBlotterWidget(const BrokerWidgetFactoryPtr &factory, QForexConnect *forexConnect,
                                       QWidget *parent)
    : QWidget(parent), m_factory(factory), m_forexConnect(forexConnect), m_tabs(new TabWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/orvane.png")));
    setWindowTitle(tr("Blotter"));
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &TradeBlotterWidget::closePage);
    // The order of these calls is the order of the tabs. They use m_factory, m_forexConnect and
    // m_tabs, which the initialiser list has already set.
    addAccountPage();
    addOrderPage();
    addTradePage();
    addClosedTradePage();
    addMessagePage();
    addTablePage();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

QSize TradeBlotterWidget::sizeHint() const
{
    return QSize(800, 552);
}

void TradeBlotterWidget::closePage(int index)
{
    // widget() gives null for an index without a page, so a stale index does nothing.
    QWidget *page = m_tabs->widget(index);
    if (!page)
        return;
    m_tabs->removeTab(index);
    // removeTab() only takes the page out of the tabs and does not delete it. Deletion waits for
    // the event loop, so events still under way for the page can finish first.
    page->deleteLater();
}

void TradeBlotterWidget::addPage(QWidget *page)
{
    page->setAttribute(Qt::WA_DeleteOnClose);
    // The table must have its title by now; later changes reach the tab through TabWidget's event
    // filter.
    m_tabs->addTab(page, page->windowTitle());
}

void TradeBlotterWidget::addAccountPage()
{
    auto *page = new AccountTableWidget(m_forexConnect, this);
    page->setEmptyText(tr("<big>No trading accounts signed in</big>"));
    addPage(page);
}

void TradeBlotterWidget::addOrderPage()
{
    auto *page = new OrderTableWidget(m_forexConnect, this);
    page->setBrokerWidgetFactory(m_factory);
    addPage(page);
}

void TradeBlotterWidget::addTradePage()
{
    auto *page = new TradeTableWidget(m_forexConnect, this);
    page->setBrokerWidgetFactory(m_factory);
    addPage(page);
}

void TradeBlotterWidget::addClosedTradePage()
{
    auto *page = new ClosedTradeTableWidget(m_forexConnect, this);
    page->setEmptyText(tr("<big>No recently closed trades</big>"));
    addPage(page);
}

void TradeBlotterWidget::addMessagePage()
{
    addPage(new MessageTableWidget(m_forexConnect, this));
}

void TradeBlotterWidget::addTablePage()
{
    auto *page = new SummaryTableWidget(m_forexConnect, this);
    page->setEmptyText(tr("<big>No open positions</big>"));
    addPage(page);
}
