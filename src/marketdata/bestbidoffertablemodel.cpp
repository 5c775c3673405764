/*
 * Mirrors the mediator's watchlists and quotes into a sorted row vector that item views read. Rows
 * come from a connected feed's watchlist or from a single symbol being added. Their values then
 * arrive on two paths: a requested reply replaces a row's fields whole, a live update overwrites
 * only the changed ones. Both paths first check m_subscriptions, which therefore decides what a
 * late answer may still touch. Every row search is a bisection, so each insertion has to keep the
 * order of rowKeyLess. Price digits are worked out on demand from the row's prices, the symbol's
 * attributes and what charts have reported.
 */
#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/delaystatustext.h"
#include "marketdata/tableindexestext.h"

#include <QDataStream>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <cmath>

using cxdata::marketdata::delayStatusSourceText;
using cxdata::marketdata::Quote;
using cxdata::marketdata::QuoteDelayStatus;
using cxdata::marketdata::QuoteFieldId;
using cxdata::marketdata::QuoteUpdate;
using cxdata::marketdata::QuoteValue;
using cxdata::marketdata::SymbolAttributes;
namespace QuoteField = cxdata::marketdata::QuoteField;
using cxdata::session::ChartSessionState;

const char *const BestBidOfferTableModel::ChartSymbolMimeType = "application/x-orvane-chartsymbol";

namespace {

// The quote field shown in a price column, or -1.
int fieldOfColumn(int column)
{
    // This mapping and columnOfField are inverses: data() reads through this one and updateQuote
    // announces through the other. A new price column needs a case in both, or its cells stay
    // blank or are not repainted.
    switch (column) {
    case BestBidOfferTableModel::BidColumn:
        return QuoteField::Bid;
    case BestBidOfferTableModel::AskColumn:
        return QuoteField::Ask;
    case BestBidOfferTableModel::LastColumn:
        return QuoteField::Last;
    case BestBidOfferTableModel::ChangePercentColumn:
        return QuoteField::ChangePercent;
    default:
        return -1;
    }
}

// The price column that shows a quote field, or -1.
int columnOfField(QuoteFieldId field)
{
    // Delayed has no column of its own and gives -1 here; updateQuote handles that field itself.
    switch (field) {
    case QuoteField::Bid:
        return BestBidOfferTableModel::BidColumn;
    case QuoteField::Ask:
        return BestBidOfferTableModel::AskColumn;
    case QuoteField::Last:
        return BestBidOfferTableModel::LastColumn;
    case QuoteField::ChangePercent:
        return BestBidOfferTableModel::ChangePercentColumn;
    default:
        return -1;
    }
}

QVariant toVariant(const QuoteValue &value)
{
    // An empty value becomes an invalid variant, so a view shows a blank cell rather than a price
    // of 0.
    switch (value.index()) {
    case QuoteValue::Double:
        return value.toDouble();
    case QuoteValue::DelayStatus:
        return QVariant::fromValue(value.toDelayStatus());
    case QuoteValue::Empty:
        break;
    }
    return QVariant();
}

// Rows are ordered by symbol, then feed, in plain code unit order.
bool rowKeyLess(const QString &symbolA, const QString &feedA, const QString &symbolB, const QString &feedB)
{
    // Case matters: "Z" (code 90) sorts before "a" (code 97). The sort in loadDataFeed and the
    // bisection in lowerBound must both use this one order, otherwise existing rows would not be
    // found.
    const int bySymbol = QString::compare(symbolA, symbolB, Qt::CaseSensitive);
    if (bySymbol != 0)
        return bySymbol < 0;
    return QString::compare(feedA, feedB, Qt::CaseSensitive) < 0;
}

} // namespace

