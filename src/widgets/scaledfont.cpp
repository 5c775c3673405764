/*
 * Scales the application font's point size, read anew on each call: 10 x 1.5 under a cap of 14
 * gives 14.
 */
#include "widgets/scaledfont.h"

#include <QApplication>

#include <algorithm>

QFont scaledFont(qreal factor, qreal cap)
{
    QFont font = QApplication::font();
    const qreal size = font.pointSizeF();
    if (size > 0)
        font.setPointSizeF(std::min(size * factor, cap));
    return font;
}
