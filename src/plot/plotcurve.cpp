#include "plot/plotcurve.h"

#include <QPainter>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

#include "plot/linedata.h"
#include "plot/seriesindex.h"

namespace {

// Scheme roles used by the curve styles.
constexpr int kPenCurve = 8;
constexpr int kPenUp = 6;
constexpr int kPenDown = 7;
constexpr int kPenFlat = 5;
constexpr int kPenBoxUp = 3;
constexpr int kPenBoxDown = 4;
constexpr int kBrushUp = 0;
constexpr int kBrushDown = 1;
constexpr int kColorArea = 4;

constexpr double kDotSize = 6.0;
constexpr double kMarkSize = 6.0;

// Screen coordinates of one sample, whole pixels when the painter aligns to them.
struct ScreenMapper
{
    const QwtScaleMap &xMap;
    const QwtScaleMap &yMap;
    bool align;

    double x(double v) const { return align ? std::round(xMap.transform(v)) : xMap.transform(v); }
    double y(double v) const { return align ? std::round(yMap.transform(v)) : yMap.transform(v); }
    QPointF point(const QPointF &s) const { return QPointF(x(s.x()), y(s.y())); }
};

// The direction switch of the Kagi and box styles at sample i, from the values at i - 2 (k),
// i - 1 (j) and i: +1 when a falling leg is overtaken by a rise back to its start, -1 when a
// rising leg is undercut by a fall back to its start, 0 when nothing switches.
int kagiSwitch(double vk, double vj, double vi)
{
    if (vk > vj && vi >= vk)
        return 1;
    if (vj > vk && vi <= vk)
        return -1;
    return 0;
}

// The direction the first three values start with: +1 up, -1 down, 0 flat (first two equal),
// and 0 as well when the values are not numbers.
int kagiStart(double a, double b, double c)
{
    if (a < b)
        return b < c ? 1 : -1;
    if (a > b)
        return b > c ? -1 : 1;
    return 0;
}

} // namespace

PlotCurve::PlotCurve(const QString &title)
    : QwtPlotCurve(title)
{
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
}

PlotCurve::~PlotCurve() = default;

int PlotCurve::rtti() const
{
    return Rtti;
}

void PlotCurve::setColorScheme(const ChartColorScheme &scheme)
{
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    setPen(scheme.pen(kPenCurve));
    if (brush() != QBrush()) {
        QColor fill = scheme.color(kColorArea);
        fill.setAlpha(100);
        setBrush(QBrush(fill));
    }
}

void PlotCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int from, int to) const
{
    const int n = int(dataSize());
    if (n <= 0)
        return;
    if (to < 0)
        to = n - 1;
    from = std::max(from, 0);
    to = std::min(to, n - 1);

    // A line series puts sample i at x = offset + i, so the visible samples follow from the
    // x map. A fitted line needs the whole series and is left as it is.
    const bool fitted = style() == Lines && testCurveAttribute(Fitted);
    if (!fitted) {
        if (const auto *line = dynamic_cast<const LineData *>(data())) {
            if (!seriesindex::clampToVisible(xMap, canvasRect.left(), canvasRect.right(), line->sampleOffset(),
                                             1, &from, &to))
                return;
        }
    }
    QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
}

void PlotCurve::drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int from, int to) const
{
    switch (style) {
    case Lines:
        if (testCurveAttribute(Fitted)) {
            from = 0;
            to = int(dataSize()) - 1;
        }
        QwtPlotCurve::drawCurve(painter, style, xMap, yMap, canvasRect, from, to);
        break;
    case Sticks:
    case Steps:
    case Dots:
        QwtPlotCurve::drawCurve(painter, style, xMap, yMap, canvasRect, from, to);
        break;
    case ColoredLine:
        drawColoredLine(painter, xMap, yMap, from, to);
        break;
    case FilledDots:
        drawFilledDots(painter, xMap, yMap, canvasRect, from, to);
        break;
    case KagiLines:
        drawKagiLines(painter, xMap, yMap, canvasRect, from, to);
        break;
    case PointAndFigure:
        drawPointAndFigure(painter, xMap, yMap, canvasRect, from, to);
        break;
    case Boxes:
        drawBoxes(painter, xMap, yMap, canvasRect, from, to);
        break;
    case FilledBoxes:
        drawFilledBoxes(painter, xMap, yMap, canvasRect, from, to);
        break;
    default:
        break;
    }
}