BestBidOfferTableModel::BestBidOfferTableModel(cxdata::IPriceHistoryMediator *mediator, QObject *parent)
    : QAbstractTableModel(parent), m_mediator(mediator),
      m_quoteFields{QuoteField::Bid, QuoteField::Ask, QuoteField::Last, QuoteField::ChangePercent}
{
    // Without a mediator the model stays an empty table: no subscriber id, no connections and no
    // deferred load.
    if (!m_mediator)
        return;
    // The id marks this model's quote subscriptions at the mediator; every subscribe and
    // unsubscribe call passes it.
    m_subscriberId = m_mediator->createRequestId();
    connect(m_mediator, &cxdata::IPriceHistoryMediator::quoteUpdated, this, &BestBidOfferTableModel::updateQuote);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::priceDigitsNoted, this,
            &BestBidOfferTableModel::onPriceDigitsNoted);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::chartSessionStateChanged, this,
            &BestBidOfferTableModel::onChartSessionStateChanged);
    connect(m_mediator, &cxdata::IPriceHistoryMediator::internalWatchlistChanged, this,
            &BestBidOfferTableModel::onSymbolSubscriptionChanged);
    // Feeds registered after this model was made are picked up by their first ready state;
    // the ones registered before are loaded once the event loop runs.
    QTimer::singleShot(0, this, &BestBidOfferTableModel::loadReadyDataFeeds);
}

BestBidOfferTableModel::~BestBidOfferTableModel()
{
    // The pointer is a QPointer, so it reads null when the mediator was destroyed first, and there
    // is then nothing to unsubscribe from.
    if (!m_mediator)
        return;
    // A feed that disconnected keeps its entry in m_subscriptions, so its subscriptions are
    // released here too.
    for (auto it = m_subscriptions.cbegin(), end = m_subscriptions.cend(); it != end; ++it)
        m_mediator->unsubscribeAllQuotes(it.key(), m_subscriberId);
}

