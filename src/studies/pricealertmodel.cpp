#include "studies/pricealertmodel.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <cmath>

#include "core/inifilecheck.h"
#include "marketdata/ipricehistorymediator.h"

namespace {
const QString BrokerFeed = QStringLiteral("FXCM");

// A level that is not a number would make Outside fire on every price and would be written
// into the alarm file as "nan" or "inf"; such a level reads as 0.
double finiteLevel(double value)
{
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

PriceAlertModel::PriceAlertModel(cxdata::IPriceHistoryMediator *mediator, QObject *parent)
    : QAbstractTableModel(parent), m_mediator(mediator)
{
    qRegisterMetaType<PriceAlertEvent>("PriceAlertEvent");
    qRegisterMetaType<PriceAlertId>("PriceAlertId");
    if (mediator)
        connect(mediator, &cxdata::IPriceHistoryMediator::priceUpdated, this, &PriceAlertModel::onPriceUpdated);
}

PriceAlertModel::~PriceAlertModel()
{
    qDeleteAll(m_items);
    qDeleteAll(m_removedDuringPass);
}

int PriceAlertModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

int PriceAlertModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant PriceAlertModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_items.size())
        return QVariant();
    const PriceAlertItem &item = *m_items.at(index.row());
    const int column = index.column();
    const bool triggered = item.status == 1;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case EnabledColumn:
            return role == Qt::EditRole ? QVariant(item.enabled) : QVariant();
        case SymbolColumn:
            return item.symbol;
        case DataFeedColumn:
            return item.dataFeed;
        case StatusColumn:
            if (item.status == 0)
                return QStringLiteral("W");
            if (item.status == 1)
                return QStringLiteral("T");
            return QVariant();
        case LastColumn:
            return item.hasLastPrice ? QVariant(item.lastPrice) : QVariant();
        case Y1Column:
            switch (item.y1) {
            case 3:
                return QStringLiteral("Bid");
            case 5:
                return QStringLiteral("Mid");
            case 6:
                return QStringLiteral("Last");
            default:
                return QStringLiteral("Ask");
            }
        case ConditionColumn: {
            static const char *const names[] = {"Above", "Below", "Inside", "Outside"};
            if (item.condition >= 0 && item.condition < 4)
                return QString::fromLatin1(names[item.condition]);
            return QVariant();
        }
        case Y2Column:
            return item.y2;
        case Y3Column:
            return item.y3;
        case RepeatColumn:
            return item.repeat;
        case CommentColumn:
            return item.comment;
        default:
            return QVariant();
        }
    case Qt::CheckStateRole:
        if (column == EnabledColumn)
            return item.enabled ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::BackgroundRole:
        return triggered ? QVariant(QColor(221, 0, 0)) : QVariant();
    case Qt::ForegroundRole:
        return triggered ? QVariant(QColor(Qt::white)) : QVariant();
    case ConditionRole:
        return column == ConditionColumn ? QVariant(item.condition) : QVariant();
    case IdRole:
        return QVariant::fromValue(item.id);
    case ChartSymbolRole:
        return QVariant::fromValue(item.chartSymbol());
    default:
        return QVariant();
    }
}

QVariant PriceAlertModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount) {
        switch (section) {
        case EnabledColumn:
            return tr("Enabled");
        case SymbolColumn:
            return tr("Symbol");
        case DataFeedColumn:
            return tr("Data Feed");
        case StatusColumn:
            return tr("Status");
        case LastColumn:
            return tr("Last");
        case Y1Column:
            return tr("y1");
        case ConditionColumn:
            return tr("Condition");
        case Y2Column:
            return tr("y2");
        case Y3Column:
            return tr("y3");
        case RepeatColumn:
            return tr("Repeat");
        case CommentColumn:
            return tr("Comment");
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PriceAlertModel::flags(const QModelIndex &index) const
{
    if (index.isValid() && !index.parent().isValid() && index.column() == EnabledColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index);
}

bool PriceAlertModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.parent().isValid()
        || index.column() != EnabledColumn || index.row() >= m_items.size())
        return QAbstractTableModel::setData(index, value, role);
    PriceAlertItem *item = m_items.at(index.row());
    item->enabled = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    emit priceAlertUpdated(item->id);
    return true;
}

