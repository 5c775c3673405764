#pragma once

// Writes one chart window's panes to a file for the chart's "Export as Image..." entry: a PDF
// page, an SVG drawing or a raster image, chosen by the file's suffix. It lives for one
// export, as a child of the chart it exports.

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QTAChartChart;

namespace kestal {
class Log;
} // namespace kestal

class QtaChartExportImage : public QObject
{
    Q_OBJECT

public:
    // A failed export is told to the user and written to the log.
    QtaChartExportImage(QObject *chart, const QSharedPointer<kestal::Log> &log);

    // "<pictures>/<symbol without slashes>-<interval>.png", offered by the file dialog.
    QString proposedFilePath() const;
    // PDF, SVG, then every writable image format.
    static QStringList filters();

public slots:
    void exportPlots();
    // Writes the file; false, reported to the user and the log, when nothing was written.
    // A path without suffix gets ".png" appended.
    bool exportPlots(QString &filePath);

private:
    QTAChartChart *chart() const;
    bool writePdf(QTAChartChart *chart, const QString &path);
    bool writeSvg(QTAChartChart *chart, const QString &path);
    bool writeImage(QTAChartChart *chart, const QString &path);

    QSharedPointer<kestal::Log> m_log;
};
