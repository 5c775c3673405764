// The alert table of the tables dock over the application's alert model: it lists the
// model's rows with a "Delete" button column after them, says so when there are none, a click
// on a row's "Delete" removes that alert while clicks elsewhere change nothing, and the
// context menu and a double click lead to the alert dialog.

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>

#include "alertmodelrig.h"
#include "studies/pricealertdialog.h"
#include "studies/pricealertmodel.h"
#include "studies/pricealertproxymodel.h"
#include "studies/pricealerttablewidget.h"
#include "widgets/tableview.h"

using alerttest::alert;

namespace {

// Gives the cell's rectangle in viewport coordinates, so its centre can be passed straight to a
// click on view->viewport(). The rectangle may lie outside the visible part when the view is
// scrolled; a caller that clicks must make sure the cell is in sight.
QRect cellRect(TableView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column));
}

} // namespace

// The test functions share nothing but m_rig, which is renewed around each function and each data
// row. Every table is a local of its test, so it is gone before cleanup() frees the services it
// was built from.
class tst_pricealerttable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheModelsRows();
    void deleteColumnRemovesTheAlert_data();
    void deleteColumnRemovesTheAlert();
    void contextMenuOffersWhatThePlaceAllows_data();
    void contextMenuOffersWhatThePlaceAllows();
    void doubleClickEditsTheRow();
    void checkBoxTogglesTheAlertInPlace();

private:
    // Set only between init() and cleanup(). It owns the rig through which the tests reach the
    // alert model and the services for the table.
    std::unique_ptr<alerttest::AlertModelRig> m_rig;
};

void tst_pricealerttable::init()
{
    // Qt Test calls this before each data row too, so an alert deleted in one row of a data-driven
    // test is not missing in the next.
    m_rig = std::make_unique<alerttest::AlertModelRig>();
}

void tst_pricealerttable::cleanup()
{
    m_rig.reset();
}

