/*
 * Shows live quotes in a filterable, sortable table and hosts two order tickets: a compact one
 * under the table and a full one on a second page. Prices pass from the price model through the
 * text filter, which also sorts, then through a presentation proxy that adds the delay swatches,
 * and on to the table. setModel builds that chain, and setForexConnect rebuilds both tickets for a
 * broker session. The current row sets the compact ticket's symbol, and pending orders from that
 * ticket or the context menu open the full one. Requests for charts, ticket windows and
 * unsubscribing leave as signals.
 */
#include "trading_gui/offerwidget.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPair>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "broker/session/offertablefilterproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/quoteupdate.h"
#include "trading_gui/miniorderticket.h"
#include "trading_gui/orderticketwidget.h"
#include "trading_gui/symbolsubscriptionwindow.h"
#include "widgets/lineedit.h"
#include "widgets/linksymbol.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"
#include "widgets/toolbuttonwithoutmenuarrow.h"

namespace {

// The board shows the price model's columns and reads its roles.
constexpr int SymbolColumn = BestBidOfferTableModel::SymbolColumn;
constexpr int DataFeedColumn = BestBidOfferTableModel::DataFeedColumn;
constexpr int BidColumn = BestBidOfferTableModel::BidColumn;
constexpr int AskColumn = BestBidOfferTableModel::AskColumn;
constexpr int LastColumn = BestBidOfferTableModel::LastColumn;
constexpr int PercentColumn = BestBidOfferTableModel::ChangePercentColumn;

constexpr int DigitsRole = BestBidOfferTableModel::DigitsRole;
constexpr int SymbolRole = BestBidOfferTableModel::SymbolRole;
constexpr int DelayStatusRole = BestBidOfferTableModel::DelayStatusRole;
constexpr int DataFeedRole = BestBidOfferTableModel::DataFeedRole;

// Accepts the status either as the enum itself or as anything QVariant can turn into an int. An
// invalid variant or a failed conversion ends as -1 and gets the default colour, so a row without
// a status still has a swatch. For example, a plain 2 gives the same amber as 1, while 7 falls to
// the default.
QColor delayColor(const QVariant &status)
{
    int value = -1;
    if (status.userType() == qMetaTypeId<cxdata::marketdata::QuoteDelayStatus>()) {
        value = int(status.value<cxdata::marketdata::QuoteDelayStatus>());
    } else if (status.isValid()) {
        bool ok = false;
        value = status.toInt(&ok);
        if (!ok)
            value = -1;
    }
    switch (value) {
    case 0:
        return QColor(129, 212, 250);
    case 1:
    case 2:
        return QColor(255, 224, 130);
    case 3:
        return QColor(179, 157, 219);
    case 4:
        return QColor(206, 147, 216);
    default:
        return QColor(188, 170, 164);
    }
}

} // namespace

PresentBestBidOfferTableModel::PresentBestBidOfferTableModel(QObject *parent) : QIdentityProxyModel(parent)
{
}