// A cell has no children: answering the row count for any parent would make a tree view
// nest the table into itself without end.
int BestBidOfferTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int BestBidOfferTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant BestBidOfferTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and ends at the range check below.
    const int rowIndex = index.row();
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(rowIndex);
    const int column = index.column();

    switch (role) {
    case Qt::DisplayRole:
        if (column == SymbolColumn)
            return row.symbol;
        if (column == DataFeedColumn)
            return row.dataFeed;
        if (const int field = fieldOfColumn(column); field >= 0)
            return toVariant(row.fields.value(QuoteFieldId(field)));
        return QVariant();

    case Qt::ToolTipRole: {
        // The column is not consulted, so every cell of a row gives the same tooltip.
        const QString text = delayStatusSourceText(row.fields.value(QuoteField::Delayed).toDelayStatus(), row.dataFeed);
        // An invalid variant, unlike an empty string, tells the view that there is no tooltip at
        // all.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }

    case Qt::TextAlignmentRole:
        // The range test relies on the price columns being contiguous, 2 to 5 in the enum.
        if (column >= BidColumn && column <= ChangePercentColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();

    // This and the roles below answer for the row whatever the column is; mimeData depends on
    // that, as a drag may start from any cell.
    case DigitsRole:
        return digits(row);
    case SymbolRole:
        return row.symbol;
    case DelayStatusRole:
        return toVariant(row.fields.value(QuoteField::Delayed));
    case DataFeedRole:
        return row.dataFeed;
    default:
        return QVariant();
    }
}

QVariant BestBidOfferTableModel::digits(const Row &row) const
{
    // The tick size comes from the attributes, looked up now: a feed may report them after
    // the row's first prices. A zero scale or a move that is not positive gives no tick size,
    // and the prices alone decide.
    cxdata::marketdata::PriceDigits rule = row.prices;
    // The rule is a copy, so the tick size set here never enters the row's own record, which
    // notePrices compares before and after.
    rule.setTickSize(0.0);
    // constFind adds no empty entry for a feed or symbol that has no attributes.
    const auto feedIt = m_symbolAttributes.constFind(row.dataFeed);
    if (feedIt != m_symbolAttributes.cend()) {
        const auto it = feedIt->constFind(row.symbol);
        if (it != feedIt->cend())
            rule.setTickSize(it->minimumMove());
    }
    // The symbol's charts saw its history too: at least their digits.
    const int places = std::max(rule.digits(), m_chartDigits.value(row.dataFeed).value(row.symbol, -1));
    // If the rule gives 2 and a chart noted 4, the answer is 4. If neither has digits, the result
    // is negative and the role answers an invalid variant.
    return places >= 0 ? QVariant(places) : QVariant();
}

void BestBidOfferTableModel::onPriceDigitsNoted(const fx::DataFeed &dataFeed, const QString &symbol, int digits)
{
    // The entry is stored even when the symbol has no row yet, so a row added later starts with
    // the charts' digits.
    QHash<QString, int> &ofFeed = m_chartDigits[dataFeed.name()];
    // Noted digits only grow: after 5, a report of 3 changes nothing.
    if (digits < 0 || digits <= ofFeed.value(symbol, -1))
        return;
    const int row = findRow(dataFeed.name(), symbol);
    // This must be taken before the insert below, since digits() reads m_chartDigits. The explicit
    // this-> is needed because the parameter hides the method of the same name.
    const QVariant before = row >= 0 ? this->digits(m_rows.at(row)) : QVariant();
    ofFeed.insert(symbol, digits);
    // A row whose tick size already gives 5 digits is not repainted when a chart notes 4. The
    // percent column is left out, as it is not a price.
    if (row >= 0 && this->digits(m_rows.at(row)) != before)
        emit dataChanged(index(row, BidColumn), index(row, LastColumn));
}

bool BestBidOfferTableModel::notePrices(Row &row) const
{
    // Digits the prices did not raise are the digits shown before: no look-up on the hot
    // path. (Raised ones may still be below the tick's: a repaint too many, and rare.)
    const cxdata::marketdata::PriceDigits before = row.prices;
    // ChangePercent is not in the list: its decimals say nothing about how the symbol's prices are
    // written.
    for (const QuoteFieldId field : {QuoteField::Bid, QuoteField::Ask, QuoteField::Last}) {
        const QuoteValue value = row.fields.value(field);
        if (value.index() == QuoteValue::Double)
            row.prices.addPrice(value.toDouble());
    }
    return row.prices != before;
}

QVariant BestBidOfferTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case SymbolColumn:
            return tr("Symbol");
        case DataFeedColumn:
            return tr("Data Feed");
        case BidColumn:
            return tr("Bid");
        case AskColumn:
            return tr("Ask");
        case LastColumn:
            return tr("Last");
        case ChangePercentColumn:
            return tr("%Chg");
        default:
            break;
        }
    }
    // Vertical headers and other roles get the base class's answer, which for row headers is the
    // row number.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BestBidOfferTableModel::flags(const QModelIndex &index) const
{
    // Only cells can be dragged; the root stays as the base answers it.
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QMimeData *BestBidOfferTableModel::mimeData(const QModelIndexList &indexes) const
{
    // With no data object the view starts no drag.
    if (indexes.isEmpty())
        return nullptr;

    QMimeData *mime = tableIndexesMimeData(indexes);
    const QModelIndex &first = indexes.first();

    // A chart takes only one symbol: the first index's row.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // SymbolRole and DataFeedRole are read through the index, so the first cell may be in any
    // column.
    stream << fx::ChartSymbol(first.data(SymbolRole).toString(), fx::DataFeed(first.data(DataFeedRole).toString()));
    mime->setData(QString::fromLatin1(ChartSymbolMimeType), bytes);
    return mime;
}

void BestBidOfferTableModel::loadReadyDataFeeds()
{
    if (!m_mediator)
        return;
    const QVector<fx::DataFeed> feeds = m_mediator->dataFeeds();
    for (const fx::DataFeed &feed : feeds) {
        // The mediator is tested again for each feed because loadDataFeed calls out of this class,
        // and the QPointer may have become null meanwhile. Feeds that are not connected yet load
        // later through onChartSessionStateChanged.
        if (m_mediator && m_mediator->chartSessionState(feed) == ChartSessionState::Connected)
            loadDataFeed(feed);
    }
}

void BestBidOfferTableModel::onChartSessionStateChanged(const fx::DataFeed &dataFeed, ChartSessionState state)
{
    switch (state) {
    case ChartSessionState::Connected:
        loadDataFeed(dataFeed);
        return;
    case ChartSessionState::Connecting:
    case ChartSessionState::Reconnecting:
        // The rows keep their last values until the feed is back.
        return;
    default:
        // The subscriptions and attributes stay: live quotes for these symbols are accepted
        // again as soon as the feed is ready and the rows are back.
        beginResetModel();
        // Rows are ordered by symbol, so one feed's rows lie scattered among the others. A single
        // removal range could not describe that, hence the model reset.
        removeRowsOfFeed(dataFeed.name());
        endResetModel();
        return;
    }
}

void BestBidOfferTableModel::removeRowsOfFeed(const QString &dataFeed)
{
    // No model signals are sent here, so callers must wrap the call in a reset. The remaining rows
    // keep their relative order and stay sorted.
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [&dataFeed](const Row &row) { return row.dataFeed == dataFeed; }),
                 m_rows.end());
}

