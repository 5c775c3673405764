/*
 * Builds a chart's toolbar and keeps its boxes and buttons matched to the candle stream, which
 * holds the current symbol, interval and price side. A symbol or side picked by the user is set on
 * the stream, while an interval is only emitted as intervalChosen. The stream's change signals
 * come back through selectSymbol, selectInterval and checkSide, which move the selection. User
 * choices arrive through activated and triggered signals, which Qt does not send for changes made
 * in code, so the updates do not loop. The broker capabilities decide how the symbol box is filled
 * and how a symbol is found in it.
 */
#include "chart/charttoolbar.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QToolBar>

#include "chart/chartperiods.h"
#include "chart/symbolcolumnmodel.h"
#include "chart/symbolcombobox.h"
#include "marketdata/candlestream.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/itradingsession.h"
#include "widgets/linksymbolcombobox.h"
#include "widgets/toolbuttonwithoutmenuarrow.h"

ChartToolBar::ChartToolBar(ITradingSession *session, cxdata::BrokerCapabilities capabilities, CandleStream *stream,
                           QWidget *chart)
    : QObject(chart),
      m_session(session),
      m_capabilities(capabilities),
      m_stream(stream),
      m_chart(chart)
{
    // Comes first because the side actions are added to the toolbar further down and would still
    // be null there.
    buildSideActions();

    m_symbolLinkCombo = new LinkSymbolComboBox(chart);
    m_intervalChannelCombo = new QComboBox(chart);
    m_intervalChannelCombo->setToolTip(tr("Linking Charts Interval by Channel"));
    // The position in this list is the channel number that intervalChannel() returns: "-" is 0 and
    // "3" is 3. Reordering the texts would change what a stored channel number selects.
    for (const char *text : {"-", "1", "2", "3", "4"})
        m_intervalChannelCombo->addItem(QIcon(), QString::fromLatin1(text));

    m_toolBar = new QToolBar(chart);
    m_symbolCombo = new SymbolComboBox(m_toolBar);
    m_symbolCombo->setObjectName(QStringLiteral("symbolCombo"));
    m_symbolCombo->setToolTip(tr("Chart Symbol"));
    m_symbolCombo->setMinimumContentsLength(10);
    m_intervalCombo = new QComboBox(m_toolBar);
    m_intervalCombo->setObjectName(QStringLiteral("intervalCombo"));
    m_intervalCombo->setToolTip(tr("Chart Interval"));
    m_intervalCombo->setMinimumContentsLength(3);
    m_intervalChannelCombo->setObjectName(QStringLiteral("intervalChannelCombo"));

    m_moreMenu = new QMenu(chart);
    m_moreButton = new ToolButtonWithoutMenuArrow(m_toolBar);
    m_moreButton->setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu at once.
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton->setText(QStringLiteral("..."));
    m_moreButton->setMenu(m_moreMenu);

    m_toolBar->addWidget(m_symbolCombo);
    m_toolBar->addWidget(m_symbolLinkCombo);
    m_toolBar->addWidget(m_intervalCombo);
    m_toolBar->addWidget(m_intervalChannelCombo);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_bidAction);
    m_toolBar->addAction(m_askAction);
    m_toolBar->addAction(m_midAction);
    m_toolBar->addAction(m_lastAction);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(m_moreButton);

    // Has to exist before offerIntervals() runs at the end, which fills it. One connection on the
    // group serves the actions of every later refill as well.
    m_intervalActions = new QActionGroup(chart);
    connect(m_intervalActions, &QActionGroup::triggered, this, [this](QAction *action) {
        if (action)
            emit intervalChosen(action->data().toString());
    });
    connect(m_intervalCombo, &QComboBox::textActivated, this, &ChartToolBar::intervalChosen);
    // The slot asks the stream for its symbol instead of using the signal's argument, so the box
    // is matched to the stream's present state.
    connect(m_stream, &CandleStream::chartSymbolChanged, this, [this] { selectSymbol(m_stream->symbol()); });
    connect(m_stream, &CandleStream::intervalChanged, this, &ChartToolBar::selectInterval);
    connect(m_stream, &CandleStream::bidAskSideChanged, this, &ChartToolBar::checkSide);
    // Filled last, when the boxes and the stream connections are in place; offerIntervals() also
    // selects the stream's current interval.
    fillSymbols();
    offerIntervals();
}