// The early return spares the view a repaint when nothing changes, which matters because setModel
// and hideColumns both call this freely. With no rows there is no valid index to announce, so the
// signal is skipped; rows that arrive later ask for their decoration anyway.
void PresentBestBidOfferTableModel::setDelayColorsEnabled(bool enabled)
{
    if (m_delayColorsEnabled == enabled)
        return;
    m_delayColorsEnabled = enabled;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

// Only the symbol column's decoration is replaced. The delay status is read from the base class,
// so the lookup goes straight to the source model. With the colours off, the source's own
// decoration comes through.
QVariant PresentBestBidOfferTableModel::data(const QModelIndex &index, int role) const
{
    if (m_delayColorsEnabled && index.column() == SymbolColumn && role == Qt::DecorationRole)
        return swatch(delayColor(QIdentityProxyModel::data(index, DelayStatusRole)));
    return QIdentityProxyModel::data(index, role);
}

// Views ask for decorations on each paint, so the icons are cached by colour. delayColor has five
// distinct results, which keeps the cache at five entries or fewer. An icon keeps the size the
// style gave when its colour was first needed.
QIcon PresentBestBidOfferTableModel::swatch(const QColor &color) const
{
    const QRgb key = color.rgba();
    auto it = m_swatches.constFind(key);
    if (it == m_swatches.constEnd()) {
        // The size a view's delegate gives a colour decoration by default.
        const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        QPixmap pixmap(side, side);
        pixmap.fill(color);
        it = m_swatches.insert(key, QIcon(pixmap));
    }
    return it.value();
}

OfferWidget::OfferWidget(const AppServices &services, QWidget *parent)
    : QWidget(parent), m_moreMenu(new QMenu(this)), m_services(services),
      m_presentation(new PresentBestBidOfferTableModel(this)), m_linkSymbol(new LinkSymbol(this))
{
    // buildForm creates the button and the table that the lines below use, so it has to come
    // first.
    buildForm();
    m_moreMenuButton->setMenu(m_moreMenu);
    // The menu is refilled each time it opens, so its check marks match the columns shown at that
    // moment.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &OfferWidget::slotAboutToShowMoreMenu);

    m_table->setPlaceholderText(tr("<big>No prices</big>"));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A view doesn't take ownership of its delegates, so the table is made their parent and they
    // are deleted with it. One delegate serves the three price columns and takes the number of
    // decimals from each row's DigitsRole.
    auto *prices = new DecimalPrecisionItemDelegate(m_table);
    prices->setDigitsRole(DigitsRole);
    for (int column : {BidColumn, AskColumn, LastColumn})
        m_table->setItemDelegateForColumn(column, prices);
    m_table->setItemDelegateForColumn(PercentColumn, new PercentItemDelegate(m_table));
    connect(m_table, &QAbstractItemView::doubleClicked, this, &OfferWidget::onPricesTableDoubleClicked);
}

void OfferWidget::buildForm()
{
    setWindowTitle(tr("Form"));
    resize(200, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 2, 0);

    m_pageSelector = new QComboBox(this);
    m_pageSelector->setObjectName(QStringLiteral("comboBox"));
    m_pageSelector->addItem(tr("Quotes"));
    m_pageSelector->addItem(tr("Order Ticket"));
    layout->addWidget(m_pageSelector);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_pages);

    m_offersPage = new QWidget;
    m_offersPage->setObjectName(QStringLiteral("offersPage"));
    auto *pageLayout = new QVBoxLayout(m_offersPage);
    pageLayout->setObjectName(QStringLiteral("verticalLayout"));
    pageLayout->setSpacing(2);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout;
    filterRow->setObjectName(QStringLiteral("horizontalLayout"));
    filterRow->setSpacing(0);
    m_filter = new LineEdit(m_offersPage);
    m_filter->setObjectName(QStringLiteral("lineEditOffersTableFilter"));
    m_filter->setPlaceholderText(tr("Filter symbols"));
    filterRow->addWidget(m_filter);
    m_moreMenuButton = new ToolButtonWithoutMenuArrow(m_offersPage);
    m_moreMenuButton->setObjectName(QStringLiteral("moreMenuButton"));
    m_moreMenuButton->setText(QStringLiteral("..."));
    m_moreMenuButton->setAutoRaise(true);
    m_moreMenuButton->setPopupMode(QToolButton::InstantPopup);
    filterRow->addWidget(m_moreMenuButton);
    pageLayout->addLayout(filterRow);

    m_table = new TableView(m_offersPage);
    m_table->setObjectName(QStringLiteral("tableViewOffers"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    m_table->setSizePolicy(policy);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setAlternatingRowColors(true);
    m_table->setSortingEnabled(true);
    m_table->verticalHeader()->hide();
    pageLayout->addWidget(m_table);
    m_pages->addWidget(m_offersPage);

    m_orderTicketPage = new QWidget;
    m_orderTicketPage->setObjectName(QStringLiteral("orderTicketPage"));
    auto *ticketLayout = new QVBoxLayout(m_orderTicketPage);
    ticketLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    ticketLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_orderTicketPage);
    m_pages->setCurrentIndex(0);

    // The selector and the page stack drive each other. This doesn't loop, because setting an
    // index that is already current emits nothing. The indexes are passed straight across, so the
    // selector's items must keep the order of the pages: 0 for the quotes, 1 for the ticket.
    connect(m_pageSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), m_pages,
            &QStackedWidget::setCurrentIndex);
    connect(m_pages, &QStackedWidget::currentChanged, m_pageSelector, &QComboBox::setCurrentIndex);
}