void BestBidOfferTableModel::loadDataFeed(const fx::DataFeed &dataFeed)
{
    if (!m_mediator)
        return;
    // A feed can connect again while its old subscriptions are still held; dropping them first
    // keeps them from piling up or outliving a changed watchlist.
    m_mediator->unsubscribeAllQuotes(dataFeed, m_subscriberId);
    const QStringList symbols = m_mediator->internalWatchlist(dataFeed);

    QSet<QString> &subscribed = m_subscriptions[dataFeed];
    subscribed.clear();
    // The set is complete before the first subscribe call, so a quote delivered during those calls
    // already passes isSubscribed.
    for (const QString &symbol : symbols)
        subscribed.insert(symbol);
    for (const QString &symbol : symbols)
        m_mediator->subscribeQuotes(dataFeed, symbol, m_subscriberId);

    beginResetModel();
    QHash<QString, SymbolAttributes> attributes;
    for (const QString &symbol : symbols) {
        SymbolAttributes symbolAttributes;
        if (m_mediator && m_mediator->getSymbolAttributes(dataFeed, symbol, symbolAttributes))
            attributes.insert(symbol, symbolAttributes);
    }
    // The whole table of the feed is replaced, which also drops attributes of symbols that left
    // the watchlist.
    m_symbolAttributes.insert(dataFeed.name(), attributes);

    // Old rows go before the new ones are appended, so a reconnect does not double them. The new
    // rows are blank until quotes arrive.
    removeRowsOfFeed(dataFeed.name());
    QSet<QString> added;
    for (const QString &symbol : symbols) {
        // A watchlist that names a symbol twice still gives one row.
        if (added.contains(symbol))
            continue;
        added.insert(symbol);
        m_rows.append(Row{dataFeed.name(), symbol, {}});
    }
    // The appended rows must be merged into the order of all feeds before anything bisects the
    // vector again.
    std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        return rowKeyLess(a.symbol, a.dataFeed, b.symbol, b.dataFeed);
    });
    endResetModel();

    // This has to follow endResetModel: a reply that is already finished is applied at once and
    // sends its own row signals, which must not fall inside a reset.
    requestQuotes(dataFeed, symbols);
}

void BestBidOfferTableModel::onSymbolSubscriptionChanged(const fx::DataFeed &dataFeed, const QString &symbol,
                                                         bool subscribed)
{
    if (subscribed)
        addSymbol(dataFeed, symbol);
    else
        removeSymbol(dataFeed, symbol);
}

