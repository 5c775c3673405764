#include "mainwindow/orvanemainwindow.h"

// The status bar: connection state, timed messages and the broker's server time. Every clear
// runs on the process clock, so a test moves through the 8-second waits and minute
// boundaries without sleeping.

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QSizePolicy>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "app/facade/appcore.h"
#include "broker/session/qforexconnect.h"
#include "widgets/linksymbol.h"
#include "chart/qtachartchart.h"
#include "chart/quotebar.h"
#include "trading_gui/offerwidget.h"
#include "core/clock.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/pricehistorymediator.h"
#include "mainwindow/orvanemainwindowform.h"
#include "mainwindow/spacerwidget.h"

namespace {
constexpr int kMessageMSecs = 8000;

qint64 nowMSecs()
{
    return cxdata::Clock::instance()->currentMSecsSinceEpoch();
}
} // namespace

void OrvaneMainWindow::setupStatusBar()
{
    QStatusBar *bar = statusBar();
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
    connect(m_serverTimeTimer, &cxdata::ClockTimer::timeout, this, &OrvaneMainWindow::updateLocalServerTime);

    m_serverTimeLabel = new QLabel;
    m_serverTimeLabel->setObjectName(QStringLiteral("serverTimeLabel"));
    auto *spacer = new SpacerWidget;
    spacer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    bar->addPermanentWidget(spacer);
    bar->addPermanentWidget(m_serverTimeLabel);

    auto *quoteBar = new QuoteBar(m_forexConnect, this);
    quoteBar->setObjectName(QStringLiteral("quoteBar"));
    bar->addWidget(quoteBar);
    auto *focusQuoteBar = new QAction(this);
    focusQuoteBar->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Semicolon));
    focusQuoteBar->setShortcutContext(Qt::WindowShortcut);
    quoteBar->setPlaceholderText(
        tr("Quote symbol (%1)").arg(focusQuoteBar->shortcut().toString(QKeySequence::NativeText)));
    connect(focusQuoteBar, &QAction::triggered, quoteBar, [quoteBar] { quoteBar->setFocus(); });
    addAction(focusQuoteBar);
    connect(quoteBar, &QuoteBar::showChartForSymbolRequested, this, &OrvaneMainWindow::slotNewChartForSymbol);
    connect(quoteBar, &QuoteBar::replaceChartSymbolRequested, this,
            &OrvaneMainWindow::slotReplaceActiveChartInstrument);
    connect(quoteBar, &QuoteBar::replaceChartIntervalRequested, this,
            &OrvaneMainWindow::slotReplaceActiveChartInterval);
    connect(quoteBar, &QuoteBar::showTicketsForSymbolRequested, this, &OrvaneMainWindow::slotNewTicketForSymbol);
    // Quotes of the other feeds come from the markets panel's board, which every window has.
    if (m_offerWidget)
        quoteBar->setQuoteBoard(m_offerWidget->findChild<BestBidOfferTableModel *>());
    connect(quoteBar, &QuoteBar::replaceChartInstrumentRequested, this, [this](const fx::ChartSymbol &symbol) {
        QTAChartChart *chart = activeChart();
        const fx::ChartSymbol known = knownFeedSymbol(symbol);
        if (chart && !known.dataFeed.isEmpty())
            chart->setChartSymbol(known);
    });
    connect(quoteBar, &QuoteBar::showChartForInstrumentRequested, this, [this](const fx::ChartSymbol &symbol) {
        const fx::ChartSymbol known = knownFeedSymbol(symbol);
        if (!known.dataFeed.isEmpty())
            slotNewChartSubWindow2({known});
    });
    if (LinkSymbol *link = quoteBar->linkSymbol()) {
        connect(link, &LinkSymbol::symbolChanged, this, &OrvaneMainWindow::linkSymbol);
        connect(this, &OrvaneMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
    }

    for (QAction *action : {m_ui->actionLayoutLock, m_ui->actionScreenMode}) {
        auto *button = new QToolButton;
        button->setDefaultAction(action);
        bar->addPermanentWidget(button);
    }
}

