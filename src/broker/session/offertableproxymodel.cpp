/*
 * Extends the offer table with the daily open, the change and the percent change, held in m_extra
 * by offer id rather than in the records. When the tables load, and later when a price change
 * finds the refresh due, updateDaily() asks the history service for the opens; dailyOpen() stores
 * one. Storing an open emits dataChanged, and onDataChanged() answers that, like a new bid, by
 * working out the other two columns. data() then reads the stored values back for display.
 */
#include "broker/session/offertableproxymodel.h"

#include <QTimer>

#include <cmath>

#include "broker/session/historicaloffer.h"
#include "broker/session/ibrokerfacade.h"
#include "marketdata/itradingsession.h"
#include "marketdata/offercolumnsproxymodel.h"

namespace {
// Both arrays are indexed by the column less Open, so they follow the order of the ComputedColumn
// enum.
const char *const computedCaptions[] = {QT_TRANSLATE_NOOP("QForexConnect", "Open"),
                                        QT_TRANSLATE_NOOP("QForexConnect", "Change"),
                                        QT_TRANSLATE_NOOP("QForexConnect", "% Chg")};
const char *const computedRoleNames[] = {"open", "change", "percentChange"};
constexpr int ComputedColumnCount = OfferTableProxyModel::ColumnCount - OfferTableProxyModel::Open;
constexpr int DailyRefreshSeconds = 1800;

bool isComputed(int column)
{
    return column >= OfferTableProxyModel::Open && column < OfferTableProxyModel::ColumnCount;
}

// A number the computed columns may show: a finite double, else nothing.
QVariant finiteNumber(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? QVariant(number) : QVariant();
}
} // namespace

OfferTableProxyModel::OfferTableProxyModel(QObject *parent) : OfferTableProxyModel(nullptr, parent) {}

OfferTableProxyModel::OfferTableProxyModel(IBrokerFacade *facade, QObject *parent)
    : RecordTableModel(parent), m_facade(facade)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &OfferTableProxyModel::onRowsInserted);
    connect(this, &QAbstractItemModel::dataChanged, this, &OfferTableProxyModel::onDataChanged);
    if (m_facade)
        connect(m_facade->tradingSession(), &ITradingSession::tablesLoaded, this, &OfferTableProxyModel::onTablesLoaded);
}

QVariant OfferTableProxyModel::data(const QModelIndex &index, int role) const
{
    // index() makes computed indexes for any row number, so the row is checked here before m_extra
    // is looked up.
    if (!index.isValid() || !isComputed(index.column()) || index.row() >= rowCount())
        return RecordTableModel::data(index, role);
    if (role == Qt::TextAlignmentRole)
        return int(corvexa::forexconnect::Right);
    if (role != Qt::DisplayRole)
        return RecordTableModel::data(index, role); // the edit role stays null, column roles resolve
    const QVariant value = extraNumber(index.row(), index.column());
    // The stored value is a ratio: 0.02 is shown as 2. The product is checked again because a huge
    // ratio could overflow to infinity.
    if (index.column() == PercentChange && value.isValid())
        return finiteNumber(value.toDouble() * 100.0);
    return value;
}

QModelIndex OfferTableProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // The computed columns have no field behind them; data() still rejects rows outside.
    if (!parent.isValid() && isComputed(column))
        return createIndex(row, column);
    return RecordTableModel::index(row, column, parent);
}

QVariant OfferTableProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && isComputed(section))
        return QCoreApplication::translate("QForexConnect", computedCaptions[section - Open]);
    return RecordTableModel::headerData(section, orientation, role);
}

QHash<int, QByteArray> OfferTableProxyModel::roleNames() const
{
    QHash<int, QByteArray> names = RecordTableModel::roleNames();
    for (int computed = 0; computed < ComputedColumnCount; ++computed)
        names.insert(FirstColumnRole + Open + computed, computedRoleNames[computed]);
    return names;
}

int OfferTableProxyModel::pipDigits(const QModelIndex &index) const
{
    const int row = index.isValid() ? index.row() : -1;
    return OfferColumnsProxyModel::pipDigitsOf(data(this->index(row, Traits::digits)).toInt(),
                                               data(this->index(row, Traits::instrumentType)).toInt());
}

QString OfferTableProxyModel::instrumentForOfferId(const QString &offerId) const
{
    const QPersistentModelIndex row = findRowByOfferId(offerId);
    return row.isValid() ? data(index(row.row(), Traits::instrument)).toString() : QString();
}

bool OfferTableProxyModel::hasInstrument(const QString &symbol) const
{
    return findRowByInstrument(symbol).isValid();
}

QPersistentModelIndex OfferTableProxyModel::findRowByOfferId(const QString &offerId) const
{
    return OfferColumnsProxyModel::findRowByText(this, Traits::offerId, offerId);
}