// The compact ticket's link takes the place of the panel's own once that ticket exists.
// setForexConnect deletes and recreates the ticket, so ask again after calling it instead of
// keeping the pointer.
LinkSymbol *OfferWidget::linkSymbol() const
{
    return m_miniTicket ? m_miniTicket->linkSymbol() : m_linkSymbol;
}

// The tickets receive the session in their constructors, so a change of session means building new
// ones. Whatever was typed on the old tickets is lost. A null session is accepted: the tickets are
// still created, but there is no tablesLoaded signal to connect.
void OfferWidget::setForexConnect(QForexConnect *forexConnect)
{
    if (m_forexConnect)
        disconnect(m_forexConnect, nullptr, this, nullptr);
    m_forexConnect = forexConnect;
    deleteTickets();
    createTickets();
    m_hiddenBeforeTicket = false;
    if (m_forexConnect)
        connect(m_forexConnect, &QForexConnect::tablesLoaded, this, &OfferWidget::tablesLoaded);
}

// The order ticket goes before its scroll area. The scroll area normally owns the ticket, and a
// child deleted first removes itself from its parent, so it isn't deleted twice. In a quotes-only
// session the ticket is a child of the panel instead, and this order works there too.
void OfferWidget::deleteTickets()
{
    delete m_orderTicket;
    delete m_orderTicketScroll;
    m_orderTicketScroll = nullptr;
    m_orderTicket = nullptr;
    delete m_miniTicket;
    m_miniTicket = nullptr;
}

void OfferWidget::createTickets()
{
    m_orderTicket = new OrderTicketWidget(m_services.widgetFactory, m_forexConnect, this);
    m_orderTicketScroll = new QScrollArea(m_orderTicketPage);
    m_orderTicketScroll->setWidgetResizable(true);
    m_orderTicketScroll->setWidget(m_orderTicket);
    m_orderTicketPage->layout()->addWidget(m_orderTicketScroll);
    connect(m_orderTicket, &OrderTicketWidget::orderSent, this, &OfferWidget::hideAfterOrderSent);
    connect(m_orderTicket, &OrderTicketWidget::rejected, this, &OfferWidget::hideAfterOrderSent);
    connect(m_orderTicket, &OrderTicketWidget::noticeAdded, this, &OfferWidget::showOrderTicketNotice);

    m_miniTicket = new MiniOrderTicket(m_services.widgetFactory, m_forexConnect, this);
    m_offersPage->layout()->addWidget(m_miniTicket);
    connect(m_miniTicket, &MiniOrderTicket::newEntryStopLimitOrder, this, &OfferWidget::slotNewEntryStopLimitOrder);
    // Quotes-only sessions still get both ticket objects, so code such as linkSymbol and
    // followCurrentRow works the same way. The steps after this check only take the tickets out of
    // sight.
    if (!m_services.capabilities.testFlag(cxdata::BrokerCapability::QuotesOnly))
        return;
    // Quotes only: neither ticket is shown and the quotes page is the only one.
    m_orderTicketScroll->takeWidget();
    // takeWidget hands ownership back to the caller, so the ticket needs a new parent to be
    // deleted with the panel.
    m_orderTicket->setParent(this);
    m_orderTicket->hide();
    m_miniTicket->hide();
    m_pageSelector->hide();
    // On a later call for another session the entry is already gone and findText returns -1, hence
    // the check before removing it.
    const int item = m_pageSelector->findText(tr("Order Ticket"));
    if (item >= 0)
        m_pageSelector->removeItem(item);
    m_pages->setCurrentWidget(m_offersPage);
    // Removing a page from the stack doesn't delete it. From here on indexOf returns -1 for it,
    // which is what slotNewEntryStopLimitOrder and showOrderTicketNotice test before they switch
    // pages.
    m_pages->removeWidget(m_orderTicketPage);
    m_orderTicketPage->hide();
}

