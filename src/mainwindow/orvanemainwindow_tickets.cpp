#include "mainwindow/orvanemainwindow.h"

// The order tickets of the broker build: mini order tickets as documents of the work area
// (one per symbol asked for, saved with the workspace) and the full order entry as a window
// of its own. Both hand entry orders to the markets panel's order ticket; MainWindowDocuments
// makes them.

#include "mainwindow/mainwindowdocuments.h"

void OrvaneMainWindow::on_actionNew_Ticket_triggered()
{
    m_documents->newTicket();
}

void OrvaneMainWindow::slotNewTicketSubWindow(QStringList symbols)
{
    m_documents->newTickets(symbols);
}

void OrvaneMainWindow::on_actionNewOrderEntry_triggered()
{
    m_documents->newOrderEntry();
}
