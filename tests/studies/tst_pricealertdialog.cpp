// The price alert dialog on the application's alert model: Ok on a new alert adds it at the
// top as the form shows it, editing keeps the alert's id and moves it to the top waiting
// again, "Delete" removes only an existing alert, and the level boxes take the symbol's step.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

#include "alertmodelrig.h"
#include "app/facade/appcore.h"
#include "studies/pricealertdialog.h"
#include "studies/pricealertmodel.h"
#include "support/candlestreamrig.h"


using alerttest::alert;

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

private:
    std::unique_ptr<alerttest::AlertModelRig> m_rig;
};

void tst_pricealertdialog::init()
{
    AppCore::setBrokerType(BrokerType::Oanda);
    m_rig = std::make_unique<alerttest::AlertModelRig>();
    m_rig->model->addAlarm(alert(QStringLiteral("EUR_USD"), QStringLiteral("OANDA")));
}

void tst_pricealertdialog::cleanup()
{
    m_rig.reset();
    AppCore::setBrokerType(BrokerType::Unset);
}

void tst_pricealertdialog::okOnANewAlertAddsItAtTheTop()
{
    PriceAlertDialog dialog(nullptr);
    dialog.accept();
    QCOMPARE(m_rig->model->rowCount(), 2);
    const PriceAlertItem *item = m_rig->model->findAlarm(m_rig->model->index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
    QVERIFY(item);
    QCOMPARE(item->id.size(), 32);
    QVERIFY(!item->enabled);
    QCOMPARE(item->repeat, 0);
    QCOMPARE(int(item->y1), 3);
    QCOMPARE(item->condition, 0);
    QCOMPARE(item->dataFeed, QStringLiteral("OANDA"));
    QCOMPARE(dialog.currentIndex().row(), 0);
}

void tst_pricealertdialog::editingKeepsTheIdAndWaitsAgain()
{
    PriceAlertItem *fired = alert(QStringLiteral("GBP_USD"), QStringLiteral("OANDA"));
    fired->status = 1;
    fired->condition = 2;
    fired->y1 = 5;
    fired->y2 = 1.25;
    fired->y3 = 1.5;
    fired->repeat = 3;
    fired->comment = QStringLiteral("range");
    const PriceAlertId id = fired->id;
    m_rig->model->addAlarm(fired);

    PriceAlertDialog dialog(nullptr);
    dialog.setCurrentIndex(m_rig->model->index(1, 0));
    QVERIFY(dialog.enabledBox()->isChecked());
    QCOMPARE(dialog.y2Box()->value(), 1.25);
    QCOMPARE(dialog.y3Box()->value(), 1.5);
    QCOMPARE(dialog.repeatBox()->value(), 3);
    QCOMPARE(dialog.commentBox()->toPlainText(), QStringLiteral("range"));
    QCOMPARE(dialog.selectedSymbol(), QStringLiteral("GBP_USD"));

    dialog.y2Box()->setValue(1.2);
    dialog.accept();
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
        PriceAlertDialog fresh(nullptr);
        fresh.deleteButton()->click();
        QCOMPARE(m_rig->model->rowCount(), 1);
    }
    PriceAlertDialog existing(nullptr);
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
    cxdata::marketdata::SymbolAttributes broken = streamtest::exchangeAttributes();
    broken.priceScale = 0;
    QTest::newRow("no scale keeps the default") << broken << 0.000001 << 6;
}

void tst_pricealertdialog::levelStepFollowsTheSymbol()
{
    QFETCH(cxdata::marketdata::SymbolAttributes, attributes);
    QFETCH(double, step);
    QFETCH(int, decimals);
    streamtest::CandleStreamRig feeds(fx::DataFeed("GDAX"), attributes);
    m_rig->core->setMediators(&feeds.mediator, nullptr, nullptr);
    m_rig->model->addAlarm(alert(streamtest::kSymbol, QStringLiteral("GDAX")));

    PriceAlertDialog dialog(nullptr);
    dialog.setCurrentIndex(m_rig->model->index(1, 0));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onSymbolChanged"));
    QCOMPARE(dialog.y2Box()->singleStep(), step);
    QCOMPARE(dialog.y3Box()->decimals(), decimals);
    m_rig->core->setMediators(nullptr, nullptr, nullptr);
}

QTEST_MAIN(tst_pricealertdialog)
#include "tst_pricealertdialog.moc"