// A null model is ignored and the current one stays. On a repeated call the old text filter is
// deleted, which also drops its connection from the filter box, and a new one is put under the
// same presentation proxy. The dynamic setting keeps rows sorted and filtered as their data
// changes.
void OfferWidget::setModel(BestBidOfferTableModel *model)
{
    if (!model)
        return;
    delete m_textFilter;
    m_textFilter = new OfferTableFilterProxyModel(m_table);
    m_textFilter->setDynamicSortFilter(true);
    m_textFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_textFilter->setFilterKeyColumn(SymbolColumn);
    m_textFilter->setSourceModel(model);
    m_presentation->setSourceModel(m_textFilter);
    m_table->setModel(m_presentation);
    m_presentation->setDelayColorsEnabled(delayColorsWanted());
    sizeColumns();
    // The presentation proxy outlives changes of model, so these two connections are made once.
    // Connecting again on each call would run the handler several times per insert.
    if (!m_widenConnected) {
        // Widened once the view has laid the new rows out; a burst of rows widens once.
        auto later = [this] {
            if (!m_widenPending) {
                m_widenPending = true;
                QTimer::singleShot(0, this, &OfferWidget::widenSymbolColumn);
            }
        };
        connect(m_presentation, &QAbstractItemModel::rowsInserted, this, later);
        connect(m_presentation, &QAbstractItemModel::modelReset, this, later);
        m_widenConnected = true;
    }
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followCurrentRow(current); });
    connect(m_filter, &QLineEdit::textChanged, m_textFilter,
            QOverload<const QString &>::of(&OfferTableFilterProxyModel::setFilterRegExp));
}

bool OfferWidget::delayColorsWanted() const
{
    // A dealing broker's session quotes the broker's own live prices, so a delay colour could
    // only ever say "real time" and is left out. Every other session shows it, since its
    // feeds may send delayed or closing prices.
    return !m_services.capabilities.testFlag(cxdata::BrokerCapability::DealingQuotes);
}

bool OfferWidget::isColumnHidden(int column) const
{
    return m_table->isColumnHidden(column);
}

// The size hint adds up the shown columns only, so the layout has to be told to ask for it again.
void OfferWidget::setColumnHidden(int column, bool hidden)
{
    m_table->setColumnHidden(column, hidden);
    updateGeometry();
}

QSize OfferWidget::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    int left = 0;
    int right = 0;
    if (layout())
        layout()->getContentsMargins(&left, nullptr, &right, nullptr);
    const int columns = columnsWidth();
    if (columns > 0) {
        int wanted = columns + left + right;
        // Beside the charts the panel asks for at most three tenths of its window, so the
        // charts keep their room: at 1600 px that holds the symbol, bid, ask and last whole;
        // the rest scrolls.
        const QWidget *top = window();
        // The cap applies only inside a larger window; a panel that is its own window asks for its
        // full width. Example: columns of 600 with margins of 0 and 2 want 602, but a 1600 px
        // window allows 1600 * 3 / 10 = 480. The base hint still wins if it is larger than that.
        if (top != this && top->width() > 0)
            wanted = std::min(wanted, top->width() * 3 / 10);
        hint.setWidth(std::max(hint.width(), wanted));
    }
    return hint;
}