QModelIndex PriceAlertModel::addAlarm()
{
    auto *item = new PriceAlertItem;
    item->id = createPriceAlertId();
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    rowsChanged();
    endInsertRows();
    emit priceAlertInserted(item->id);
    return index(row, 0);
}

QModelIndex PriceAlertModel::addAlarm(PriceAlertItem *item)
{
    return insertAlarm(m_items.size(), item);
}

QModelIndex PriceAlertModel::insertAlarm(int beforeRow, PriceAlertItem *item)
{
    if (!item)
        return QModelIndex();
    // A row outside the table would corrupt the list; such a caller gets the nearest end.
    const int row = qBound(0, beforeRow, m_items.size());
    item->y2 = finiteLevel(item->y2);
    item->y3 = finiteLevel(item->y3);
    // A spent alert never fires again, so it may not look armed: one that fired before a
    // restart (or was saved with no repeats left) shows triggered, as the evaluation holds it.
    if (item->repeat <= 0)
        item->status = 1;
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    rowsChanged();
    endInsertRows();
    subscribe(item);
    emit priceAlertInserted(item->id);
    return index(row, 0);
}

void PriceAlertModel::removeAlarm(QModelIndex index)
{
    // An index of another model (the table's proxy, say) or one left over from a removed row
    // must not take out whatever row now has its number: removeAlarmAt checks the range.
    if (index.isValid() && index.model() == this)
        removeAlarmAt(index.row(), index.parent());
}

void PriceAlertModel::removeAlarmAt(int row, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row >= m_items.size())
        return;
    PriceAlertItem *item = m_items.at(row);
    unsubscribe(item);
    beginRemoveRows(parent, row, row);
    m_items.removeAt(row);
    rowsChanged();
    endRemoveRows();
    emit priceAlertRemoved(item->id);
    // During a pass the record is kept until the pass ends, so that no new record can take
    // its address while the pass still holds it.
    if (m_passDepth > 0)
        m_removedDuringPass.append(item);
    else
        delete item;
}

void PriceAlertModel::removeAlarmById(const PriceAlertId &id)
{
    const int row = rowOf(id);
    if (row >= 0)
        removeAlarmAt(row, QModelIndex());
}

PriceAlertItem *PriceAlertModel::findAlarm(const PriceAlertId &id) const
{
    const int row = rowOf(id);
    return row >= 0 ? m_items.at(row) : nullptr;
}

QList<PriceAlertItem *> PriceAlertModel::alarmsForSymbol(const fx::ChartSymbol &symbol) const
{
    QList<PriceAlertItem *> result;
    for (PriceAlertItem *item : m_items) {
        if (item->symbol == symbol.symbol && item->dataFeed == symbol.dataFeed.name())
            result << item;
    }
    return result;
}

void PriceAlertModel::moveY2(const PriceAlertId &id, double value)
{
    moveLevel(Y2Column, id, value);
}

void PriceAlertModel::moveY3(const PriceAlertId &id, double value)
{
    moveLevel(Y3Column, id, value);
}

void PriceAlertModel::moveLevel(int column, const PriceAlertId &id, double value)
{
    const int row = rowOf(id);
    // A dragged line can give a level that is not a number (a pane without a scale); the
    // alert keeps the level it had.
    if (row < 0 || !std::isfinite(value))
        return;
    PriceAlertItem *item = m_items.at(row);
    double &level = column == Y2Column ? item->y2 : item->y3;
    if (level == value)
        return;
    level = value;
    // Moving a level arms the alert again only when it has fires left.
    if (item->status == 1 && item->repeat > 0) {
        item->status = 0;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    } else {
        emit dataChanged(index(row, column), index(row, column));
    }
    emit priceAlertUpdated(id);
}

