/*
 * Puts a table view on a sort proxy, with a refusal bar below it that starts hidden. A derived
 * table must call setupTable from its own constructor, because binding the model and hiding
 * columns go through virtual methods that the base constructor cannot reach. Each load of the
 * broker's tables binds the model again, restores the column order, hides columns and lays out the
 * rest, while a reset of the proxy only hides columns. Refusals add lines to the bar until a new
 * command is sent or the bar is closed. The other helpers serve the derived tables' layouts, menus
 * and dialogs.
 */
#include "trading_gui/brokertablewidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/facade/appservices.h"
#include "broker/session/qforexconnect.h"
#include "trading_gui/fxcmbrokerwidgetfactory.h"
#include "trading_gui/tradingcommandactions.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

BrokerTableWidget::BrokerTableWidget(QForexConnect *forexConnect, QSortFilterProxyModel *proxy, QWidget *parent)
    : QWidget(parent), m_forexConnect(forexConnect), m_proxy(proxy), m_view(new TableView(this))
{
    m_proxy->setParent(this);
    m_view->setModel(m_proxy);
    m_view->verticalHeader()->hide();
    m_view->setAlternatingRowColors(true);
    // The bar sits under the rows: shown or hidden, it moves none of them.
    m_refusalBar = new QFrame(this);
    m_refusalBar->setObjectName(QStringLiteral("refusalBar"));
    m_refusalBar->setFrameShape(QFrame::StyledPanel);
    m_refusalLabel = new QLabel(m_refusalBar);
    m_refusalLabel->setObjectName(QStringLiteral("refusalLabel"));
    // Plain text keeps any markup in a broker's message from being interpreted.
    m_refusalLabel->setTextFormat(Qt::PlainText);
    m_refusalLabel->setWordWrap(true);
    m_refusalLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_refusalLabel->setStyleSheet(QStringLiteral("color: rgb(255, 48, 18)"));
    auto *close = new QToolButton(m_refusalBar);
    close->setObjectName(QStringLiteral("closeRefusalBar"));
    close->setAutoRaise(true);
    close->setText(QStringLiteral("\u00d7"));
    close->setToolTip(tr("Close"));
    connect(close, &QToolButton::clicked, this, &BrokerTableWidget::clearRefusals);
    auto *bar = new QHBoxLayout(m_refusalBar);
    bar->setContentsMargins(4, 2, 2, 2);
    bar->addWidget(m_refusalLabel, 1);
    bar->addWidget(close, 0, Qt::AlignTop);
    m_refusalBar->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_refusalBar);
    setFocusProxy(m_view);
}

void BrokerTableWidget::showRefusalsOf(TradingCommandActions *commands)
{
    connect(commands, &TradingCommandActions::refused, this, &BrokerTableWidget::addRefusal);
    // A send empties the bar, so a command has to signal that it was sent before its refusals
    // arrive, or they would be wiped.
    connect(commands, &TradingCommandActions::sent, this, &BrokerTableWidget::clearRefusals);
}

QString BrokerTableWidget::refusalText() const
{
    // isHidden looks only at the bar's own state, so the text is also returned while the table
    // itself is not on screen.
    return m_refusalBar->isHidden() ? QString() : m_refusalLabel->text();
}

void BrokerTableWidget::addRefusal(const QString &text)
{
    // A batch (close all, flatten) may be refused in several parts: each is said.
    m_refusals << text;
    m_refusalLabel->setText(m_refusals.join(QLatin1Char('\n')));
    m_refusalBar->show();
}

void BrokerTableWidget::clearRefusals()
{
    m_refusals.clear();
    m_refusalLabel->clear();
    m_refusalBar->hide();
}

BrokerTableWidget::~BrokerTableWidget() = default;

QForexConnect *BrokerTableWidget::forexConnect() const
{
    return m_forexConnect;
}

BrokerWidgetFactoryPtr BrokerTableWidget::brokerWidgetFactory()
{
    // A factory set from outside wins. Otherwise the one made below is kept for later calls, bound
    // to the facade as it was at the first call.
    if (m_factory)
        return m_factory;
    // Only its edit dialogs are used, which need no services.
    m_factory = std::make_shared<FxcmBrokerWidgetFactory>(m_forexConnect.data(), AppServices());
    return m_factory;
}

void BrokerTableWidget::showDialog(QDialog *dialog)
{
    // Null is accepted, so a factory's result can be passed in unchecked. After this call the
    // dialog deletes itself on closing, and callers must not hold on to the pointer.
    if (!dialog)
        return;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void BrokerTableWidget::setupTable()
{
    m_proxy->setSourceModel(sourceModel());
    if (m_forexConnect) {
        // Tables loaded earlier send no signal for this widget, so that load is caught up with
        // here.
        if (m_forexConnect->isTablesLoaded())
            tablesLoaded();
        connect(m_forexConnect, &QForexConnect::tablesLoaded, this, &BrokerTableWidget::tablesLoaded);
    }
    // Connected after the first binding, whose reset therefore goes unseen; the direct call below
    // hides the columns for it.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &BrokerTableWidget::hideColumns);
    hideColumns();
}

void BrokerTableWidget::countRowsInTitle(const QString &pattern)
{
    m_titlePattern = pattern;
    if (m_forexConnect)
        connect(m_forexConnect, &QForexConnect::tablesLoaded, this, &BrokerTableWidget::updateWindowTitle);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &BrokerTableWidget::updateWindowTitle);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &BrokerTableWidget::updateWindowTitle);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &BrokerTableWidget::updateWindowTitle);
    updateWindowTitle();
}