int OfferWidget::columnsWidth() const
{
    const QAbstractItemModel *model = m_table->model();
    if (!model)
        return 0;
    int width = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (m_table->isColumnHidden(column))
            continue;
        switch (column) {
        case SymbolColumn:
            width += symbolColumnWidth();
            break;
        case BidColumn:
        case AskColumn:
        case LastColumn:
        case PercentColumn:
            width += priceColumnWidth();
            break;
        default:
            // The cast is needed because QTableView makes sizeHintForColumn protected, while the
            // base class has it public. The call is virtual, so the table's own version still
            // runs.
            width += std::max(static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(column),
                              m_table->horizontalHeader()->sectionSizeHint(column));
            break;
        }
    }
    // The vertical scroll bar appears once the rows fill the panel; the columns keep their room.
    return width + 2 * m_table->frameWidth() + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
}

// Column visibility isn't touched here; the call applies the session's choice of delay colours
// again.
void OfferWidget::hideColumns()
{
    m_presentation->setDelayColorsEnabled(delayColorsWanted());
}

// The width comes from a fixed sample text and not from the prices shown, so the columns don't
// shift as quotes tick.
int OfferWidget::priceColumnWidth() const
{
    return QFontMetrics(m_table->font()).horizontalAdvance(QStringLiteral("mmm.mmmm"));
}

int OfferWidget::symbolColumnWidth() const
{
    return std::max(static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(SymbolColumn),
                    m_table->horizontalHeader()->sectionSizeHint(SymbolColumn));
}

// Runs from setModel and again whenever the broker's tables load, so both put the sort back to
// ascending by symbol and the columns back to their computed widths.
void OfferWidget::sizeColumns()
{
    m_table->sortByColumn(SymbolColumn, Qt::AscendingOrder);
    // A section in stretch mode ignores the width it is given: the sized columns leave that
    // mode, the data feed column keeps it, and the last shown column takes what room is left.
    QHeaderView *header = m_table->horizontalHeader();
    for (int column : {SymbolColumn, BidColumn, AskColumn, LastColumn, PercentColumn})
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    header->setStretchLastSection(true);
    m_table->setColumnWidth(SymbolColumn, symbolColumnWidth());
    for (int column : {BidColumn, AskColumn, LastColumn, PercentColumn})
        m_table->setColumnWidth(column, priceColumnWidth());
    updateGeometry();
}

void OfferWidget::widenSymbolColumn()
{
    // Symbols arrive after the columns were sized: the column grows to the longest one
    // instead of eliding it, and never shrinks under a width the user chose.
    m_widenPending = false;
    // Example: a column at 60 with a longest symbol needing 85 grows to 85, while one dragged out
    // to 120 stays at 120.
    const int wanted = symbolColumnWidth();
    if (m_table->columnWidth(SymbolColumn) < wanted) {
        m_table->setColumnWidth(SymbolColumn, wanted);
        updateGeometry();
    }
}

void OfferWidget::followCurrentRow(const QModelIndex &current)
{
    // A linked mini ticket follows its channel, not the panel's rows.
    if (current.isValid() && m_miniTicket && m_miniTicket->linkSymbol()->channel() == 0)
        m_miniTicket->setCurrentSymbol(current.data(SymbolRole).toString());
}

void OfferWidget::tablesLoaded()
{
    sizeColumns();
}

