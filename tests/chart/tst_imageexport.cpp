// Image export: how a picture is composed (source, plate, strip), the chart's own export to
// PNG, PDF and SVG by suffix, the export dialog's settings and its chart and workspace
// rendering, and printing the workspace to a PDF printer.

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QSettings>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/imageexport/exportcomposition.h"
#include "chart/imageexport/exporttoimagedialog.h"
#include "chart/imageexport/qtachartexportimage.h"
#include "chart/qtachartchart.h"
#include "chartrig.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "plot/candleplot.h"
#include "support/candlestreamrig.h"
#include "support/pdfpaths.h"
#include "support/testhome.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers notice
// either through their check for content or for the leading bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Closes the failure messages an export left open; returns how many there were.
int closeFailureMessages()
{
    int count = 0;
    // Only visible messages count. Closing hides them, so one that is closed but not yet deleted
    // is not counted again by the next call, and a test can check twice in a row.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("exportFailureMessage") && widget->isVisible()) {
            widget->close();
            ++count;
        }
    }
    return count;
}

// A workspace with one chart window in it, shown.
struct WorkspaceRig
{
    // Member order matters: the chart is built with the mediator inside rig, so rig comes first.
    // Members are destroyed in reverse, so the workspace goes while the mediator still exists.
    streamtest::CandleStreamRig rig;
    WorkspaceWidget workspace;
    QTAChartChart *chart = new QTAChartChart(nullptr, &rig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr);
    WorkspacePane *pane = nullptr;

    WorkspaceRig()
    {
        workspace.resize(900, 700);
        pane = workspace.addSubWindow(chart);
        pane->resize(600, 400);
        workspace.show();
        pane->show();
        // The dialog tests export the active chart, so the pane has to be the active sub window
        // before they run.
        workspace.setActiveSubWindow(pane);
        // The interval and symbol set here are what the proposed file name, EURUSD-m5.png, is made
        // of.
        chart->setInterval(QStringLiteral("m5"));
        chart->setSymbol(QStringLiteral("EUR/USD"));
    }
};

} // namespace

class TestImageExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void stripAndSourceSize();
    void plateFitsItsBox();
    void chartProposesSymbolAndInterval();
    void chartExportBySuffix_data();
    void chartExportBySuffix();
    void chartExportUnknownSuffixWritesNothing();
    void dialogReadsAndWritesSettings();
    void dialogExportsActiveChart();
    void dialogWithoutChartWritesNothing();
    void printWorkspaceToPdf();
    void drawingsOnOnePointPrintNoBrokenPath_data();
    void drawingsOnOnePointPrintNoBrokenPath();

private:
    // Held by pointer because it is made in initTestCase, where an unusable home can fail the run
    // with QVERIFY. It then lives until the test object goes.
    std::unique_ptr<TestHome> m_home;
    // No log: a failure shows in its message box alone.
    AppServices m_services;
};

void TestImageExport::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
}

void TestImageExport::cleanup()
{
    // Qt Test runs this after each test function and each data row, so a message left open by a
    // failed one cannot add to the count of the next.
    closeFailureMessages();
}

