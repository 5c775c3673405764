#include "core/penbrushcheck.h"

#include <QByteArray>
#include <QDataStream>
#include <QGradient>
#include <QTransform>
#include <QVector>

#include <cmath>
#include <cstring>

namespace cxdata {

namespace {

// QPen's own defaults, which a replaced value takes.
constexpr double kDefaultWidth = 1.0;
constexpr double kDefaultMiterLimit = 2.0;

bool isFinitePoint(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool isFiniteTransform(const QTransform &t)
{
    const double values[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    for (double value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The stops are walked in place, never copied: a copy copies each stop's colour, and QColor's
// inline copy reads the colour's spec as the enum, which a stream may have set to any number.
// The vector stops() returns shares the gradient's data, and only read it stays shared.
bool isFiniteGradient(const QGradient &gradient)
{
    const QGradientStops stops = gradient.stops();
    for (auto stop = stops.cbegin(); stop != stops.cend(); ++stop) {
        if (!std::isfinite(stop->first))
            return false;
    }
    switch (gradient.type()) {
    case QGradient::LinearGradient: {
        const auto &linear = static_cast<const QLinearGradient &>(gradient);
        return isFinitePoint(linear.start()) && isFinitePoint(linear.finalStop());
    }
    case QGradient::RadialGradient: {
        const auto &radial = static_cast<const QRadialGradient &>(gradient);
        return isFinitePoint(radial.center()) && isFinitePoint(radial.focalPoint())
               && std::isfinite(radial.centerRadius()) && std::isfinite(radial.focalRadius());
    }
    case QGradient::ConicalGradient: {
        const auto &conical = static_cast<const QConicalGradient &>(gradient);
        return isFinitePoint(conical.center()) && std::isfinite(conical.angle());
    }
    default:
        return true;
    }
}

// The colour's spec as Qt's stream writes it (its first byte): the stream reader stores any
// number it reads, and QColor's inline functions read that number as the enum.
int storedColorSpec(const QColor &color)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << color;
    }
    return bytes.isEmpty() ? int(QColor::Invalid) : int(qint8(bytes.at(0)));
}

bool isKnownColorSpec(int spec)
{
    return spec >= QColor::Invalid && spec <= QColor::ExtendedRgb;
}

bool hasUnknownStopColor(const QGradient &gradient)
{
    const QGradientStops stops = gradient.stops();
    for (auto stop = stops.cbegin(); stop != stops.cend(); ++stop) {
        if (!isKnownColorSpec(storedColorSpec(stop->second)))
            return true;
    }
    return false;
}

// The brush with its gradient's stops of an unknown colour spec in black, as the brush's own
// colour would be; positions, spread, modes and transform stay. The gradient's copy copies its
// stops' data by reference only, so no stop colour is read as a QColor before it is checked.
QBrush withKnownStopColors(const QBrush &brush)
{
    QGradient gradient = *brush.gradient();
    const QGradientStops stops = gradient.stops();
    QGradientStops known;
    known.reserve(stops.size());
    for (auto stop = stops.cbegin(); stop != stops.cend(); ++stop) {
        if (isKnownColorSpec(storedColorSpec(stop->second)))
            known << *stop;
        else
            known << QGradientStop(stop->first, QColor(Qt::black));
    }
    gradient.setStops(known);
    QBrush sound(gradient);
    sound.setColor(brush.color());
    sound.setTransform(brush.transform());
    return sound;
}

// defaultStyle: QBrush's own for a fill (no brush), QPen's for a stroke (solid).
QBrush mendedBrush(const QBrush &brush, Qt::BrushStyle defaultStyle, const QString &prefix, QStringList *found)
{
    if (!isKnownBrushStyle(storedBrushStyle(brush))) {
        *found << prefix + QStringLiteral("brush style");
        const QColor color = isKnownColorSpec(storedColorSpec(brush.color())) ? brush.color() : QColor(Qt::black);
        return QBrush(color, defaultStyle);
    }
    QBrush sound = brush;
    if (!isKnownColorSpec(storedColorSpec(brush.color()))) {
        *found << prefix + QStringLiteral("brush colour");
        sound.setColor(Qt::black);
    }
    if (brush.gradient() && !isFiniteGradient(*brush.gradient())) {
        *found << prefix + QStringLiteral("brush gradient");
        sound = QBrush(Qt::black, defaultStyle);
    } else if (brush.gradient() && hasUnknownStopColor(*brush.gradient())) {
        *found << prefix + QStringLiteral("brush gradient colour");
        sound = withKnownStopColors(sound);
    }
    if (!isFiniteTransform(sound.transform())) {
        *found << prefix + QStringLiteral("brush transform");
        sound.setTransform(QTransform());
    }
    return sound;
}

bool isKnownCapStyle(int cap)
{
    return cap == Qt::FlatCap || cap == Qt::SquareCap || cap == Qt::RoundCap;
}

bool isKnownJoinStyle(int join)
{
    return join == Qt::MiterJoin || join == Qt::BevelJoin || join == Qt::RoundJoin || join == Qt::SvgMiterJoin;
}

bool isDashed(Qt::PenStyle style)
{
    return style != Qt::NoPen && style != Qt::SolidLine;
}

// A dash pattern within the bounds (Qt counts a negative length as none), or empty when a
// length is not finite: then the pen falls back to a named style's own pattern.
QVector<qreal> boundedPattern(const QVector<qreal> &pattern, QStringList *found)
{
    QVector<qreal> bounded;
    bounded.reserve(pattern.size());
    for (qreal length : pattern) {
        if (!std::isfinite(length)) {
            *found << QStringLiteral("pen dash pattern");
            return {};
        }
        bounded << qBound(0.0, double(length), kMaxDashLength);
    }
    if (bounded != pattern)
        *found << QStringLiteral("pen dash pattern");
    return bounded;
}

// The offset within one length of the pattern: the stroker steps through the offset dash by
// dash, and the pattern repeats, so the remainder paints the same.
double reducedOffset(double offset, const QVector<qreal> &pattern, QStringList *found)
{
    if (!std::isfinite(offset)) {
        *found << QStringLiteral("pen dash offset");
        return 0.0;
    }
    double length = 0.0;
    for (qreal dash : pattern)
        length += dash;
    if (length <= 0.0) {
        if (offset != 0.0)
            *found << QStringLiteral("pen dash offset");
        return 0.0;
    }
    if (offset >= 0.0 && offset < length)
        return offset;
    *found << QStringLiteral("pen dash offset");
    double reduced = std::fmod(offset, length);
    if (reduced < 0.0)
        reduced += length;
    return reduced < length ? reduced : 0.0;
}

} // namespace

bool isKnownPenStyle(double style)
{
    return style == std::floor(style) && style >= Qt::NoPen && style <= Qt::CustomDashLine;
}

bool isKnownBrushStyle(double style)
{
    return style == std::floor(style)
           && ((style >= Qt::NoBrush && style <= Qt::ConicalGradientPattern) || style == Qt::TexturePattern);
}

bool isSoundPenWidth(double width)
{
    return std::isfinite(width) && width >= 0.0 && width <= kMaxPenWidth;
}

int storedBrushStyle(const QBrush &brush)
{
    static_assert(sizeof(Qt::BrushStyle) == sizeof(int), "a brush style is stored as an int");
    // The data is shared and only read; a copy gives the non-const accessor.
    QBrush shared = brush;
    int style = 0;
    std::memcpy(&style, &shared.data_ptr()->style, sizeof style);
    return style;
}

bool hasFiniteNumbers(const QBrush &brush)
{
    return isFiniteTransform(brush.transform()) && (!brush.gradient() || isFiniteGradient(*brush.gradient()));
}

bool hasFiniteNumbers(const QPen &pen)
{
    if (!std::isfinite(pen.widthF()) || !std::isfinite(pen.miterLimit()) || !std::isfinite(pen.dashOffset()))
        return false;
    for (qreal length : pen.dashPattern()) {
        if (!std::isfinite(length))
            return false;
    }
    return hasFiniteNumbers(pen.brush());
}

QBrush soundBrush(const QBrush &brush, QStringList *mended)
{
    QStringList found;
    const QBrush sound = mendedBrush(brush, Qt::NoBrush, QString(), &found);
    if (found.isEmpty())
        return brush;
    if (mended)
        *mended << found;
    return sound;
}

QPen soundPen(const QPen &pen, QStringList *mended)
{
    QStringList found;
    const QBrush brush = mendedBrush(pen.brush(), Qt::SolidPattern, QStringLiteral("pen "), &found);
    Qt::PenStyle style = pen.style();
    if (!isKnownPenStyle(int(style))) {
        found << QStringLiteral("pen style");
        style = Qt::SolidLine;
    }
    Qt::PenCapStyle cap = pen.capStyle();
    if (!isKnownCapStyle(int(cap))) {
        found << QStringLiteral("pen cap style");
        cap = Qt::SquareCap;
    }
    Qt::PenJoinStyle join = pen.joinStyle();
    if (!isKnownJoinStyle(int(join))) {
        found << QStringLiteral("pen join style");
        join = Qt::BevelJoin;
    }
    double width = pen.widthF();
    if (!std::isfinite(width) || width < 0.0) {
        found << QStringLiteral("pen width");
        width = kDefaultWidth;
    } else if (width > kMaxPenWidth) {
        found << QStringLiteral("pen width");
        width = kMaxPenWidth;
    }
    double miterLimit = pen.miterLimit();
    if (!std::isfinite(miterLimit) || miterLimit < 0.0) {
        found << QStringLiteral("pen miter limit");
        miterLimit = kDefaultMiterLimit;
    }
    // A pattern only counts for a dashed style; Qt keeps one read from a stream beside any.
    QVector<qreal> pattern;
    double offset = 0.0;
    if (isDashed(style)) {
        pattern = boundedPattern(pen.dashPattern(), &found);
        if (pattern.isEmpty() && style == Qt::CustomDashLine)
            style = Qt::DashLine;
        offset = reducedOffset(pen.dashOffset(), pattern.isEmpty() ? QPen(style).dashPattern() : pattern, &found);
    }
    if (found.isEmpty())
        return pen;
    if (mended)
        *mended << found;

    QPen sound(brush, width, style, cap, join);
    sound.setMiterLimit(miterLimit);
    sound.setCosmetic(pen.isCosmetic());
    // A named style keeps its name unless its pattern was a custom one.
    if (!pattern.isEmpty() && pattern != QPen(style).dashPattern())
        sound.setDashPattern(pattern);
    if (offset != 0.0)
        sound.setDashOffset(offset);
    return sound;
}

} // namespace cxdata
