#include "drawings/canvaslines.h"

#include <QBrush>
#include <QImage>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPen>
#include <QTransform>

#include <qwt_painter.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace drawingobjects {

namespace {

// Below these an upright run is cheap enough line by line: laying a row over costs about a
// pixel blend per column it spans, a line about two pixel spans per row.
constexpr int kMinRunLines = 2;
constexpr double kMaxColumnsPerLine = 16.0;
constexpr int kMinRunRows = 16;
// Rows around each end that caps, antialiasing and rounding may touch differently from the
// rows between.
constexpr int kEndRows = 3;
// Lines this far apart or more never touch the same pixel (antialiasing spreads a line over
// two columns).
constexpr double kMinGap = 2.0;

bool isInteger(double v)
{
    return std::isfinite(v) && v == std::floor(v);
}

// The raster engine's line drawer takes the line: a thin pen under a translation at most.
bool thinRasterPen(const QPainter *painter)
{
    const QPaintEngine *engine = painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && painter->pen().widthF() <= 1.0
           && painter->deviceTransform().type() <= QTransform::TxTranslate;
}

// The device's pixels are 32-bit RGB, premultiplied where they have alpha: laying a row over
// them blends in the same arithmetic as a line's pixel does, and pixels no line touches are
// left as they are.
bool isRgb32Device(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return false;
    if (device->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage *>(device)->format();
        return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    }
    return device->devType() == QInternal::Pixmap && device->depth() == 32;
}

// Upright lines of one extent whose rows between the ends all look the same: a solid pen of
// one colour laid over the canvas, whole device pixels of offset, and lines far enough apart
// that none blends over another.
bool isUprightRun(const QPainter *painter, const QVector<QLineF> &lines, double *top, double *bottom)
{
    if (lines.size() < kMinRunLines || !isRgb32Device(painter))
        return false;
    const QPen &pen = painter->pen();
    const QTransform device = painter->deviceTransform();
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0
        || !isInteger(device.dx()) || !isInteger(device.dy()))
        return false;
    const double y1 = lines.first().y1();
    const double y2 = lines.first().y2();
    QVector<double> xs;
    xs.reserve(lines.size());
    for (const QLineF &line : lines) {
        if (line.x1() != line.x2() || line.y1() != y1 || line.y2() != y2 || !std::isfinite(line.x1()))
            return false;
        xs << line.x1() + device.dx();
    }
    std::sort(xs.begin(), xs.end());
    if (xs.first() < 0 || xs.last() > 1e5)
        return false;
    for (int i = 1; i < xs.size(); ++i) {
        if (xs.at(i) - xs.at(i - 1) < kMinGap)
            return false;
    }
    if (xs.last() - xs.first() > kMaxColumnsPerLine * xs.size())
        return false;
    *top = std::min(y1, y2) + device.dy();
    *bottom = std::max(y1, y2) + device.dy();
    return std::isfinite(*top) && std::isfinite(*bottom);
}

// The lines' rows within deviceRows, one end of them kept as it is (the top one or the bottom
// one): each line is cut short a few rows beyond the rows, where the cut's own end falls
// outside them, so the engine walks a few rows per line instead of all of them. Rows between
// a line's ends get the same pixels wherever its ends are.
void drawEnds(QPainter *painter, const QVector<QLineF> &lines, const QRectF &deviceRows, bool topEnd,
              const QTransform &device)
{
    if (deviceRows.isEmpty())
        return;
    const double reach = deviceRows.height() + 2 * kEndRows;
    QVector<QLineF> ends;
    ends.reserve(lines.size());
    for (QLineF line : lines) {
        const bool firstIsTop = line.y1() <= line.y2();
        const double kept = topEnd ? std::min(line.y1(), line.y2()) : std::max(line.y1(), line.y2());
        const double cut = topEnd ? std::min(std::max(line.y1(), line.y2()), kept + reach)
                                  : std::max(std::min(line.y1(), line.y2()), kept - reach);
        if (firstIsTop == topEnd)
            line.setP2(QPointF(line.x2(), cut));
        else
            line.setP1(QPointF(line.x1(), cut));
        ends << line;
    }
    painter->save();
    painter->setClipRect(deviceRows.translated(-device.dx(), -device.dy()), Qt::IntersectClip);
    painter->drawLines(ends);
    painter->restore();
}

void drawUprightRun(QPainter *painter, const QVector<QLineF> &lines, double top, double bottom)
{
    const QTransform device = painter->deviceTransform();
    const int firstInner = int(std::floor(top)) + kEndRows;
    const int lastInner = int(std::floor(bottom)) - kEndRows;
    int width = 0;
    int first = std::numeric_limits<int>::max();
    for (const QLineF &line : lines) {
        width = std::max(width, int(std::ceil(line.x1() + device.dx())) + 3);
        first = std::min(first, std::max(0, int(std::floor(line.x1() + device.dx())) - 2));
    }

    // One inner row, drawn alone with the same pen and hints over nothing; its pixels are
    // what each line leaves on every inner row, its column c the canvas' device column c.
    QImage row(width, 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    {
        QPainter rowPainter(&row);
        rowPainter.setRenderHints(painter->renderHints());
        rowPainter.setPen(painter->pen());
        rowPainter.setTransform(device * QTransform::fromTranslate(0, -firstInner));
        rowPainter.drawLines(lines);
    }

    // Laid over the inner rows: source-over of the row's pixels is what each line's pixel
    // blend does there.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrushOrigin(0, 0);
    QBrush brush(row);
    brush.setTransform(QTransform::fromTranslate(-device.dx(), 0));
    painter->fillRect(QRectF(first - device.dx(), firstInner - device.dy(), width - first, lastInner - firstInner + 1),
                      brush);
    painter->restore();

    // The ends as lines, each within its own rows.
    drawEnds(painter, lines, QRectF(0, std::floor(top) - kEndRows, width, firstInner - std::floor(top) + kEndRows),
             true, device);
    drawEnds(painter, lines, QRectF(0, lastInner + 1, width, std::floor(bottom) + kEndRows - lastInner), false,
             device);
}

} // namespace

bool strokesNothingAtAPoint(const QPainter *painter)
{
    const QPaintEngine *engine = painter ? painter->paintEngine() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Pdf)
        return false;
    const QPen pen = painter->pen();
    if (pen.style() == Qt::NoPen)
        return false;
    const bool plain = !pen.isCosmetic() && pen.widthF() > 0.0 && pen.brush().style() == Qt::SolidPattern
                       && pen.brush().isOpaque() && painter->opacity() >= 1.0;
    return !plain;
}

void drawCanvasLines(QPainter *painter, const QVector<QLineF> &given)
{
    if (!painter || given.isEmpty())
        return;
    QVector<QLineF> lines = given;
    if (strokesNothingAtAPoint(painter)) {
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QLineF &line) { return line.p1() == line.p2(); }),
                    lines.end());
        if (lines.isEmpty())
            return;
    }
    if (thinRasterPen(painter)) {
        double top = 0.0;
        double bottom = 0.0;
        if (isUprightRun(painter, lines, &top, &bottom) && bottom - top >= kMinRunRows + 2 * kEndRows)
            drawUprightRun(painter, lines, top, bottom);
        else
            painter->drawLines(lines);
        return;
    }
    // Wider pens are stroked as one path per call, where crossing lines would blend once
    // instead of twice; QwtPainter makes up for engines that ignore clipping.
    for (const QLineF &line : lines)
        QwtPainter::drawLine(painter, line.p1(), line.p2());
}

} // namespace drawingobjects
