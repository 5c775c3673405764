// The clipboard form of drawings, which any program can put on the clipboard under the
// drawings' MIME type, read the way a paste reads it and each record built into a drawing
// on a pane.
// Promises: only drawing records ("rtti" 1100 or 5) with finite points come out, never
// after a count the bytes cannot hold (the sanitizers see any over-allocation), and no
// drawing built from them holds an anchor that is not a finite bar position, value and
// time.

#include <cmath>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingclipboard.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawingpane.h"
#include "fuzzcheck.h"
#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QVector<QVariantMap> records = drawingclipboard::read(bytes);
    if (records.isEmpty())
        return 0;
    ORVANE_FUZZ_CHECK(drawingclipboard::isWellFormed(bytes));
    for (const QVariantMap &record : records) {
        const int format = record.value(QStringLiteral("rtti")).toInt();
        ORVANE_FUZZ_CHECK(format == 1100 || format == 5);
    }

    QTAChartPlot pane;
    setUpDrawingPane(pane);
    auto *factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    ORVANE_FUZZ_CHECK(factory);
    for (const QVariantMap &record : records) {
        drawingobjects::AbstractDrawing *drawing = factory->createDrawing(record);
        if (!drawing)
            continue;
        for (const drawingobjects::DrawingHandle &handle : drawing->handles()) {
            ORVANE_FUZZ_CHECK(std::isfinite(handle.barIndex) && std::isfinite(handle.value) &&
                              std::isfinite(handle.time));
        }
    }
    return 0;
}
