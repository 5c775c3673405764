// The colour swatch files: a saved file loads back into the same sixteen slots (keys "000" to
// "015"), a short file fills the rest with white, a value that is not a colour gives black, a
// missing file leaves every slot white, and the defaults end in white.

#include <QColorDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "plot/defaultcolorswatches.h"

// Drives the swatch functions through QColorDialog's custom colours, which are static and so
// shared by the whole process. Each test therefore puts known colours in the slots before it reads
// them, and none needs another to have run first. Files go to a temporary directory that lasts as
// long as the test using it.
class tst_ColorSwatches : public QObject
{
    Q_OBJECT

private slots:
    void savedSwatchesLoadBackInOrder();
    void shortOrBadFiles();
    void defaultsEndInWhite();
};

void tst_ColorSwatches::savedSwatchesLoadBackInOrder()
{
    QCOMPARE(QColorDialog::customCount(), 16);
    QTemporaryDir dir;
    // Hues reach 15 * 22 = 330 and values 100 + 15 * 9 = 235, so each slot gets its own valid
    // colour and a swapped pair would show.
    for (int slot = 0; slot < 16; ++slot)
        QColorDialog::setCustomColor(slot, QColor::fromHsv(slot * 22, 200, 100 + slot * 9));
    const QString path = dir.filePath("swatches.ini");
    QVERIFY(saveColorSwatches(path));

    QSettings file(path, QSettings::IniFormat);
    file.beginGroup("swatches");
    QStringList keys;
    // Slot 7 becomes "007"; with equal widths the sorted keys come in slot order.
    for (int slot = 0; slot < 16; ++slot)
        keys << QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0'));
    QCOMPARE(file.childKeys(), keys);
    QCOMPARE(file.value("010").toString(), QColorDialog::customColor(10).name());
    QVERIFY(file.value("010").toString().contains(QRegularExpression("^#[0-9a-f]{6}$")));

    QVector<QColor> before;
    for (int slot = 0; slot < 16; ++slot)
        before << QColorDialog::customColor(slot);
    // Without other colours in the slots, a load that did nothing would pass.
    applyDefaultColorSwatches();
    QVERIFY(loadColorSwatches(path));
    for (int slot = 0; slot < 16; ++slot)
        QCOMPARE(QColorDialog::customColor(slot), before.at(slot));
}

void tst_ColorSwatches::shortOrBadFiles()
{
    QTemporaryDir dir;
    const QString three = dir.filePath("three.ini");
    {
        // The inner scope closes the file, so its text is on disk before the load.
        QFile file(three);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[swatches]\n000=#ff0000\n001=no colour\n002=#0000ff\n");
    }
    QVERIFY(loadColorSwatches(three));
    QCOMPARE(QColorDialog::customColor(0), QColor(Qt::red));
    QCOMPARE(QColorDialog::customColor(1), QColor(Qt::black));
    QCOMPARE(QColorDialog::customColor(2), QColor(Qt::blue));
    for (int slot = 3; slot < QColorDialog::customCount(); ++slot)
        QCOMPARE(QColorDialog::customColor(slot), QColor(Qt::white));

    // Colours other than white go in first, so white afterwards is the work of the failed load.
    applyDefaultColorSwatches();
    QVERIFY(!loadColorSwatches(dir.filePath("missing.ini")));
    for (int slot = 0; slot < QColorDialog::customCount(); ++slot)
        QCOMPARE(QColorDialog::customColor(slot), QColor(Qt::white));
}

void tst_ColorSwatches::defaultsEndInWhite()
{
    applyDefaultColorSwatches();
    // Indexes 0 to 14 take these fifteen; slot 15 is the one left over.
    QCOMPARE(defaultColorSwatches().size(), 15);
    QCOMPARE(QColorDialog::customColor(0), QColor("#0094FF"));
    QCOMPARE(QColorDialog::customColor(14), QColor("#0084D1"));
    QCOMPARE(QColorDialog::customColor(15), QColor(Qt::white));
}

QTEST_MAIN(tst_ColorSwatches)
#include "tst_colorswatches.moc"
