/*
 * Builds symbol models from an item table with a filter proxy on top, and hands out the proxy. In
 * the subscription, each name item holds a tick and, under Qt::UserRole, the state last accepted.
 * A difference between the two is a pending change, and finishRequest() settles it by copying the
 * tick over.
 */
#include "support/fakesymbollookup.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {

QStandardItemModel *symbolTable(const QVector<fx::ChartSymbol> &symbols, bool checkable, QObject *parent)
{
    auto *model = new QStandardItemModel(0, 2, parent);
    for (const fx::ChartSymbol &symbol : symbols) {
        auto *name = new QStandardItem(symbol.symbol);
        if (checkable) {
            name->setCheckable(true);
            name->setCheckState(Qt::Unchecked);
            name->setData(false, Qt::UserRole); // the broker's state
        }
        model->appendRow({name, new QStandardItem(symbol.dataFeed.name())});
    }
    return model;
}

QSortFilterProxyModel *containsFilter(QStandardItemModel *source, QObject *parent)
{
    auto *filter = new QSortFilterProxyModel(parent);
    filter->setSourceModel(source);
    filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Only the symbol column is matched, so text found just in the feed name hides the row.
    filter->setFilterKeyColumn(0);
    return filter;
}

} // namespace

// m_filter is built from m_source, so m_source must stay declared first in the class.
FakeSymbolLookup::FakeSymbolLookup(const QVector<fx::ChartSymbol> &symbols, QObject *parent)
    : QObject(parent), m_source(symbolTable(symbols, false, this)), m_filter(containsFilter(m_source, this))
{
}

QAbstractItemModel *FakeSymbolLookup::model() const
{
    return m_filter;
}

// The row counts filtered rows: with BTC-USD and ETH-USD listed and the filter "eth", row 0 is
// ETH-USD.
fx::ChartSymbol FakeSymbolLookup::symbolAt(int row) const
{
    if (row < 0 || row >= m_filter->rowCount())
        return {};
    return fx::ChartSymbol(m_filter->index(row, 0).data().toString(),
                           fx::DataFeed(m_filter->index(row, 1).data().toString()));
}

void FakeSymbolLookup::setFilterString(const QString &text)
{
    m_filter->setFilterFixedString(text);
}

FakeSymbolSubscription::FakeSymbolSubscription(const QVector<fx::ChartSymbol> &symbols, Answer answer,
                                               QObject *parent)
    : cxgui::ISymbolSubscription(parent), m_source(symbolTable(symbols, true, this)),
      m_filter(containsFilter(m_source, this)), m_answer(answer)
{
}

QAbstractItemModel *FakeSymbolSubscription::model() const
{
    return m_filter;
}

bool FakeSymbolSubscription::hasChanges() const
{
    // Walks the source table, so ticks on rows hidden by the filter count too.
    for (int row = 0; row < m_source->rowCount(); ++row) {
        const QStandardItem *item = m_source->item(row, 0);
        if ((item->checkState() == Qt::Checked) != item->data(Qt::UserRole).toBool())
            return true;
    }
    return false;
}

void FakeSymbolSubscription::applyChanges()
{
    ++m_applied;
    // With AtOnce, finished() is emitted before this call returns, so the caller must be connected
    // beforehand.
    if (m_answer == Answer::AtOnce)
        finishRequest();
}

void FakeSymbolSubscription::finishRequest()
{
    for (int row = 0; row < m_source->rowCount(); ++row) {
        QStandardItem *item = m_source->item(row, 0);
        item->setData(item->checkState() == Qt::Checked, Qt::UserRole);
    }
    emit finished();
}

// The ticks and stored states stay as they were, so hasChanges() still reports the pending
// changes.
void FakeSymbolSubscription::refuseRequest(const QString &error)
{
    emit applyFailed(error);
    emit finished();
}

void FakeSymbolSubscription::setFilterString(const QString &text)
{
    m_filter->setFilterFixedString(text);
}
