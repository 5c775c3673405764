#pragma once

// What the drawing tests share: hourly bars from a fixed time to place drawings on, and
// scale maps to turn plot positions into canvas pixels without a pane.

#include <QBrush>
#include <QDataStream>
#include <QPen>
#include <QSharedPointer>
#include <QTransform>
#include <QVector>

#include <qwt_scale_map.h>

#include "marketdata/tacandles.h"

namespace drawingtest {

constexpr double kFirstBar = 1514764800000.0;
constexpr double kHour = 3600000.0;

// `count` bars at `price`, the first one `firstHour` hours after kFirstBar.
inline QSharedPointer<TACandles> hourlyBars(int count, int firstHour = 0, double price = 1.0)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = price;
        bar.timestamp = kFirstBar + (firstHour + i) * kHour;
        bars->append(bar);
    }
    return bars;
}

// Scale values s1..s2 onto pixels p1..p2.
inline QwtScaleMap scaleMap(double s1, double s2, double p1, double p2)
{
    QwtScaleMap map;
    map.setScaleInterval(s1, s2);
    map.setPaintInterval(p1, p2);
    return map;
}

// A brush as a stream from outside holds it, which Qt's setters cannot make: any style
// number, any transform.
inline void writeBrush(QDataStream &out, quint8 style, const QColor &color, const QTransform &transform)
{
    out << style << color << transform;
}

inline QBrush streamedBrush(quint8 style, const QColor &color = QColor(200, 100, 50, 80),
                            const QTransform &transform = QTransform())
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeBrush(out, style, color, transform);
    }
    QDataStream in(bytes);
    QBrush brush;
    in >> brush;
    return brush;
}

// A linear gradient brush from (0, 0) to (10, 10) the same way, whose first stop's colour
// has the colour spec number given (QColor knows 0 to 5) and whose second stop is plain blue.
inline QBrush streamedGradientBrush(qint8 firstStopSpec)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint8(Qt::LinearGradientPattern) << QColor(Qt::black);
        // Type, spread, coordinate and interpolation modes: linear, pad, logical, colour.
        out << qint32(QGradient::LinearGradient) << qint32(0) << qint32(0) << qint32(0);
        out << quint32(2) << 0.0 << firstStopSpec << quint16(0xffff) << quint16(0x1111) << quint16(0x2222)
            << quint16(0x3333) << quint16(0);
        out << 1.0 << QColor(Qt::blue);
        out << QPointF(0, 0) << QPointF(10, 10) << QTransform();
    }
    QDataStream in(bytes);
    QBrush brush;
    in >> brush;
    return brush;
}

// A pen the same way: the style bits (style, cap and join as Qt packs them), width, dash
// pattern and offset as given.
inline QPen streamedPen(quint16 styleBits, double width, const QVector<double> &pattern = {}, double offset = 0.0,
                        quint8 brushStyle = Qt::SolidPattern)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << styleBits << false << width;
        writeBrush(out, brushStyle, QColor(30, 90, 200), QTransform());
        out << 2.0 << pattern << offset << false;
    }
    QDataStream in(bytes);
    QPen pen;
    in >> pen;
    return pen;
}

} // namespace drawingtest
