/*
 * Turns a typed symbol, a completion pick or a symbol from the link channel into one current row,
 * of either the offers view or the quote board, and keeps four labels in step with it.
 * setInstrument() and setCurrentIndex() find the row; showRow() and showBoardRow() store it,
 * choose the decimals, pass the symbol to the link channel and call updateValues(). Later model
 * changes arrive through slotDataChanged(). The model of the current row tells its source, so
 * readers branch on showsBoardRow(). Chart commands only emit requests and leave the current row
 * as it is.
 */
#include "chart/quotebar.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "marketdata/itradingsession.h"
#include "marketdata/offercolumnsproxymodel.h"
#include "widgets/lineedit.h"
#include "widgets/linksymbol.h"
#include "widgets/linksymbolcombobox.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/timeframes.h"

namespace {

const QString kBrokerFeed = QStringLiteral("FXCM");
constexpr int kHideMilliseconds = 1000;
// The quote board has no day range; its rows show this in place of high and low.
const QString kNoValue = QStringLiteral("-");

// The "value" property is what the style sheet selector in the constructor matches to make these
// labels bold. The placeholder text gives the label a width and height before the first quote.
QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("0.0000"), parent);
    label->setProperty("value", true);
    return label;
}

} // namespace

QuoteBar::QuoteBar(ITradingSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_offers(new OfferColumnsProxyModel(this))
    , m_linkCombo(new LinkSymbolComboBox(this))
    , m_commandLine(new LineEdit(this))
    , m_completer(new QCompleter(this))
    , m_values(new QWidget(this))
{
    // Without a session the offers view has no source model and so no rows; symbols can then still
    // be found on the quote board.
    if (session)
        m_offers->setSourceModel(session->offerModel());
    m_completer->setModel(m_offers);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_linkCombo);
    layout->addWidget(m_commandLine);
    layout->addWidget(m_values);

    m_commandLine->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_commandLine->setMinimumHeight(m_linkCombo->sizeHint().height());
    m_commandLine->setMinimumWidth(200);
    m_commandLine->setToolTip(
        tr("<table><tr><td>s <i>SYMBOL</i></td><td>Change current chart symbol to <i>SYMBOL</i></td></tr>"
           "<tr><td>i <i>INTERVAL</i></td><td>Change current chart interval to <i>INTERVAL</i></td></tr></table>"));
    setFocusProxy(m_commandLine);

    auto *grid = new QGridLayout(m_values);
    grid->setSpacing(0);
    grid->setContentsMargins(3, 0, 6, 0);
    m_bid = valueLabel(m_values);
    m_high = valueLabel(m_values);
    m_low = valueLabel(m_values);
    m_ask = valueLabel(m_values);
    grid->addWidget(new QLabel(tr("BID:"), m_values), 0, 3);
    grid->addWidget(m_bid, 0, 4);
    grid->addWidget(new QLabel(tr("HIGH:"), m_values), 0, 5);
    grid->addWidget(m_high, 0, 6);
    grid->addWidget(new QLabel(tr("ASK:"), m_values), 1, 3);
    grid->addWidget(m_ask, 1, 4);
    grid->addWidget(new QLabel(tr("LOW:"), m_values), 1, 5);
    grid->addWidget(m_low, 1, 6);
    m_values->hide();

    setStyleSheet(QStringLiteral("QLabel { font: 8pt; margin-left: 2px; }\n"
                                 "QLabel[value=\"true\"] { font-weight: bold; margin-right: 2px; "
                                 "qproperty-alignment: AlignHCenter AlignRight; }"));
    // The values start hidden, so their height is reserved here; otherwise the bar would have to
    // grow when the first quote is shown.
    setMinimumHeight(m_values->sizeHint().height());

    m_replaceChart = new QAction(tr("Replace Chart"), this);
    m_showChart = new QAction(tr("Show Chart"), this);
    m_showTicket = new QAction(tr("Show Ticket"), this);

    if (session)
        connect(session, &ITradingSession::tablesLoaded, this, &QuoteBar::tablesLoaded);
    connect(m_offers, &QAbstractItemModel::dataChanged, this, &QuoteBar::slotDataChanged);
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this, &QuoteBar::setCurrentIndex);
    connect(m_linkCombo->linkSymbol(), &LinkSymbol::activate, this, &QuoteBar::setInstrument);
    // editingFinished comes on Return and also when the line loses focus, so leaving the line runs
    // its text too. The event filter below makes Escape the exception.
    connect(m_commandLine, &QLineEdit::editingFinished, this, &QuoteBar::slotSetInstrument);
    connect(m_commandLine, &QLineEdit::textChanged, this, &QuoteBar::hideValuesIfEmpty);
    connect(m_replaceChart, &QAction::triggered, this, &QuoteBar::slotReplaceChart);
    connect(m_showChart, &QAction::triggered, this, &QuoteBar::slotShowChart);
    connect(m_showTicket, &QAction::triggered, this, &QuoteBar::slotShowTicket);
    m_commandLine->installEventFilter(this);

    // The session may have loaded its tables before this bar existed, in which case the signal
    // connected above has already passed.
    if (session && session->isTablesLoaded())
        tablesLoaded();
}

