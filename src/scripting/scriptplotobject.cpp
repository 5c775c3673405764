/*
 * Records a study script's drawing calls as commands for the pane and answers its questions about
 * the bars. A run is framed by setBars, which fixes the bars and the view the calls see, and
 * takeCommands, which hands over what was recorded and resets the bookkeeping. In between, the add
 * calls turn x into chart bar coordinates and pass a finished command to record, which appends it,
 * puts it in place of an older one or drops it. Reads by index count back from the newest bar and
 * give zeros outside the data.
 */
#include "scripting/scriptplotobject.h"

#include <QColor>
#include <QStringList>

#include <cmath>

#include "core/fontcheck.h"

ScriptPlotObject::ScriptPlotObject(QObject *parent)
    : QObject(parent)
{
}

ScriptPlotObject::~ScriptPlotObject() = default;

// Has to come before the script runs: a drawing call converts its x with the bar count of that
// moment, so bars set later would leave the recorded positions counted against the old number.
// Commands already recorded stay as they are.
void ScriptPlotObject::setBars(const TACandles &bars, bool hasView, double visibleLower, double visibleUpper)
{
    m_bars = bars;
    m_hasView = hasView;
    m_visibleLower = visibleLower;
    m_visibleUpper = visibleUpper;
}

QVector<ScriptDrawingCommand> ScriptPlotObject::takeCommands()
{
    // The swap empties m_commands, and the bookkeeping has to go with it: the positions in
    // m_drawnAt point into the list handed over and would send a later drawing to a wrong or
    // absent slot.
    QVector<ScriptDrawingCommand> taken;
    taken.swap(m_commands);
    m_drawnAt.clear();
    m_removed.clear();
    m_replotAsked = false;
    return taken;
}

int ScriptPlotObject::barCount() const
{
    return m_bars.size();
}

// --- drawings ---------------------------------------------------------------------------

void ScriptPlotObject::record(ScriptDrawingCommand command)
{
    // Only what the run leaves in the end goes to the pane: a script that draws one id in a
    // loop until the time limit holds one command, not millions, here and in the program.
    switch (command.kind) {
    case ScriptDrawingCommand::Replot:
        // One request per run is enough, since applying it just sets a flag; its place among the
        // drawings does not matter.
        if (m_replotAsked)
            return;
        m_replotAsked = true;
        break;
    case ScriptDrawingCommand::RemoveAll: {
        // Takes everything the run drew or removed before it.
        const bool repaint = m_replotAsked;
        // This also resets m_replotAsked, which is why the flag was saved first: the repeated
        // request passes the check above and lands before the RemoveAll. The RemoveAll itself is
        // still appended, because the pane may hold drawings of earlier runs.
        takeCommands();
        if (repaint)
            replot();
        break;
    }
    case ScriptDrawingCommand::Remove:
        if (m_removed.contains(command.id))
            return;
        // With its position forgotten, a later drawing of this id goes behind the Remove; written
        // into the old slot it would be taken off again. The Remove is recorded even for an id
        // this run never drew, as an earlier run may have drawn it.
        m_drawnAt.remove(command.id);
        m_removed.insert(command.id);
        break;
    default: {
        // Once drawn again, the id needs a new Remove if the script takes it off later.
        m_removed.remove(command.id);
        const auto drawn = m_drawnAt.constFind(command.id);
        if (drawn != m_drawnAt.constEnd()) {
            // The id keeps its place among the others; only its last drawing counts.
            m_commands[drawn.value()] = std::move(command);
            return;
        }
        // The size before the append below is the index the command gets there.
        m_drawnAt.insert(command.id, m_commands.size());
        break;
    }
    }
    m_commands.append(std::move(command));
}

void ScriptPlotObject::replot()
{
    ScriptDrawingCommand command;
    command.kind = ScriptDrawingCommand::Replot;
    record(command);
}

void ScriptPlotObject::removeDrawing(QString id)
{
    ScriptDrawingCommand command;
    command.kind = ScriptDrawingCommand::Remove;
    command.id = id;
    record(command);
}

void ScriptPlotObject::removeAllDrawings()
{
    ScriptDrawingCommand command;
    command.kind = ScriptDrawingCommand::RemoveAll;
    record(command);
}

double ScriptPlotObject::barX(double x) const
{
    // With 100 bars, x 1 gives 99, x 2.7 gives 98 and x -0.5 gives 100.
    return double(barCount()) - std::trunc(x);
}

