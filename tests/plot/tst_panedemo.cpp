// The pane demo: it runs headless, writes every picture it promises, none of them blank; the
// candlestick picture shows candles in the rising body colour of the default scheme, and the
// crosshair picture shows the cross, the measure and both axis cursor tags.

#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "core/chartcolorscheme.h"
#include "support/colorprobe.h"
#include "support/testpaths.h"

namespace {

QStringList expectedPictures()
{
    QStringList names = {QStringLiteral("pane.png"), QStringLiteral("crosshair-measure.png")};
    const char *types[] = {"candlestick", "ohlc", "area", "line", "hlc", "hl", "dot", "invisible",
                           "step", "heikinashi", "hollowcandlestick", "candlesticktrend",
                           "histogram", "coloredline", "realbody"};
    for (int i = 0; i < 15; ++i)
        names << QStringLiteral("charttype-%1-%2.png").arg(i, 2, 10, QLatin1Char('0')).arg(QLatin1String(types[i]));
    names << QStringLiteral("study-macd.png") << QStringLiteral("study-rsi.png") << QStringLiteral("study-stoch.png");
    return names;
}

// Share of the pixels that differ from the most common colour.
double inkShare(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (int n : qAsConst(counts))
        most = std::max(most, n);
    const int total = image.width() * image.height();
    return total ? double(total - most) / total : 0.0;
}

// Where the demo drags the measure, in the picture's pixels; the crosshair ends at `to`.
const QPoint kMeasureFrom(200, 420);
const QPoint kMeasureTo(560, 140);

} // namespace

class tst_panedemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picturesAreDrawn_data();
    void picturesAreDrawn();
    void candlesInRisingColour();
    void crossHairAndMeasure();
    void usage();

private:
    QTemporaryDir m_folder;
};

void tst_panedemo::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demo.start(testsupport::pathFromEnvironment("ORVANE_PANEDEMO_EXECUTABLE"), {m_folder.path()});
    QVERIFY2(demo.waitForFinished(120000), "the demo did not finish");
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 0);
}

void tst_panedemo::picturesAreDrawn_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : expectedPictures())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_panedemo::picturesAreDrawn()
{
    QFETCH(QString, name);
    QImage image(m_folder.filePath(name));
    QVERIFY2(!image.isNull(), qPrintable(name));
    QVERIFY(image.width() >= 500 && image.height() >= 200);
    // Axes, labels and grid alone cover a few per cent; a blank picture covers none.
    QVERIFY2(inkShare(image) > 0.01, qPrintable(QString::number(inkShare(image))));
}

void tst_panedemo::candlesInRisingColour()
{
    const QColor rising = ChartColorScheme(6).brush(0).color();
    QVERIFY(countPixels(QImage(m_folder.filePath(QStringLiteral("charttype-00-candlestick.png"))), rising) > 50);
    QVERIFY(countPixels(QImage(m_folder.filePath(QStringLiteral("pane.png"))), rising) > 50);
}

void tst_panedemo::crossHairAndMeasure()
{
    const QImage image(m_folder.filePath(QStringLiteral("crosshair-measure.png")));
    // The same pane without pointer: none of the probes below may find their colour there.
    const QImage still(m_folder.filePath(QStringLiteral("charttype-00-candlestick.png")));
    QVERIFY(!image.isNull() && !still.isNull());
    QCOMPARE(image.size(), still.size());
    const ChartColorScheme scheme(6);
    const QColor cross = scheme.pen(9).color();
    const QColor measure = scheme.brush(2).color();
    const QColor cursorTag = scheme.brush(3).color();
    const int w = image.width();
    const int h = image.height();

    // The cross's dashed lines through `to`, clear of the measure and its tracker text: a
    // column below it down to the time axis, a row left of it.
    const QRect column(kMeasureTo.x(), kMeasureTo.y() + 60, 1, h - 40 - kMeasureTo.y() - 60);
    const QRect row(0, kMeasureTo.y(), kMeasureTo.x() - 60, 1);
    QVERIFY2(countPixels(image, cross, column) > column.height() / 4, qPrintable(QString::number(countPixels(image, cross, column))));
    QVERIFY2(countPixels(image, cross, row) > row.width() / 4, qPrintable(QString::number(countPixels(image, cross, row))));
    QCOMPARE(countPixels(still, cross, column) + countPixels(still, cross, row), 0);

    // The measure line, 3 pixels wide: near every point along it. Rising candles share its
    // colour, so the still picture must miss it along most of the way.
    const auto alongMeasure = [&](const QImage &picture) {
        int hits = 0;
        for (int i = 1; i < 20; ++i) {
            const QPoint p = kMeasureFrom + (kMeasureTo - kMeasureFrom) * (i / 20.0);
            hits += countPixels(picture, measure, QRect(p.x(), p.y() - 2, 1, 5)) > 0;
        }
        return hits;
    };
    QCOMPARE(alongMeasure(image), 19);
    QVERIFY2(alongMeasure(still) < 10, qPrintable(QString::number(alongMeasure(still))));

    // The cursor tags: on the value axis at the right edge, level with `to`, and on the time
    // axis along the bottom edge, under `to`.
    const QRect valueTag(w - 50, kMeasureTo.y() - 8, 50, 17);
    const QRect timeTag(kMeasureTo.x() - 30, h - 16, 61, 16);
    QVERIFY2(countPixels(image, cursorTag, valueTag) > valueTag.width() * valueTag.height() / 4,
             qPrintable(QString::number(countPixels(image, cursorTag, valueTag))));
    QVERIFY2(countPixels(image, cursorTag, timeTag) > timeTag.width() * timeTag.height() / 4,
             qPrintable(QString::number(countPixels(image, cursorTag, timeTag))));
    QCOMPARE(countPixels(still, cursorTag, valueTag) + countPixels(still, cursorTag, timeTag), 0);
}

void tst_panedemo::usage()
{
    QProcess demo;
    demo.start(testsupport::pathFromEnvironment("ORVANE_PANEDEMO_EXECUTABLE"), QStringList());
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 2);
    QVERIFY(demo.readAllStandardError().contains("usage"));
}

QTEST_GUILESS_MAIN(tst_panedemo)
#include "tst_panedemo.moc"
