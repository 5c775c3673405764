/*
 * Connects the quote bar to the window's chart and ticket slots and passes status messages, alerts
 * and server time to m_status. Requests by plain symbol go straight to a slot, while requests for
 * a full instrument are first looked up with knownFeedSymbol(). The message slots come in pairs,
 * with the shorter one filling in the missing argument. setupStatusBar() has to run first, and it
 * needs the docks for their quote board.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's status slots; MainWindowStatusBar does the work.

#include <QStatusBar>

#include "chart/qtachartchart.h"
#include "chart/quotebar.h"
#include "mainwindow/mainwindowdocks.h"
#include "mainwindow/mainwindowstatusbar.h"
#include "widgets/linksymbol.h"

QLabel *OrvaneMainWindow::statusLabel() const
{
    return m_status->statusLabel();
}

QLabel *OrvaneMainWindow::serverTimeLabel() const
{
    return m_status->serverTimeLabel();
}

int OrvaneMainWindow::lastConnectionStatus() const
{
    return m_status->lastConnectionStatus();
}

// The order matters: connectQuoteBar() uses the quote bar without testing for null, so m_status
// has to be set up before it.
void OrvaneMainWindow::setupStatusBar()
{
    m_status->setup(m_docks->quoteBoard());
    connectQuoteBar();
}

// What is typed into the quote bar opens or changes this window's documents.
void OrvaneMainWindow::connectQuoteBar()
{
    QuoteBar *quoteBar = m_status->quoteBar();
    connect(quoteBar, &QuoteBar::showChartForSymbolRequested, this, &OrvaneMainWindow::slotNewChartForSymbol);
    connect(quoteBar, &QuoteBar::replaceChartSymbolRequested, this,
            &OrvaneMainWindow::slotReplaceActiveChartInstrument);
    connect(quoteBar, &QuoteBar::replaceChartIntervalRequested, this,
            &OrvaneMainWindow::slotReplaceActiveChartInterval);
    connect(quoteBar, &QuoteBar::showTicketsForSymbolRequested, this, &OrvaneMainWindow::slotNewTicketForSymbol);
    // The lookup result counts as known only if it names a data feed. Otherwise, or with no active
    // chart, the request is dropped and the chart keeps its symbol.
    connect(quoteBar, &QuoteBar::replaceChartInstrumentRequested, this, [this](const fx::ChartSymbol &symbol) {
        QTAChartChart *chart = activeChart();
        const fx::ChartSymbol known = m_status->knownFeedSymbol(symbol);
        if (chart && !known.dataFeed.isEmpty())
            chart->setChartSymbol(known);
    });
    // Needs no active chart, as it opens a new one, but an instrument without a known feed is
    // dropped here too. The window is the context object of both lambdas, so the connections end
    // with it.
    connect(quoteBar, &QuoteBar::showChartForInstrumentRequested, this, [this](const fx::ChartSymbol &symbol) {
        const fx::ChartSymbol known = m_status->knownFeedSymbol(symbol);
        if (!known.dataFeed.isEmpty())
            slotNewChartSubWindow2({known});
    });
    // Links both ways: a change in the link control goes to the window through linkSymbol(), and
    // the window's linkSymbolChanged() goes back to the control. A quote bar without a link
    // control skips both.
    if (LinkSymbol *link = quoteBar->linkSymbol()) {
        connect(link, &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
        connect(this, &OrvaneMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
    }
}

void OrvaneMainWindow::sessionStatusChanged(cxdata::session::SessionState status)
{
    m_status->sessionStatusChanged(status);
}

void OrvaneMainWindow::addLogText(QString text1, QString text2)
{
    m_status->showMessage(text1, text2);
}

// The missing second text becomes a null string, so both overloads end in the same call.
void OrvaneMainWindow::addLogText(QString text1)
{
    m_status->showMessage(text1, QString());
}

void OrvaneMainWindow::logLabelMessageSet(QString message, int timeout)
{
    m_status->showMessageFor(message, timeout);
}

// Stands in -1 for the timeout, so passing -1 to the longer overload has the same effect.
// alertMessage() follows the same convention.
void OrvaneMainWindow::logLabelMessageSet(QString message)
{
    m_status->showMessageFor(message, -1);
}

void OrvaneMainWindow::alertMessage(QString message, int timeout)
{
    m_status->showAlert(message, timeout);
}

void OrvaneMainWindow::alertMessage(QString message)
{
    m_status->showAlert(message, -1);
}

void OrvaneMainWindow::logLabelMessageClear()
{
    m_status->clearMessage();
}

void OrvaneMainWindow::onPriceAlertTriggered(PriceAlertEvent event)
{
    m_status->showPriceAlert(event);
}

void OrvaneMainWindow::showServerTime()
{
    m_status->showServerTime();
}

void OrvaneMainWindow::updateLocalServerTime()
{
    m_status->updateLocalServerTime();
}

// The interval menu was already set up once in connectMenus(); it is set up again here, after the
// server time has been started.
void OrvaneMainWindow::tablesLoaded()
{
    m_status->startServerTime();
    setupIntervalMenu();
}
