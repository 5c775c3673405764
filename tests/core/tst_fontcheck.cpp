// The check of fonts from outside: a sound font passes unchanged, and each unsound size,
// family or weight (as a stream from a file holds them, which Qt's setters cannot make) is
// replaced by the application font's and named, the rest of the font kept.

#include <QFont>
#include <QtTest>

#include <cmath>
#include <limits>

#include "core/fontcheck.h"
#include "support/streamedfont.h"

using cxdata::soundFont;
using testsupport::streamedFont;

class tst_fontcheck : public QObject
{
    Q_OBJECT

private slots:
    void soundFontsPass_data();
    void soundFontsPass();
    void unsoundValuesAreReplaced_data();
    void unsoundValuesAreReplaced();
    void axisFontTextIsChecked();
};

void tst_fontcheck::soundFontsPass_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("application font") << QFont();
    QTest::newRow("text tool's largest") << QFont(QStringLiteral("Sans"), 99);
    QFont pixels(QStringLiteral("Serif"));
    pixels.setPixelSize(13);
    pixels.setWeight(QFont::Black);
    QTest::newRow("pixel size, black") << pixels;
    QFont tiny;
    tiny.setPointSizeF(0.5);
    QTest::newRow("half a point") << tiny;
    QTest::newRow("streamed, at the bounds") << streamedFont(QString(256, QLatin1Char('f')), 1000.0, -1, 99);
    QTest::newRow("streamed pixels, at the bound") << streamedFont(QStringLiteral("Sans"), -1.0, 1000, 0);
}

void tst_fontcheck::soundFontsPass()
{
    QFETCH(QFont, font);
    QStringList mended;
    const QFont checked = soundFont(font, &mended);
    QCOMPARE(mended, QStringList());
    QCOMPARE(checked, font);
    QCOMPARE(checked.pointSizeF(), font.pointSizeF());
    QCOMPARE(checked.pixelSize(), font.pixelSize());
}

void tst_fontcheck::unsoundValuesAreReplaced_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("expected");
    const QStringList size{QStringLiteral("font size")};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // What a chart file that crashed the program's painting held.
    QTest::newRow("shifted family") << streamedFont(QStringLiteral("Sa"), -3.1e105, -707406379) << size;
    QTest::newRow("both sizes unset") << streamedFont(QStringLiteral("Sans"), -1.0, -1) << size;
    QTest::newRow("points NaN") << streamedFont(QStringLiteral("Sans"), nan, -1) << size;
    QTest::newRow("points infinite") << streamedFont(QStringLiteral("Sans"), inf, -1) << size;
    QTest::newRow("points 1e9") << streamedFont(QStringLiteral("Sans"), 1e9, -1) << size;
    QTest::newRow("points negative") << streamedFont(QStringLiteral("Sans"), -12.0, -1) << size;
    QTest::newRow("points zero") << streamedFont(QStringLiteral("Sans"), 0.0, -1) << size;
    QTest::newRow("pixels 2^31 - 1") << streamedFont(QStringLiteral("Sans"), -1.0, 2147483647) << size;
    QTest::newRow("pixels 1001") << streamedFont(QStringLiteral("Sans"), -1.0, 1001) << size;
    QTest::newRow("pixels -5") << streamedFont(QStringLiteral("Sans"), -1.0, -5) << size;
    // A sound pixel size beside a point size that is not one.
    QTest::newRow("pixels sound, points NaN") << streamedFont(QStringLiteral("Sans"), nan, 12) << size;
    QTest::newRow("points sound, pixels 1e6") << streamedFont(QStringLiteral("Sans"), 10.0, 1000000) << size;
    QTest::newRow("family of 257") << streamedFont(QString(257, QLatin1Char('f')), 10.0, -1)
                                   << QStringList{QStringLiteral("font family")};
    QTest::newRow("weight 100") << streamedFont(QStringLiteral("Sans"), 10.0, -1, 100)
                                << QStringList{QStringLiteral("font weight")};
    QTest::newRow("weight 255") << streamedFont(QStringLiteral("Sans"), 10.0, -1, 255)
                                << QStringList{QStringLiteral("font weight")};
    QTest::newRow("all of it") << streamedFont(QString(100000, QLatin1Char('x')), nan, 0, 120)
                               << QStringList{QStringLiteral("font size"), QStringLiteral("font family"),
                                              QStringLiteral("font weight")};
}

void tst_fontcheck::unsoundValuesAreReplaced()
{
    QFETCH(QFont, font);
    QFETCH(QStringList, expected);
    QStringList mended;
    const QFont checked = soundFont(font, &mended);
    QCOMPARE(mended, expected);

    // What was replaced is the application font's; the rest stays.
    const QFont fallback;
    QVERIFY(cxdata::hasSoundFontSize(checked));
    if (expected.contains(QStringLiteral("font size"))) {
        QCOMPARE(checked.pointSizeF(), fallback.pointSizeF());
        QCOMPARE(checked.pixelSize(), fallback.pixelSize());
    } else {
        QCOMPARE(checked.pointSizeF(), font.pointSizeF());
    }
    QCOMPARE(checked.family(), expected.contains(QStringLiteral("font family")) ? fallback.family() : font.family());
    QCOMPARE(checked.weight(), expected.contains(QStringLiteral("font weight")) ? int(QFont::Normal) : font.weight());
    QCOMPARE(checked.styleHint(), font.styleHint());
    QCOMPARE(checked.italic(), font.italic());

    // Checked once more, nothing is left to replace.
    QStringList again;
    QCOMPARE(soundFont(checked, &again), checked);
    QCOMPARE(again, QStringList());
}

// A chart file keeps its axis fonts as QFont::toString's text, which QFont::fromString takes
// with any point size or pixel size and a family of any length.
void tst_fontcheck::axisFontTextIsChecked()
{
    QFont font;
    QVERIFY(font.fromString(QStringLiteral("Sans,1e300,-1,5,50,0,0,0,0,0")));
    QStringList mended;
    QVERIFY(cxdata::hasSoundFontSize(soundFont(font, &mended)));
    QCOMPARE(mended, QStringList{QStringLiteral("font size")});

    QVERIFY(font.fromString(QStringLiteral("Sans,-1,2147483647,5,50,0,0,0,0,0")));
    mended.clear();
    QVERIFY(cxdata::hasSoundFontSize(soundFont(font, &mended)));
    QCOMPARE(mended, QStringList{QStringLiteral("font size")});
}

QTEST_MAIN(tst_fontcheck)
#include "tst_fontcheck.moc"