int PriceAlertModel::rowOf(const PriceAlertId &id) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row)->id == id)
            return row;
    }
    return -1;
}

void PriceAlertModel::subscribe(PriceAlertItem *item)
{
    const fx::ChartSymbol symbol = item->chartSymbol();
    m_subscriptions.insert(item, symbol);
    if (m_mediator)
        m_mediator->subscribePrices(symbol.dataFeed, symbol.symbol);
}

// Only a row that subscribed unsubscribes (a row of addAlarm() has no symbol and subscribed
// nothing), and always what it subscribed, so the feed handlers' counts stay balanced.
void PriceAlertModel::unsubscribe(PriceAlertItem *item)
{
    const auto it = m_subscriptions.constFind(item);
    if (it == m_subscriptions.constEnd())
        return;
    const fx::ChartSymbol symbol = it.value();
    m_subscriptions.erase(it);
    if (m_mediator)
        m_mediator->unsubscribePrices(symbol.dataFeed, symbol.symbol);
}

void PriceAlertModel::rowsChanged()
{
    ++m_generation;
    m_watchesStale = true;
}

const QVector<PriceAlertModel::Watch> &PriceAlertModel::watches(const QString &dataFeed, const QString &symbol)
{
    if (m_watchesStale) {
        m_watches.clear();
        for (int row = 0; row < m_items.size(); ++row) {
            PriceAlertItem *item = m_items.at(row);
            m_watches[item->dataFeed][item->symbol].append(Watch{item, row});
        }
        m_watchesStale = false;
    }
    static const QVector<Watch> none;
    const auto feed = m_watches.constFind(dataFeed);
    if (feed == m_watches.constEnd())
        return none;
    const auto found = feed->constFind(symbol);
    return found == feed->constEnd() ? none : found.value();
}