// Fills both the "..." menu and the context menu. One entry can drive several columns and is
// checked if at least one of them is shown: with Bid hidden and Ask visible, "Show Bid/Ask" is
// checked, and switching it off hides both.
void OfferWidget::addColumnSwitches(QMenu *menu)
{
    struct Switch
    {
        QString text;
        QList<int> columns;
    };
    const QList<Switch> switches{{tr("Show Bid/Ask"), {BidColumn, AskColumn}},
                                 {tr("Show Last"), {LastColumn}},
                                 {tr("Show Percent Change"), {PercentColumn}},
                                 {tr("Show Data Feed"), {DataFeedColumn}}};
    for (const Switch &entry : switches) {
        QAction *action = menu->addAction(entry.text);
        action->setCheckable(true);
        const QList<int> columns = entry.columns;
        // The initial state is set before toggled is connected; the other way round, merely
        // opening the menu would call setColumnHidden. The lambda copies the column list because
        // the original is gone when this method returns.
        action->setChecked(std::any_of(columns.begin(), columns.end(),
                                       [this](int column) { return !isColumnHidden(column); }));
        connect(action, &QAction::toggled, this, [this, columns](bool checked) {
            for (int column : columns)
                setColumnHidden(column, !checked);
        });
    }
}

void OfferWidget::slotAboutToShowMoreMenu()
{
    // clear also deletes the actions the menu owns, so entries don't pile up from one opening to
    // the next.
    m_moreMenu->clear();
    addColumnSwitches(m_moreMenu);
}

void OfferWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu opens only over the table's rows area, not over the header, the filter or the
    // tickets. Over empty space below the rows the index is invalid, and just the symbol dialog
    // and the column switches are offered.
    if (QApplication::widgetAt(event->globalPos()) != m_table->viewport())
        return;
    const QModelIndex index = m_table->indexAt(m_table->viewport()->mapFromGlobal(event->globalPos()));

    const bool quotesOnly = m_services.capabilities.testFlag(cxdata::BrokerCapability::QuotesOnly);
    QMenu menu(this);
    if (index.isValid()) {
        const QString symbol = index.data(SymbolRole).toString();
        // Charts and tickets are opened for the selected rows, whereas the entry orders and
        // "Remove" below use the row under the cursor.
        connect(menu.addAction(tr("Show Charts")), &QAction::triggered, this, &OfferWidget::slotNewChartSubWindow);
        QAction *tickets = menu.addAction(tr("Show Tickets"));
        tickets->setVisible(!quotesOnly);
        connect(tickets, &QAction::triggered, this, &OfferWidget::slotNewTicketSubWindow);
        menu.addSeparator();
        const QList<QPair<QString, int>> entries{{tr("Create %1 Limit Entry"), cxdata::trading::LimitEntryOrder},
                                                 {tr("Create %1 Stop Entry"), cxdata::trading::StopEntryOrder}};
        for (const auto &entry : entries) {
            QAction *action = menu.addAction(entry.first.arg(symbol));
            // The slot takes no arguments, so the symbol and the order type travel as properties
            // on the action, and createEntryStopLimitOrder reads them back under the same names.
            action->setProperty("symbol", symbol);
            action->setProperty("orderType", entry.second);
            action->setVisible(!quotesOnly);
            connect(action, &QAction::triggered, this, &OfferWidget::createEntryStopLimitOrder);
        }
    }
    if (!menu.isEmpty())
        menu.addSeparator();
    if (index.isValid()) {
        const QString symbol = index.data(SymbolRole).toString();
        const fx::DataFeed feed(index.data(DataFeedRole).toString());
        connect(menu.addAction(tr("Remove %1").arg(symbol)), &QAction::triggered, this,
                [this, feed, symbol] { emit unsubscribeSymbolRequested(feed, symbol); });
    }
    connect(menu.addAction(tr("Symbols...")), &QAction::triggered, this, &OfferWidget::showSymbolSubscriptionsWindow);
    menu.addSeparator();
    addColumnSwitches(&menu);
    AutoAltKeyAccelerator::assign(&menu);
    menu.exec(event->globalPos());
}