namespace {

ScriptDrawingCommand drawingCommand(ScriptDrawingCommand::Kind kind, const QString &id, const QPen &pen,
                                    const QBrush &brush = QBrush())
{
    ScriptDrawingCommand command;
    command.kind = kind;
    command.id = id;
    command.pen = pen;
    command.brush = brush;
    return command;
}

// A text marker or label at a point already in bar coordinates.
ScriptDrawingCommand textCommand(ScriptDrawingCommand::Kind kind, const QPointF &at, const QString &text,
                                 const QFont &font, const QPen &pen, const QBrush &brush, const QString &id)
{
    ScriptDrawingCommand command = drawingCommand(kind, id, pen, brush);
    command.p1 = at;
    command.text = text;
    // A study file comes from outside: a point size of 2^31 - 1 is no font to paint in.
    QStringList mended;
    // The command carries the font soundFont returns, not the script's own; what was replaced is
    // listed in mended for the log.
    command.font = cxdata::soundFont(font, &mended);
    if (!mended.isEmpty())
        qWarning("Script text %s: unusable %s replaced", qPrintable(id), qPrintable(mended.join(QStringLiteral(", "))));
    return command;
}

QRectF barRect(const QRectF &rect, double bars)
{
    // The edges are converted one by one, so each lands on a whole bar. As x counts backwards,
    // left and right change sides: with 100 bars, x 10 to 15 becomes left 90 and right 85, a
    // rectangle of width -5 that is not normalized here.
    const QPointF topLeft(bars - std::trunc(rect.left()), rect.top());
    const QPointF bottomRight(bars - std::trunc(rect.right()), rect.bottom());
    return QRectF(topLeft, bottomRight);
}

} // namespace

void ScriptPlotObject::addHLine(double y1, QPen newPen, QString id)
{
    ScriptDrawingCommand command = drawingCommand(ScriptDrawingCommand::HLine, id, newPen);
    // A horizontal line has no x of its own; the 0 is a filler, and only y is read when the line
    // is made.
    command.p1 = QPointF(0.0, y1);
    record(command);
}

void ScriptPlotObject::addVLine(double x1, QPen newPen, QString id)
{
    ScriptDrawingCommand command = drawingCommand(ScriptDrawingCommand::VLine, id, newPen);
    command.p1 = QPointF(barX(x1), 0.0);
    record(command);
}

void ScriptPlotObject::addLine(QLineF newLine, QPen newPen, QString id)
{
    ScriptDrawingCommand command = drawingCommand(ScriptDrawingCommand::Line, id, newPen);
    command.p1 = QPointF(barX(newLine.x1()), newLine.y1());
    command.p2 = QPointF(barX(newLine.x2()), newLine.y2());
    record(command);
}

void ScriptPlotObject::addRect(QRectF newRect, QPen newPen, QBrush newBrush, QString id)
{
    ScriptDrawingCommand command = drawingCommand(ScriptDrawingCommand::Rect, id, newPen, newBrush);
    command.rect = barRect(newRect, barCount());
    record(command);
}

void ScriptPlotObject::addEllipse(QRectF newRect, QPen newPen, QBrush newBrush, QString id)
{
    ScriptDrawingCommand command = drawingCommand(ScriptDrawingCommand::Ellipse, id, newPen, newBrush);
    command.rect = barRect(newRect, barCount());
    record(command);
}

void ScriptPlotObject::addSymbol(QPointF p1, QSize newSize, int style, QBrush newBrush, QPen newPen, QString id)
{
    ScriptDrawingCommand command = drawingCommand(ScriptDrawingCommand::Symbol, id, newPen, newBrush);
    command.p1 = QPointF(barX(p1.x()), p1.y());
    command.size = newSize;
    // Kept as the script gave it; the range check comes when ScriptStudyDrawings makes the symbol.
    command.style = style;
    record(command);
}

void ScriptPlotObject::addText(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id)
{
    record(textCommand(ScriptDrawingCommand::Text, QPointF(barX(p1.x()), p1.y()), text, newFont, newPen, newBrush,
                       id));
}

void ScriptPlotObject::addLabel(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id)
{
    record(textCommand(ScriptDrawingCommand::Label, QPointF(barX(p1.x()), p1.y()), text, newFont, newPen, newBrush,
                       id));
}

// --- bars -------------------------------------------------------------------------------

