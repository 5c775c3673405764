// The study editor on a real X server at 1400x700: a momentum study typed into the editor and
// evaluated on the editor's own chart, fed 300 five-minute bars by a test feed. The study's
// pane must show under the prices with its curve in the first swatch colour, and the output
// view must say the study is attached. The picture is written as study-editor.png
// (ORVANE_SCREENSHOT_DIR, else the working folder).

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QTextEdit>

#include "app/facade/appservices.h"
#include "chart/qtachartchart.h"
#include "plot/indicatorplot.h"
#include "scripting/qjsedit.h"
#include "scripting/scriptindicatoreditor.h"
#include "support/candlestreamrig.h"
#include "support/colorprobe.h"

namespace {

const char *const Momentum =
    "// Momentum: the close against the close n bars before\n"
    "var obj = {\n"
    "  name: \"Momentum\",\n"
    "  curves: [{ title: \"Momentum\" }],\n"
    "  parameters: [{ name: \"Period\", defaultValue: 14 }],\n"
    "  exec: function() {\n"
    "    var n = parseInt(obj.parameters[0].value) || 14;\n"
    "    var close = Plot.close();\n"
    "    var out = [];\n"
    "    for (var i = close.length - 1; i >= n; --i)\n"
    "      out.push(close[i] - close[i - n] + 2 * Math.sin(i / 7));\n"
    "    debug(\"bars: \" + close.length);\n"
    "    return [out];\n"
    "  }\n"
    "};\n";

} // namespace

class tst_StudyEditorScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void momentumStudyOnItsChart();
};

void tst_StudyEditorScreenshot::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
}

void tst_StudyEditorScreenshot::momentumStudyOnItsChart()
{
    streamtest::CandleStreamRig rig(fx::DataFeed("FXCM"), streamtest::fxcmAttributes());
    rig.feed.setSymbolAttributes(QStringLiteral("EUR/USD"), streamtest::fxcmAttributes());
    AppServices services;
    services.priceHistory = &rig.mediator;
    // The program reads its scheme from the settings at start; the chart and the study
    // share it.
    services.colorScheme = [] { return ChartColorScheme(0); };

    ScriptIndicatorEditor editor(services, nullptr, nullptr);
    editor.resize(1400, 700);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    streamtest::spin();
    const QStringList pending = rig.feed.pendingRequestIds();
    QVERIFY(!pending.isEmpty());
    rig.feed.finishRequest(pending.constLast(), streamtest::makeBars(streamtest::kBase - 300 * streamtest::kM5, 300));
    streamtest::spin();

    editor.editor()->setPlainText(QString::fromUtf8(Momentum));
    editor.evaluateAction()->trigger();
    QCOMPARE(editor.chart()->studyPlots().size(), 1);
    IndicatorPlot *study = editor.chart()->studyPlots().first();
    QTRY_VERIFY(editor.output()->toPlainText().contains(QLatin1String("bars: 300")));
    QVERIFY(editor.output()->toPlainText().contains(QLatin1String("Study attached.")));
    QTest::qWait(200);

    const QImage image = editor.grab().toImage();
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("study-editor.png"))));

    // The study's pane holds its curve, drawn in the first swatch colour at width 2.
    const QRect pane(study->mapTo(&editor, QPoint(0, 0)), study->QWidget::size());
    QVERIFY(pane.height() > 60);
    QVERIFY2(countPixels(image, QColor(0x00, 0x94, 0xFF), pane) > 200,
             qPrintable(QString::number(countPixels(image, QColor(0x00, 0x94, 0xFF), pane))));
}

QTEST_MAIN(tst_StudyEditorScreenshot)
#include "tst_studyeditorscreenshot.moc"