void ChartToolBar::buildSideActions()
{
    auto makeSide = [this](const QString &text, const QString &tip, QuotationSide side) {
        auto *action = new QAction(text, m_chart);
        action->setCheckable(true);
        action->setToolTip(tip);
        // The stream is the context object of the connection, so Qt drops the connection when the
        // stream is destroyed and a later click does not reach a dead pointer.
        connect(action, &QAction::triggered, m_stream, [this, side] { m_stream->setBidAskSide(side); });
        return action;
    };
    m_askAction = makeSide(tr("Ask"), tr("Plot Ask Prices"), QuotationSide::Ask);
    m_bidAction = makeSide(tr("Bid"), tr("Plot Bid Prices"), QuotationSide::Bid);
    // Checking in code does not send triggered, so this sets the starting mark without setting a
    // side on the stream.
    m_bidAction->setChecked(true);
    m_midAction = makeSide(tr("Mid"), tr("Plot Mid Prices"), QuotationSide::Mid);
    m_lastAction = makeSide(tr("Last"), tr("Plot Last Prices"), QuotationSide::Last);
    m_sideActions = new QActionGroup(m_chart);
    // Checking one side unchecks the others, which is why checkSide() sets a mark and does not
    // clear one.
    m_sideActions->setExclusive(true);
    for (QAction *a : {m_askAction, m_bidAction, m_midAction, m_lastAction})
        m_sideActions->addAction(a);
}

// Gives an empty symbol for a negative row, a missing model or a session that is gone, since the
// QPointer turns null with it. The index comes from the box's own model, so this fits the case
// where that model is the session's table itself and not the sorted proxy.
fx::ChartSymbol ChartToolBar::rowSymbol(int row) const
{
    QAbstractItemModel *model = m_symbolCombo->model();
    if (!m_session || !model || row < 0)
        return {};
    return m_session->chartSymbol(model->index(row, m_symbolCombo->modelColumn()));
}

// Symbol rows are tested first and win if both capabilities are set. With neither, the box gets no
// table and no connection, and selectSymbol() can still show the symbol as placeholder text.
void ChartToolBar::fillSymbols()
{
    const cxdata::BrokerCapabilities capabilities = m_capabilities;
    if (capabilities.testFlag(cxdata::BrokerCapability::ChartSymbolRows)) {
        if (QAbstractItemModel *table = m_session ? m_session->symbolTable() : nullptr) {
            m_symbolCombo->setModel(table);
            m_symbolCombo->setModelColumn(m_session->symbolTableColumn());
        }
        // Each row's chart symbol carries symbol and feed together.
        connect(m_symbolCombo, qOverload<int>(&QComboBox::activated), this, [this](int row) {
            const fx::ChartSymbol symbol = rowSymbol(row);
            // A row for which the session gives no symbol leaves the chart where it was.
            if (symbol.symbol.isEmpty())
                return;
            m_stream->setChartSymbol(symbol);
        });
    } else if (capabilities.testFlag(cxdata::BrokerCapability::OfferedInstruments)) {
        if (QAbstractItemModel *table = m_session ? m_session->symbolTable() : nullptr) {
            // The offers sorted by instrument, regardless of case.
            const int column = m_session->symbolTableColumn();
            // Only the instrument column reaches the box: the offers' prices change thousands
            // of times a second, and each change would re-sort and repaint every chart's box.
            auto *symbols = new SymbolColumnModel(column, m_symbolCombo);
            symbols->setSourceModel(table);
            auto *sorted = new QSortFilterProxyModel(m_symbolCombo);
            sorted->setSourceModel(symbols);
            sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
            // The same column number is used for the table, the proxy and the box, so
            // SymbolColumnModel has to keep the table's column numbering. One call is enough,
            // because the proxy re-sorts by default when its source changes.
            sorted->sort(column);
            m_symbolCombo->setModel(sorted);
            m_symbolCombo->setModelColumn(column);
        }
        connect(m_symbolCombo, &QComboBox::textActivated, this, [this](const QString &text) {
            // A choice in the toolbar moves the chart to the mediator's default feed.
            fx::DataFeed feed = m_stream->dataFeed();
            // Without a mediator the feed stays the one the stream has now.
            if (cxdata::IPriceHistoryMediator *mediator = m_stream->mediator())
                feed = mediator->defaultDataFeed();
            m_stream->setChartSymbol(fx::ChartSymbol(text, feed));
        });
    }
    // QComboBox selects the first item when it is given a model; clearing that keeps the box from
    // naming a symbol the chart does not show.
    m_symbolCombo->setCurrentIndex(-1);
}

LinkSymbol *ChartToolBar::linkSymbol() const
{
    return m_symbolLinkCombo->linkSymbol();
}

int ChartToolBar::intervalChannel() const
{
    return m_intervalChannelCombo->currentIndex();
}

// Ignores a number outside the list: with five entries, -1 and 5 both leave the present channel
// selected.
void ChartToolBar::setIntervalChannel(int channel)
{
    if (channel != m_intervalChannelCombo->currentIndex() && channel >= 0
        && channel < m_intervalChannelCombo->count())
        m_intervalChannelCombo->setCurrentIndex(channel);
}