void TestImageExport::stripAndSourceSize()
{
    imageexport::Composition c;
    c.size = QSize(800, 600);
    c.background = QColor(10, 20, 30);
    c.text = Qt::white;
    // With the plate off, the strip is the only thing besides the source that can change the
    // picture.
    c.plate.enabled = false;
    c.attributionText = QStringLiteral("Source: <b>Orvane</b>");
    QSize drawnAt;
    // The callback stands in for the chart. It records the size it is asked to paint at and fills
    // it with green, whose red part is 0, so it cannot pass for the white text looked for below.
    const QImage image = imageexport::compose(c, [&drawnAt](QPainter *painter, const QSize &size) {
        drawnAt = size;
        painter->fillRect(QRect(QPoint(0, 0), size), Qt::green);
    });
    QCOMPARE(image.size(), QSize(800, 600));
    // The strip takes 16 of the 600 rows, which leaves 584 for the source. The picture itself
    // keeps its full size.
    QCOMPARE(drawnAt, QSize(800, 584));

    const QRect strip = imageexport::attributionRect(c);
    QCOMPARE(strip.height(), 16);
    // QRect's bottom and right name the last pixel inside, so a 600 pixel high picture ends at
    // 599, and a strip that stops 8 pixels short of the right edge ends at 799 - 8 = 791.
    QCOMPARE(strip.bottom(), 599);
    QCOMPARE(strip.right(), 799 - 8);
    QVERIFY(strip.width() > 20);
    // The strip's right 8 pixels show the background, and text is drawn inside the strip.
    QCOMPARE(image.pixelColor(795, 592), c.background);
    // Looks for one light pixel in the strip. The background has a red part of 10 and the text is
    // white, so a red part above 128 can only come from drawn text. Both loops stop at the first
    // find.
    bool text = false;
    for (int x = strip.left(); x <= strip.right() && !text; ++x) {
        for (int y = strip.top(); y <= strip.bottom() && !text; ++y)
            text = image.pixelColor(x, y).red() > 128;
    }
    QVERIFY(text);

    c.attribution = false;
    // Without the attribution no rows are set aside, so the source is painted at the full 600
    // pixels of height.
    imageexport::compose(c, [&drawnAt](QPainter *, const QSize &size) { drawnAt = size; });
    QCOMPARE(drawnAt, QSize(800, 600));

    // The largest custom size the dialog takes cannot be held: no picture, the source untouched.
    c.size = QSize(16777215, 16777215);
    bool drawn = false;
    QVERIFY(imageexport::compose(c, [&drawn](QPainter *, const QSize &) { drawn = true; }).isNull());
    QVERIFY(!drawn);
}

void TestImageExport::plateFitsItsBox()
{
    imageexport::Composition c;
    c.size = QSize(800, 600);
    c.plateImage = QImage(300, 100, QImage::Format_ARGB32);
    c.plateImage.fill(Qt::magenta);
    c.attribution = false;
    // The wide plate is limited by its width: 128 * 100 / 300 is 42.67, kept as 42.
    QCOMPARE(imageexport::plateRect(c), QRect(80, 420, 128, 42));
    c.plateImage = QImage(100, 300, QImage::Format_ARGB32);
    c.plateImage.fill(Qt::magenta);
    // The tall plate is limited by its height: 96 * 100 / 300 gives a width of 32. The top left
    // corner stays at (80, 420), so only the size follows the shape of the image.
    QCOMPARE(imageexport::plateRect(c), QRect(80, 420, 32, 96));
    // An empty callback is accepted: the plate is drawn although there is no source to paint.
    const QImage image = imageexport::compose(c, {});
    // The tall plate covers x 80 to 111 and y 420 to 515, so (90, 450) lies inside it, while x 79
    // is the first column to its left and shows the background.
    QCOMPARE(image.pixelColor(90, 450), QColor(Qt::magenta));
    QCOMPARE(image.pixelColor(79, 450), QColor(Qt::white));
}

void TestImageExport::chartProposesSymbolAndInterval()
{
    WorkspaceRig rig;
    QtaChartExportImage exporter(rig.chart, m_services.log);
    // The slash of EUR/USD is dropped from the name, since in a path it would separate folders.
    QCOMPARE(exporter.proposedFilePath(), imageexport::picturesFolder() + QStringLiteral("/EURUSD-m5.png"));
    QVERIFY(!imageexport::picturesFolder().isEmpty());
    // PDF and SVG must come first and in this order. The position of PNG among the rest is left
    // open, so it is only looked up.
    QCOMPARE(QtaChartExportImage::filters().mid(0, 2), (QStringList{QStringLiteral("PDF (*.pdf)"), QStringLiteral("SVG (*.svg)")}));
    QVERIFY(QtaChartExportImage::filters().contains(QStringLiteral("PNG (*.png)")));
}

