#include "mainwindow/orvanemainwindow.h"

// The order tickets of the broker build: mini order tickets as documents of the work area
// (one per symbol asked for, saved with the workspace) and the full order entry as a window
// of its own. Both hand entry orders to the markets panel's order ticket.

#include <QAction>

#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "trading_gui/miniorderticket.h"
#include "trading_gui/offerwidget.h"
#include "trading_gui/orderticketwidget.h"
#include "widgets/linksymbol.h"

MiniOrderTicket *OrvaneMainWindow::createMiniTicketPane()
{
    auto *pane = new WorkspacePane(this, Qt::WindowStaysOnTopHint);
    // The area's fit moves a ticket but keeps its size: it is laid out for its controls.
    pane->setProperty("DontAutoScale", true);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    auto *ticket = new MiniOrderTicket(m_forexConnect, pane);
    pane->setWidget(ticket);
    connect(ticket->linkSymbol(), &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
    connect(this, &OrvaneMainWindow::linkSymbolChanged, ticket->linkSymbol(), &LinkSymbol::changeSymbol);
    if (m_offerWidget)
        connect(ticket, &MiniOrderTicket::newEntryStopLimitOrder, m_offerWidget,
                &OfferWidget::slotNewEntryStopLimitOrder);
    return ticket;
}

void OrvaneMainWindow::addMiniTicketPane(MiniOrderTicket *ticket)
{
    auto *pane = qobject_cast<WorkspacePane *>(ticket->parentWidget());
    m_workspace->addSubWindow(pane);
    pane->setWindowFlags((pane->windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowShadeButtonHint
                         | Qt::WindowStaysOnTopHint);
}

void OrvaneMainWindow::on_actionNew_Ticket_triggered()
{
    QTAChartChart *chart = activeChart();
    MiniOrderTicket *ticket = createMiniTicketPane();
    addMiniTicketPane(ticket);
    if (chart)
        ticket->setCurrentSymbol(chart->symbol());
    ticket->parentWidget()->show();
}

void OrvaneMainWindow::slotNewTicketSubWindow(QStringList symbols)
{
    for (const QString &symbol : qAsConst(symbols)) {
        MiniOrderTicket *ticket = createMiniTicketPane();
        ticket->setCurrentSymbol(symbol);
        addMiniTicketPane(ticket);
        ticket->parentWidget()->show();
    }
}

void OrvaneMainWindow::on_actionNewOrderEntry_triggered()
{
    auto *ticket = new OrderTicketWidget(m_forexConnect, this);
    ticket->setWindowFlags(Qt::Dialog);
    ticket->setAttribute(Qt::WA_DeleteOnClose);
    if (QTAChartChart *chart = activeChart())
        ticket->setChartSymbol(fx::ChartSymbol(chart->symbol(), chart->dataFeed()));
    ticket->show();
    ticket->raise();
    ticket->activateWindow();
}
