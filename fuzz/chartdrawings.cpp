// The "drawings" group of a pane in a chart file, a file users send each other, read the way
// opening a chart reads it: the file checked first (core/inifilecheck.h), then every entry
// rebuilt as a drawing, marker, text label or shape.
// Promises: whatever the file says, no drawing on the pane holds an anchor that is not a
// finite bar position, value and time, so nothing undefined reaches the pane's scales; every
// text marker's and text label's font passes the check of fonts from outside unchanged (a
// label in a font of a 2^31-pixel size crashed the painting); the pane paints the result
// without trouble.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSettings>

#include <cmath>

#include <qwt_text.h>

#include "core/fontcheck.h"
#include "core/inifilecheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingtools.h"
#include "drawings/plotitemrecords.h"
#include "drawings/plottextlabel.h"
#include "drawingpane.h"
#include "fuzzcheck.h"
#include "marketdata/tacandles.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace {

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

    for (QwtPlotItem *item : pane.drawings()) {
        ORVANE_FUZZ_CHECK(hasSoundFont(item));
        auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item);
        if (!drawing)
            continue;
        for (const drawingobjects::DrawingHandle &handle : drawing->handles()) {
            ORVANE_FUZZ_CHECK(std::isfinite(handle.barIndex) && std::isfinite(handle.value) &&
                              std::isfinite(handle.time));
        }
    }
    QImage image(200, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    pane.resize(200, 100);
    pane.drawCanvas(&painter);
    return 0;
}