QVariantMap ScriptPlotObject::bar(int index) const
{
    const int n = m_bars.size();
    // An index outside the bars leaves these zeros in place, so the script still gets a complete
    // object, with time 0. Inside, the index is turned round: of 100 bars, index 0 reads position
    // 99.
    TACandle candle{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (index >= 0 && index < n)
        candle = m_bars.value(n - 1 - index);
    return {{QStringLiteral("open"), candle.open},
            {QStringLiteral("high"), candle.high},
            {QStringLiteral("low"), candle.low},
            {QStringLiteral("close"), candle.close},
            {QStringLiteral("volume"), candle.volume},
            {QStringLiteral("openInterest"), candle.openInterest},
            {QStringLiteral("time"), candle.timestamp}};
}

// The whole column comes in stored order, oldest bar first, unlike the indexed reads below:
// element 0 of open() is the oldest bar, open(0) the newest. The other column getters work the
// same way.
QVector<double> ScriptPlotObject::open() const
{
    return m_bars.open;
}

QVector<double> ScriptPlotObject::high() const
{
    return m_bars.high;
}

QVector<double> ScriptPlotObject::low() const
{
    return m_bars.low;
}

QVector<double> ScriptPlotObject::close() const
{
    return m_bars.close;
}

QVector<double> ScriptPlotObject::volume() const
{
    return m_bars.volume;
}

QVector<double> ScriptPlotObject::openInterest() const
{
    return m_bars.openInterest;
}

QVector<double> ScriptPlotObject::timestamp() const
{
    return m_bars.timestamp;
}

double ScriptPlotObject::valueAt(const QVector<double> &column, int i) const
{
    // Measured by the column's own length, so a column shorter than the others gives 0 instead of
    // a read past its end. With 100 entries, i 0 reads entry 99 and i 100 gives 0.
    const int n = column.size();
    return i >= 0 && i < n ? column.at(n - 1 - i) : 0.0;
}

double ScriptPlotObject::open(int i) const
{
    return valueAt(m_bars.open, i);
}

double ScriptPlotObject::high(int i) const
{
    return valueAt(m_bars.high, i);
}

double ScriptPlotObject::low(int i) const
{
    return valueAt(m_bars.low, i);
}

double ScriptPlotObject::close(int i) const
{
    return valueAt(m_bars.close, i);
}

double ScriptPlotObject::volume(int i) const
{
    return valueAt(m_bars.volume, i);
}

double ScriptPlotObject::openInterest(int i) const
{
    return valueAt(m_bars.openInterest, i);
}

double ScriptPlotObject::timestamp(int i) const
{
    return valueAt(m_bars.timestamp, i);
}

// N - x undoes itself, so both directions share one formula: of 100 bars, 1 becomes 99 and 99
// becomes 1. Nothing is clamped; 120 becomes -20.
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
    // The gradient and texture styles lie past DiagCrossPattern and need more than a colour, so
    // they become a solid fill, as do unknown numbers.
    const int brushStyle = style >= int(Qt::NoBrush) && style <= int(Qt::DiagCrossPattern) ? style : int(Qt::SolidPattern);
    return QBrush(QColor(color), Qt::BrushStyle(brushStyle));
}

QFont ScriptPlotObject::newFont(QString family, int pointSize, int weight, bool italic) const
{
    // Size and weight are taken as given; a font is examined once a text or label uses it, in
    // textCommand.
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
    // -1 leaves size and weight to Qt's defaults.
    return QFont(family, -1, -1);
}

// --- visible bars -----------------------------------------------------------------------

double ScriptPlotObject::barVisibleFirst() const
{
    const int n = barCount();
    // Without a view all bars count as visible, so the first is the oldest, array index n - 1;
    // with no bars that is -1.
    if (!m_hasView)
        return n - 1;
    const double lower = m_visibleLower;
    // With 100 bars and a lower edge of 20.5, 99 - 20.5 = 78.5 is cut to 78. An edge outside the
    // bars falls back to the oldest one.
    return lower >= 0.0 && lower < n ? std::trunc(n - 1 - lower) : double(n - 1);
}

double ScriptPlotObject::barVisibleLast() const
{
    const int n = barCount();
    if (!m_hasView)
        return 0.0;
    const double upper = m_visibleUpper;
    // With 100 bars and an upper edge of 79.2, 19.8 is cut to 19. A pane that reaches past the
    // newest bar has its edge at n or beyond, and the answer is then the newest bar, 0.
    return upper >= 0.0 && upper < n ? std::trunc(n - 1 - upper) : 0.0;
}

double ScriptPlotObject::barsVisible() const
{
    return std::trunc(barVisibleLast() - barVisibleFirst());
}

void ScriptPlotObject::debug(QString text)
{
    emit debugOutput(text);
}