void tst_pricealerttable::showsTheModelsRows()
{
    PriceAlertTableWidget table(m_rig->services, nullptr);
    table.resize(900, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    TableView *view = table.view();
    // Focus given to the dock's widget has to end up in the view, or the keyboard would not reach
    // the rows.
    QCOMPARE(table.focusProxy(), view);
    QVERIFY(view->placeholderLabel()->isVisible());
    QCOMPARE(view->placeholderText(), QStringLiteral("<big>No price alerts</big>"));

    // The alerts are added after the table is shown, which proves that the view and its
    // placeholder follow the model's changes and do not just read it once.
    m_rig->model->addAlarm(alert(QStringLiteral("BTC-USD"), QStringLiteral("GDAX")));
    m_rig->model->addAlarm(alert(QStringLiteral("EUR/USD"), QStringLiteral("FXCM")));
    QVERIFY(!view->placeholderLabel()->isVisible());
    QCOMPARE(view->model()->rowCount(), 2);
    // The model's own columns are 0 to 10; the button column comes after them as 11.
    QCOMPARE(view->model()->columnCount(), 12);
    QCOMPARE(view->model()->headerData(11, Qt::Horizontal).toString(), QStringLiteral("Delete"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Symbol"));
    QCOMPARE(view->model()->index(1, 1).data().toString(), QStringLiteral("EUR/USD"));
    QCOMPARE(view->model()->index(1, 11).data().toString(), QStringLiteral("Delete"));
    // The button column is not a value: nothing to select or edit, and no check box.
    QCOMPARE(view->model()->flags(view->model()->index(0, 11)), Qt::ItemIsEnabled);
    QVERIFY(!view->model()->index(0, 11).data(Qt::CheckStateRole).isValid());

    // Row 0 twice: after the first removal the second alert moves up to row 0, so the second call
    // empties the model and the placeholder must return.
    m_rig->model->removeAlarmAt(0);
    m_rig->model->removeAlarmAt(0);
    QVERIFY(view->placeholderLabel()->isVisible());
}

void tst_pricealerttable::deleteColumnRemovesTheAlert_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("symbolsLeft");

    // Column 10 is the last one before the button, so it catches a click test that is off by one;
    // column 1 stands for an ordinary cell.
    QTest::newRow("delete column") << 11 << QStringList{"A", "C"};
    QTest::newRow("symbol column") << 1 << QStringList{"A", "B", "C"};
    QTest::newRow("comment column") << 10 << QStringList{"A", "B", "C"};
}

// Clicks in the middle row of three, so that a wrong row shows in the result: removing the first
// would leave B and C, the last A and B.
void tst_pricealerttable::deleteColumnRemovesTheAlert()
{
    QFETCH(int, column);
    QFETCH(QStringList, symbolsLeft);

    for (const char *symbol : {"A", "B", "C"})
        m_rig->model->addAlarm(alert(QString::fromLatin1(symbol), QStringLiteral("GDAX")));
    PriceAlertTableWidget table(m_rig->services, nullptr);
    table.resize(1200, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    TableView *view = table.view();
    // Has to come before the click: the last columns may lie beyond the right edge, and a click
    // outside the viewport would not hit the cell.
    view->scrollTo(view->model()->index(1, column));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect(view, 1, column).center());

    // Read from the alert model and not from the view, so that a row merely hidden in the table
    // would not pass as removed.
    QStringList symbols;
    for (int row = 0; row < m_rig->model->rowCount(); ++row)
        symbols << m_rig->model->index(row, PriceAlertModel::SymbolColumn).data().toString();
    QCOMPARE(symbols, symbolsLeft);
}

void tst_pricealerttable::contextMenuOffersWhatThePlaceAllows_data()
{
    QTest::addColumn<bool>("onRow");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("on a row") << true << QStringList{"Add Alarm", "Remove Alarm", "Edit Alarm"};
    QTest::newRow("empty space") << false << QStringList{"Add Alarm"};
}

void tst_pricealerttable::contextMenuOffersWhatThePlaceAllows()
{
    QFETCH(bool, onRow);
    QFETCH(QStringList, entries);
    m_rig->model->addAlarm(alert(QStringLiteral("A"), QStringLiteral("GDAX")));
    PriceAlertTableWidget table(m_rig->services, nullptr);
    table.resize(900, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    TableView *view = table.view();
    // With a single alert, a point 10 pixels above the lower edge of the viewport lies below the
    // last row.
    const QPoint local = onRow ? cellRect(view, 0, 1).center() : QPoint(20, view->viewport()->height() - 10);
    const QPoint global = view->viewport()->mapToGlobal(local);

    QStringList texts;
    // Queued before the event is sent. It can run only when an event loop turns, and that is the
    // menu's own loop inside sendEvent(): texts is compared right after that call returns.
    QTimer::singleShot(0, this, [&texts] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                texts << action->text().remove(QLatin1Char('&'));
            // "Remove Alarm" when offered, else nothing.
            if (menu->actions().size() > 1)
                menu->actions().at(1)->trigger();
            // Triggering an action from code does not close the popup; without this the menu's
            // loop would keep sendEvent() from returning.
            menu->close();
        }
    });
    // The event goes to the table widget and not to its view, hence the position mapped into the
    // table's coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, table.mapFromGlobal(global), global);
    QApplication::sendEvent(&table, &event);
    QCOMPARE(texts, entries);
    QCOMPARE(m_rig->model->rowCount(), onRow ? 0 : 1);
}

void tst_pricealerttable::doubleClickEditsTheRow()
{
    m_rig->model->addAlarm(alert(QStringLiteral("A"), QStringLiteral("GDAX")));
    m_rig->model->addAlarm(alert(QStringLiteral("B"), QStringLiteral("GDAX")));
    PriceAlertTableWidget table(m_rig->services, nullptr);
    // Calls the slot by its name, so renaming it or changing its argument makes invokeMethod()
    // return false here. The index is taken from the view's model, in a column other than
    // "Delete".
    QVERIFY(QMetaObject::invokeMethod(&table, "tableDoubleClicked",
                                      Q_ARG(QModelIndex, table.view()->model()->index(1, 10))));
    // The dialog is a child of the table and already visible when the slot has returned, so it
    // does not block its caller.
    auto *dialog = table.findChild<PriceAlertDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->currentIndex().row(), 1);
    QCOMPARE(dialog->selectedSymbol(), QStringLiteral("B"));
}

void tst_pricealerttable::checkBoxTogglesTheAlertInPlace()
{
    PriceAlertItem *item = alert(QStringLiteral("A"), QStringLiteral("GDAX"));
    m_rig->model->addAlarm(item);
    PriceAlertTableWidget table(m_rig->services, nullptr);
    table.resize(900, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    TableView *view = table.view();
    QSignalSpy updated(m_rig->model, &PriceAlertModel::priceAlertUpdated);

    // The check box sits at the left of its cell, as the style places it.
    QStyleOptionViewItem option;
    // initFrom() also sets the rectangle to that of the whole view, so the cell's rectangle has to
    // be assigned after it. Without the check indicator feature the style would reserve no place
    // for the box.
    option.initFrom(view);
    option.rect = cellRect(view, 0, PriceAlertModel::EnabledColumn);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QPoint box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QVERIFY(!item->enabled);
    QCOMPARE(updated.count(), 1);
    // The second click on the same spot switches the alert back on, and no dialog may appear: two
    // clicks on the box must not count as a request to edit.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QVERIFY(item->enabled);
    QVERIFY(!table.findChild<PriceAlertDialog *>());
    QCOMPARE(m_rig->model->rowCount(), 1);
}

QTEST_MAIN(tst_pricealerttable)
#include "tst_pricealerttable.moc"
