#pragma once

// Pens and brushes that come from outside the program: drawing records in chart files,
// templates and on the clipboard (any program can put the drawings' type there), the other
// items a chart file keeps, study pens, style presets.
//
// Qt takes what its stream operators read as it comes, and paints what it is given:
// - a brush style byte of 152 becomes a Qt::BrushStyle no enumerator holds (undefined as
//   soon as code reads it), and pen, cap and join styles can hold numbers Qt knows nothing of;
// - the stroker walks a dash offset dash by dash on every paint: 10^12 pen widths take
//   minutes, a pattern of [4, 4.3e30] with an offset of 1.17e93 never ends;
// - a NaN width with a dash pattern never ends the dasher, and a dashed pen 131,072 pixels
//   wide costs most of a minute per paint.
// The style editors make nothing near the bounds below, so a sound pen or brush passes
// unchanged; an unsound value becomes Qt's default for it (or is bounded), and the caller
// warns once with the names of what was replaced.

#include <QBrush>
#include <QPen>
#include <QStringList>

namespace cxdata {

// Wider strokes than this are no line style but a typing error, and cost a lot to paint.
constexpr double kMaxPenWidth = 100.0;
// The longest dash or gap of a pattern, in pen widths as Qt measures it.
constexpr double kMaxDashLength = 1000.0;

// A whole number from Qt::NoPen to Qt::CustomDashLine (a number as a file holds it).
bool isKnownPenStyle(double style);
// A whole number from Qt::NoBrush to Qt::ConicalGradientPattern, or Qt::TexturePattern.
bool isKnownBrushStyle(double style);
// Finite, not negative, at most kMaxPenWidth.
bool isSoundPenWidth(double width);

// The style a brush holds, read as a number: the brush may hold one that no Qt::BrushStyle
// enumerator has, and reading it as the enum would be undefined.
int storedBrushStyle(const QBrush &brush);

// Whether every number the pen holds (width, dashes, dash offset, miter limit, its brush) or
// the brush holds (transform, gradient) is finite.
bool hasFiniteNumbers(const QPen &pen);
bool hasFiniteNumbers(const QBrush &brush);

// The pen or brush with every unsound value replaced: styles, cap and join outside Qt's
// ranges and non-finite numbers by Qt's defaults, colours (the brush's own and its gradient's
// stops) of a spec QColor does not know by black, a width or a dash beyond the bounds by the
// bound, the dash offset reduced modulo the pattern's length (which paints the same). mended
// receives the name of each value replaced; a sound pen or brush comes back unchanged.
QPen soundPen(const QPen &pen, QStringList *mended);
QBrush soundBrush(const QBrush &brush, QStringList *mended);

} // namespace cxdata
