#pragma once

// Colour probes for painting tests. The probe scheme gives every role its own colour, so a
// colour found in a picture names the role that painted it; pens are 3 pixels wide so that a
// probe next to a line's centre still hits it.

#include <QColor>
#include <QRect>

#include <functional>

#include "core/chartcolorscheme.h"

class QImage;

QColor penColor(int role);
QColor brushColor(int role);
QColor schemeColor(int role);
// Pens 0-11, colours 0-9 and brushes 0-5 in the colours above.
ChartColorScheme probeScheme();

// Pixels of the colour (alpha ignored) in the area, clipped to the picture; a null area is
// the whole picture.
int countPixels(const QImage &image, const QColor &color, const QRect &area = QRect());
// Pixels in the area, clipped to the picture, whose colour matches.
int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match);
