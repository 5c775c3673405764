/*
 * Checks the settings page that keeps one bar count per interval unit, from second to year. The
 * tests cover the widgets the page builds and the path of a count from OrvaneSettings into its
 * spin box and back. Values cross only when loadSettings() or saveSettings() is called, so the
 * tests set one side, call one of these, then read the other side.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTest>

#include "app/options/datarangesettingspage.h"
#include "app/settings/orvanesettings.h"

using cxdata::marketdata::DataIntervalType;

namespace {

// Second to Year, the page's rows.
const QList<DataIntervalType> &units()
{
    // Built on the first call and shared afterwards. The order matters: form() pairs these entries
    // with its row names by index.
    static const QList<DataIntervalType> list = {
        DataIntervalType::Second, DataIntervalType::Minute, DataIntervalType::Hour,    DataIntervalType::Day,
        DataIntervalType::Week,   DataIntervalType::Month,  DataIntervalType::Quarter, DataIntervalType::Year,
    };
    return list;
}

} // namespace

class tst_datarangesettingspage : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void loadAndSaveEachUnit();
    void zeroIsStored();
};

void tst_datarangesettingspage::form()
{
    OrvaneSettings settings;
    DataRangeSettingsPage page(&settings);
    QCOMPARE(page.objectName(), QStringLiteral("DataRangeSettingsPage"));
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    auto *group = page.findChild<QGroupBox *>();
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Data Range"));

    // Same order as units(), so index 3 pairs "day" with Day and looks for "dayBars" and
    // "dayDataRangeType".
    const QStringList names = {QStringLiteral("second"), QStringLiteral("minute"), QStringLiteral("hour"),
                               QStringLiteral("day"),    QStringLiteral("week"),   QStringLiteral("month"),
                               QStringLiteral("quarter"), QStringLiteral("year")};
    for (int row = 0; row < names.size(); ++row) {
        auto *spin = page.findChild<QSpinBox *>(names.at(row) + QStringLiteral("Bars"));
        auto *combo = page.findChild<QComboBox *>(names.at(row) + QStringLiteral("DataRangeType"));
        QVERIFY2(spin && combo, qPrintable(names.at(row)));
        QCOMPARE(spin, page.barsSpinBox(units().at(row)));
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 600);
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("Bars"));
        QCOMPARE(combo->itemData(0), QVariant(0));
    }
    // Tick has no row, and asking for it gives null.
    QVERIFY(!page.barsSpinBox(DataIntervalType::Tick));
}

void tst_datarangesettingspage::loadAndSaveEachUnit()
{
    OrvaneSettings settings;
    for (int i = 0; i < units().size(); ++i)
        settings.setQuotesCount(units().at(i), 10 * (i + 1));
    // Tick gets a count too, to prove at the end that saving leaves a unit without a row alone.
    settings.setQuotesCount(DataIntervalType::Tick, 77);

    DataRangeSettingsPage page(&settings);
    // Loading replaces whatever the page showed.
    page.barsSpinBox(DataIntervalType::Day)->setValue(5);
    page.loadSettings();
    for (int i = 0; i < units().size(); ++i)
        QCOMPARE(page.barsSpinBox(units().at(i))->value(), 10 * (i + 1));

    // The new values run from 500 for Second to 493 for Year, all different from the loaded ones
    // and below the maximum of 600.
    for (int i = 0; i < units().size(); ++i)
        page.barsSpinBox(units().at(i))->setValue(500 - i);
    // An edit alone must not reach the settings: Second still holds the 10 set above.
    QCOMPARE(settings.quotesCount(DataIntervalType::Second), 10);
    page.saveSettings();
    for (int i = 0; i < units().size(); ++i)
        QCOMPARE(settings.quotesCount(units().at(i)), 500 - i);
    QCOMPARE(settings.quotesCount(DataIntervalType::Tick), 77);
}

void tst_datarangesettingspage::zeroIsStored()
{
    OrvaneSettings settings;
    settings.setQuotesCount(DataIntervalType::Minute, 300);
    DataRangeSettingsPage page(&settings);
    page.loadSettings();
    // Zero is a real value here: it has to overwrite the stored 300, not be skipped as unset.
    page.barsSpinBox(DataIntervalType::Minute)->setValue(0);
    page.saveSettings();
    QCOMPARE(settings.quotesCount(DataIntervalType::Minute), 0);
}

QTEST_MAIN(tst_datarangesettingspage)
#include "tst_datarangesettingspage.moc"