void BestBidOfferTableModel::addSymbol(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (symbol.isEmpty() || dataFeed.isEmpty() || !m_mediator)
        return;

    QSet<QString> &subscribed = m_subscriptions[dataFeed];
    // A symbol already in the set is not subscribed a second time.
    if (!subscribed.contains(symbol)) {
        subscribed.insert(symbol);
        m_mediator->subscribeQuotes(dataFeed, symbol, m_subscriberId);
    }

    SymbolAttributes attributes;
    if (m_mediator && m_mediator->getSymbolAttributes(dataFeed, symbol, attributes))
        m_symbolAttributes[dataFeed.name()].insert(symbol, attributes);

    // The position serves twice: it is the symbol's row if present, otherwise the place where
    // inserting keeps the order.
    const int position = lowerBound(symbol, dataFeed.name());
    if (position >= m_rows.size() || m_rows.at(position).symbol != symbol
        || m_rows.at(position).dataFeed != dataFeed.name()) {
        beginInsertRows(QModelIndex(), position, position);
        m_rows.insert(position, Row{dataFeed.name(), symbol, {}});
        endInsertRows();
    }

    // Quotes are requested for an existing row as well, which refreshes it.
    requestQuotes(dataFeed, QStringList{symbol});
}

void BestBidOfferTableModel::removeSymbol(const fx::DataFeed &dataFeed, const QString &symbol)
{
    // The set is updated before anything else, because applyQuote creates a row for any subscribed
    // symbol: a late reply would otherwise bring the removed row back.
    const auto subscriptionIt = m_subscriptions.find(dataFeed);
    if (subscriptionIt != m_subscriptions.end() && subscriptionIt->contains(symbol)) {
        subscriptionIt->remove(symbol);
        if (subscriptionIt->isEmpty())
            m_subscriptions.erase(subscriptionIt);
        if (m_mediator)
            m_mediator->unsubscribeQuotes(dataFeed, symbol, m_subscriberId);
    }

    const int row = findRow(dataFeed.name(), symbol);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.remove(row);
        endRemoveRows();
    }

    // Only the attributes are forgotten. The digits noted by charts stay in m_chartDigits and
    // apply again if the symbol returns.
    const auto attributesIt = m_symbolAttributes.find(dataFeed.name());
    if (attributesIt != m_symbolAttributes.end())
        attributesIt->remove(symbol);
}

void BestBidOfferTableModel::requestQuotes(const fx::DataFeed &dataFeed, const QStringList &symbols)
{
    if (!m_mediator)
        return;
    cxdata::QuotesRequest request;
    request.symbols = symbols;
    request.fields = m_quoteFields;
    cxdata::GetQuotesReply *reply = m_mediator->getQuotes(dataFeed, request);
    if (!reply)
        return;
    // Owned here, so a reply that never finishes goes with the model.
    reply->setParent(this);
    // A failed reply simply carries no quotes; its error text is of no use to a price table.
    auto apply = [this, reply, dataFeed] {
        const QVector<Quote> quotes = reply->quotes;
        for (const Quote &quote : quotes)
            applyQuote(dataFeed, quote);
        // The deletion is deferred because this may run inside the reply's own finished signal.
        reply->deleteLater();
    };
    // A reply that has already finished would not signal again, so it is applied directly.
    if (reply->isFinished())
        apply();
    else
        connect(reply, &cxdata::GetQuotesReply::finished, this, apply);
}