void BrokerTableWidget::tablesLoaded()
{
    // Bound again: the view keeps nothing of a previous session's layout. Setting the same
    // model keeps the header's moved sections, though, and the layout moves columns relative
    // to each other: from the logical order again, or each login would shift them further.
    m_proxy->setSourceModel(sourceModel());
    m_view->setModel(m_proxy);
    QHeaderView *header = m_view->horizontalHeader();
    // Going upward from 0 leaves the sections already placed where they are. With columns shown as
    // 2, 0, 1, the first step gives 0, 2, 1 and the second 0, 1, 2.
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    hideColumns();
    layoutColumns();
}

void BrokerTableWidget::hideColumns()
{
    for (int column : hiddenColumns())
        m_view->setColumnHidden(column, true);
}

void BrokerTableWidget::updateWindowTitle()
{
    // Counts the proxy's rows, so rows it filters out are left out of the title. The pattern "Rows
    // (%1)" with 3 rows gives "Rows (3)".
    setWindowTitle(m_titlePattern.arg(m_proxy->rowCount()));
}

int BrokerTableWidget::rateWidth() const
{
    return m_view->fontMetrics().horizontalAdvance(QStringLiteral("mmm.mmmm"));
}

int BrokerTableWidget::timeWidth() const
{
    // The letters are only a sample to measure, not a date format.
    return m_view->fontMetrics().horizontalAdvance(QStringLiteral("mm/mm/mm mm:mm mm"));
}

void BrokerTableWidget::moveColumnToPositionOf(int column, int other)
{
    QHeaderView *header = m_view->horizontalHeader();
    // The column takes the other's place and pushes it aside toward the gap it left. From 0, 1, 2,
    // 3, moving 3 to the place of 1 gives 0, 3, 1, 2, but moving 0 to the place of 2 gives 1, 2,
    // 0, 3.
    header->moveSection(header->visualIndex(column), header->visualIndex(other));
}

void BrokerTableWidget::resizeToContents(const QList<int> &columns)
{
    for (int column : columns)
        m_view->resizeColumnToContents(column);
}

void BrokerTableWidget::setSectionWidths(const QList<int> &columns, int width)
{
    for (int column : columns)
        m_view->horizontalHeader()->resizeSection(column, width);
}

void BrokerTableWidget::sortInHeaderOrder(int column)
{
    // Switching sorting on sorts at once by the header's current section, so the wanted column is
    // applied afterwards.
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(column, m_view->horizontalHeader()->sortIndicatorOrder());
}

QModelIndex BrokerTableWidget::sourceIndexAt(const QPoint &viewportPos) const
{
    // Sorting makes view rows differ from source rows, so an index from the view must be mapped
    // before it is used on the source model.
    return m_proxy->mapToSource(m_view->indexAt(viewportPos));
}

void BrokerTableWidget::colourBuySell(int column)
{
    auto *delegate = new ColorForTextItemDelegate(m_view);
    delegate->setColorForText(QStringLiteral("B"), Qt::white, Qt::blue);
    delegate->setColorForText(QStringLiteral("S"), Qt::white, Qt::red);
    m_view->setItemDelegateForColumn(column, delegate);
}

void BrokerTableWidget::showProfit(const QList<int> &columns)
{
    for (int column : columns) {
        // Parented to the view, which does not otherwise own its delegates.
        auto *profit = new ProfitNumberItemDelegate(m_view);
        profit->setPrecision(2);
        m_view->setItemDelegateForColumn(column, profit);
    }
}

QMenu *BrokerTableWidget::createContextMenu(const QPoint &viewportPos)
{
    Q_UNUSED(viewportPos)
    return nullptr;
}

void BrokerTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The event's position is relative to this widget, while rows are looked up in viewport
    // coordinates, which start below the header.
    QMenu *menu = createContextMenu(m_view->viewport()->mapFrom(this, event->pos()));
    if (!menu)
        return;
    menu->exec(event->globalPos());
    // exec returns only once the menu has closed, and a directly connected slot runs within it, so
    // sentIds can still read the action before this deletes the menu.
    delete menu;
}

bool BrokerTableWidget::sentIds(QString *id, QString *accountId) const
{
    // sender() is set only while a slot runs from a signal. Called any other way, this returns
    // false and leaves both outputs untouched.
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return false;
    *id = action->data().toString();
    *accountId = action->property("accountId").toString();
    return true;
}