void PlotCurve::drawColoredLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, int from,
                                int to) const
{
    const ScreenMapper m{xMap, yMap, QwtPainter::roundingAlignment(painter)};
    const QPen up = m_colorScheme.pen(kPenUp);
    const QPen down = m_colorScheme.pen(kPenDown);
    const QPen flat = m_colorScheme.pen(kPenFlat);

    QPointF previous = sample(from);
    QPointF previousScreen = m.point(previous);
    for (int i = from + 1; i <= to; ++i) {
        const QPointF s = sample(i);
        const QPointF screen = m.point(s);
        // A gap in the values leaves a gap in the line rather than a stroke to nowhere.
        if (!std::isnan(s.y()) && !std::isnan(previous.y())) {
            painter->setPen(s.y() > previous.y() ? up : (s.y() < previous.y() ? down : flat));
            QwtPainter::drawLine(painter, previousScreen, screen);
        }
        previous = s;
        previousScreen = screen;
    }
}

void PlotCurve::drawFilledDots(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, int from, int to) const
{
    const ScreenMapper m{xMap, yMap, QwtPainter::roundingAlignment(painter)};
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(m_colorScheme.pen(kPenCurve).color()));
    for (int i = from; i <= to; ++i) {
        const QPointF p = m.point(sample(i));
        if (!canvasRect.contains(p))
            continue;
        // The square hangs from the sample's point rather than being centred on it.
        QwtPainter::drawEllipse(painter, QRectF(p.x(), p.y(), kDotSize, kDotSize));
    }
}

void PlotCurve::drawKagiLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect)
    const int n = int(dataSize());
    if (n <= 3)
        return;

    const ScreenMapper m{xMap, yMap, QwtPainter::roundingAlignment(painter)};
    const QPen thick(m_colorScheme.brush(kBrushUp).color(), 3);
    const QPen thin(m_colorScheme.brush(kBrushDown).color(), 2);
    QPen dashed = pen();
    dashed.setStyle(Qt::DashDotDotLine);

    const auto value = [this](int i) { return sample(i).y(); };
    const int begin = std::max(from - 3, 3);

    // The pen at `begin` is the one a walk from the series' start would have: the last switch
    // before it decides, or the start direction when none happened. Walking back to the last
    // switch keeps a paint of a long series at the cost of the visible part in practice.
    int state = kagiStart(value(0), value(1), value(2));
    for (int i = begin - 1; i >= 3; --i) {
        const int sw = kagiSwitch(value(i - 2), value(i - 1), value(i));
        if (sw != 0) {
            state = sw;
            break;
        }
    }
    QPen current = state > 0 ? thick : (state < 0 ? thin : dashed);

    for (int i = begin; i <= to && i < n; ++i) {
        const QPointF si = sample(i);
        const QPointF sj = sample(i - 1);
        const double vk = value(i - 2);
        const double xi = m.x(si.x());
        const double xj = m.x(sj.x());
        const double yj = m.y(sj.y());
        const double yi = m.y(si.y());

        painter->setPen(current);
        QwtPainter::drawLine(painter, xj, yj, xi, yj);

        const int sw = kagiSwitch(vk, sj.y(), si.y());
        if (sw != 0) {
            const double yk = m.y(vk);
            QwtPainter::drawLine(painter, xi, yj, xi, yk);
            current = sw > 0 ? thick : thin;
            painter->setPen(current);
            QwtPainter::drawLine(painter, xi, yk, xi, yi);
        } else {
            QwtPainter::drawLine(painter, xi, yj, xi, yi);
        }
    }
}

