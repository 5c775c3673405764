// The "drawings" group of a pane in a chart file, a file users send each other, read the way
// opening a chart reads it: the file checked first (core/inifilecheck.h), then every entry
// rebuilt as a drawing, marker, text label or shape.
// Promises: whatever the file says, no item on the pane (drawing, text or symbol marker, text
// label, shape) holds an anchor that is not a finite bar position, value and time, so nothing
// undefined reaches the pane's scales, and saving the pane writes no such anchor either; every
// text marker's and text label's font passes the check of fonts from outside unchanged (a
// label in a font of a 2^31-pixel size crashed the painting); the pane paints the result
// without trouble.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>

#include <cmath>

#include <qwt_text.h>

#include "core/fontcheck.h"
#include "core/inifilecheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingtools.h"
#include "drawings/plotitemrecords.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "drawingpane.h"
#include "fuzzcheck.h"
#include "marketdata/tacandles.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {

bool finite(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool hasFiniteAnchors(const QwtPlotItem *item)
{
    if (auto *drawing = dynamic_cast<const drawingobjects::AbstractDrawing *>(item)) {
        for (const drawingobjects::DrawingHandle &handle : drawing->handles()) {
            if (!std::isfinite(handle.barIndex) || !std::isfinite(handle.value) || !std::isfinite(handle.time))
                return false;
        }
        return true;
    }
    if (auto *marker = dynamic_cast<const PlotMarker *>(item))
        return finite(marker->value()) && std::isfinite(marker->time());
    if (auto *label = dynamic_cast<const PlotTextLabel *>(item))
        return finite(label->position());
    if (auto *shape = dynamic_cast<const PlotShapeItem *>(item)) {
        const QPainterPath path = shape->shape();
        for (int i = 0; i < path.elementCount(); ++i) {
            if (!finite(path.elementAt(i)))
                return false;
        }
        return std::isfinite(shape->time1()) && std::isfinite(shape->time2());
    }
    return true;
}

// The numbers and points a record keeps, however nested; other types are not looked into.
bool holdsOnlyFiniteNumbers(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble());
    case QMetaType::QPointF:
        return finite(value.toPointF());
    case QMetaType::QVariantMap:
        for (const QVariant &entry : value.toMap()) {
            if (!holdsOnlyFiniteNumbers(entry))
                return false;
        }
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &entry : value.toList()) {
            if (!holdsOnlyFiniteNumbers(entry))
                return false;
        }
        return true;
    default:
        return true;
    }
}

bool hasSoundFont(const QwtPlotItem *item)
{
    QStringList mended;
    if (auto *marker = dynamic_cast<const PlotMarker *>(item))
        cxdata::soundFont(marker->label().font(), &mended);
    else if (auto *label = dynamic_cast<const PlotTextLabel *>(item))
        cxdata::soundFont(label->font(), &mended);
    return mended.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(orvaneFuzzScratchFolder()).filePath(QStringLiteral("fuzz.chart"));
    {
        QFile file(path);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Opening a chart refuses a file Qt's INI reader cannot read safely.
    if (!cxdata::iniFileIsSound(path))
        return 0;
    QTAChartPlot pane;
    setUpDrawingPane(pane);
    QSettings settings(path, QSettings::IniFormat);
    plotitemrecords::restorePlotItems(settings, &pane);

    // The drawing list and whatever else stands on the pane.
    for (const QwtPlotItem *item : pane.drawings() + pane.itemList()) {
        ORVANE_FUZZ_CHECK(hasSoundFont(item));
        ORVANE_FUZZ_CHECK(hasFiniteAnchors(item));
    }
    // Saved again as the workspace saves it: every record's anchors are finite.
    {
        const QString savedPath = QDir(orvaneFuzzScratchFolder()).filePath(QStringLiteral("saved.chart"));
        QFile::remove(savedPath);
        QSettings saved(savedPath, QSettings::IniFormat);
        plotitemrecords::savePlotItems(saved, &pane);
        for (const QString &key : saved.allKeys())
            ORVANE_FUZZ_CHECK(holdsOnlyFiniteNumbers(saved.value(key)));
    }
    QImage image(200, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    pane.resize(200, 100);
    pane.drawCanvas(&painter);
    return 0;
}
