#include "mainwindow/mainwindowstatusbar.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QSizePolicy>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "app/facade/appservices.h"
#include "broker/session/qforexconnect.h"
#include "chart/quotebar.h"
#include "core/clock.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/spacerwidget.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/pricehistorymediator.h"
#include "studies/pricealertevent.h"

namespace {
constexpr int kMessageMSecs = 8000;

qint64 nowMSecs()
{
    return cxdata::Clock::instance()->currentMSecsSinceEpoch();
}
} // namespace

MainWindowStatusBar::MainWindowStatusBar(MainWindowState &state, const Form &form, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_form(form)
{
}

void MainWindowStatusBar::setup(BestBidOfferTableModel *quoteBoard)
{
    QMainWindow *window = m_state.window;
    QStatusBar *bar = window->statusBar();
    QFile style(QStringLiteral(":/resources/native.qss"));
    if (style.open(QIODevice::ReadOnly))
        bar->setStyleSheet(QString::fromUtf8(style.readAll()));
    QPalette palette = bar->palette();
    palette.setColor(QPalette::WindowText, QColor(231, 231, 231, 255));
    bar->setPalette(palette);
    QFont font = bar->font();
    font.setBold(true);
    bar->setFont(font);

    m_statusLabel = new QLabel;
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setMinimumSize(m_statusLabel->sizeHint());
    m_statusLabel->setIndent(3);
    bar->addPermanentWidget(m_statusLabel);

    m_serverTimeTimer = new cxdata::ClockTimer(this);
    connect(m_serverTimeTimer, &cxdata::ClockTimer::timeout, this, &MainWindowStatusBar::updateLocalServerTime);

    m_serverTimeLabel = new QLabel;
    m_serverTimeLabel->setObjectName(QStringLiteral("serverTimeLabel"));
    auto *spacer = new SpacerWidget;
    spacer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    bar->addPermanentWidget(spacer);
    bar->addPermanentWidget(m_serverTimeLabel);

    auto *quoteBar = new QuoteBar(m_state.forexConnect, window);
    m_quoteBar = quoteBar;
    quoteBar->setObjectName(QStringLiteral("quoteBar"));
    bar->addWidget(quoteBar);
    auto *focusQuoteBar = new QAction(window);
    focusQuoteBar->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Semicolon));
    focusQuoteBar->setShortcutContext(Qt::WindowShortcut);
    quoteBar->setPlaceholderText(MainWindowText::tr("Quote symbol (%1)")
                                     .arg(focusQuoteBar->shortcut().toString(QKeySequence::NativeText)));
    // A message hides the quote bar, and a hidden line takes no focus: the key puts it back.
    connect(focusQuoteBar, &QAction::triggered, quoteBar, [bar, quoteBar] {
        bar->clearMessage();
        quoteBar->setFocus();
    });
    window->addAction(focusQuoteBar);
    // A message held while a command was typed is told once the command is run or left.
    if (auto *line = qobject_cast<QLineEdit *>(quoteBar->focusProxy()))
        connect(line, &QLineEdit::editingFinished, this, &MainWindowStatusBar::tellHeld);
    // Quotes of the other feeds come from the markets panel's board, which every window has.
    if (quoteBoard)
        quoteBar->setQuoteBoard(quoteBoard);

    for (QAction *action : {m_form.actionLayoutLock, m_form.actionScreenMode}) {
        auto *button = new QToolButton;
        button->setDefaultAction(action);
        bar->addPermanentWidget(button);
    }
}

fx::ChartSymbol MainWindowStatusBar::knownFeedSymbol(const fx::ChartSymbol &symbol)
{
    // A typed feed name is upper case; the feeds spell theirs as they like, and so their
    // symbols ("tBTCUSD", "eth_usdt"): the feed names its own spelling of what was typed. A
    // symbol it does not know stays as typed, and its chart says so.
    cxdata::marketdata::PriceHistoryMediator *mediator = m_state.services.priceHistory;
    const QVector<fx::DataFeed> feeds = mediator ? mediator->dataFeeds() : QVector<fx::DataFeed>();
    for (const fx::DataFeed &feed : feeds) {
        if (feed.name().compare(symbol.dataFeed.name(), Qt::CaseInsensitive) != 0)
            continue;
        const QString own = mediator->feedSymbol(feed, symbol.symbol);
        return fx::ChartSymbol(own.isEmpty() ? symbol.symbol : own, feed);
    }
    showMessageFor(MainWindowText::tr("There is no data feed \"%1\"").arg(symbol.dataFeed.name()), -1);
    return fx::ChartSymbol(symbol.symbol, fx::DataFeed());
}

