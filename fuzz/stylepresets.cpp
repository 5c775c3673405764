// A drawing style preset file, as the format bar's Styles menu loads it, in both forms.
// Promises: whatever a file holds, a preset read from it has a colour with an opacity in
// range, a finite pen width within bounds and styles Qt paints without extra data; writing
// it and reading it back gives the same preset.

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "fuzzcheck.h"
#include "studies/stylepreset.h"

namespace {

void checkSound(const StylePreset &preset)
{
    if (preset.pen) {
        ORVANE_FUZZ_CHECK(preset.pen->color().isValid());
        ORVANE_FUZZ_CHECK(std::isfinite(preset.pen->widthF()) && preset.pen->widthF() >= 0.0
                          && preset.pen->widthF() <= 100.0);
        ORVANE_FUZZ_CHECK(preset.pen->style() <= Qt::DashDotDotLine);
    }
    if (preset.brush) {
        ORVANE_FUZZ_CHECK(preset.brush->color().isValid());
        ORVANE_FUZZ_CHECK(preset.brush->style() <= Qt::DiagCrossPattern);
    }
}

bool same(const StylePreset &a, const StylePreset &b)
{
    const auto samePen = [](const QPen &x, const QPen &y) {
        return x.color().rgb() == y.color().rgb() && std::abs(x.color().alphaF() - y.color().alphaF()) < 0.01
               && x.style() == y.style() && x.widthF() == y.widthF();
    };
    const auto sameBrush = [](const QBrush &x, const QBrush &y) {
        return x.color().rgb() == y.color().rgb() && std::abs(x.color().alphaF() - y.color().alphaF()) < 0.01
               && x.style() == y.style();
    };
    return bool(a.pen) == bool(b.pen) && (!a.pen || samePen(*a.pen, *b.pen)) && bool(a.brush) == bool(b.brush)
           && (!a.brush || sameBrush(*a.brush, *b.brush)) && a.extendLeft == b.extendLeft
           && a.extendRight == b.extendRight;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (const std::optional<StylePreset> preset = parseStylePresetJson(bytes)) {
        checkSound(*preset);
        const std::optional<StylePreset> again = parseStylePresetJson(stylePresetJson(*preset));
        ORVANE_FUZZ_CHECK(again && same(*preset, *again));
    }

    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preset.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    if (const std::optional<StylePreset> preset = readStylePresetIni(path)) {
        checkSound(*preset);
        const QString copy = folder.filePath(QStringLiteral("copy.ini"));
        writeStylePresetIni(copy, *preset);
        const std::optional<StylePreset> again = readStylePresetIni(copy);
        ORVANE_FUZZ_CHECK(again && same(*preset, *again));
    }
    return 0;
}
