#include "scripting/scriptplotobject.h"

#include <QColor>
#include <QStringList>

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <cmath>

#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plottextlabel.h"
#include "marketdata/tacandles.h"
#include "plot/plotmarker.h"
#include "scripting/scriptindicatorplot.h"

ScriptPlotObject::ScriptPlotObject(QObject *parent)
    : QObject(parent)
{
}

// The drawings belong to the pane: they go with it, never with this object.
ScriptPlotObject::~ScriptPlotObject() = default;

void ScriptPlotObject::setStudy(ScriptIndicatorPlot *study)
{
    m_study = study;
}

int ScriptPlotObject::barCount() const
{
    return m_study ? m_study->inputSamples().size() : 0;
}

// --- drawings ---------------------------------------------------------------------------

void ScriptPlotObject::replot()
{
    if (m_study)
        m_study->replot();
}

void ScriptPlotObject::discard(QwtPlotItem *item)
{
    if (!item || !m_study || !m_study->itemList().contains(item))
        return;
    item->detach();
    delete item;
}

void ScriptPlotObject::removeDrawing(QString id)
{
    const auto found = m_drawings.find(id);
    if (found == m_drawings.end())
        return;
    QwtPlotItem *item = found.value();
    m_drawings.erase(found);
    discard(item);
}

void ScriptPlotObject::removeAllDrawings()
{
    const QMap<QString, QwtPlotItem *> drawings = m_drawings;
    m_drawings.clear();
    for (QwtPlotItem *item : drawings)
        discard(item);
}

DrawingFactory *ScriptPlotObject::factory() const
{
    if (!m_study)
        return nullptr;
    auto *made = qobject_cast<DrawingFactory *>(m_study->drawingFactory());
    if (!made) {
        installDrawingTools(m_study);
        made = qobject_cast<DrawingFactory *>(m_study->drawingFactory());
    }
    return made;
}

void ScriptPlotObject::store(const QString &id, QwtPlotItem *item)
{
    if (!item)
        return;
    QwtPlotItem *older = m_drawings.value(id);
    m_drawings.insert(id, item);
    if (older && older != item)
        discard(older);
}

double ScriptPlotObject::barX(double x) const
{
    return double(barCount()) - std::trunc(x);
}

void ScriptPlotObject::addHLine(double y1, QPen newPen, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createHLineMarker(y1, newPen, QString()));
}

void ScriptPlotObject::addVLine(double x1, QPen newPen, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createVLineMarker(barX(x1), newPen, QString(), 0.0));
}

void ScriptPlotObject::addLine(QLineF newLine, QPen newPen, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createTrend(QPointF(barX(newLine.x1()), newLine.y1()),
                                    QPointF(barX(newLine.x2()), newLine.y2()), newPen));
}

namespace {

QRectF barRect(const QRectF &rect, double bars)
{
    const QPointF topLeft(bars - std::trunc(rect.left()), rect.top());
    const QPointF bottomRight(bars - std::trunc(rect.right()), rect.bottom());
    return QRectF(topLeft, bottomRight);
}

} // namespace

void ScriptPlotObject::addRect(QRectF newRect, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createRectangle(barRect(newRect, barCount()), newPen, newBrush));
}

void ScriptPlotObject::addEllipse(QRectF newRect, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createEllipse(barRect(newRect, barCount()), newPen, newBrush));
}

void ScriptPlotObject::addSymbol(QPointF p1, QSize newSize, int style, QBrush newBrush, QPen newPen, QString id)
{
    DrawingFactory *made = factory();
    if (!made)
        return;
    // Styles outside the library's list draw nothing rather than index past it.
    const int symbolStyle = style >= int(QwtSymbol::NoSymbol) && style <= int(QwtSymbol::Hexagon) ? style
                                                                                                   : int(QwtSymbol::NoSymbol);
    auto *symbol = new QwtSymbol(QwtSymbol::Style(symbolStyle), newBrush, newPen, newSize);
    store(id, made->createSymbolMarker(QPointF(barX(p1.x()), p1.y()), symbol, 0.0));
}

void ScriptPlotObject::addText(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createTextMarker(QPointF(barX(p1.x()), p1.y()), text, newFont, newPen, newBrush, 0.0));
}

void ScriptPlotObject::addLabel(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *made = factory())
        store(id, made->createTextLabel(QPointF(barX(p1.x()), p1.y()), text, newFont, newPen, newBrush, false));
}

// --- bars -------------------------------------------------------------------------------

