#include "core/fontcheck.h"

#include <cmath>

namespace cxdata {

namespace {

// Qt's mark of the size a font does not hold (a font holds either a point or a pixel size).
constexpr double kUnsetSize = -1.0;

bool isSoundSize(double size)
{
    return std::isfinite(size) && size > 0.0 && size <= kMaxFontSize;
}

bool isUnsetOrSound(double size)
{
    return size == kUnsetSize || isSoundSize(size);
}

// The application font's size, in the unit it holds it in.
void setDefaultSize(QFont *font)
{
    const QFont fallback;
    if (fallback.pixelSize() > 0)
        font->setPixelSize(fallback.pixelSize());
    else
        font->setPointSizeF(fallback.pointSizeF());
}

} // namespace

bool hasSoundFontSize(const QFont &font)
{
    const double points = font.pointSizeF();
    const double pixels = font.pixelSize();
    return (isSoundSize(points) && isUnsetOrSound(pixels)) || (isSoundSize(pixels) && isUnsetOrSound(points));
}

QFont soundFont(const QFont &font, QStringList *mended)
{
    QStringList found;
    QFont sound = font;
    if (!hasSoundFontSize(font)) {
        found << QStringLiteral("font size");
        setDefaultSize(&sound);
    }
    if (font.family().size() > kMaxFontNameLength) {
        found << QStringLiteral("font family");
        sound.setFamily(QFont().family());
    }
    if (font.styleName().size() > kMaxFontNameLength) {
        found << QStringLiteral("font style name");
        sound.setStyleName(QString());
    }
    if (font.weight() < 0 || font.weight() > 99) {
        found << QStringLiteral("font weight");
        sound.setWeight(QFont::Normal);
    }
    if (found.isEmpty())
        return font;
    if (mended)
        *mended << found;
    return sound;
}

} // namespace cxdata
