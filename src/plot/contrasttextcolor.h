#pragma once

// The text colour that stays readable on a background: black on light colours, white on
// dark ones, by the perceived brightness of the background.

#include <QColor>

QColor contrastTextColor(const QColor &background);
