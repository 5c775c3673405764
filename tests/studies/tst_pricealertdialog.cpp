// The price alert dialog on the application's alert model: Ok on a new alert adds it at the
// top as the form shows it, editing keeps the alert's id and moves it to the top waiting
// again, "Delete" removes only an existing alert, and the level boxes take the symbol's step.
// The symbol list is the broker's instruments (sorted whatever their case) or, in the crypto
// build, the catalogue's symbols, whose entry names the feed as well.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#include "alertmodelrig.h"
#include "marketdata/itradingsession.h"
#include "studies/pricealertdialog.h"
#include "studies/pricealertmodel.h"
#include "support/candlestreamrig.h"
#include "support/sessioncapabilities.h"


using alerttest::alert;

namespace {

// A session whose symbol list is a table: the broker's instruments in column 1, or catalogue
// rows carrying their fx::ChartSymbol under Qt::UserRole + 1 in column 3.
class TableSession : public ITradingSession
{
public:
    cxdata::session::SessionState sessionState() const override { return {}; }
    bool isTablesLoaded() const override { return true; }
    // The interface asks for a mutable model from a const method, hence the cast. The table stays
    // a member of the session, so the session must outlive a dialog that lists it; the tests
    // declare it first for that reason.
    QAbstractItemModel *symbolTable() const override { return const_cast<QStandardItemModel *>(&table); }
    int symbolTableColumn() const override { return column; }
    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed("FXCM"); }

    // Appends one row and puts the item in the column the session reports. The row goes in empty
    // and gets its item afterwards, so a view or proxy on the table sees an insertion followed by
    // a data change, and a sorted list has to place the entry on the second.
    void addRow(const QString &text, const QVariant &chartSymbol = QVariant())
    {
        auto *item = new QStandardItem(text);
        // Broker rows pass no chart symbol, and their role then stays unset rather than holding an
        // empty symbol.
        if (chartSymbol.isValid())
            item->setData(chartSymbol, Qt::UserRole + 1);
        const int row = table.rowCount();
        table.setRowCount(row + 1);
        // Four columns cover both uses, column 1 and column 3, so the table has one shape
        // whichever is filled.
        table.setColumnCount(4);
        table.setItem(row, column, item);
    }

    QStandardItemModel table;
    // Set this before the first addRow(), which writes to it; a later change would leave the
    // earlier items in a column no longer reported.
    int column = 1;
};

// Reads the texts in the order the box shows them, so a comparison checks sorting as well as
// content.
QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class tst_pricealertdialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void okOnANewAlertAddsItAtTheTop();
    void editingKeepsTheIdAndWaitsAgain();
    void deleteRemovesOnlyAnExistingAlert();
    void levelStepFollowsTheSymbol_data();
    void levelStepFollowsTheSymbol();
    void brokerBuildListsAndSelectsInstruments();
    void relayEntrySetsSymbolAndFeed();

private:
    // Built anew for each test, because tests overwrite its services (capabilities, price history,
    // session) and those settings must not reach the next one.
    std::unique_ptr<alerttest::AlertModelRig> m_rig;
};

void tst_pricealertdialog::init()
{
    m_rig = std::make_unique<alerttest::AlertModelRig>();
    // One alert is already there, so a count starts at 1 and "at the top" means something: an
    // alert merely appended would land in row 1.
    m_rig->model->addAlarm(alert(QStringLiteral("EUR_USD"), QStringLiteral("OANDA")));
}

void tst_pricealertdialog::cleanup()
{
    m_rig.reset();
}