// Only user access is switched off; the selected channels stay as they are.
void ChartToolBar::setLinkingDisabled(bool disabled)
{
    m_symbolLinkCombo->setDisabled(disabled);
    m_intervalChannelCombo->setDisabled(disabled);
}

void ChartToolBar::offerIntervals()
{
    const QList<QAction *> actions = m_intervalActions->actions();
    for (QAction *a : actions) {
        m_intervalActions->removeAction(a);
        // Deleted from the event loop and not at once, so a refill reached from an action's own
        // triggered signal does not destroy the sender under it.
        a->deleteLater();
    }
    m_intervalCombo->clear();
    for (const QString &code : chartperiods::offeredIntervals()) {
        auto *action = new QAction(code, m_chart);
        action->setCheckable(true);
        action->setData(code);
        m_intervalActions->addAction(action);
        m_intervalCombo->addItem(code);
    }
    // The first item added to an empty box becomes the current one, so without this call the box
    // would show the first offered interval whatever the stream uses.
    selectInterval(m_stream->interval());
}

void ChartToolBar::selectSymbol(const QString &symbol)
{
    // A symbol missing from the catalogue (or a build without one) leaves no item selected;
    // the box still names the chart's symbol rather than standing empty.
    m_symbolCombo->setPlaceholderText(m_stream->symbol());
    const cxdata::BrokerCapabilities capabilities = m_capabilities;
    if (capabilities.testFlag(cxdata::BrokerCapability::ChartSymbolRows)) {
        // Symbol and feed are compared together, so the same symbol offered by two feeds selects
        // the row of the right one. If no row matches, -1 clears the selection and the placeholder
        // shows.
        int found = -1;
        const fx::ChartSymbol current = m_stream->chartSymbol();
        for (int row = 0; row < m_symbolCombo->count(); ++row) {
            const fx::ChartSymbol symbol = rowSymbol(row);
            if (!symbol.symbol.isEmpty() && symbol == current) {
                found = row;
                break;
            }
        }
        m_symbolCombo->setCurrentIndex(found);
    } else if (capabilities.testFlag(cxdata::BrokerCapability::OfferedInstruments)) {
        m_symbolCombo->setCurrentIndex(m_symbolCombo->findText(symbol, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Called even if the index did not move: going from one unlisted symbol to another keeps it at
    // -1, and only the placeholder text differs.
    m_symbolCombo->shownTextChanged();
}

// An interval that is not offered gives -1 from findText and leaves the box without a selection.
void ChartToolBar::selectInterval(const QString &interval)
{
    // "M1" is a month, "m1" a minute: the match is exact and case-sensitive.
    m_intervalCombo->setCurrentIndex(m_intervalCombo->findText(interval, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Moves the mark only; setChecked does not send triggered, so the side is not written back to the
// stream.
void ChartToolBar::checkSide(QuotationSide side)
{
    switch (side) {
    case QuotationSide::Bid:
        m_bidAction->setChecked(true);
        break;
    case QuotationSide::Ask:
        m_askAction->setChecked(true);
        break;
    case QuotationSide::Mid:
        m_midAction->setChecked(true);
        break;
    case QuotationSide::Last:
        m_lastAction->setChecked(true);
        break;
    }
}

// Enabling is separate from the mark: a side that is checked stays checked when it is disabled
// here, until checkSide() moves the mark.
void ChartToolBar::enableSides(const QVector<QuotationSide> &sides)
{
    m_bidAction->setEnabled(sides.contains(QuotationSide::Bid));
    m_askAction->setEnabled(sides.contains(QuotationSide::Ask));
    m_midAction->setEnabled(sides.contains(QuotationSide::Mid));
    m_lastAction->setEnabled(sides.contains(QuotationSide::Last));
}

void ChartToolBar::setColors(const QColor &b, const QColor &f)
{
    QPalette tool = m_toolBar->palette();
    tool.setColor(QPalette::Window, b);
    tool.setColor(QPalette::Button, b);
    tool.setColor(QPalette::Base, b);
    // The bevel shades are derived from the background so that raised and sunken edges suit any
    // theme. The factors are percentages of brightness: darker(130) takes a value of 130 to 100,
    // and lighter(110) then brings it to 110.
    tool.setColor(QPalette::Light, b.lighter(150));
    tool.setColor(QPalette::Midlight, b.darker(130).lighter(110));
    tool.setColor(QPalette::Mid, b.darker(130));
    tool.setColor(QPalette::Dark, b.darker(150));
    tool.setColor(QPalette::Shadow, b.darker(150).darker(135));
    tool.setColor(QPalette::WindowText, f);
    tool.setColor(QPalette::Text, f);
    tool.setColor(QPalette::ButtonText, f);
    // Makes the toolbar fill its own area with the palette's background colour before it paints.
    m_toolBar->setAutoFillBackground(true);
    m_toolBar->setPalette(tool);
}
