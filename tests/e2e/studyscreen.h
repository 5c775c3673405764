#pragma once

// What the study end-to-end tests read off the screen: their studies draw in pure colours
// (cyan, magenta), and a stopped study's pane says why in red. Also the wait for a study that
// keeps its pace: its line drawn anew, picture after picture.

#include <QImage>
#include <QRect>
#include <QSet>
#include <QtTest>

#include "support/testtime.h"

namespace e2e {

inline bool cyanPixel(QRgb c)
{
    return qRed(c) <= 40 && qGreen(c) >= 215 && qBlue(c) >= 215;
}

inline bool magentaPixel(QRgb c)
{
    return qRed(c) >= 215 && qGreen(c) <= 40 && qBlue(c) >= 215;
}

// The pane notice's red (221, 0, 0) and the shades its letters are drawn with on a dark pane.
inline bool noticePixel(QRgb c)
{
    return qRed(c) >= 120 && qRed(c) <= 235 && qGreen(c) <= 25 && qBlue(c) <= 25;
}

// A tile's panes without the price scale on their right (whose value tags carry the curves'
// colours) and the time scale below.
inline QRect canvasOf(const QRect &tile)
{
    return QRect(QPoint(tile.left() + 2, tile.top() + 32), QPoint(tile.left() + tile.width() * 78 / 100, tile.bottom() - 20));
}

// The price scales on the right of a tile's panes, where the curves' value tags are.
inline QRect scalesOf(const QRect &tile)
{
    return QRect(QPoint(tile.left() + tile.width() * 78 / 100 + 1, tile.top() + 32), QPoint(tile.right() - 2, tile.bottom() - 20));
}

// The rows the colour takes in the area, as a band from the first to the last.
inline QRect bandOf(const QImage &shot, const QRect &area, bool (*kind)(QRgb))
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            if (kind(shot.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? QRect() : QRect(area.left(), top, area.width(), bottom - top + 1);
}

// Where the colour is drawn in the area, for telling one picture of a line from the next.
inline QSet<quint32> placesOf(const QImage &shot, const QRect &area, bool (*kind)(QRgb))
{
    QSet<quint32> places;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            if (kind(shot.pixel(x, y)))
                places.insert(quint32(y) << 16 | quint32(x));
        }
    }
    return places;
}

// How often the line of that colour in the area was drawn anew (at least 50 pixels, in other
// places than the picture before), waiting until it was `wanted` times, the program ended, or
// the scaled deadline passed. A restart alone redraws a line once, so a study that keeps its
// pace shows as several changes.
template <class Desktop>
int lineChanges(Desktop &desktop, const QRect &area, bool (*kind)(QRgb), int wanted, int timeoutMs)
{
    QSet<quint32> last = placesOf(desktop.lastPicture(), area, kind);
    int changes = 0;
    (void)QTest::qWaitFor([&] {
        const QSet<quint32> now = placesOf(desktop.grab(), area, kind);
        if (now.size() >= 50 && now != last) {
            ++changes;
            last = now;
        }
        return changes >= wanted || !desktop.program().isRunning();
    }, testsupport::scaledMs(timeoutMs));
    return changes;
}

} // namespace e2e
