#pragma once

// What the drawings with a list of levels share (Fibonacci retracement and extension,
// Fibonacci circles, pitchfork, speed-resistance lines): the levels the user edits, the
// lines computed from them, the pen a level draws with when levels keep their own style,
// the "%1 (%2)" label and the "parameters" text that carries the levels in the record.

#include <QColor>
#include <QLineF>
#include <QString>
#include <QVector>

#include <initializer_list>

#include "drawings/abstractdrawing.h"
#include "plot/styledlevel.h"

class QPen;

namespace drawingobjects {

// One computed line of a level drawing, in (bar index, value); the style is the level's.
struct LevelLine
{
    QLineF line;
    QColor color;
    double width = 1.0;
    int style = Qt::SolidLine;
    QString label; // empty for unlabelled lines
    bool enabled = true;
    // Drawn in the drawing's own pen whatever the options (a median, a trend line).
    bool drawingPen = false;
};

class LevelDrawing : public AbstractDrawing
{
public:
    QVector<StyledLevel> levels() const { return m_levels; }
    // Replaces the levels and recomputes the lines.
    void setLevels(const QVector<StyledLevel> &levels);
    QVector<LevelLine> levelLines() const { return m_lines; }

    QPainterPath shape() const override { return QPainterPath(); }
    // The record with "parameters": the indented JSON text of {"parameters": {"levels": [...]}}.
    QVariantMap toMap(int format) const override;
    // Levels come back only from a "parameters" text whose "levels" is an array; anything
    // else keeps the levels as they are. A level whose value is not finite is left out.
    bool fromMap(const QVariantMap &map, const TACandles &candles) override;

    // "61.8 (1.23457)": the level in percent with one decimal, the price with six
    // significant digits, both in the default locale.
    static QString levelLabel(double value, double price);
    // The "parameters" text of a level list, and the list it holds (false, and nothing
    // read, when the text holds no levels array).
    static QByteArray levelsParameters(const QVector<StyledLevel> &levels);
    static bool readLevelsParameters(const QVariant &parameters, QVector<StyledLevel> *levels);
    // Solid levels of width 1 without a colour of their own, enabled unless listed in
    // `disabled`.
    static QVector<StyledLevel> makeLevels(std::initializer_list<double> values,
                                           std::initializer_list<double> disabled = {});

protected:
    // The pen of a line when levels keep their own style: the level's colour (the drawing's
    // own when the level has none), width and style, flat cap, bevel join.
    QPen levelPen(const LevelLine &line) const;
    // Paints the enabled lines in order: the drawing's pen, or each line's level pen under
    // LevelsOwnStyle; continued to the right edge under ExtendRight (beyond the start when
    // reversed). A labelled line gets its label at its left end, unless the label would
    // cover one placed before it. A line that left the range of a double is skipped.
    void drawLevelLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, bool reversed) const;
    // The anchor handles only.
    QVector<DrawingHandle> anchorHandles() const { return AbstractDrawing::handles().mid(0, anchorCount()); }
    // Whether any of the first `count` anchors still sits on the unset point (0, 0).
    bool hasUnsetAnchor(int count) const;
    static LevelLine lineOfLevel(const StyledLevel &level, const QLineF &line, const QString &label = QString());
    // A line in the drawing's own colour, width and style, always drawn (a pitchfork's
    // median, the speed-resistance trend line).
    LevelLine penLine(const QLineF &line) const;

    QVector<StyledLevel> m_levels;
    QVector<LevelLine> m_lines;
};

} // namespace drawingobjects
