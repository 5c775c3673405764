#pragma once

// The main window's status bar: the quote bar, the connection state, timed messages and
// alerts, and the broker's server time. Every clear runs on the process clock, so a test
// moves through the 8-second waits and minute boundaries without sleeping; the timing rules
// themselves are StatusLine's. The window owns one of these and forwards its status slots
// here; the quote bar's requests are the window's to answer, so it wires them. Of the form it
// is handed only the login actions it follows the session with and the two actions it shows
// as buttons on the bar.

#include <QDateTime>
#include <QObject>
#include <QString>

#include "mainwindow/statusline.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"

class BestBidOfferTableModel;
class PriceAlertEvent;
class QAction;
class QLabel;
class QuoteBar;
struct MainWindowState;

namespace cxdata {
class ClockTimer;
} // namespace cxdata

class MainWindowStatusBar : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        // Enabled as the session allows a login or a logout.
        QAction *actionLogin = nullptr;
        QAction *actionLogout = nullptr;
        QAction *actionChange_Password = nullptr;
        // Buttons at the bar's right end.
        QAction *actionLayoutLock = nullptr;
        QAction *actionScreenMode = nullptr;
    };

    MainWindowStatusBar(MainWindowState &state, const Form &form, QObject *parent = nullptr);

    // Fills the window's status bar: look, labels, quote bar and the two window buttons. The
    // quote bar quotes the other feeds from the board (when there is one).
    void setup(BestBidOfferTableModel *quoteBoard);

    QLabel *statusLabel() const { return m_statusLabel; }
    QuoteBar *quoteBar() const { return m_quoteBar; }
    QLabel *serverTimeLabel() const { return m_serverTimeLabel; }
    int lastConnectionStatus() const { return m_statusLine.lastConnectionStatus(); }

    void sessionStatusChanged(cxdata::session::SessionState status);
    // Shows text2, or text1 when text2 is empty, for the standard time.
    void showMessage(const QString &text1, const QString &text2);
    // A negative timeout is the standard time.
    void showMessageFor(const QString &message, int timeout);
    void showAlert(const QString &message, int timeout);
    void showPriceAlert(const PriceAlertEvent &event);
    void clearMessage();

    // The broker's tables are there: the server time is read every second from now on.
    void startServerTime();
    void showServerTime();
    void updateLocalServerTime();

    // The symbol on the registered feed of that name (compared without regard to case), in
    // the feed's own spelling when the feed knows it in any letter case; no feed, and a
    // message in the status bar, when there is none.
    fx::ChartSymbol knownFeedSymbol(const fx::ChartSymbol &symbol);

private:
    void applyConnectionStatus(int status);
    void clearLater(int msecs);
    // Shows the message for msecs, or holds it while a command is being typed.
    void tell(const QString &message, int msecs);
    void tellHeld();

    MainWindowState &m_state;
    Form m_form;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_serverTimeLabel = nullptr;
    QuoteBar *m_quoteBar = nullptr;
    cxdata::ClockTimer *m_serverTimeTimer = nullptr;
    QDateTime m_serverTime;
    StatusLine m_statusLine;
    QString m_heldMessage;
    int m_heldMSecs = 0;
    bool m_holding = false;
};