void PlotCurve::drawPointAndFigure(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect)
    if (orientation() != Qt::Vertical)
        return;
    const int n = int(dataSize());
    if (n < 2)
        return;

    const ScreenMapper m{xMap, yMap, QwtPainter::roundingAlignment(painter)};
    const QPen xPen(m_colorScheme.brush(kBrushUp).color(), 1);
    const QPen oPen(m_colorScheme.brush(kBrushDown).color(), 1);
    painter->setBrush(Qt::NoBrush);

    // A column of equal x shows X marks when it rises and O marks when it falls; its
    // direction is the step from the sample before the column into its first sample (the
    // first column, having none, takes the step from sample 0 to sample 1).
    const auto columnRises = [this](int i) {
        int start = i;
        while (start > 0 && sample(start - 1).x() == sample(start).x())
            --start;
        return start == 0 ? sample(1).y() >= sample(0).y() : sample(start).y() >= sample(start - 1).y();
    };

    const int begin = std::max(from - 1, 1);
    bool rising = begin < n ? columnRises(begin) : true;
    for (int i = begin; i <= to && i < n; ++i) {
        const QPointF s = sample(i);
        if (i > begin && s.x() != sample(i - 1).x())
            rising = s.y() >= sample(i - 1).y();
        const QRectF box(m.x(s.x()) - kMarkSize / 2, m.y(s.y()), kMarkSize, kMarkSize);
        if (rising) {
            painter->setPen(xPen);
            QwtPainter::drawLine(painter, box.topLeft(), box.bottomRight());
            QwtPainter::drawLine(painter, box.bottomLeft(), box.topRight());
        } else {
            painter->setPen(oPen);
            QwtPainter::drawEllipse(painter, box);
        }
    }
}

void PlotCurve::drawBoxes(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect)
    drawBoxSeries(painter, xMap, yMap, from, to);
}

void PlotCurve::drawFilledBoxes(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, int from, int to) const
{
    Q_UNUSED(canvasRect)
    drawBoxSeries(painter, xMap, yMap, from, to);
}

void PlotCurve::drawBoxSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, int from,
                              int to) const
{
    const int n = int(dataSize());
    if (n <= 3)
        return;

    const ScreenMapper m{xMap, yMap, QwtPainter::roundingAlignment(painter)};
    QPen upPen = m_colorScheme.pen(kPenBoxUp);
    upPen.setCapStyle(Qt::FlatCap);
    QPen downPen = m_colorScheme.pen(kPenBoxDown);
    downPen.setCapStyle(Qt::FlatCap);
    const QBrush upBrush = m_colorScheme.brush(kBrushUp);
    const QBrush downBrush = m_colorScheme.brush(kBrushDown);
    QPen dashed = pen();
    dashed.setStyle(Qt::DashDotDotLine);
    dashed.setCapStyle(Qt::FlatCap);

    const auto value = [this](int i) { return sample(i).y(); };
    const int begin = std::max(from - 3, 3);

    // As for the Kagi lines: the state at `begin` is the one of a walk from the start. The
    // brush is the painter's until the first switch.
    int start = kagiStart(value(0), value(1), value(2));
    int lastSwitch = 0;
    for (int i = begin - 1; i >= 3; --i) {
        lastSwitch = kagiSwitch(value(i - 2), value(i - 1), value(i));
        if (lastSwitch != 0)
            break;
    }
    if (lastSwitch != 0) {
        painter->setPen(lastSwitch > 0 ? upPen : downPen);
        painter->setBrush(lastSwitch > 0 ? upBrush : downBrush);
    } else {
        painter->setPen(start > 0 ? upPen : (start < 0 ? downPen : dashed));
    }

    const bool vertical = orientation() == Qt::Vertical;
    for (int i = begin; i <= to && i < n; ++i) {
        const QPointF si = sample(i);
        const QPointF sj = sample(i - 1);
        const int sw = kagiSwitch(value(i - 2), sj.y(), si.y());
        if (sw > 0) {
            painter->setPen(upPen);
            painter->setBrush(upBrush);
        } else if (sw < 0) {
            painter->setPen(downPen);
            painter->setBrush(downBrush);
        }

        const double xi = m.x(si.x());
        const double xj = m.x(sj.x());
        const double yi = m.y(si.y());
        const double yj = m.y(sj.y());
        if (vertical) {
            const double w = std::fabs(xi - xj);
            QwtPainter::drawRect(painter, QRectF(xi - w / 2, yj, w, yi - yj));
        } else {
            const double h = std::fabs(yi - yj);
            QwtPainter::drawRect(painter, QRectF(xj, yi - h / 2, xi - xj, h));
        }
    }
}
