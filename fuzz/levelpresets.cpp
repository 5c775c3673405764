// A level preset file, as the levels dialog's presets menu loads it, and a drawing record's
// "parameters" text, as a level drawing restores its levels from a chart file.
// Promises: a preset that reads as valid writes back to a file that reads to the same levels
// (where JSON can hold them); levels restored into a drawing have finite values, and the
// drawing paints them without trouble, on a wide move too (where lines may leave the range of
// a double).

#include <QImage>
#include <QPainter>

#include <qwt_scale_map.h>

#include <cmath>

#include "drawings/fib.h"
#include "fuzzcheck.h"
#include "marketdata/tacandles.h"
#include "studies/levelspreset.h"

namespace {

bool representable(const QVector<StyledLevel> &levels)
{
    for (const StyledLevel &level : levels) {
        if (!std::isfinite(level.value) || !std::isfinite(level.width))
            return false;
    }
    return true;
}

void checkPreset(const QByteArray &bytes)
{
    const LevelsPreset preset = readLevelsPreset(bytes);
    if (!preset.valid || !representable(preset.levels))
        return;
    const LevelsPreset again = readLevelsPreset(writeLevelsPreset(preset.levels, preset.perLineColors));
    ORVANE_FUZZ_CHECK(again.valid && again.hasLevels);
    ORVANE_FUZZ_CHECK(again.perLineColors == preset.perLineColors);
    ORVANE_FUZZ_CHECK(again.levels == preset.levels);
}

void checkParameters(const QByteArray &bytes)
{
    TACandles bars;
    for (int i = 0; i < 10; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.0;
        bar.timestamp = 1514764800000.0 + i * 3600000.0;
        bars.append(bar);
    }
    drawingobjects::Fib fib;
    fib.moveHandle(0, QPointF(2, 1.0), bars);
    fib.moveHandle(1, QPointF(6, 2.0), bars);
    QVariantMap record = fib.toMap(1100);
    record.insert(QStringLiteral("parameters"), bytes);
    ORVANE_FUZZ_CHECK(fib.fromMap(record, bars));
    for (const StyledLevel &level : fib.levels())
        ORVANE_FUZZ_CHECK(std::isfinite(level.value));
    fib.setDrawingOption(drawingobjects::AbstractDrawing::LevelsOwnStyle, true);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QwtScaleMap xMap;
    xMap.setPaintInterval(0, 32);
    xMap.setScaleInterval(0, 10);
    QwtScaleMap yMap;
    yMap.setPaintInterval(32, 0);
    yMap.setScaleInterval(0, 3);
    fib.draw(&painter, xMap, yMap, QRectF(0, 0, 32, 32));
    fib.moveHandle(1, QPointF(6, 1e300), bars);
    fib.draw(&painter, xMap, yMap, QRectF(0, 0, 32, 32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkPreset(bytes);
    checkParameters(bytes);
    return 0;
}