void PriceAlertModel::loadAlarms(const QString &path)
{
    // Users send each other alarm files: one Qt's reader cannot read safely loads nothing.
    if (!QFileInfo(path).isFile() || !cxdata::iniFileIsSound(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return;
    m_loaded = true;
    const QStringList groups = settings.childGroups();
    for (const QString &group : groups) {
        settings.beginGroup(group);
        auto *item = new PriceAlertItem;
        item->id = settings.value(QStringLiteral("id"), QVariant()).toByteArray();
        if (item->id.isEmpty())
            item->id = createPriceAlertId();
        item->enabled = settings.value(QStringLiteral("enabled"), QVariant()).toBool();
        item->y1 = quint16(settings.value(QStringLiteral("y1"), QVariant()).toInt());
        const fx::ChartSymbol symbol =
            fx::ChartSymbol::fromString(settings.value(QStringLiteral("symbol"), QVariant()).toString());
        item->symbol = symbol.symbol;
        item->dataFeed = symbol.dataFeed.isEmpty() ? BrokerFeed : symbol.dataFeed.name();
        item->condition = settings.value(QStringLiteral("condition"), QVariant()).toInt();
        item->y2 = finiteLevel(settings.value(QStringLiteral("y2"), QVariant()).toDouble());
        item->y3 = finiteLevel(settings.value(QStringLiteral("y3"), QVariant()).toDouble());
        item->repeat = settings.value(QStringLiteral("repeat"), QVariant()).toInt();
        // A comment with an unquoted comma, as a hand-edited file may hold, reads as a list;
        // joining it again keeps the user's text instead of dropping it.
        const QVariant comment = settings.value(QStringLiteral("comment"), QVariant());
        item->comment = comment.type() == QVariant::StringList ? comment.toStringList().join(QStringLiteral(", "))
                                                               : comment.toString();
        settings.endGroup();
        addAlarm(item);
    }
}

bool PriceAlertModel::saveAlarms(const QString &path)
{
    if (!m_loaded)
        return true;
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    for (int row = 0; row < m_items.size(); ++row) {
        const PriceAlertItem &item = *m_items.at(row);
        settings.beginGroup(QString::number(row));
        settings.setValue(QStringLiteral("id"), item.id);
        settings.setValue(QStringLiteral("enabled"), item.enabled);
        settings.setValue(QStringLiteral("y1"), int(item.y1));
        settings.setValue(QStringLiteral("symbol"),
                          item.dataFeed == BrokerFeed ? item.symbol : item.chartSymbol().toString());
        settings.setValue(QStringLiteral("condition"), item.condition);
        settings.setValue(QStringLiteral("y2"), finiteLevel(item.y2));
        settings.setValue(QStringLiteral("y3"), finiteLevel(item.y3));
        settings.setValue(QStringLiteral("repeat"), item.repeat);
        settings.setValue(QStringLiteral("comment"), item.comment);
        settings.endGroup();
    }
    settings.sync();
    // A full disk or a file that cannot be replaced must not pass for a save: the alerts of
    // this run would be gone at the next start without a word.
    if (settings.status() != QSettings::NoError) {
        qWarning().noquote() << "Price alerts: could not write" << QDir::toNativeSeparators(path);
        return false;
    }
    return true;
}

bool PriceAlertModel::evaluateCondition(PriceAlertItem *item, const cxdata::marketdata::PriceUpdate &priceUpdate)
{
    double price = 0.0;
    switch (item->y1) {
    case 3:
        if (!priceUpdate.hasBidAsk)
            return false;
        price = priceUpdate.bid;
        break;
    case 4:
        if (!priceUpdate.hasBidAsk)
            return false;
        price = priceUpdate.ask;
        break;
    case 5:
        if (!priceUpdate.hasBidAsk)
            return false;
        price = (priceUpdate.ask + priceUpdate.bid) * 0.5;
        break;
    case 6:
        if (!priceUpdate.hasLast)
            return false;
        price = priceUpdate.bid;
        break;
    default:
        return false;
    }
    // Every comparison with a price that is not a number is false, so Outside would fire on it.
    if (!std::isfinite(price))
        return false;
    item->lastPrice = price;
    item->hasLastPrice = true;

    const bool inside = price >= std::min(item->y2, item->y3) && price <= std::max(item->y2, item->y3);
    switch (item->condition) {
    case 0:
        return price >= item->y2;
    case 1:
        return price <= item->y2;
    case 2:
        return inside;
    case 3:
        return !inside;
    default:
        return false;
    }
}

void PriceAlertModel::onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate)
{
    // A copy: the signals of a fired alert run their handlers at once, and one of them may
    // add or remove rows, which rebuilds the index.
    const QVector<Watch> candidates = watches(dataFeed.name(), priceUpdate.symbol);
    if (candidates.isEmpty())
        return;
    const quint64 generation = m_generation;
    ++m_passDepth;
    for (const Watch &watch : candidates) {
        PriceAlertItem *item = watch.item;
        int row = watch.row;
        if (generation != m_generation) {
            row = m_items.indexOf(item);
            if (row < 0)
                continue;
        }
        if (!item->enabled || item->repeat <= 0 || item->symbol != priceUpdate.symbol
            || item->dataFeed != dataFeed.name())
            continue;
        if (evaluateCondition(item, priceUpdate))
            fire(item, row);
        else
            emit dataChanged(index(row, LastColumn), index(row, LastColumn));
    }
    if (--m_passDepth == 0 && !m_removedDuringPass.isEmpty()) {
        qDeleteAll(m_removedDuringPass);
        m_removedDuringPass.clear();
    }
}

void PriceAlertModel::fire(PriceAlertItem *item, int row)
{
    --item->repeat;
    item->status = 1;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    PriceAlertEvent event;
    event.symbol = item->symbol;
    event.dataFeed = item->dataFeed;
    event.comment = item->comment;
    event.y2 = item->y2;
    event.y3 = item->y3;
    event.condition = item->condition;
    // The id is copied first: a handler of the event may remove the alert.
    const PriceAlertId id = item->id;
    emit priceAlertTriggered(event);
    emit priceAlertUpdated(id);
}
