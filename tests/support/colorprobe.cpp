/*
 * Paints by role number: each role's colour is computed from its index, and countPixels() then
 * finds that colour in a rendered picture. The exact-colour overload hands its comparison to the
 * predicate one.
 */
#include "support/colorprobe.h"

#include <QBrush>
#include <QImage>
#include <QPen>

QColor penColor(int role)
{
    // Pen 3 is (200, 60, 10); the highest role, 11, gives 220, still within a colour channel.
    return QColor(200, 20 * role, 10);
}

QColor brushColor(int role)
{
    return QColor(10, 200, 20 + 30 * role);
}

QColor schemeColor(int role)
{
    return QColor(20 * role, 10, 200);
}

ChartColorScheme probeScheme()
{
    ChartColorScheme s;
    for (int role = 0; role < 12; ++role)
        s.setPen(role, QPen(penColor(role), 3));
    for (int role = 0; role < 10; ++role)
        s.setColor(role, schemeColor(role));
    for (int role = 0; role < 6; ++role)
        s.setBrush(role, QBrush(brushColor(role)));
    return s;
}

int countPixels(const QImage &image, const QColor &color, const QRect &area)
{
    const QRgb rgb = color.rgb();
    return countPixels(image, area, [rgb](QColor c) { return c.rgb() == rgb; });
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    // An area wholly outside the picture leaves an empty rectangle, so neither loop runs and the
    // count is 0.
    const QRect clipped = area.isNull() ? image.rect() : area & image.rect();
    int count = 0;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (match(image.pixelColor(x, y)))
                ++count;
        }
    }
    return count;
}