void BestBidOfferTableModel::applyQuote(const fx::DataFeed &dataFeed, const Quote &quote)
{
    // The symbol may have been removed while the request was under way.
    if (!isSubscribed(dataFeed, quote.symbol))
        return;

    const int position = lowerBound(quote.symbol, dataFeed.name());
    if (position < m_rows.size() && m_rows.at(position).symbol == quote.symbol
        && m_rows.at(position).dataFeed == dataFeed.name()) {
        // The snapshot replaces all fields, so a field it lacks is gone from the row. The digits
        // in row.prices are kept.
        m_rows[position].fields = quote.values;
        // The result is not needed, since every column is announced next.
        notePrices(m_rows[position]);
        emit dataChanged(index(position, 0), index(position, ColumnCount - 1));
        return;
    }
    // A subscribed symbol can lack a row, because a disconnect removes rows but keeps
    // subscriptions. The prices are noted before the insertion, so views read the right digits
    // from the start.
    Row row{dataFeed.name(), quote.symbol, quote.values};
    notePrices(row);
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, row);
    endInsertRows();
}

void BestBidOfferTableModel::updateQuote(const fx::DataFeed &dataFeed, const QuoteUpdate &quoteUpdate)
{
    if (!isSubscribed(dataFeed, quoteUpdate.symbol))
        return;
    const int row = findRow(dataFeed.name(), quoteUpdate.symbol);
    // Unlike applyQuote, a live update never creates a row: it carries only changed fields.
    if (row < 0)
        return;

    // This reference points into m_rows and is valid only while the vector is neither resized nor
    // reordered.
    cxdata::marketdata::QuoteValues &fields = m_rows[row].fields;
    // At most five columns: a bit set keeps the hot path free of allocations and sorting.
    unsigned changedColumns = 0;
    for (const QuoteFieldId field : quoteUpdate.changedFields) {
        // Fields without a column are stored too, though they announce nothing unless they are the
        // delay status.
        fields.insert(field, quoteUpdate.values.value(field));
        const int column = columnOfField(field);
        if (column >= 0)
            changedColumns |= 1u << column;
        else if (field == QuoteField::Delayed)
            changedColumns |= 1u << SymbolColumn; // the delay status is shown through the symbol column
    }
    // New digits rewrite every price the row shows, not only the ones that moved.
    if (notePrices(m_rows[row])) {
        for (const QuoteFieldId field : {QuoteField::Bid, QuoteField::Ask, QuoteField::Last}) {
            if (fields.value(field).index() == QuoteValue::Double)
                changedColumns |= 1u << columnOfField(field);
        }
    }

    // Neighbouring set bits are joined into one signal. With bid, ask and percent changed, bits 2,
    // 3 and 5 are set (4 + 8 + 32 = 44), giving one signal for columns 2 to 3 and one for column
    // 5.
    for (int column = 0; column < ColumnCount;) {
        if (!(changedColumns & (1u << column))) {
            ++column;
            continue;
        }
        int last = column;
        while (last + 1 < ColumnCount && (changedColumns & (1u << (last + 1))))
            ++last;
        emit dataChanged(index(row, column), index(row, last));
        column = last + 1;
    }
}

int BestBidOfferTableModel::lowerBound(const QString &symbol, const QString &dataFeed) const
{
    // The searched value 0 is a dummy that the comparison ignores; the real key is captured from
    // the parameters.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), 0, [&](const Row &row, int) {
        return rowKeyLess(row.symbol, row.dataFeed, symbol, dataFeed);
    });
    // The result equals the row count when every row sorts before the key, so callers must check
    // it before reading a row.
    return int(it - m_rows.cbegin());
}

int BestBidOfferTableModel::findRow(const QString &dataFeed, const QString &symbol) const
{
    // The argument order is swapped between the two functions, and as both are strings the
    // compiler would not notice a mix-up.
    const int position = lowerBound(symbol, dataFeed);
    if (position < m_rows.size() && m_rows.at(position).symbol == symbol && m_rows.at(position).dataFeed == dataFeed)
        return position;
    return -1;
}

bool BestBidOfferTableModel::isSubscribed(const fx::DataFeed &dataFeed, const QString &symbol) const
{
    // An unknown feed counts as not subscribed, and the lookup leaves no empty set behind.
    const auto it = m_subscriptions.constFind(dataFeed);
    return it != m_subscriptions.cend() && it->contains(symbol);
}
