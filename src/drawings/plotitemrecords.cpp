/*
 * Writes a pane's markers, shapes, text labels and drawings as numbered groups in a QSettings
 * object and builds them again from those groups. Saving picks a writer by the item's run-time
 * type, then reads the finished record back through recordIsSound(); restoring makes the same
 * check before it picks a builder by the stored "rtti". Both sides work on whichever group is
 * currently open, so beginGroup() and endGroup() must stay balanced on every path. Times are
 * stored in seconds and multiplied by 1000 on reading, and shape points are stored mirrored in x.
 */
#include "drawings/plotitemrecords.h"

#include <cmath>

#include <QBrush>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSettings>
#include <QSize>
#include <QVariantMap>
#include <QVector>

#include <qwt_symbol.h>
#include <qwt_text.h>

#include "core/fontcheck.h"
#include "core/penbrushcheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"

namespace plotitemrecords {

namespace {

const QString kDrawings = QStringLiteral("drawings");

// Values stored under "rtti". They decide which builder reads a record, so renumbering one cuts
// off the files already written. They are separate from the run-time PlotItemType values, although
// a drawing's record may carry either DrawingRecord or PlotItemType::Drawing.
enum Record : int {
    MarkerRecord = 4,
    DrawingRecord = 5,
    ShapeRecord = 14,
    TextLabelRecord = 15
};

// The two drawingType() values that writeRecord() sends through a marker record instead of the
// drawing's own map.
constexpr int kHLineType = 2;
constexpr int kVLineType = 1;
constexpr int kChartFileFormat = 5;

// Rounded half away from zero; a z no int holds sticks to its ends.
int storedZ(double z)
{
    // NaN has to be caught first: it has no place in the ordering qBound relies on, and converting
    // it to int is undefined.
    if (std::isnan(z))
        return 0;
    // The bound is applied while the value is still a double, because casting an out-of-range
    // double to int is undefined. So 2.5 gives 3, -2.5 gives -3, and 1e12 gives 2147483647.
    return int(qBound(double(INT_MIN), std::round(z), double(INT_MAX)));
}

// Pads with zeros so that name order equals number order while the index fits the width: 7 with
// width 3 becomes "007", and "010" sorts after "002" where a bare "10" would sort before "2".
// Reading depends on this order, above all for the elements of a shape's path.
QString recordName(int index, int width)
{
    return QStringLiteral("%1").arg(index, width, 10, QLatin1Char('0'));
}

// Gives the item the z stored in the open record, with a missing key counting as 0. An item
// already at that z is left alone. The change goes through the pane's editor when that is a
// PlotItemEditor; for any other editor, or none, the cast gives null and the item is set directly.
void applyZ(QSettings &settings, QTAChartPlot *pane, QwtPlotItem *item)
{
    const double z = settings.value(QStringLiteral("z"), 0).toInt();
    if (qFuzzyCompare(z, item->z()))
        return;
    if (auto *editor = qobject_cast<PlotItemEditor *>(pane->plotItemEditor()))
        editor->setItemZ(item, z);
    else
        item->setZ(z);
}

// Records come from files a user may be sent: a pen, brush or font value Qt cannot paint
// soundly is replaced (core/penbrushcheck.h, core/fontcheck.h), the names of what was
// replaced gathered for the record's one warning, and the rest of the item kept.
QPen readPen(QSettings &settings, const QString &key, QStringList *mended)
{
    // A missing key, or a value that cannot be converted, arrives here as a default-constructed
    // pen. The brush and font readers below work the same way.
    return cxdata::soundPen(settings.value(key).value<QPen>(), mended);
}

QBrush readBrush(QSettings &settings, const QString &key, QStringList *mended)
{
    return cxdata::soundBrush(settings.value(key).value<QBrush>(), mended);
}

QFont readFont(QSettings &settings, const QString &key, QStringList *mended)
{
    return cxdata::soundFont(settings.value(key).value<QFont>(), mended);
}

// Must run while the record's group is still open, since the group path is what identifies the
// item in the log. It comes after the last read that can add a name, so that one record gives at
// most one such warning.
void warnMended(const QSettings &settings, const QStringList &mended)
{
    if (!mended.isEmpty()) {
        qWarning("Chart file item %s: unusable %s replaced", qPrintable(settings.group()),
                 qPrintable(mended.join(QStringLiteral(", "))));
    }
}

// Adds no "rtti" of its own. The map has to bring that key, because savePlotItems() reads it back
// straight afterwards and restoring picks the builder by it.
void writeDrawingMap(QSettings &settings, const QVariantMap &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

// Builds a temporary marker only to reuse writePlotMarker(), so that a line has the same keys as
// any other marker record. The marker is never added to the pane and is deleted here. A horizontal
// line needs just the y of "p1" and a vertical one just its x; restoreMarkerRecord() turns the
// record back into a line drawing.
void writeLineDrawing(QSettings &settings, DrawingFactory *factory, const drawingobjects::AbstractDrawing *drawing)
{
    const QVariantMap points = drawing->points().toMap();
    const QPointF first = points.value(QStringLiteral("p1")).toPointF();
    PlotMarker *marker = drawing->drawingType() == kHLineType
                             ? factory->createHLineMarker(first.y(), drawing->pen(), QString())
                             : factory->createVLineMarker(first.x(), drawing->pen(), QString());
    marker->setChartSymbol(drawing->chartSymbol());
    // The drawing's place among the pane's items survives the round trip.
    marker->setZ(drawing->z());
    writePlotMarker(settings, marker);
    delete marker;
}

// False when the item has no record of its own.
bool writeRecord(QSettings &settings, DrawingFactory *factory, const QwtPlotItem *item)
{
    // The run-time type picks the case and the dynamic_cast confirms the class before anything is
    // read from the item. Wherever false is returned, nothing has been written, so the caller can
    // use the same record number for the next item.
    switch (item->rtti()) {
    case PlotItemType::Marker:
        if (auto *marker = dynamic_cast<const PlotMarker *>(item)) {
            writePlotMarker(settings, marker);
            return true;
        }
        return false;
    case PlotItemType::Shape:
        if (auto *shape = dynamic_cast<const PlotShapeItem *>(item)) {
            writePlotShape(settings, shape);
            return true;
        }
        return false;
    case PlotItemType::TextLabel:
        if (auto *label = dynamic_cast<const PlotTextLabel *>(item)) {
            writePlotTextLabel(settings, label);
            return true;
        }
        return false;
    case PlotItemType::Drawing:
    case DrawingRecord:
        if (auto *drawing = dynamic_cast<const drawingobjects::AbstractDrawing *>(item)) {
            const int type = drawing->drawingType();
            // Making the temporary marker takes a factory; without one, a line drawing is stored
            // as a plain drawing map like the other types.
            if ((type == kHLineType || type == kVLineType) && factory)
                writeLineDrawing(settings, factory, drawing);
            else
                writeDrawingMap(settings, drawing->toMap(kChartFileFormat));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Collects the keys that lie directly in the open group; childKeys() does not descend into
// sub-groups. The check and the restore both use this map, so they judge and build from the same
// points.
QVariantMap drawingRecord(QSettings &settings, int rtti)
{
    QVariantMap map;
    for (const QString &key : settings.childKeys())
        map.insert(key, settings.value(key));
    // Older files kept the two anchors beside the other keys.
    if (rtti == DrawingRecord && !map.contains(QStringLiteral("points"))) {
        // Top-level "p1" and "p2" are copied into a nested "points" map and also stay where they
        // were. An anchor missing from the record goes in as an invalid variant.
        map.insert(QStringLiteral("points"),
                   QVariantMap{{QStringLiteral("p1"), map.value(QStringLiteral("p1"))},
                               {QStringLiteral("p2"), map.value(QStringLiteral("p2"))}});
    }
    return map;
}

// The two edge times come first, paired with 0.0 because they have no price, followed by the point
// of every path element. A shape of four elements thus yields six anchors. The points are taken as
// stored, still mirrored in x.
QVector<QPointF> shapeAnchors(QSettings &settings)
{
    QVector<QPointF> anchors{{settings.value(QStringLiteral("x1")).toDouble() * 1000.0, 0.0},
                             {settings.value(QStringLiteral("x2")).toDouble() * 1000.0, 0.0}};
    settings.beginGroup(QStringLiteral("shape"));
    for (const QString &group : settings.childGroups())
        anchors << settings.value(group + QStringLiteral("/point")).toPointF();
    settings.endGroup();
    return anchors;
}

// Every place the open record puts on a pane's scales, as (bar position or time in ms,
// value); a text label's is its canvas position. A marker has both a bar position and a
// time, whichever its line style reads. One list for every kind, so that reading and
// writing hold all records to the same rule.
QVector<QPointF> recordAnchors(QSettings &settings, int rtti)
{
    const QPointF p1 = settings.value(QStringLiteral("p1")).toPointF();
    switch (rtti) {
    case MarkerRecord:
        return {p1, {settings.value(QStringLiteral("x1")).toDouble() * 1000.0, p1.y()}};
    case TextLabelRecord:
        return {p1};
    case ShapeRecord:
        return shapeAnchors(settings);
    case DrawingRecord:
    case PlotItemType::Drawing:
        return drawingobjects::recordAnchors(drawingRecord(settings, rtti));
    default:
        return {};
    }
}

// Whether the open record may be read or written: every anchor a finite bar position, value
// and time, so that nothing undefined reaches a scale or a file. Unsound records are named
// in the log.
bool recordIsSound(QSettings &settings, int rtti, const char *what)
{
    // Uses the group that is open at the call, and the group's path names the record in the
    // warning. The text in "what" tells whether the record was being saved or restored.
    if (drawingobjects::areSoundRecordPoints(recordAnchors(settings, rtti)))
        return true;
    qWarning("Chart file item %s %s: an anchor is not a finite value or time", qPrintable(settings.group()), what);
    return false;
}

// The factory may return null for a record it cannot build, in which case nothing is added. Unlike
// the other builders this one does not call applyZ(); the factory receives the whole map,
// including any "z" in it.
void restoreDrawingRecord(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory, int rtti)
{
    if (QwtPlotItem *drawing = factory->createDrawing(drawingRecord(settings, rtti)))
        pane->addDrawing(drawing);
}

void restoreTextLabel(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory)
{
    QStringList mended;
    // C++ leaves the order in which arguments are evaluated open, so the names in "mended" may
    // come in any order. The warning is therefore given after the call, when all three readers
    // have run.
    PlotTextLabel *label = factory->createTextLabel(
        settings.value(QStringLiteral("p1")).toPointF(), settings.value(QStringLiteral("text")).toString(),
        readFont(settings, QStringLiteral("font"), &mended), readPen(settings, QStringLiteral("pen"), &mended),
        readBrush(settings, QStringLiteral("brush"), &mended), true);
    warnMended(settings, mended);
    applyZ(settings, pane, label);
    label->setChartSymbol(settings.value(QStringLiteral("chartSymbol")).toString());
    pane->addDrawing(label);
}

// Works in two passes because a curve spans three stored elements and needs to look ahead. The
// first pass reads type and point of each element in group order, the second replays them into a
// path. The result is mirrored in x to undo the sign change made by writePlotShape().
QPainterPath readShapePath(QSettings &settings)
{
    QPainterPath path;
    settings.beginGroup(QStringLiteral("shape"));
    // Anything but the winding value, including a missing key, becomes odd-even fill, so no
    // undefined enum value reaches the path.
    path.setFillRule(settings.value(QStringLiteral("fillRule")).toInt() == Qt::WindingFill ? Qt::WindingFill
                                                                                          : Qt::OddEvenFill);
    QVector<QPair<int, QPointF>> elements;
    for (const QString &group : settings.childGroups()) {
        settings.beginGroup(group);
        // An element without a type gets -1, which no case below matches. It draws nothing but
        // keeps its place in the list.
        elements.append({settings.value(QStringLiteral("type"), -1).toInt(),
                         settings.value(QStringLiteral("point")).toPointF()});
        settings.endGroup();
    }
    settings.endGroup();

    for (int i = 0; i < elements.size(); ++i) {
        const QPointF point = elements.at(i).second;
        switch (elements.at(i).first) {
        case QPainterPath::MoveToElement:
            path.moveTo(point);
            break;
        case QPainterPath::LineToElement:
            path.lineTo(point);
            break;
        case QPainterPath::CurveToElement:
            // A curve needs its two data elements; a truncated one is dropped.
            if (i + 2 < elements.size()) {
                // The curve element holds the first control point, the next two hold the second
                // control point and the end point. With a move at 0 and a curve at 1 in a list of
                // four, 1 + 2 < 4 holds, points 1 to 3 form the curve, and i moves to 3 so that
                // the data elements are not visited again.
                path.cubicTo(point, elements.at(i + 1).second, elements.at(i + 2).second);
                i += 2;
            }
            break;
        // Covers curve data elements with no curve before them and unknown types.
        default:
            break;
        }
    }
    // A point stored with x = -12 comes back at x = 12; y is unchanged.
    QTransform mirror;
    mirror.scale(-1.0, 1.0);
    return mirror.map(path);
}

void restoreShape(QSettings &settings, QTAChartPlot *pane)
{
    const QPainterPath path = readShapePath(settings);
    const double time1 = settings.value(QStringLiteral("x1")).toDouble() * 1000.0;
    const double time2 = settings.value(QStringLiteral("x2")).toDouble() * 1000.0;
    AutoReplotGuard guard(pane);
    auto *shape = new PlotShapeItem;
    // The stored times are passed along with the path rather than derived from its edges, so the
    // shape stays tied to the bars it was saved on.
    shape->setPath(path, time1, time2, pane->candles());
    shape->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    QStringList mended;
    shape->setPen(readPen(settings, QStringLiteral("pen"), &mended));
    shape->setBrush(readBrush(settings, QStringLiteral("brush"), &mended));
    warnMended(settings, mended);
    shape->attach(pane);
    // A new PlotShapeItem starts at z 1.0, so a stored or missing z of 0 is a real change here,
    // while a stored 1 leaves the item untouched.
    applyZ(settings, pane, shape);
    pane->addDrawing(shape);
}

// Rebuilds a marker that is not a plain horizontal or vertical line. Whether it becomes a symbol
// or a text marker depends on "symbolStyle" alone.
void restorePlotMarker(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory)
{
    const QPointF point = settings.value(QStringLiteral("p1")).toPointF();
    const double time = settings.value(QStringLiteral("x1")).toDouble() * 1000.0;
    const int lineStyle = settings.value(QStringLiteral("lineStyle"), 0).toInt();
    QStringList mended;
    const QPen linePen = readPen(settings, QStringLiteral("linePen"), &mended);
    int symbolStyle = settings.value(QStringLiteral("symbolStyle"), -1).toInt();
    // A number no QwtSymbol::Style names is no symbol this program makes (and beyond the
    // enum's range undefined): such a marker is read as one without a symbol.
    if (symbolStyle < QwtSymbol::NoSymbol || symbolStyle > QwtSymbol::SvgDocument) {
        mended << QStringLiteral("symbol style");
        symbolStyle = -1;
    }
    PlotMarker *marker = nullptr;
    // -1 is reached in three ways: the key is absent because the marker had no symbol, the value
    // was QwtSymbol::NoSymbol, or it was out of range and reset above.
    if (symbolStyle == -1) {
        marker = factory->createTextMarker(point, time, settings.value(QStringLiteral("labelText")).toString(),
                                           readFont(settings, QStringLiteral("labelFont"), &mended),
                                           readPen(settings, QStringLiteral("labelPen"), &mended),
                                           readBrush(settings, QStringLiteral("labelBrush"), &mended));
    } else {
        auto *symbol = new QwtSymbol(QwtSymbol::Style(symbolStyle),
                                     readBrush(settings, QStringLiteral("symbolBrush"), &mended),
                                     readPen(settings, QStringLiteral("symbolPen"), &mended),
                                     settings.value(QStringLiteral("symbolSize")).toSize());
        marker = factory->createSymbolMarker(point, time, symbol);
    }
    warnMended(settings, mended);
    // The range is checked before the cast so that only real LineStyle values are set; with any
    // other number the marker keeps the style the factory gave it. Horizontal and vertical styles
    // do not get this far, as restoreMarkerRecord() handles them itself.
    if (lineStyle >= QwtPlotMarker::NoLine && lineStyle <= QwtPlotMarker::Cross)
        marker->setLineStyle(QwtPlotMarker::LineStyle(lineStyle));
    marker->setLinePen(linePen);
    marker->setChartSymbol(settings.value(QStringLiteral("chartSymbol")).toString());
    applyZ(settings, pane, marker);
    pane->addDrawing(marker);
}

// Sorts marker records by line style: HLine and VLine become line drawings, the reverse of
// writeLineDrawing(), and all others go to restorePlotMarker().
void restoreMarkerRecord(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory)
{
    const int lineStyle = settings.value(QStringLiteral("lineStyle"), 0).toInt();
    const QString symbol = settings.value(QStringLiteral("chartSymbol")).toString();
    QPointF point = settings.value(QStringLiteral("p1")).toPointF();
    if (lineStyle != QwtPlotMarker::HLine && lineStyle != QwtPlotMarker::VLine) {
        restorePlotMarker(settings, pane, factory);
        return;
    }
    // A vertical line is placed by time, so the x of "p1" is replaced by "x1" turned from seconds
    // into milliseconds: 1700000000 becomes 1700000000000. A horizontal line needs only the y and
    // keeps "p1" as stored.
    if (lineStyle == QwtPlotMarker::VLine)
        point.setX(settings.value(QStringLiteral("x1")).toDouble() * 1000.0);
    QStringList mended;
    const QPen pen = readPen(settings, QStringLiteral("linePen"), &mended);
    warnMended(settings, mended);
    if (lineStyle == QwtPlotMarker::HLine) {
        drawingobjects::AbstractDrawing *line = factory->createHLine(point, pen);
        line->setChartSymbol(symbol);
        applyZ(settings, pane, line);
        pane->addDrawing(line);
    } else if (lineStyle == QwtPlotMarker::VLine) {
        drawingobjects::AbstractDrawing *line = factory->createVLine(point, pen);
        line->setChartSymbol(symbol);
        const QSharedPointer<TACandles> candles = pane->candles();
        // The point, with its time as x, is set again together with the pane's candles. A pane
        // without candles passes an empty series, since a null pointer must not be dereferenced.
        line->setPoints(QVariantMap{{QStringLiteral("p1"), point}}, candles ? *candles : TACandles());
        applyZ(settings, pane, line);
        pane->addDrawing(line);
    }
}

} // namespace

void writePlotMarker(QSettings &settings, const PlotMarker *marker)
{
    const QwtText label = marker->label();
    settings.setValue(QStringLiteral("rtti"), int(MarkerRecord));
    settings.setValue(QStringLiteral("p1"), marker->value());
    // Milliseconds are divided as a double, so fractions of a second survive: 1700000000500 is
    // stored as 1700000000.5.
    settings.setValue(QStringLiteral("x1"), marker->time() / 1000.0);
    settings.setValue(QStringLiteral("z"), storedZ(marker->z()));
    settings.setValue(QStringLiteral("lineStyle"), int(marker->lineStyle()));
    settings.setValue(QStringLiteral("linePen"), marker->linePen());
    settings.setValue(QStringLiteral("labelText"), label.text());
    settings.setValue(QStringLiteral("labelFont"), label.font());
    // Only the text colour is known here; it is wrapped in a pen because the reader expects a pen
    // under this key.
    settings.setValue(QStringLiteral("labelPen"), QPen(label.color()));
    settings.setValue(QStringLiteral("labelBrush"), label.backgroundBrush());
    // Without a symbol these four keys are left out, and the absence of "symbolStyle" is what
    // makes the reader build a text marker.
    if (const QwtSymbol *symbol = marker->symbol()) {
        settings.setValue(QStringLiteral("symbolStyle"), int(symbol->style()));
        settings.setValue(QStringLiteral("symbolBrush"), symbol->brush());
        settings.setValue(QStringLiteral("symbolPen"), symbol->pen());
        settings.setValue(QStringLiteral("symbolSize"), symbol->size());
    }
    settings.setValue(QStringLiteral("chartSymbol"), marker->chartSymbol());
}

void writePlotShape(QSettings &settings, const PlotShapeItem *shape)
{
    settings.setValue(QStringLiteral("rtti"), int(ShapeRecord));
    const QPainterPath path = shape->shape();
    settings.beginGroup(QStringLiteral("shape"));
    settings.setValue(QStringLiteral("fillRule"), int(path.fillRule()));
    // A curve takes three consecutive elements here, one of curve type and two of data type, and
    // the reader relies on finding them in that order. Four-digit names keep them in sequence.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        settings.beginGroup(recordName(i, 4));
        settings.setValue(QStringLiteral("type"), int(element.type));
        // The x is negated in the file. readShapePath() mirrors the path back, so the two must be
        // changed together.
        settings.setValue(QStringLiteral("point"), QPointF(-element.x, element.y));
        settings.endGroup();
    }
    settings.endGroup();
    settings.setValue(QStringLiteral("pen"), shape->pen());
    settings.setValue(QStringLiteral("brush"), shape->brush());
    settings.setValue(QStringLiteral("x1"), shape->time1() / 1000.0);
    settings.setValue(QStringLiteral("x2"), shape->time2() / 1000.0);
    settings.setValue(QStringLiteral("z"), storedZ(shape->z()));
}

void writePlotTextLabel(QSettings &settings, const PlotTextLabel *label)
{
    settings.setValue(QStringLiteral("rtti"), int(TextLabelRecord));
    // The position is in canvas pixels, so unlike marker and shape records this one has no "x1"
    // time.
    settings.setValue(QStringLiteral("p1"), label->position());
    settings.setValue(QStringLiteral("text"), label->text());
    settings.setValue(QStringLiteral("font"), label->font());
    settings.setValue(QStringLiteral("pen"), label->pen());
    settings.setValue(QStringLiteral("brush"), label->brush());
    settings.setValue(QStringLiteral("z"), storedZ(label->z()));
    settings.setValue(QStringLiteral("chartSymbol"), label->chartSymbol());
}

void savePlotItems(QSettings &settings, QTAChartPlot *pane)
{
    if (!pane)
        return;
    // A pane with fewer items than the last save must not keep the old records.
    settings.remove(kDrawings);
    settings.beginGroup(kDrawings);
    // May be null, and saving still goes on: only line drawings make use of the factory.
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    int index = 0;
    for (const QwtPlotItem *item : pane->drawings()) {
        settings.beginGroup(recordName(index, 3));
        if (writeRecord(settings, factory, item)) {
            // The record as it stands in the file is checked, by the rule reading applies.
            if (recordIsSound(settings, settings.value(QStringLiteral("rtti")).toInt(), "not saved"))
                ++index;
            else
                settings.remove(QString());
        }
        settings.endGroup();
    }
    settings.endGroup();
}

// Does nothing when the pane is null or its drawing factory is not a DrawingFactory. Items are
// added in the order of their group names, which is the order in which they were saved.
void restorePlotItems(QSettings &settings, QTAChartPlot *pane)
{
    auto *factory = pane ? qobject_cast<DrawingFactory *>(pane->drawingFactory()) : nullptr;
    if (!factory)
        return;
    AutoReplotGuard guard(pane);
    settings.beginGroup(kDrawings);
    for (const QString &group : settings.childGroups()) {
        settings.beginGroup(group);
        const int rtti = settings.value(QStringLiteral("rtti"), 0).toInt();
        if (!recordIsSound(settings, rtti, "skipped")) {
            // The record's group has to be closed before moving on, or the next beginGroup() would
            // open inside it.
            settings.endGroup();
            continue;
        }
        switch (rtti) {
        case DrawingRecord:
        case PlotItemType::Drawing:
            restoreDrawingRecord(settings, pane, factory, rtti);
            break;
        case TextLabelRecord:
            restoreTextLabel(settings, pane, factory);
            break;
        case ShapeRecord:
            restoreShape(settings, pane);
            break;
        case MarkerRecord:
            restoreMarkerRecord(settings, pane, factory);
            break;
        default:
            break;
        }
        settings.endGroup();
    }
    settings.endGroup();
}

} // namespace plotitemrecords
