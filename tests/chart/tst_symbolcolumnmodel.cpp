// The symbol box's view of the offers: price changes do not reach it, symbol changes, new and
// removed rows do.

#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

#include "chart/symbolcolumnmodel.h"

class tst_symbolcolumnmodel : public QObject
{
    Q_OBJECT

private slots:
    void passesOnlyTheShownColumn();
};

void tst_symbolcolumnmodel::passesOnlyTheShownColumn()
{
    QStandardItemModel offers(0, 3);
    for (const char *name : {"EUR/USD", "AUD/USD", "USD/JPY"})
        offers.appendRow({new QStandardItem(QString::fromLatin1(name)), new QStandardItem("1.1"), new QStandardItem("1.2")});
    SymbolColumnModel symbols(0);
    symbols.setSourceModel(&offers);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&symbols);
    sorted.sort(0);
    QSignalSpy changed(&sorted, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(&sorted, &QAbstractItemModel::layoutChanged);

    // Prices change: the list hears nothing, though the values read through it are current.
    offers.setData(offers.index(1, 1), "1.3");
    offers.setData(offers.index(2, 2), "1.4");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(symbols.index(1, 1).data().toString(), QStringLiteral("1.3"));

    // The symbol itself changes: announced, and the order follows it.
    offers.setData(offers.index(1, 0), "ZAR/JPY");
    QCOMPARE(changed.count() + layout.count() > 0, true);
    QCOMPARE(sorted.index(2, 0).data().toString(), QStringLiteral("ZAR/JPY"));

    // Rows come and go as usual.
    offers.appendRow({new QStandardItem("CAD/JPY"), new QStandardItem("1"), new QStandardItem("1")});
    QCOMPARE(sorted.rowCount(), 4);
    QCOMPARE(sorted.index(0, 0).data().toString(), QStringLiteral("CAD/JPY"));
    offers.removeRow(0);
    QCOMPARE(sorted.rowCount(), 3);
}

QTEST_MAIN(tst_symbolcolumnmodel)
#include "tst_symbolcolumnmodel.moc"
