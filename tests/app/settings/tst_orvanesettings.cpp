/*
 * Drives the application settings object mostly through Qt's property system, so one data table
 * can check the starting value, the setter and the change signal of each listed property. Two
 * settings reach beyond the object: the magnet flag lives in the chart library and the locale
 * becomes the process-wide default. The cleanup step therefore puts both back after every test,
 * and the tests rely on that to start from the same state.
 */
#include <QLocale>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

#include "app/settings/orvanesettings.h"
#include "core/chartmagnet.h"

using cxdata::marketdata::DataIntervalType;

class tst_orvanesettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void constructedValues_data();
    void constructedValues();
    void setterSignalsOnlyChanges_data();
    void setterSignalsOnlyChanges();
    void magnetIsTheChartLibraryFlag();
    void nanFontSizeIsAlwaysSignalled();
    void localeBecomesTheDefaultLocale();
    void quotesCountPerUnit();
};

// Creating a new OrvaneSettings does not isolate tests from each other, because these two values
// are global. Without the reset, a test that turned the magnet off would make the "magnetEnabled"
// row of constructedValues depend on the order of the tests.
void tst_orvanesettings::cleanup()
{
    setChartMagnetEnabled(true);
    QLocale::setDefault(QLocale::c());
}

void tst_orvanesettings::constructedValues_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("locale") << "locale" << QVariant(QString());
    QTest::newRow("stayInDrawingMode") << "stayInDrawingMode" << QVariant(true);
    QTest::newRow("magnetEnabled") << "magnetEnabled" << QVariant(true);
    QTest::newRow("autosave") << "autosave" << QVariant(false);
    QTest::newRow("saveInterval") << "saveInterval" << QVariant(10);
    QTest::newRow("autoloadWorkspace") << "autoloadWorkspace" << QVariant(false);
    QTest::newRow("fontSize") << "fontSize" << QVariant(0.0);
    QTest::newRow("enablePriceStreamServer") << "enablePriceStreamServer" << QVariant(false);
    // fromValue<ushort> gives the variant the type ushort, while a plain QVariant(1) would hold an
    // int.
    QTest::newRow("priceStreamServerPort") << "priceStreamServerPort" << QVariant::fromValue<ushort>(1);
}

void tst_orvanesettings::constructedValues()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    OrvaneSettings settings;
    // Reading a name that is not a property yields an invalid variant, so a renamed property fails
    // here instead of passing unnoticed.
    QCOMPARE(settings.property(property.toLatin1().constData()), expected);
}

// Every property: a new value is stored and signalled once with that value; the same value
// again changes nothing and signals nothing.
void tst_orvanesettings::setterSignalsOnlyChanges_data()
{
    // Each value has to differ from the one in constructedValues_data. Otherwise the first write
    // would change nothing and the expected signal would not come.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("locale") << "locale" << QVariant(QStringLiteral("de_DE"));
    QTest::newRow("stayInDrawingMode") << "stayInDrawingMode" << QVariant(false);
    QTest::newRow("magnetEnabled") << "magnetEnabled" << QVariant(false);
    QTest::newRow("autosave") << "autosave" << QVariant(true);
    QTest::newRow("saveInterval") << "saveInterval" << QVariant(25);
    QTest::newRow("autoloadWorkspace") << "autoloadWorkspace" << QVariant(true);
    QTest::newRow("fontSize") << "fontSize" << QVariant(11.5);
    QTest::newRow("enablePriceStreamServer") << "enablePriceStreamServer" << QVariant(true);
    QTest::newRow("priceStreamServerPort") << "priceStreamServerPort" << QVariant::fromValue<ushort>(5000);
}

void tst_orvanesettings::setterSignalsOnlyChanges()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    OrvaneSettings settings;
    const QMetaObject *meta = settings.metaObject();
    // An unknown name gives index -1 and with it an invalid QMetaProperty, which the next check
    // reports before it is used.
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property.toLatin1().constData()));
    QVERIFY(metaProperty.isValid());
    QVERIFY(metaProperty.hasNotifySignal());
    // The spy takes the notify signal from the property's own metadata, so the test also confirms
    // that the declared signal is the one the setter emits.
    QSignalSpy spy(&settings, metaProperty.notifySignal());

    QVERIFY(metaProperty.write(&settings, value));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0), value);
    QCOMPARE(metaProperty.read(&settings), value);

    QVERIFY(metaProperty.write(&settings, value));
    QCOMPARE(spy.count(), 1);
}

void tst_orvanesettings::magnetIsTheChartLibraryFlag()
{
    OrvaneSettings settings;
    QSignalSpy spy(&settings, &OrvaneSettings::magnetEnabledChanged);

    // Changes the flag behind the settings object's back. The getter must follow, which a copy
    // stored in the object would not do.
    setChartMagnetEnabled(false);
    QCOMPARE(settings.magnetEnabled(), false);
    // Already off in the chart library: nothing to change, nothing to signal.
    settings.setMagnetEnabled(false);
    QCOMPARE(spy.count(), 0);

    settings.setMagnetEnabled(true);
    QCOMPARE(chartMagnetEnabled(), true);
    QCOMPARE(spy.count(), 1);

    // Two settings objects see one flag.
    OrvaneSettings other;
    // Turning the flag off through the second object is seen by the first, although nothing
    // connects the two directly.
    other.setMagnetEnabled(false);
    QCOMPARE(settings.magnetEnabled(), false);
}

void tst_orvanesettings::nanFontSizeIsAlwaysSignalled()
{
    OrvaneSettings settings;
    QSignalSpy spy(&settings, &OrvaneSettings::fontSizeChanged);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    settings.setFontSize(nan);
    // NaN compares unequal to itself, so the usual test for a change is true on the second call as
    // well and a second signal follows.
    settings.setFontSize(nan);
    QCOMPARE(spy.count(), 2);
}

void tst_orvanesettings::localeBecomesTheDefaultLocale()
{
    OrvaneSettings settings;
    settings.setLocale(QStringLiteral("de_DE"));
    // A default-constructed QLocale takes the process-wide default, so this reads what setLocale()
    // installed and not a value kept in the settings.
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    // An empty name stands for the system's locale. It does not leave the earlier de_DE in place.
    settings.setLocale(QString());
    QCOMPARE(QLocale().name(), QLocale::system().name());
}

void tst_orvanesettings::quotesCountPerUnit()
{
    OrvaneSettings settings;
    // A unit that was never set reads as 0. Tick still does at the end, so storing counts for
    // Minute and Day does not spill over to other units.
    QCOMPARE(settings.quotesCount(DataIntervalType::Minute), 0);
    settings.setQuotesCount(DataIntervalType::Minute, 300);
    settings.setQuotesCount(DataIntervalType::Day, 1200);
    QCOMPARE(settings.quotesCount(DataIntervalType::Minute), 300);
    QCOMPARE(settings.quotesCount(DataIntervalType::Day), 1200);
    QCOMPARE(settings.quotesCount(DataIntervalType::Tick), 0);
}

QTEST_GUILESS_MAIN(tst_orvanesettings)
#include "tst_orvanesettings.moc"