QuoteBar::~QuoteBar() = default;

void QuoteBar::setPlaceholderText(const QString &text)
{
    m_commandLine->setPlaceholderText(text);
}

LinkSymbol *QuoteBar::linkSymbol() const
{
    return m_linkCombo->linkSymbol();
}

void QuoteBar::setQuoteBoard(BestBidOfferTableModel *board)
{
    // Only the connections from the old board to this bar are cut. Without this, setting the same
    // board twice would refresh the labels twice for each change.
    if (m_board)
        disconnect(m_board, nullptr, this, nullptr);
    m_board = board;
    if (board)
        connect(board, &QAbstractItemModel::dataChanged, this, &QuoteBar::slotDataChanged);
}

// Tells the two sources apart by the model the current row belongs to. The persistent index turns
// invalid when its row is removed, so validity is tested first.
bool QuoteBar::showsBoardRow() const
{
    return m_currentRow.isValid() && m_board && m_currentRow.model() == m_board;
}

QString QuoteBar::currentSymbol() const
{
    if (!m_currentRow.isValid())
        return QString();
    if (showsBoardRow())
        return m_currentRow.data(BestBidOfferTableModel::SymbolRole).toString();
    // The offers view gives out its columns as roles: ColumnRole plus a column number reads that
    // column through the row's index.
    return m_offers->data(m_currentRow, OfferColumnsProxyModel::ColumnRole + OfferColumnsProxyModel::Instrument).toString();
}

QList<QLabel *> QuoteBar::valueLabels() const
{
    return {m_bid, m_high, m_low, m_ask};
}

// The completer is attached to the command line only here, so the line offers no completions until
// the tables are loaded. Running this again just sets the same values.
void QuoteBar::tablesLoaded()
{
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCompletionColumn(OfferColumnsProxyModel::Instrument);
    m_completer->setCompletionRole(Qt::DisplayRole);
    m_commandLine->setCompleter(m_completer);
}

// Takes an index of the offers view itself or of the completer's completion model. The latter is a
// filtered proxy with its own row numbers, so it is mapped back to the offers view first; an index
// of any other model is ignored.
void QuoteBar::setCurrentIndex(QModelIndex proxyIndex)
{
    QModelIndex offerIndex = proxyIndex;
    if (proxyIndex.model() != m_offers) {
        auto *completion = qobject_cast<QAbstractProxyModel *>(m_completer->completionModel());
        if (!completion || proxyIndex.model() != completion)
            return;
        offerIndex = completion->mapToSource(proxyIndex);
    }
    if (offerIndex.isValid())
        showRow(offerIndex);
}