QVariantMap ScriptPlotObject::bar(int index) const
{
    const TACandles bars = m_study ? m_study->inputSamples() : TACandles();
    const int n = bars.size();
    TACandle candle{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (index >= 0 && index < n)
        candle = bars.value(n - 1 - index);
    return {{QStringLiteral("open"), candle.open},
            {QStringLiteral("high"), candle.high},
            {QStringLiteral("low"), candle.low},
            {QStringLiteral("close"), candle.close},
            {QStringLiteral("volume"), candle.volume},
            {QStringLiteral("openInterest"), candle.openInterest},
            {QStringLiteral("time"), candle.timestamp}};
}

QVector<double> ScriptPlotObject::open() const
{
    return m_study ? m_study->inputSamples().open : QVector<double>();
}

QVector<double> ScriptPlotObject::high() const
{
    return m_study ? m_study->inputSamples().high : QVector<double>();
}

QVector<double> ScriptPlotObject::low() const
{
    return m_study ? m_study->inputSamples().low : QVector<double>();
}

QVector<double> ScriptPlotObject::close() const
{
    return m_study ? m_study->inputSamples().close : QVector<double>();
}

QVector<double> ScriptPlotObject::volume() const
{
    return m_study ? m_study->inputSamples().volume : QVector<double>();
}

QVector<double> ScriptPlotObject::openInterest() const
{
    return m_study ? m_study->inputSamples().openInterest : QVector<double>();
}

QVector<double> ScriptPlotObject::timestamp() const
{
    return m_study ? m_study->inputSamples().timestamp : QVector<double>();
}

double ScriptPlotObject::valueAt(const QVector<double> &column, int i) const
{
    const int n = column.size();
    return i >= 0 && i < n ? column.at(n - 1 - i) : 0.0;
}

double ScriptPlotObject::open(int i) const
{
    return valueAt(open(), i);
}

double ScriptPlotObject::high(int i) const
{
    return valueAt(high(), i);
}

double ScriptPlotObject::low(int i) const
{
    return valueAt(low(), i);
}

double ScriptPlotObject::close(int i) const
{
    return valueAt(close(), i);
}

double ScriptPlotObject::volume(int i) const
{
    return valueAt(volume(), i);
}

double ScriptPlotObject::openInterest(int i) const
{
    return valueAt(openInterest(), i);
}

double ScriptPlotObject::timestamp(int i) const
{
    return valueAt(timestamp(), i);
}

int ScriptPlotObject::toArrayIndex(int x) const
{
    return barCount() - x;
}

int ScriptPlotObject::toBarIndex(int x) const
{
    return barCount() - x;
}

// --- value makers -----------------------------------------------------------------------

QPointF ScriptPlotObject::newPoint(double x, double y) const
{
    return QPointF(x, y);
}

QLineF ScriptPlotObject::newLine(double x1, double y1, double x2, double y2) const
{
    return QLineF(x1, y1, x2, y2);
}

QRectF ScriptPlotObject::newRect(double x, double y, double width, double height) const
{
    return QRectF(x, y, width, height);
}

QSizeF ScriptPlotObject::newSize(double w, double h) const
{
    return QSizeF(w, h);
}

QPen ScriptPlotObject::newPen(int width, int style, QString color) const
{
    // Styles past the named ones would make a custom dash pattern nobody set.
    const int penStyle = style >= int(Qt::NoPen) && style <= int(Qt::DashDotDotLine) ? style : int(Qt::SolidLine);
    return QPen(QBrush(QColor(color)), width, Qt::PenStyle(penStyle), Qt::SquareCap, Qt::BevelJoin);
}

QBrush ScriptPlotObject::newBrush(QString color, int style) const
{
    const int brushStyle = style >= int(Qt::NoBrush) && style <= int(Qt::DiagCrossPattern) ? style : int(Qt::SolidPattern);
    return QBrush(QColor(color), Qt::BrushStyle(brushStyle));
}

QFont ScriptPlotObject::newFont(QString family, int pointSize, int weight, bool italic) const
{
    return QFont(family, pointSize, weight, italic);
}

QFont ScriptPlotObject::newFont(QString family, int pointSize, int weight) const
{
    return QFont(family, pointSize, weight);
}

QFont ScriptPlotObject::newFont(QString family, int pointSize) const
{
    return QFont(family, pointSize);
}

QFont ScriptPlotObject::newFont(QString family) const
{
    return QFont(family, -1, -1);
}

// --- visible bars -----------------------------------------------------------------------

double ScriptPlotObject::barVisibleFirst() const
{
    const int n = barCount();
    if (!m_study)
        return n - 1;
    const double lower = m_study->axisScaleDiv(QwtPlot::xBottom).lowerBound();
    return lower >= 0.0 && lower < n ? std::trunc(n - 1 - lower) : double(n - 1);
}

double ScriptPlotObject::barVisibleLast() const
{
    const int n = barCount();
    if (!m_study)
        return 0.0;
    const double upper = m_study->axisScaleDiv(QwtPlot::xBottom).upperBound();
    return upper >= 0.0 && upper < n ? std::trunc(n - 1 - upper) : 0.0;
}

double ScriptPlotObject::barsVisible() const
{
    return std::trunc(barVisibleLast() - barVisibleFirst());
}

void ScriptPlotObject::debug(QString text)
{
    if (m_study)
        m_study->debug(text);
}