void TestImageExport::chartExportBySuffix_data()
{
    // The first column is the name handed to the exporter and the second the file it has to write.
    // They differ only in the row without a suffix, which ends up as PNG.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "chart" << "chart.png";
    QTest::newRow("png") << "chart.png" << "chart.png";
    QTest::newRow("jpg") << "chart.jpg" << "chart.jpg";
    QTest::newRow("pdf") << "chart.pdf" << "chart.pdf";
    QTest::newRow("svg") << "chart.svg" << "chart.svg";
}

void TestImageExport::chartExportBySuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    WorkspaceRig rig;
    QTemporaryDir dir;
    // Not const, because exportPlots changes the path it is given when it adds a suffix: "chart"
    // comes back as "chart.png", which the comparison after the call relies on.
    QString path = dir.filePath(name);
    QtaChartExportImage exporter(rig.chart, m_services.log);
    QVERIFY(exporter.exportPlots(path));
    QCOMPARE(path, dir.filePath(written));
    const QByteArray bytes = contents(path);
    QVERIFY(!bytes.isEmpty());
    if (written.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(bytes.startsWith("%PDF-"));
        // The end marker may be followed by a line break, so white space is trimmed before looking
        // for it.
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        // A PDF reader refuses a closepath with no path open.
        const QStringList faults = pdfPathFaults(bytes);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(" | "))));
    } else if (written.endsWith(QLatin1String(".svg"))) {
        // Parsing the file as plain XML first gives a readable error when it is not well formed.
        // The loop also ends on broken input, because atEnd turns true after an error.
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        // The view box has to start at the origin and match the chart's size, so one SVG unit
        // stands for one pixel of the chart.
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), rig.chart->size()));
    } else {
        // An image that cannot be decoded is null and has size 0 by 0, so the size check also
        // catches a damaged or mislabelled file.
        const QImage image(path);
        QCOMPARE(image.size(), rig.chart->size());
    }
    // A successful export must not leave a failure message behind.
    QCOMPARE(closeFailureMessages(), 0);
}

void TestImageExport::chartExportUnknownSuffixWritesNothing()
{
    WorkspaceRig rig;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("chart.notaformat"));
    QtaChartExportImage exporter(rig.chart, m_services.log);
    QVERIFY(!exporter.exportPlots(path));
    QVERIFY(!QFile::exists(path));
    // Closing the message here also resets the count, so the 1 expected after the second export
    // belongs to that export alone.
    QCOMPARE(closeFailureMessages(), 1);

    // A folder that does not exist cannot take the file: said, not swallowed.
    QString missing = dir.filePath(QStringLiteral("no/such/folder/chart.png"));
    QVERIFY(!exporter.exportPlots(missing));
    QCOMPARE(closeFailureMessages(), 1);
}

void TestImageExport::dialogReadsAndWritesSettings()
{
    {
        // The inner scope matters: QSettings writes its pending values at the latest when it is
        // destroyed, so they are in place before the dialog reads them.
        QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        // The width of 0 and the source index of 7 are deliberately unusable. The dialog has to
        // replace them with 800 and 0, while the valid height of 480 is kept.
        settings.setValue(QStringLiteral("export/image/width"), 0);
        settings.setValue(QStringLiteral("export/image/height"), 480);
        settings.setValue(QStringLiteral("export/image/source"), 7);
        settings.setValue(QStringLiteral("export/image/scale"), true);
        settings.setValue(QStringLiteral("export/identity-plate/scale"), 25);
        settings.setValue(QStringLiteral("export/attribution/enabled"), false);
    }
    {
        ExportToImageDialog dialog(m_services);
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("width"))->value(), 800);
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("height"))->value(), 480);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("from"))->currentIndex(), 0);
        QVERIFY(dialog.findChild<QGroupBox *>(QStringLiteral("imageSizeGroup"))->isChecked());
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("identityPlateScale"))->value(), 25);
        // The spin box and the slider show the same plate scale, so one stored value has to reach
        // both.
        QCOMPARE(dialog.findChild<QSlider *>(QStringLiteral("identityPlateScaleSlider"))->value(), 25);
        QVERIFY(!dialog.findChild<QGroupBox *>(QStringLiteral("attributionGroup"))->isChecked());
        QVERIFY(!dialog.findChild<QGroupBox *>(QStringLiteral("attributionGroup"))->isEnabled());
        QVERIFY(!dialog.identityPlate().isNull());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export To Image"));
        QCOMPARE(dialog.outputSize(), QSize(800, 480));
        // These two changes are made while the dialog is open and must be in the settings file
        // once it is destroyed at the end of the block.
        dialog.findChild<QComboBox *>(QStringLiteral("from"))->setCurrentIndex(1);
        dialog.findChild<QSpinBox *>(QStringLiteral("identityPlateX"))->setValue(33);
    }
    QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("export/image/source")).toInt(), 1);
    // The corrected width is what gets stored: the 0 written at the start is gone from the file.
    QCOMPARE(settings.value(QStringLiteral("export/image/width")).toInt(), 800);
    QCOMPARE(settings.value(QStringLiteral("export/identity-plate/x")).toInt(), 33);
    // Without this the stored height of 480 would reach the next test, which expects pictures of
    // 800 by 600.
    settings.remove(QStringLiteral("export"));
}

