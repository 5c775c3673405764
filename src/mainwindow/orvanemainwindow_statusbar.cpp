#include "mainwindow/orvanemainwindow.h"

// The window's status slots; MainWindowStatusBar does the work.

#include "mainwindow/mainwindowstatusbar.h"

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

void OrvaneMainWindow::setupStatusBar()
{
    m_status->setup();
}

void OrvaneMainWindow::sessionStatusChanged(cxdata::session::SessionState status)
{
    m_status->sessionStatusChanged(status);
}

void OrvaneMainWindow::addLogText(QString text1, QString text2)
{
    m_status->showMessage(text1, text2);
}

void OrvaneMainWindow::addLogText(QString text1)
{
    m_status->showMessage(text1, QString());
}

void OrvaneMainWindow::logLabelMessageSet(QString message, int timeout)
{
    m_status->showMessageFor(message, timeout);
}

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

void OrvaneMainWindow::tablesLoaded()
{
    m_status->startServerTime();
    setupIntervalMenu();
}