void tst_pricealertdialog::okOnANewAlertAddsItAtTheTop()
{
    // No setCurrentIndex() before accept(): that is what makes this a new alert instead of an
    // edit.
    PriceAlertDialog dialog(m_rig->services, nullptr);
    dialog.accept();
    QCOMPARE(m_rig->model->rowCount(), 2);
    const PriceAlertItem *item = m_rig->model->findAlarm(m_rig->model->index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
    QVERIFY(item);
    QCOMPARE(item->id.size(), 32);
    QVERIFY(!item->enabled);
    QCOMPARE(item->repeat, 0);
    // Side 3 is the bid and condition 0 is Above, as the evaluation table of the model test uses
    // them.
    QCOMPARE(int(item->y1), 3);
    QCOMPARE(item->condition, 0);
    // Without a session whose rows name their feed, a new alert is the broker's.
    QCOMPARE(item->dataFeed, QStringLiteral("FXCM"));
    QCOMPARE(dialog.currentIndex().row(), 0);
}

void tst_pricealertdialog::editingKeepsTheIdAndWaitsAgain()
{
    PriceAlertItem *fired = alert(QStringLiteral("GBP_USD"), QStringLiteral("OANDA"));
    // Status 1 shows as "T", so the "W" expected at the end can only come from the edit.
    fired->status = 1;
    fired->condition = 2;
    fired->y1 = 5;
    fired->y2 = 1.25;
    fired->y3 = 1.5;
    fired->repeat = 3;
    fired->comment = QStringLiteral("range");
    // The id is copied up front and the record looked up again after accept(), so the test does
    // not depend on the old pointer surviving the edit.
    const PriceAlertId id = fired->id;
    m_rig->model->addAlarm(fired);

    PriceAlertDialog dialog(m_rig->services, nullptr);
    // Row 1, since addAlarm() appended after the alert of init(); the move to row 0 can therefore
    // be seen.
    dialog.setCurrentIndex(m_rig->model->index(1, 0));
    QVERIFY(dialog.enabledBox()->isChecked());
    QCOMPARE(dialog.y2Box()->value(), 1.25);
    QCOMPARE(dialog.y3Box()->value(), 1.5);
    QCOMPARE(dialog.repeatBox()->value(), 3);
    QCOMPARE(dialog.commentBox()->toPlainText(), QStringLiteral("range"));
    QCOMPARE(dialog.selectedSymbol(), QStringLiteral("GBP_USD"));

    dialog.y2Box()->setValue(1.2);
    dialog.accept();
    // Still two rows: the edited alert replaces its old row and is not added beside it.
    QCOMPARE(m_rig->model->rowCount(), 2);
    const PriceAlertItem *item = m_rig->model->findAlarm(id);
    QVERIFY(item);
    QCOMPARE(m_rig->model->index(0, 0).data(PriceAlertModel::IdRole).toByteArray(), id);
    QCOMPARE(item->y2, 1.2);
    QCOMPARE(item->condition, 2);
    QCOMPARE(int(item->y1), 5);
    QCOMPARE(item->symbol, QStringLiteral("GBP_USD"));
    QCOMPARE(m_rig->model->index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));
}

void tst_pricealertdialog::deleteRemovesOnlyAnExistingAlert()
{
    {
        // The scope closes this dialog before the next one opens on the same model.
        PriceAlertDialog fresh(m_rig->services, nullptr);
        fresh.deleteButton()->click();
        QCOMPARE(m_rig->model->rowCount(), 1);
    }
    PriceAlertDialog existing(m_rig->services, nullptr);
    existing.setCurrentIndex(m_rig->model->index(0, 0));
    existing.deleteButton()->click();
    QCOMPARE(m_rig->model->rowCount(), 0);
}

void tst_pricealertdialog::levelStepFollowsTheSymbol_data()
{
    QTest::addColumn<cxdata::marketdata::SymbolAttributes>("attributes");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");

    QTest::newRow("point 0.01") << streamtest::exchangeAttributes() << 0.01 << 2;
    QTest::newRow("point 0.0001") << streamtest::fxcmAttributes() << 0.0001 << 4;
    cxdata::marketdata::SymbolAttributes half = streamtest::fxcmAttributes();
    // The step is the point value divided by the price scale: 5 / 100000 = 0.00005, which needs
    // five decimals, one more than the scale of a 0.0001 point.
    half.pointValue = 5;
    half.priceScale = 100000;
    QTest::newRow("point 0.00005") << half << 0.00005 << 5;
    // A scale of zero cannot be divided by, so the boxes must keep 0.000001 and six decimals.
    cxdata::marketdata::SymbolAttributes broken = streamtest::exchangeAttributes();
    broken.priceScale = 0;
    QTest::newRow("no scale keeps the default") << broken << 0.000001 << 6;
    // Starts again from good attributes, so that only the point value is wrong in the next two
    // rows.
    broken = streamtest::exchangeAttributes();
    broken.pointValue = 0;
    QTest::newRow("no point keeps the default") << broken << 0.000001 << 6;
    broken.pointValue = -1;
    QTest::newRow("negative point keeps the default") << broken << 0.000001 << 6;
}

void tst_pricealertdialog::levelStepFollowsTheSymbol()
{
    QFETCH(cxdata::marketdata::SymbolAttributes, attributes);
    QFETCH(double, step);
    QFETCH(int, decimals);
    // Declared before the dialog, so it is destroyed after it; the services hold only a pointer to
    // its mediator.
    streamtest::CandleStreamRig feeds(fx::DataFeed("GDAX"), attributes);
    m_rig->services.priceHistory = &feeds.mediator;
    m_rig->model->addAlarm(alert(streamtest::kSymbol, QStringLiteral("GDAX")));

    PriceAlertDialog dialog(m_rig->services, nullptr);
    dialog.setCurrentIndex(m_rig->model->index(1, 0));
    // The slot is called by its name, so renaming it still compiles and fails only here. The call
    // is direct within one thread, and the boxes can be read straight after.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onSymbolChanged"));
    QCOMPARE(dialog.y2Box()->singleStep(), step);
    QCOMPARE(dialog.y3Box()->decimals(), decimals);
}

