#pragma once

// Fonts that come from outside the program: the labels of text markers and text labels in
// chart files, templates and workspaces, the axis fonts of a chart file or template, the
// fonts of a script's texts.
//
// Qt takes what its stream reader and QFont::fromString read as it comes: a stream holds any
// point size (a double) and pixel size (a 32-bit number), and a few bytes shifted in a family
// name give a pixel size of -707,406,379 and a point size of -3.1e105. Painting a label in
// such a font, Qt's glyph cache asks for an image of 2^51 bytes, the allocation fails, and
// Qt writes through the null image. A family name of megabytes and a weight beyond Qt's 0
// to 99 are no font either. The style editors make nothing near the bounds below, so a sound
// font passes unchanged; an unsound size, family or weight becomes the application font's,
// and the caller warns once with the names of what was replaced.

#include <QFont>
#include <QStringList>

namespace cxdata {

// The largest size of a font, in points or pixels: a glyph of a thousand pixels fills a
// screen's height; the font dialog goes to 512.
constexpr double kMaxFontSize = 1000.0;
// The longest family or style name: real ones are a few dozen characters.
constexpr int kMaxFontNameLength = 256;

// Whether the font's point size or pixel size (whichever it holds, and the other one unset
// or sound too) is finite, positive and at most kMaxFontSize.
bool hasSoundFontSize(const QFont &font);

// The font with every unsound value replaced by the application font's: a size that is not
// finite, not positive or beyond kMaxFontSize, a family or style name longer than
// kMaxFontNameLength, a weight outside 0 to 99. mended receives the name of each value
// replaced; a sound font comes back unchanged.
QFont soundFont(const QFont &font, QStringList *mended);

} // namespace cxdata
