// The pane demo: it runs headless, writes every picture it promises, none of them blank, and
// the candlestick picture shows candles in the rising body colour of the default scheme.

#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "plot/chartcolorscheme.h"

namespace {

QStringList expectedPictures()
{
    QStringList names = {QStringLiteral("pane.png")};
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

int pixelsOf(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

} // namespace

class tst_panedemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picturesAreDrawn_data();
    void picturesAreDrawn();
    void candlesInRisingColour();
    void usage();

private:
    QTemporaryDir m_folder;
};

void tst_panedemo::initTestCase()
{
#ifndef ORVANE_PANEDEMO_EXECUTABLE
    QSKIP("the demo is not built");
#else
    QVERIFY(m_folder.isValid());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demo.start(QStringLiteral(ORVANE_PANEDEMO_EXECUTABLE), {m_folder.path()});
    QVERIFY2(demo.waitForFinished(120000), "the demo did not finish");
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 0);
#endif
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
    QVERIFY(pixelsOf(QImage(m_folder.filePath(QStringLiteral("charttype-00-candlestick.png"))), rising) > 50);
    QVERIFY(pixelsOf(QImage(m_folder.filePath(QStringLiteral("pane.png"))), rising) > 50);
}

void tst_panedemo::usage()
{
#ifdef ORVANE_PANEDEMO_EXECUTABLE
    QProcess demo;
    demo.start(QStringLiteral(ORVANE_PANEDEMO_EXECUTABLE), QStringList());
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 2);
    QVERIFY(demo.readAllStandardError().contains("usage"));
#endif
}

QTEST_GUILESS_MAIN(tst_panedemo)
#include "tst_panedemo.moc"