void MainWindowStatusBar::applyConnectionStatus(int status)
{
    QStatusBar *bar = m_state.window->statusBar();
    bar->setProperty("connectionStatus", status);
    bar->style()->unpolish(bar);
    bar->ensurePolished();
    bar->style()->polish(bar);
    bar->update();
}

void MainWindowStatusBar::clearLater(int msecs)
{
    cxdata::ClockTimer::singleShot(msecs, this, [this] { clearMessage(); });
}

void MainWindowStatusBar::sessionStatusChanged(cxdata::session::SessionState status)
{
    const ConnectionStatusInfo info = StatusLine::lookup(int(status));
    if (info.loginEnabled >= 0) {
        m_form.actionLogin->setEnabled(info.loginEnabled == 1);
        m_form.actionLogout->setEnabled(info.loginEnabled == 0);
        m_form.actionChange_Password->setEnabled(info.loginEnabled == 0);
    }
    showMessage(info.text, QString());
    m_statusLabel->setText(QStringLiteral("<u>%1</u>").arg(info.text));
    applyConnectionStatus(info.code);
    m_statusLine.setLastConnectionStatus(info.code);
}

void MainWindowStatusBar::tell(const QString &message, int msecs)
{
    // The bar hides the quote bar while it shows a message, and the keyboard focus leaves the
    // hidden line: the rest of a command being typed would go to the window's one-key
    // shortcuts. While the line has the focus the latest message waits.
    QWidget *line = m_quoteBar ? m_quoteBar->focusProxy() : nullptr;
    if (line && line->hasFocus()) {
        m_heldMessage = message;
        m_heldMSecs = msecs;
        m_holding = true;
        return;
    }
    m_state.window->statusBar()->showMessage(message);
    clearLater(msecs);
}

void MainWindowStatusBar::tellHeld()
{
    if (!m_holding)
        return;
    m_holding = false;
    m_state.window->statusBar()->showMessage(m_heldMessage);
    clearLater(m_heldMSecs);
}

void MainWindowStatusBar::showMessage(const QString &text1, const QString &text2)
{
    tell(text2.isEmpty() ? text1 : text2, kMessageMSecs);
}

void MainWindowStatusBar::showMessageFor(const QString &message, int timeout)
{
    tell(message, timeout < 0 ? kMessageMSecs : timeout);
}

void MainWindowStatusBar::showAlert(const QString &message, int timeout)
{
    showMessageFor(message, timeout);
    applyConnectionStatus(-1);
    m_statusLine.raiseAlert(nowMSecs());
}

void MainWindowStatusBar::showPriceAlert(const PriceAlertEvent &event)
{
    showAlert(alertText(event, QLocale()), -1);
}

void MainWindowStatusBar::clearMessage()
{
    if (m_statusLine.holdsClear(nowMSecs())) {
        clearLater(kMessageMSecs);
        return;
    }
    m_statusLine.cleared();
    m_state.window->statusBar()->clearMessage();
    applyConnectionStatus(m_statusLine.lastConnectionStatus());
}

void MainWindowStatusBar::startServerTime()
{
    // The timer runs for the window's life; a disconnection only stops the reading.
    m_serverTimeTimer->start(1000);
    showServerTime();
}

void MainWindowStatusBar::showServerTime()
{
    const QLocale locale;
    m_serverTimeLabel->setText(QStringLiteral("Server Time: <u><big>%1</big></u> Local, <u>%2</u> UTC")
                                   .arg(locale.toString(m_serverTime.toLocalTime().time(), QLocale::LongFormat),
                                        locale.toString(m_serverTime.toUTC().time(), QLocale::ShortFormat)));
}

void MainWindowStatusBar::updateLocalServerTime()
{
    // Disconnected, the label keeps the last time read.
    QForexConnect *session = m_state.forexConnect;
    if (session && session->isConnected())
        m_serverTime = session->serverTime();
    showServerTime();
}
