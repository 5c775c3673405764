#include "plot/contrasttextcolor.h"

QColor contrastTextColor(const QColor &background)
{
    // Weights in thousandths, so that a grey of exactly 186 lands on the white side instead
    // of wherever floating-point rounding happens to put it.
    const int luma = 299 * background.red() + 587 * background.green() + 114 * background.blue();
    return luma > 186 * 1000 ? QColor(Qt::black) : QColor(Qt::white);
}