QPersistentModelIndex OfferTableProxyModel::findRowByInstrument(const QString &symbol) const
{
    return OfferColumnsProxyModel::findRowByText(this, Traits::instrument, symbol);
}

void OfferTableProxyModel::onRowsInserted(const QModelIndex &parent, int start, int end)
{
    Q_UNUSED(parent)
    Q_UNUSED(start)
    Q_UNUSED(end)
}

void OfferTableProxyModel::onDataChanged(const QModelIndex &from, const QModelIndex &to)
{
    // This slot is itself called by the signals setExtraData() emits below; they touch only Change
    // or PercentChange, so they end here instead of starting the calculation again.
    const auto spans = [&](int column) { return from.column() <= column && column <= to.column(); };
    if (!spans(Traits::bid) && !spans(Open))
        return;
    for (int row = from.row(); row <= to.row(); ++row) {
        bool openOk = false;
        bool bidOk = false;
        // The open is read straight from m_extra; a missing one is a null variant whose conversion
        // fails, which clears both columns.
        const double open = m_extra.value(offerIdOfRow(row)).value(Open).toDouble(&openOk);
        const double bid = data(index(row, Traits::bid)).toDouble(&bidOk);
        if (openOk && bidOk) {
            // With an open of 98 and a bid of 100 the change is 2 and the stored ratio is 2 / 100
            // = 0.02.
            const double change = bid - open;
            setExtraData(index(row, Change), change);
            // The ratio is over the bid; without a bid there is none (not an infinity).
            setExtraData(index(row, PercentChange), bid != 0.0 ? QVariant(change / bid) : QVariant());
        } else {
            setExtraData(index(row, Change), QVariant());
            setExtraData(index(row, PercentChange), QVariant());
        }
    }
    IBrokerFacade *session = m_facade;
    // Prices also serve as the clock: no repeating timer runs for the period, so a due refresh is
    // noticed only when a bid or an open changes.
    if (!session || !session->isTablesLoaded() || m_dailyQueued)
        return;
    const QDateTime now = session->serverTime();
    // After a refresh at 10:00:00 server time the next is due at 10:30:00, and the first change
    // noticed later than that queues it.
    if (m_nextDailyRefresh.isNull() || m_nextDailyRefresh < now) {
        // One refresh per due time, however many ticks notice it before it runs.
        m_dailyQueued = true;
        QTimer::singleShot(0, this, &OfferTableProxyModel::updateDaily);
    }
}

void OfferTableProxyModel::onTablesLoaded()
{
    IBrokerFacade *session = m_facade;
    // No due time is looked at here: a load of the tables asks for the opens anew, unless a
    // refresh is already queued.
    if (!session || !session->isTablesLoaded() || m_dailyQueued)
        return;
    m_dailyQueued = true;
    QTimer::singleShot(0, this, &OfferTableProxyModel::updateDaily);
}

void OfferTableProxyModel::updateDaily()
{
    // Cleared first, so that an early return cannot block later refreshes.
    m_dailyQueued = false;
    IBrokerFacade *session = m_facade;
    if (!session)
        return;
    if (HistoricalOffer *history = session->historicalOffer()) {
        for (int row = 0; row < rowCount(); ++row)
            history->requestDailyOpen(data(index(row, Traits::instrument)).toString());
    }
    // The times move on whether or not there was a history service, so the next refresh started by
    // a price change waits the full period.
    m_lastDailyRefresh = session->serverTime();
    m_nextDailyRefresh = m_lastDailyRefresh.addSecs(DailyRefreshSeconds);
}

void OfferTableProxyModel::dailyOpen(const QString &instrument, double value)
{
    // An open for an instrument that is not in the table is dropped, as there is no offer id to
    // keep it under.
    const QPersistentModelIndex row = findRowByInstrument(instrument);
    if (row.isValid())
        setExtraData(index(row.row(), Open), value);
}

void OfferTableProxyModel::setExtraData(const QModelIndex &index, const QVariant &value)
{
    if (!index.isValid())
        return;
    // operator[] creates a null entry for a column not stored before. Setting null on it is then
    // no change and emits nothing.
    QVariant &stored = m_extra[offerIdOfRow(index.row())][index.column()];
    if (stored == value && stored.isNull() == value.isNull())
        return;
    // Stored before the signal, because onDataChanged() reads m_extra as soon as an open changes.
    stored = value;
    emit dataChanged(index, index, {});
}

QString OfferTableProxyModel::offerIdOfRow(int row) const
{
    return data(index(row, Traits::offerId)).toString();
}

QVariant OfferTableProxyModel::extraNumber(int row, int column) const
{
    // Values may also come from setExtraValues(), so they are tested for being finite when read
    // here.
    const QVariant stored = m_extra.value(offerIdOfRow(row)).value(column);
    return stored.isNull() ? QVariant() : finiteNumber(stored);
}