void TestImageExport::dialogExportsActiveChart()
{
    WorkspaceRig rig;
    ExportToImageDialog dialog(m_services);
    dialog.setWorkspace(&rig.workspace);
    dialog.findChild<QComboBox *>(QStringLiteral("from"))->setCurrentIndex(1);
    // With the size group checked, the picture takes the size in the dialog's boxes, 800 by 600,
    // and not that of the pane, which is 600 by 400.
    dialog.findChild<QGroupBox *>(QStringLiteral("imageSizeGroup"))->setChecked(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("active.png"));
    bool ok = false;
    // Two results are checked: invokeMethod returns whether a method with this name and these
    // arguments was found and called, and ok holds what the export itself returned.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "exportChart", Q_RETURN_ARG(bool, ok), Q_ARG(QString, path)));
    QVERIFY(ok);
    QCOMPARE(QImage(path).size(), QSize(800, 600));

    const QString workspacePath = dir.filePath(QStringLiteral("workspace.png"));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "exportWorkspace", Q_RETURN_ARG(bool, ok), Q_ARG(QString, workspacePath)));
    QVERIFY(ok);
    QCOMPARE(QImage(workspacePath).size(), QSize(800, 600));

    // A maximised pane is put back to normal by a workspace export.
    rig.pane->showMaximized();
    QVERIFY(QMetaObject::invokeMethod(&dialog, "exportWorkspace", Q_RETURN_ARG(bool, ok), Q_ARG(QString, workspacePath)));
    // This run is only about the pane's state; the picture was already checked above.
    QVERIFY(!rig.pane->isMaximized());
    QSettings(m_services.settingsFile(), QSettings::IniFormat).remove(QStringLiteral("export"));
}

void TestImageExport::dialogWithoutChartWritesNothing()
{
    WorkspaceWidget workspace;
    workspace.resize(400, 300);
    ExportToImageDialog dialog(m_services);
    dialog.setWorkspace(&workspace);
    dialog.findChild<QComboBox *>(QStringLiteral("from"))->setCurrentIndex(1);
    // The workspace holds no chart, so rendering gives a null image. The export below has to turn
    // that into a false result, one message and no file.
    QVERIFY(dialog.renderImage().isNull());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.png"));
    // Starts as true, so that a false afterwards can only have come from the call.
    bool ok = true;
    QVERIFY(QMetaObject::invokeMethod(&dialog, "exportChart", Q_RETURN_ARG(bool, ok), Q_ARG(QString, path)));
    QVERIFY(!ok);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(closeFailureMessages(), 1);
    QVERIFY(QMetaObject::invokeMethod(&dialog, "updatePreview"));
    // The preview must cope with the missing picture as well: QLabel returns a null pointer here
    // when it has no pixmap.
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("preview"))->pixmap());
    QSettings(m_services.settingsFile(), QSettings::IniFormat).remove(QStringLiteral("export"));
}