fx::ChartSymbol OrvaneMainWindow::knownFeedSymbol(const fx::ChartSymbol &symbol)
{
    // A typed feed name is upper case; the feeds spell theirs as they like.
    cxdata::marketdata::PriceHistoryMediator *mediator = AppCore::priceHistoryMediator();
    const QVector<fx::DataFeed> feeds = mediator ? mediator->dataFeeds() : QVector<fx::DataFeed>();
    for (const fx::DataFeed &feed : feeds) {
        if (feed.name().compare(symbol.dataFeed.name(), Qt::CaseInsensitive) == 0)
            return fx::ChartSymbol(symbol.symbol, feed);
    }
    logLabelMessageSet(tr("There is no data feed \"%1\"").arg(symbol.dataFeed.name()));
    return fx::ChartSymbol(symbol.symbol, fx::DataFeed());
}

void OrvaneMainWindow::applyConnectionStatus(int status)
{
    QStatusBar *bar = statusBar();
    bar->setProperty("connectionStatus", status);
    bar->style()->unpolish(bar);
    bar->ensurePolished();
    bar->style()->polish(bar);
    bar->update();
}

void OrvaneMainWindow::sessionStatusChanged(cxdata::session::SessionState status)
{
    const ConnectionStatusInfo info = StatusLine::lookup(int(status));
    if (info.loginEnabled >= 0) {
        m_ui->actionLogin->setEnabled(info.loginEnabled == 1);
        m_ui->actionLogout->setEnabled(info.loginEnabled == 0);
        m_ui->actionChange_Password->setEnabled(info.loginEnabled == 0);
    }
    addLogText(info.text);
    m_statusLabel->setText(QStringLiteral("<u>%1</u>").arg(info.text));
    applyConnectionStatus(info.code);
    m_statusLine.setLastConnectionStatus(info.code);
}

void OrvaneMainWindow::addLogText(QString text1, QString text2)
{
    statusBar()->showMessage(text2.isEmpty() ? text1 : text2);
    cxdata::ClockTimer::singleShot(kMessageMSecs, this, [this] { logLabelMessageClear(); });
}

void OrvaneMainWindow::addLogText(QString text1)
{
    addLogText(text1, QString());
}

void OrvaneMainWindow::logLabelMessageSet(QString message, int timeout)
{
    statusBar()->showMessage(message);
    cxdata::ClockTimer::singleShot(timeout < 0 ? kMessageMSecs : timeout, this, [this] { logLabelMessageClear(); });
}

void OrvaneMainWindow::logLabelMessageSet(QString message)
{
    logLabelMessageSet(message, -1);
}

void OrvaneMainWindow::alertMessage(QString message, int timeout)
{
    logLabelMessageSet(message, timeout);
    applyConnectionStatus(-1);
    m_statusLine.raiseAlert(nowMSecs());
}

void OrvaneMainWindow::alertMessage(QString message)
{
    alertMessage(message, -1);
}

void OrvaneMainWindow::logLabelMessageClear()
{
    if (m_statusLine.holdsClear(nowMSecs())) {
        cxdata::ClockTimer::singleShot(kMessageMSecs, this, [this] { logLabelMessageClear(); });
        return;
    }
    m_statusLine.cleared();
    statusBar()->clearMessage();
    applyConnectionStatus(m_statusLine.lastConnectionStatus());
}

void OrvaneMainWindow::onPriceAlertTriggered(PriceAlertEvent event)
{
    alertMessage(alertText(event, QLocale()));
}

void OrvaneMainWindow::showServerTime()
{
    const QLocale locale;
    m_serverTimeLabel->setText(QStringLiteral("Server Time: <u><big>%1</big></u> Local, <u>%2</u> UTC")
                                   .arg(locale.toString(m_serverTime.toLocalTime().time(), QLocale::LongFormat),
                                        locale.toString(m_serverTime.toUTC().time(), QLocale::ShortFormat)));
}

void OrvaneMainWindow::updateLocalServerTime()
{
    // Disconnected, the label keeps the last time read.
    if (m_forexConnect && m_forexConnect->isConnected())
        m_serverTime = m_forexConnect->serverTime();
    showServerTime();
}

void OrvaneMainWindow::tablesLoaded()
{
    // The timer runs for the window's life; a disconnection only stops the reading.
    m_serverTimeTimer->start(1000);
    showServerTime();
    setupIntervalMenu();
}
