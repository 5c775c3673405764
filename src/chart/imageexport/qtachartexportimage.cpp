/*
 * Draws a chart into a file whose format follows from the path's suffix. The dialog overload of
 * exportPlots only obtains a path and passes it on; the path overload picks one of three writers,
 * which differ in their paint device and picture size but share the chart's render call. A writer
 * just returns false on failure, and the path overload does the reporting.
 */
#include "chart/imageexport/qtachartexportimage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QSvgGenerator>

#include "chart/imageexport/exportcomposition.h"
#include "chart/qtachartchart.h"

QtaChartExportImage::QtaChartExportImage(QObject *chart, const QSharedPointer<kestal::Log> &log)
    : QObject(chart)
    , m_log(log)
{
}

QTAChartChart *QtaChartExportImage::chart() const
{
    // Null when the parent is no QTAChartChart, so callers test the result before using it.
    return qobject_cast<QTAChartChart *>(parent());
}

QString QtaChartExportImage::proposedFilePath() const
{
    QTAChartChart *target = chart();
    // A slash left in the symbol would read as a folder separator: "EUR/USD" at interval "H1" is
    // offered as "EURUSD-H1.png".
    const QString symbol = target ? target->symbol().remove(QLatin1Char('/')) : QString();
    const QString interval = target ? target->interval() : QString();
    return QStringLiteral("%1/%2-%3.png").arg(imageexport::picturesFolder(), symbol, interval);
}

QStringList QtaChartExportImage::filters()
{
    return QStringList{QStringLiteral("PDF (*.pdf)"), QStringLiteral("SVG (*.svg)")}
        + imageexport::writableImageFilters();
}

void QtaChartExportImage::exportPlots()
{
    QTAChartChart *target = chart();
    if (!target)
        return;
    QString selected = QStringLiteral("PNG (*.png)");
    QString path = QFileDialog::getSaveFileName(target->parentWidget(), tr("Export To"), proposedFilePath(),
                                                filters().join(QStringLiteral(";;")), &selected,
                                                QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        exportPlots(path);
}

bool QtaChartExportImage::exportPlots(QString &filePath)
{
    QTAChartChart *target = chart();
    if (!target || filePath.isEmpty())
        return false;
    // Only the text after the last dot counts, in lower case: "a.PDF" gives "pdf", while "a.v2"
    // gives "v2" and gets no ".png" appended.
    QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix.isEmpty()) {
        filePath += QStringLiteral(".png");
        suffix = QStringLiteral("png");
    }

    bool written = false;
    if (suffix == QLatin1String("pdf"))
        written = writePdf(target, filePath);
    else if (suffix == QLatin1String("svg"))
        written = writeSvg(target, filePath);
    else if (imageexport::isWritableImageSuffix(suffix))
        written = writeImage(target, filePath);
    else {
        imageexport::reportFailure(m_log, target, tr("Cannot export to \"%1\": \"%2\" is no image format this "
                                              "program writes.").arg(filePath, suffix));
        // Returns here so that the general message below does not report the same failure twice.
        return false;
    }
    if (!written)
        imageexport::reportFailure(m_log, target, tr("Could not write the chart image \"%1\".").arg(filePath));
    return written;
}

bool QtaChartExportImage::writePdf(QTAChartChart *chart, const QString &path)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    chart->render(&painter, printer.paperRect(QPrinter::DevicePixel).size().toSize(), QPoint(0, 0));
    // The document is completed by end(), so the size is looked at only afterwards; an empty or
    // absent file counts as a failure.
    return painter.end() && QFileInfo(path).size() > 0;
}

bool QtaChartExportImage::writeSvg(QTAChartChart *chart, const QString &path)
{
    const QSize size = chart->size();
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(size);
    // A view box equal to the size makes one drawing unit one chart pixel.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    chart->render(&painter, size, QPoint(0, 0));
    return painter.end() && QFileInfo(path).size() > 0;
}

bool QtaChartExportImage::writeImage(QTAChartChart *chart, const QString &path)
{
    QImage image(chart->size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so whatever the chart leaves unpainted would
    // otherwise be random.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        chart->render(&painter, chart->size(), QPoint(0, 0));
    }
    return image.save(path);
}
