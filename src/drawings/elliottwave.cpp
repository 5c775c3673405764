/*
 * Draws Elliott wave counts as a polyline with a label at each point after the first. The
 * constructor fixes how many labels there are, and setWaveSize() later fills in their texts from
 * one of two tables, indexed by wave size and label position. Only the size is saved with the
 * points; loading passes it back through setWaveSize(), which restores the texts.
 */
#include "drawings/elliottwave.h"

#include <QPainter>
#include <QStringList>

#include <qwt_painter.h>

#include "drawings/drawinggeometry.h"

namespace drawingobjects {

namespace {
constexpr int kSizes = 9;

// The row is the wave size, in the order of elliottWaveDegrees(), and the column is the label:
// size 4 with label index 2 gives "(3)". Reordering the rows would change the labels of saved
// waves.
const char *const kImpulseLabels[kSizes][5] = {
    {"((I))", "((II))", "((III))", "((IV))", "((V))"}, {"(I)", "(II)", "(III)", "(IV)", "(V)"},
    {"I", "II", "III", "IV", "V"},                     {"((1))", "((2))", "((3))", "((4))", "((5))"},
    {"(1)", "(2)", "(3)", "(4)", "(5)"},               {"1", "2", "3", "4", "5"},
    {"((i))", "((ii))", "((iii))", "((iv))", "((v))"}, {"(i)", "(ii)", "(iii)", "(iv)", "(v)"},
    {"i", "ii", "iii", "iv", "v"}};

// Rows 0-2 and 6-8 hold the same texts, so the labels alone do not tell the size; waveSize() does.
const char *const kCorrectiveLabels[kSizes][3] = {
    {"((a))", "((b))", "((c))"}, {"(a)", "(b)", "(c)"}, {"a", "b", "c"},
    {"((A))", "((B))", "((C))"}, {"(A)", "(B)", "(C)"}, {"A", "B", "C"},
    {"((a))", "((b))", "((c))"}, {"(a)", "(b)", "(c)"}, {"a", "b", "c"}};
} // namespace

QStringList elliottWaveDegrees()
{
    return {QStringLiteral("Grand Supercycle"), QStringLiteral("Supercycle"), QStringLiteral("Cycle"),
            QStringLiteral("Major"),            QStringLiteral("Intermediate"), QStringLiteral("Minor"),
            QStringLiteral("Minute"),           QStringLiteral("Minuette"),   QStringLiteral("Subminuette")};
}

// The empty strings set the label count, five or three, one fewer than the anchors because the
// starting point has no label.
ElliottWave::ElliottWave(bool impulse)
    : LabelledPolyline(impulse ? QStringList{QString(), QString(), QString(), QString(), QString()}
                               : QStringList{QString(), QString(), QString()},
                       11, Qt::MiterJoin)
    , m_impulse(impulse)
{
}

void ElliottWave::setWaveSize(int size)
{
    if (size == m_waveSize)
        return;
    m_waveSize = size;
    if (size >= 0 && size < kSizes) {
        // The label count must not exceed the columns of the chosen table, since i indexes both.
        for (int i = 0; i < m_labels.size(); ++i) {
            const char *text = m_impulse ? kImpulseLabels[size][i] : kCorrectiveLabels[size][i];
            m_labels[i].setText(QString::fromLatin1(text), QwtText::AutoText);
        }
    }
    itemChanged();
}

QStringList ElliottWave::labelTexts() const
{
    QStringList texts;
    for (const QwtText &label : m_labels)
        texts << label.text();
    return texts;
}

QVariantMap ElliottWave::toMap(int format) const
{
    QVariantMap map = Polyline::toMap(format);
    // This replaces any "object" entry the base map already holds.
    map.insert(QStringLiteral("object"), QVariantMap{{QStringLiteral("waveSize"), m_waveSize}});
    return map;
}

bool ElliottWave::fromMap(const QVariantMap &map, const TACandles &candles)
{
    if (!Polyline::fromMap(map, candles))
        return false;
    const QVariantMap object = map.value(QStringLiteral("object")).toMap();
    // A map without a wave size reads as -1 and leaves the current size and labels as they are.
    const int size = object.value(QStringLiteral("waveSize"), -1).toInt();
    if (size >= 0)
        setWaveSize(size);
    return true;
}

void ElliottWave::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    const QPolygonF p = paintablePolygon(xMap, yMap, canvasRect, from, to);
    if (p.isEmpty())
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QwtPainter::drawPolyline(painter, p);
    painter->restore();

    painter->save();
    useLabelPen(painter);
    // Label i - 1 belongs to point i. With only 3 points in the polygon, last is min(6, 3) = 3, so
    // an impulse wave draws its first two labels and reads no missing point.
    const int last = qMin(m_labels.size() + 1, p.size());
    for (int i = 1; i < last; ++i)
        drawTextAt(painter, p.at(i), m_labels.at(i - 1), labelPlacement(p, i, i - 1));
    painter->restore();
}

} // namespace drawingobjects