void TestImageExport::printWorkspaceToPdf()
{
    WorkspaceRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    // With PDF output and a file name the printer writes to disk, so the test needs no real
    // printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(QPageLayout::Landscape);
    {
        ExportToImageDialog dialog(m_services);
        dialog.setWorkspace(&rig.workspace);
        // The file is read below while the printer still exists, so renderWorkspace must have
        // finished its painting, and with it the PDF, before it returns.
        dialog.renderWorkspace(&printer);
    }
    const QByteArray bytes = contents(path);
    QVERIFY(bytes.startsWith("%PDF-"));
    // A rough lower bound, to tell a page with content from a bare PDF frame.
    QVERIFY(bytes.size() > 1000);
    const QStringList faults = pdfPathFaults(bytes);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(" | "))));
    QSettings(m_services.settingsFile(), QSettings::IniFormat).remove(QStringLiteral("export"));
}

void TestImageExport::drawingsOnOnePointPrintNoBrokenPath_data()
{
    QTest::addColumn<QString>("drawing");
    // Each name serves both as the row's label and as the value the test branches on. "fib circle"
    // has no test of its own there and is what the last else makes, so a new name needs its own
    // branch.
    for (const char *drawing : {"trend", "arrow", "rectangle", "ellipse", "speed-resistance", "quadrant lines",
                                "fib circle"})
        QTest::newRow(drawing) << QString::fromLatin1(drawing);
}

// Two anchors on one spot (a click without a drag) make shapes without extent. Printed or
// exported to PDF with a translucent pen, such a shape must not leave a closepath with no path,
// which PDF readers refuse.
void TestImageExport::drawingsOnOnePointPrintNoBrokenPath()
{
    QFETCH(QString, drawing);
    charttest::ChartRig r;
    // 200 bars, starting 200 steps of kM5 before kBase. Bar 190, used for the anchor below,
    // therefore lies within the loaded range of 0 to 199.
    const TACandles bars = streamtest::makeBars(streamtest::kBase - 200 * streamtest::kM5, 200);
    QVERIFY(r.load(bars));
    CandlePlot *pane = r.chart->pricePlot();
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    QVERIFY(factory);
    // The same point is passed for both anchors below, so the lines have no length and the
    // rectangle and ellipse no width or height.
    const QPointF p(190, bars.close.value(190));
    const QPen pen(QColor(0, 0, 255, 120), 2);
    const QBrush brush(QColor(0, 255, 0, 80));
    drawingobjects::AbstractDrawing *made = nullptr;
    if (drawing == QLatin1String("trend"))
        made = factory->createTrend(p, p, pen);
    else if (drawing == QLatin1String("arrow"))
        made = factory->createArrow(p, p, pen);
    else if (drawing == QLatin1String("rectangle"))
        made = factory->createRectangle(QRectF(p, p), pen, brush);
    else if (drawing == QLatin1String("ellipse"))
        made = factory->createEllipse(QRectF(p, p), pen, brush);
    else if (drawing == QLatin1String("speed-resistance"))
        made = factory->createSpeedResistanceLines(p, p, pen);
    else if (drawing == QLatin1String("quadrant lines"))
        made = factory->createQuadrantLines(p, p, pen);
    else
        made = factory->createFibCircle(p, p, pen);
    // The factory must return a drawing for a shape without extent too; otherwise the PDF check
    // would pass with nothing drawn.
    QVERIFY(made);
    pane->addDrawing(made);
    streamtest::spin();

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("drawing.pdf"));
    QtaChartExportImage exporter(r.chart.get(), m_services.log);
    QVERIFY(exporter.exportPlots(path));
    const QByteArray bytes = contents(path);
    QVERIFY(bytes.startsWith("%PDF-"));
    const QStringList faults = pdfPathFaults(bytes);
    // The joined list is the failure text, so a broken path is named in the test output instead of
    // only being counted.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(" | "))));
}

QTEST_MAIN(TestImageExport)
#include "tst_imageexport.moc"