// The selection lists cells, so a row shows up once per selected column: two full rows of six
// columns give twelve indexes but two row numbers. They are returned in table order, not in the
// order of clicking. Before a model is set the result is empty, which also keeps the two callers
// below from using a null model.
QList<int> OfferWidget::selectedRows() const
{
    QList<int> rows;
    if (!m_table->selectionModel())
        return rows;
    const QModelIndexList indexes = m_table->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVector<fx::ChartSymbol> OfferWidget::selectedChartSymbols() const
{
    QVector<fx::ChartSymbol> symbols;
    const QAbstractItemModel *model = m_table->model();
    for (int row : selectedRows()) {
        const QModelIndex index = model->index(row, SymbolColumn);
        symbols << fx::ChartSymbol(index.data(SymbolRole).toString(), fx::DataFeed(index.data(DataFeedRole).toString()));
    }
    return symbols;
}

QStringList OfferWidget::selectedSymbols() const
{
    QStringList symbols;
    const QAbstractItemModel *model = m_table->model();
    for (int row : selectedRows())
        symbols << model->index(row, SymbolColumn).data(SymbolRole).toString();
    return symbols;
}

void OfferWidget::slotNewChartSubWindow()
{
    emit showChartForSymbolsRequested(selectedChartSymbols());
}

void OfferWidget::slotNewTicketSubWindow()
{
    emit showTicketsForSymbolsRequested(selectedSymbols());
}

// Double clicks outside the symbol column do nothing. The chart gets the row's data feed along
// with its symbol.
void OfferWidget::onPricesTableDoubleClicked(QModelIndex index)
{
    if (!index.isValid() || index.column() != SymbolColumn)
        return;
    emit showChartForSymbolsRequested(
        {fx::ChartSymbol(index.data(SymbolRole).toString(), fx::DataFeed(index.data(DataFeedRole).toString()))});
}

void OfferWidget::showSymbolSubscriptionsWindow()
{
    showSymbolSubscriptionWindow(m_services.widgetFactory, this);
}

// Works only as a slot of a menu action, since it finds its input through sender(); a direct call
// returns without effect. It also does nothing until there is a session with its tables loaded.
void OfferWidget::createEntryStopLimitOrder()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString symbol = action->property("symbol").toString();
    if (symbol.isEmpty())
        return;
    if (!m_forexConnect || !m_forexConnect->isTablesLoaded())
        return;
    cxdata::trading::OrderTicketPrefill prefill;
    prefill.symbol = symbol;
    prefill.orderType = action->property("orderType").toInt();
    prefill.buySell = 1;
    slotNewEntryStopLimitOrder(prefill);
}

// Reached from the compact ticket's signal and from createEntryStopLimitOrder. A rate of 0 or less
// counts as not given and leaves the rate on the ticket alone.
void OfferWidget::slotNewEntryStopLimitOrder(cxdata::trading::OrderTicketPrefill args)
{
    // The prefill's side is the user's to choose on the ticket: Buy and Sell are both there.
    if (m_orderTicket) {
        m_orderTicket->setOrderType(cxdata::trading::OrderType(args.orderType));
        m_orderTicket->setSymbol(args.symbol);
        if (args.rate > 0)
            m_orderTicket->setRate(args.rate);
    }
    // Quotes-only builds have no ticket page: the panel shows its quotes.
    if (m_pages->indexOf(m_orderTicketPage) >= 0)
        m_pages->setCurrentWidget(m_orderTicketPage);
    // Must be read before show(), which would make the panel visible. The old value is kept with
    // "or", so a second request, made while the panel is up for the first, doesn't forget that it
    // was hidden to begin with.
    m_hiddenBeforeTicket = m_hiddenBeforeTicket || !isVisible();
    show();
}

void OfferWidget::showOrderTicketNotice()
{
    if (m_pages->indexOf(m_orderTicketPage) >= 0)
        m_pages->setCurrentWidget(m_orderTicketPage);
    // Hidden again, as after a sent order, once the trader is done with the ticket.
    m_hiddenBeforeTicket = m_hiddenBeforeTicket || !isVisible();
    show();
}

// Connected to both orderSent and rejected of the full ticket. A panel that was already open when
// the ticket was called up stays open.
void OfferWidget::hideAfterOrderSent()
{
    if (m_hiddenBeforeTicket)
        hide();
}
