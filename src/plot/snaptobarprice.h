#pragma once

// The drawing magnet: picked and dragged points of the drawing tools pass through here. With
// the magnet on (chartmagnet.h) a point moves to the nearest whole bar and, on a price pane,
// close to a bar's open, high, low or close, onto that price.

#include <QPointF>

class QObject;

// `point` in plot coordinates (bar index, price) of `pane`, which may be null.
QPointF snapToBarPrice(const QPointF &point, const QObject *pane);