void QuoteBar::showRow(const QModelIndex &offerIndex)
{
    // The order matters: currentSymbol() reads m_currentRow, so the row is stored before the link
    // channel is told, and updateValues() needs both the row and its digits.
    showValues();
    m_currentRow = offerIndex;
    m_displayDigits = m_offers->pipDigits(offerIndex);
    linkSymbol()->setSymbol(fx::ChartSymbol(currentSymbol(), fx::DataFeed(kBrokerFeed)));
    updateValues();
}

void QuoteBar::showBoardRow(const QModelIndex &boardIndex)
{
    showValues();
    // The stored index is moved to the symbol column whatever cell was passed in, because
    // currentSymbol() reads the symbol from it. As in showRow(), this comes before the link
    // channel is told.
    m_currentRow = boardIndex.siblingAtColumn(BestBidOfferTableModel::SymbolColumn);
    bool known = false;
    const int digits = boardIndex.data(BestBidOfferTableModel::DigitsRole).toInt(&known);
    // A symbol whose minimum move is not known yet shows what a price usually needs.
    m_displayDigits = known ? digits : 2;
    linkSymbol()->setSymbol(fx::ChartSymbol(currentSymbol(),
                                            fx::DataFeed(boardIndex.data(BestBidOfferTableModel::DataFeedRole).toString())));
    updateValues();
}

// Scans from the top and stops at the first match, so with an empty feed a symbol listed by two
// feeds resolves to the upper row. An empty symbol matches nothing.
QModelIndex QuoteBar::findBoardRow(const QString &dataFeed, const QString &symbol) const
{
    if (!m_board || symbol.isEmpty())
        return QModelIndex();
    for (int row = 0; row < m_board->rowCount(); ++row) {
        const QModelIndex index = m_board->index(row, BestBidOfferTableModel::SymbolColumn);
        if (index.data(BestBidOfferTableModel::SymbolRole).toString().compare(symbol, Qt::CaseInsensitive) != 0)
            continue;
        if (dataFeed.isEmpty()
            || index.data(BestBidOfferTableModel::DataFeedRole).toString().compare(dataFeed, Qt::CaseInsensitive) == 0)
            return index;
    }
    return QModelIndex();
}

// Both models are connected to this slot, so changes in the model that does not hold the current
// row are dropped first. The range includes both ends: with current row 4, a change of rows 2 to 4
// refreshes the labels and one of rows 5 to 6 does not.
void QuoteBar::slotDataChanged(QModelIndex topLeft, QModelIndex bottomRight)
{
    if (!m_currentRow.isValid() || topLeft.model() != m_currentRow.model())
        return;
    const int row = m_currentRow.row();
    if (row >= topLeft.row() && row <= bottomRight.row())
        updateValues();
}

// Rereads the current row and rewrites all four labels. Prices get a fixed number of decimals from
// m_displayDigits, so 1.1 with five digits reads 1.10000 where the locale uses a point. A board
// cell without a value shows the dash instead.
void QuoteBar::updateValues()
{
    if (!m_currentRow.isValid())
        return;
    if (showsBoardRow()) {
        const auto show = [this](QLabel *label, int column) {
            const QVariant value = m_currentRow.sibling(m_currentRow.row(), column).data();
            label->setText(value.isValid() ? locale().toString(value.toDouble(), 'f', m_displayDigits) : kNoValue);
        };
        show(m_bid, BestBidOfferTableModel::BidColumn);
        show(m_ask, BestBidOfferTableModel::AskColumn);
        m_high->setText(kNoValue);
        m_low->setText(kNoValue);
        return;
    }
    const auto show = [this](QLabel *label, int column) {
        const double value = m_offers->data(m_currentRow, OfferColumnsProxyModel::ColumnRole + column).toDouble();
        label->setText(locale().toString(value, 'f', m_displayDigits));
    };
    show(m_bid, OfferColumnsProxyModel::Bid);
    show(m_high, OfferColumnsProxyModel::High);
    show(m_low, OfferColumnsProxyModel::Low);
    show(m_ask, OfferColumnsProxyModel::Ask);
}