void tst_pricealertdialog::brokerBuildListsAndSelectsInstruments()
{
    m_rig->services.capabilities = sessiontest::brokerCapabilities();
    TableSession session;
    // Given out of order and with one name in small letters: a plain comparison by character code
    // would put "eur/gbp" last, after "USD/JPY".
    for (const char *instrument : {"USD/JPY", "eur/gbp", "EUR/USD", "AUD/USD"})
        session.addRow(QString::fromLatin1(instrument));
    streamtest::CandleStreamRig feeds(fx::DataFeed("FXCM"), streamtest::fxcmAttributes(), false);
    // The level step checked below comes from these attributes, set for this one instrument.
    feeds.feed.setSymbolAttributes(QStringLiteral("EUR/USD"), streamtest::fxcmAttributes());
    m_rig->services.priceHistory = &feeds.mediator;
    m_rig->model->addAlarm(alert(QStringLiteral("EUR/USD"), QStringLiteral("FXCM")));

    PriceAlertDialog dialog(m_rig->services, &session);
    QCOMPARE(entries(dialog.symbolBox()), (QStringList{"AUD/USD", "eur/gbp", "EUR/USD", "USD/JPY"}));
    // Editing selects the alert's instrument, whose point size sets the level boxes.
    dialog.setCurrentIndex(m_rig->model->index(1, 0));
    QCOMPARE(dialog.symbolBox()->currentText(), QStringLiteral("EUR/USD"));
    QCOMPARE(dialog.y2Box()->singleStep(), 0.0001);
    QCOMPARE(dialog.y2Box()->decimals(), 4);
    // An instrument that comes later takes its place in the order.
    session.addRow(QStringLiteral("CAD/JPY"));
    // The dialog is already open, so the list must follow the table; "CAD/JPY" belongs between
    // "AUD/USD" and "eur/gbp".
    QCOMPARE(dialog.symbolBox()->itemText(1), QStringLiteral("CAD/JPY"));

    dialog.symbolBox()->setCurrentText(QStringLiteral("USD/JPY"));
    dialog.accept();
    const PriceAlertItem *item = m_rig->model->findAlarm(m_rig->model->index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
    QCOMPARE(item->chartSymbol(), fx::ChartSymbol(QStringLiteral("USD/JPY"), fx::DataFeed("FXCM")));
    // Changing the instrument is still an edit: the count stays at 2.
    QCOMPARE(m_rig->model->rowCount(), 2);
}

void tst_pricealertdialog::relayEntrySetsSymbolAndFeed()
{
    m_rig->services.capabilities = sessiontest::cryptoCapabilities();
    TableSession session;
    session.column = 3;
    // The text shown differs from the symbol, so symbol and feed have to be taken from the chart
    // symbol under the role.
    session.addRow(QStringLiteral("BTC-USD (GDAX)"), QVariant::fromValue(fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX"))));
    session.addRow(QStringLiteral("ETHBTC (BINANCE)"), QVariant::fromValue(fx::ChartSymbol(QStringLiteral("ETHBTC"), fx::DataFeed("BINANCE"))));
    // Here the session comes through the services and the dialog's second argument is null, the
    // reverse of the broker test.
    m_rig->services.session = &session;

    PriceAlertDialog dialog(m_rig->services, nullptr);
    dialog.symbolBox()->setCurrentIndex(1);
    dialog.enabledBox()->setChecked(true);
    // Set after the symbol, because a symbol can change the box's decimals and QDoubleSpinBox
    // rounds its value to them.
    dialog.y2Box()->setValue(0.05);
    dialog.repeatBox()->setValue(2);
    dialog.accept();
    const PriceAlertItem *item = m_rig->model->findAlarm(m_rig->model->index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
    QCOMPARE(item->chartSymbol(), fx::ChartSymbol(QStringLiteral("ETHBTC"), fx::DataFeed("BINANCE")));
    QVERIFY(item->enabled);
    QCOMPARE(item->y2, 0.05);
    QCOMPARE(item->repeat, 2);

    // An alert of the same symbol (as the alarm file gives it, strings of its own) finds its
    // entry by the chart symbol, not by the text.
    m_rig->model->insertAlarm(0, alert(QStringLiteral("ETH") + QStringLiteral("BTC"), QStringLiteral("BIN") + QStringLiteral("ANCE")));
    PriceAlertDialog edit(m_rig->services, nullptr);
    // Row 0 is the alert just inserted; the one saved by the first dialog has moved down to row 1.
    edit.setCurrentIndex(m_rig->model->index(0, 0));
    QCOMPARE(edit.symbolBox()->currentIndex(), 1);
    QCOMPARE(edit.selectedSymbol(), QStringLiteral("ETHBTC"));
}

// The dialogs are widgets and need the QApplication this macro creates; the guiless variant used
// for the model test would not do.
QTEST_MAIN(tst_pricealertdialog)
#include "tst_pricealertdialog.moc"
