#include "mainwindow/orvanemainwindow.h"

// The tables dock's price-alert page, built by MainWindowDocks.

#include "mainwindow/mainwindowdocks.h"

void OrvaneMainWindow::createPriceAlertTable()
{
    m_docks->createPriceAlertTable(m_priceAlertPage);
}