// Tries the offers view for the broker's feed, then the quote board, and folds the values away
// when neither has the symbol. Folding does not reset m_currentRow, so currentSymbol() and the
// context menu still refer to the row shown last.
void QuoteBar::setInstrument(fx::ChartSymbol symbol)
{
    if (symbol.dataFeed == fx::DataFeed(kBrokerFeed)) {
        const QPersistentModelIndex row = m_offers->findRowByInstrument(symbol.symbol);
        if (row.isValid()) {
            showRow(row);
            return;
        }
    }
    // Every other feed's quotes, and a broker symbol typed without a feed that the broker
    // does not offer, are looked up on the quote board.
    const QModelIndex boardRow = findBoardRow(symbol.dataFeed.name(), symbol.symbol);
    if (boardRow.isValid()) {
        showBoardRow(boardRow);
        return;
    }
    hideValues();
}

fx::ChartSymbol QuoteBar::commandSymbol(const QString &text) const
{
    // Skips the two-character command prefix, then splits at the colon: "s gdax:btc-usd" gives
    // feed GDAX and symbol BTC-USD, while "s eurusd" gives EURUSD and no feed. "s :X" and "s
    // GDAX:" are refused because one side is empty. Anything after a second colon is ignored.
    const QStringList parts = text.toUpper().mid(2).split(QLatin1Char(':'));
    const QString feed = parts.size() > 1 ? parts.at(0) : QString();
    const QString symbol = parts.size() > 1 ? parts.at(1) : parts.at(0);
    if (symbol.isEmpty() || (parts.size() > 1 && feed.isEmpty()))
        return fx::ChartSymbol();
    if (feed.isEmpty())
        return fx::ChartSymbol(symbol, fx::DataFeed());
    // The board spells the feed and the symbol as the feed does.
    const QModelIndex row = findBoardRow(feed, symbol);
    if (row.isValid())
        return fx::ChartSymbol(row.data(BestBidOfferTableModel::SymbolRole).toString(),
                               fx::DataFeed(row.data(BestBidOfferTableModel::DataFeedRole).toString()));
    return fx::ChartSymbol(symbol, fx::DataFeed(feed));
}

void QuoteBar::slotSetInstrument()
{
    // Emitting a request can move the focus away, which finishes editing once more while
    // this command is still being handled.
    if (m_busy)
        return;
    m_busy = true;
    // Clears the flag on every way out, including the early returns below for commands that are
    // not accepted; a flag left set would block all later input.
    struct Release {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_busy};

    const QString text = m_commandLine->text();
    // The prefixes are lower case and include the space, so "S EURUSD" is not a command and is
    // looked up as a symbol. A refused command returns before clear(), which leaves its text in
    // the line for correction.
    if (text.startsWith(QLatin1String("s ")) || text.startsWith(QLatin1String("c "))) {
        const fx::ChartSymbol symbol = commandSymbol(text);
        if (symbol.symbol.isEmpty())
            return;
        const bool replace = text.startsWith(QLatin1String("s "));
        if (symbol.dataFeed.name().isEmpty()) {
            if (replace)
                emit replaceChartSymbolRequested(symbol.symbol);
            else
                emit showChartForSymbolRequested(symbol.symbol);
        } else if (replace) {
            emit replaceChartInstrumentRequested(symbol);
        } else {
            emit showChartForInstrumentRequested(symbol);
        }
        // Emptying the line also reaches hideValuesIfEmpty() through textChanged, so an accepted
        // command folds away the values on show.
        m_commandLine->clear();
    } else if (text.startsWith(QLatin1String("i "))) {
        const QString interval = text.mid(2);
        if (!cxdata::marketdata::isValidInterval(interval))
            return;
        emit replaceChartIntervalRequested(interval);
        m_commandLine->clear();
    } else {
        // Plain text is a quote lookup. "eurusd" goes to the broker's feed if the offers view
        // lists it and to any feed of the board if not; "gdax:btc-usd" names its feed and is
        // looked up under that one.
        const QStringList parts = text.toUpper().split(QLatin1Char(':'));
        if (parts.size() == 1 && !m_offers->findRowByInstrument(parts.at(0)).isValid())
            setInstrument(fx::ChartSymbol(parts.at(0), fx::DataFeed())); // any feed of the board
        else if (parts.size() == 1)
            setInstrument(fx::ChartSymbol(parts.at(0), fx::DataFeed(kBrokerFeed)));
        else
            setInstrument(fx::ChartSymbol(parts.at(1), fx::DataFeed(parts.at(0))));
    }
}

void QuoteBar::hideValuesIfEmpty()
{
    if (m_commandLine->text().isEmpty())
        hideValues();
}

// Stopping a fold before its end does not emit finished(), so the hide() tied to that signal does
// not run. isHidden() asks whether the widget itself was hidden, so the test also holds while the
// window is not on screen yet.
void QuoteBar::showValues()
{
    // A fold still running would hide the values just shown when it ends.
    if (m_hiding && m_hiding->state() == QAbstractAnimation::Running)
        m_hiding->stop();
    if (m_values->isHidden())
        m_values->show();
}

void QuoteBar::hideValues()
{
    // A stopped fold lingers until its deferred deletion; only a running one counts.
    if (m_values->isHidden() || (m_hiding && m_hiding->state() == QAbstractAnimation::Running))
        return;
    // The width shrinks to zero while position and height stay: a 200 by 30 area ends as 0 by 30,
    // and only then is the widget hidden. The animation deletes itself once stopped, which resets
    // the guarded pointer m_hiding to null.
    const QSize size = m_values->sizeHint();
    const QPoint at = m_values->pos();
    auto *animation = new QPropertyAnimation(m_values, "geometry", m_values);
    animation->setDuration(kHideMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(QRect(at, size));
    animation->setEndValue(QRect(at, QSize(0, size.height())));
    connect(animation, &QPropertyAnimation::finished, m_values, &QWidget::hide);
    m_hiding = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// This slot and the two after it read the current row when the action is triggered, not when the
// menu was built. If the row has gone by then, the symbol sent is empty.
void QuoteBar::slotReplaceChart()
{
    emit replaceChartSymbolRequested(currentSymbol());
}

void QuoteBar::slotShowChart()
{
    emit showChartForSymbolRequested(currentSymbol());
}

void QuoteBar::slotShowTicket()
{
    emit showTicketsForSymbolRequested(currentSymbol());
}

// Returns null when no row was shown yet or the current row has been removed from its model. The
// three actions belong to the bar and are only lent to the menu, so they outlive it.
QMenu *QuoteBar::createContextMenu()
{
    if (!m_currentRow.isValid())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->addAction(m_replaceChart);
    menu->addAction(m_showChart);
    menu->addAction(m_showTicket);
    AutoAltKeyAccelerator::assign(menu);
    return menu;
}

void QuoteBar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    if (!menu)
        return;
    // exec() returns only after the menu has closed, so the menu can be deleted right after it.
    menu->exec(event->globalPos());
    delete menu;
}

bool QuoteBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_commandLine && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && parentWidget()) {
        // Leaving the line finishes its editing; Escape leaves without running the command.
        const bool wasBusy = m_busy;
        // setFocus() can emit editingFinished before it returns, and slotSetInstrument() gives up
        // at once while the flag is set. The former value is put back rather than false, so an
        // Escape during a running command does not lift that command's guard.
        m_busy = true;
        parentWidget()->setFocus();
        m_busy = wasBusy;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
