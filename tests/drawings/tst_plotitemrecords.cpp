// The plot item records of a chart file: what each kind of item writes into a pane's
// "drawings" group, and that a fresh pane reading the group gets the same items back, in
// the same order, with line drawings passing through their marker form.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSettings>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <qwt_symbol.h>
#include <qwt_text.h>

#include <memory>

#include "core/fontcheck.h"
#include "core/penbrushcheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plotitemeditor.h"
#include "drawings/plotitemrecords.h"
#include "drawings/plotshapeitem.h"
#include "drawings/plottextlabel.h"
#include "drawings/drawingtestsupport.h"
#include "marketdata/tacandles.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "support/streamedfont.h"

#include <cmath>
#include <limits>

namespace {

// Set on most test items by hand and read back from the chartSymbol key, so it shows whether the
// symbol travels with a record.
const QString kSymbol = QStringLiteral("EUR/USD");
// Milliseconds since the epoch. Chart files hold seconds, hence the divisions by 1000 below: bar 5
// is 1514782800000 on a pane and 1514782800 in a record.
constexpr double kFirstBar = 1514764800000.0;
constexpr double kHour = 3600000.0;

// The prices are all flat because these tests compare positions and times. What counts is the
// timestamp, which ties bar index i to kFirstBar + i hours.
QSharedPointer<TACandles> hourlyBars(int count)
{
    auto bars = QSharedPointer<TACandles>::create();
    for (int i = 0; i < count; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.1;
        bar.timestamp = kFirstBar + i * kHour;
        bars->append(bar);
    }
    return bars;
}

// A pane with the drawing tools over 50 hourly bars.
struct Pane
{
    std::unique_ptr<QTAChartPlot> plot = std::make_unique<QTAChartPlot>();

    Pane()
    {
        plot->setCandles(hourlyBars(50));
        // This must run before factory() is used: the cast there gives null for a plot without a
        // DrawingFactory, and the tests call through the result unchecked.
        installDrawingTools(plot.get());
    }

    DrawingFactory *factory() const { return qobject_cast<DrawingFactory *>(plot->drawingFactory()); }
};

// Builds a trend line from a record in the pane's own form, rtti 1100 with times in milliseconds.
// The file form checked below differs, with rtti 5 and seconds. The returned drawing is already in
// the pane's list.
drawingobjects::AbstractDrawing *addTrend(Pane &pane)
{
    QVariantMap record{{QStringLiteral("rtti"), 1100},
                       {QStringLiteral("drawingType"), 0},
                       {QStringLiteral("pen"), QPen(Qt::blue, 2)},
                       {QStringLiteral("chartSymbol"), kSymbol},
                       {QStringLiteral("points"),
                        QVariantMap{{QStringLiteral("p1"), QPointF(kFirstBar + 3 * kHour, 1.1)},
                                    {QStringLiteral("p2"), QPointF(kFirstBar + 9 * kHour, 1.3)}}}};
    drawingobjects::AbstractDrawing *trend = pane.factory()->createDrawing(record);
    pane.plot->addDrawing(trend);
    return trend;
}

// Describes a pane's items in list order, so a single comparison checks count, kinds and order. A
// trend line gives "1100:trend", a text marker just "1101".
QStringList kinds(const QTAChartPlot &pane)
{
    QStringList out;
    for (const QwtPlotItem *item : pane.drawings()) {
        QString kind = QString::number(item->rtti());
        // The cast is null for markers, labels and shapes, which have no type key, so their rtti
        // stands alone.
        if (auto *drawing = dynamic_cast<const drawingobjects::AbstractDrawing *>(item))
            kind += QLatin1Char(':') + drawing->typeKey();
        out << kind;
    }
    return out;
}

} // namespace

// QTest calls init() before each test function and feeds each _data slot's rows to the function of
// the same name. All of them share one temporary folder, so a file name used twice means the same
// file.
class tst_plotitemrecords : public QObject
{
    Q_OBJECT

private slots:
    // A failed check in init() makes QTest leave out the test function that follows, so no test
    // runs without its folder.
    void init() { QVERIFY(m_dir.isValid()); }
    void recordsFollowTheDrawingList();
    void lineDrawingsTravelAsMarkers();
    void shapePathIsMirrored();
    void olderAndUnknownRecords();
    void savingAgainDropsOldRecords();
    void symbolMarkerKeepsItsSymbol();
    void unsoundStylesInAChartFile_data();
    void unsoundStylesInAChartFile();
    void lineMarkersWithoutFiniteAnchorsAreSkipped_data();
    void lineMarkersWithoutFiniteAnchorsAreSkipped();
    void itemsWithoutFiniteAnchorsAreNotSaved_data();
    void itemsWithoutFiniteAnchorsAreNotSaved();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // The folder and the chart files in it are deleted when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Saves a marker, a trend line and a label, checks the raw keys, then restores them into a second
// pane and compares the items with the first ones.
void tst_plotitemrecords::recordsFollowTheDrawingList()
{
    Pane pane;
    PlotMarker *marker = pane.factory()->createTextMarker(QPointF(5, 1.2), kFirstBar + 5 * kHour,
                                                          QStringLiteral("buy here"), QFont(), QPen(Qt::red),
                                                          QBrush(Qt::yellow));
    marker->setChartSymbol(kSymbol);
    // The z is set before the marker joins the list, so it needs no detour through the editor. The
    // label's z below is set the same way.
    marker->setZ(1);
    pane.plot->addDrawing(marker);
    drawingobjects::AbstractDrawing *trend = addTrend(pane);
    // An item in the list changes its z through the editor, which keeps the list sorted.
    qobject_cast<PlotItemEditor *>(pane.plot->plotItemEditor())->setItemZ(trend, 2);
    PlotTextLabel *label = pane.factory()->createTextLabel(QPointF(40, 30), QStringLiteral("note"), QFont(),
                                                           QPen(Qt::green), QBrush(Qt::black), true);
    label->setChartSymbol(kSymbol);
    label->setZ(2.5);
    pane.plot->addDrawing(label);
    // Ascending z, 1, 2 and 2.5, fixes the order. The record numbers 000 to 002 checked below rest
    // on it.
    QCOMPARE(pane.plot->drawings(), QList<QwtPlotItem *>({marker, trend, label}));

    {
        // The inner scope destroys the writer, which flushes the file, before the reader is opened
        // on the same path.
        QSettings settings(file(QStringLiteral("a.chart")), QSettings::IniFormat);
        plotitemrecords::savePlotItems(settings, pane.plot.get());
    }
    QSettings settings(file(QStringLiteral("a.chart")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("drawings"));
    QCOMPARE(settings.childGroups(), QStringList({"000", "001", "002"}));
    // Files number the kinds differently from panes: 4 for a marker (1101), 5 for a drawing
    // (1100), 14 for a shape (1106) and 15 for a text label (1105).
    QCOMPARE(settings.value("000/rtti").toInt(), 4);
    QCOMPARE(settings.value("000/x1").toDouble(), (kFirstBar + 5 * kHour) / 1000.0);
    QCOMPARE(settings.value("000/labelText").toString(), QStringLiteral("buy here"));
    QCOMPARE(settings.value("000/chartSymbol").toString(), kSymbol);
    // A text marker has no symbol, so the key is absent rather than holding some default.
    // symbolMarkerKeepsItsSymbol covers the case where it is present.
    QVERIFY(!settings.contains("000/symbolStyle"));
    QCOMPARE(settings.value("001/rtti").toInt(), 5);
    QCOMPARE(settings.value("001/key").toString(), QStringLiteral("trend"));
    // The times inside the points map are in seconds too: p1 at bar 3 is 1514775600.
    const QVariantMap points = settings.value("001/points").toMap();
    QCOMPARE(points.value("p1").toPointF(), QPointF((kFirstBar + 3 * kHour) / 1000.0, 1.1));
    QCOMPARE(settings.value("002/rtti").toInt(), 15);
    // Halves round away from zero.
    QCOMPARE(settings.value("002/z").toInt(), 3);
    // Back to the root first, because restorePlotItems opens the "drawings" group itself and would
    // otherwise look for it inside the current one.
    settings.endGroup();

    Pane fresh;
    plotitemrecords::restorePlotItems(settings, fresh.plot.get());
    // The unchecked static_casts below rely on this comparison: when it fails, QCOMPARE returns
    // from the test before they are reached.
    QCOMPARE(kinds(*fresh.plot), QStringList({"1101", "1100:trend", "1105"}));
    auto *restoredMarker = static_cast<PlotMarker *>(fresh.plot->drawings().at(0));
    QCOMPARE(restoredMarker->label().text(), QStringLiteral("buy here"));
    QCOMPARE(restoredMarker->time(), kFirstBar + 5 * kHour);
    QCOMPARE(restoredMarker->chartSymbol(), kSymbol);
    auto *restoredTrend = static_cast<drawingobjects::AbstractDrawing *>(fresh.plot->drawings().at(1));
    // Equal points mean that the way from milliseconds to seconds and back lost nothing.
    QCOMPARE(restoredTrend->points(), trend->points());
    QCOMPARE(restoredTrend->pen(), trend->pen());
    auto *restoredLabel = static_cast<PlotTextLabel *>(fresh.plot->drawings().at(2));
    QCOMPARE(restoredLabel->position(), QPointF(40, 30));
    QCOMPARE(restoredLabel->text(), QStringLiteral("note"));
    // The label had z 2.5. The record holds a whole number, so a fractional z does not survive the
    // round trip.
    QCOMPARE(restoredLabel->z(), 3.0);
    QCOMPARE(restoredLabel->plot(), fresh.plot.get());
}

// Horizontal and vertical lines are drawings (1100) on a pane but marker records (4) in a file.
// This follows both through the change of form and back.
void tst_plotitemrecords::lineDrawingsTravelAsMarkers()
{
    Pane pane;
    const QPen pen(Qt::magenta, 3);
    drawingobjects::AbstractDrawing *hline = pane.factory()->createHLine(QPointF(0, 1.25), pen);
    hline->setChartSymbol(kSymbol);
    pane.plot->addDrawing(hline);
    // The vertical line is given bar 12 and no time. The time expected in its record, 1514808000
    // seconds, therefore has to come from the pane's bars.
    const double time = kFirstBar + 12 * kHour;
    drawingobjects::AbstractDrawing *vline = pane.factory()->createVLine(QPointF(12, 0), pen);
    vline->setChartSymbol(kSymbol);
    pane.plot->addDrawing(vline);
    // itemList() counts everything attached to the plot, so a marker left behind by saving would
    // show as a larger size.
    const int itemsBefore = pane.plot->itemList().size();

    QSettings settings(file(QStringLiteral("lines.chart")), QSettings::IniFormat);
    plotitemrecords::savePlotItems(settings, pane.plot.get());
    // The temporary markers are gone again.
    QCOMPARE(pane.plot->itemList().size(), itemsBefore);
    QCOMPARE(settings.value("drawings/000/rtti").toInt(), 4);
    // The line styles are Qwt's marker values: 1 is a horizontal line and 2 a vertical one. They
    // tell the reader which drawing to build.
    QCOMPARE(settings.value("drawings/000/lineStyle").toInt(), 1);
    QCOMPARE(settings.value("drawings/000/p1").toPointF().y(), 1.25);
    QCOMPARE(settings.value("drawings/000/linePen").value<QPen>(), pen);
    QCOMPARE(settings.value("drawings/001/lineStyle").toInt(), 2);
    QCOMPARE(settings.value("drawings/001/x1").toDouble(), time / 1000.0);
    QCOMPARE(settings.value("drawings/001/chartSymbol").toString(), kSymbol);

    Pane fresh;
    plotitemrecords::restorePlotItems(settings, fresh.plot.get());
    QCOMPARE(kinds(*fresh.plot), QStringList({"1100:hline", "1100:vline"}));
    auto *line = static_cast<drawingobjects::AbstractDrawing *>(fresh.plot->drawings().at(0));
    QCOMPARE(line->anchorPosition(0).y(), 1.25);
    QCOMPARE(line->pen(), pen);
    QCOMPARE(line->chartSymbol(), kSymbol);
    auto *vertical = static_cast<drawingobjects::AbstractDrawing *>(fresh.plot->drawings().at(1));
    // Both forms of the position must return: the time from the record, and bar 12, which the
    // fresh pane's own bars give for that time.
    QCOMPARE(vertical->points().value("p1").toPointF().x(), time);
    QCOMPARE(vertical->anchorPosition(0).x(), 12.0);
}

// A shape's record holds its path element by element with x negated: bar 2 is written as -2.
// Reading has to negate again for the path to compare equal.
void tst_plotitemrecords::shapePathIsMirrored()
{
    Pane pane;
    QPainterPath path;
    path.moveTo(2, 1.0);
    path.lineTo(6, 1.5);
    path.cubicTo(QPointF(8, 1.7), QPointF(9, 1.2), QPointF(11, 1.1));
    auto *shape = new PlotShapeItem;
    // The path's x values are bar numbers. The two times belong to its first and last bar, 2 and
    // 11, and become x1 and x2 in the record.
    shape->setPath(path, kFirstBar + 2 * kHour, kFirstBar + 11 * kHour, pane.plot->candles());
    shape->setPen(QPen(Qt::darkRed));
    shape->setBrush(QBrush(Qt::cyan));
    shape->attach(pane.plot.get());
    pane.plot->addDrawing(shape);

    QSettings settings(file(QStringLiteral("shape.chart")), QSettings::IniFormat);
    plotitemrecords::savePlotItems(settings, pane.plot.get());
    settings.beginGroup(QStringLiteral("drawings/000"));
    QCOMPARE(settings.value("rtti").toInt(), 14);
    QCOMPARE(settings.value("x1").toDouble(), (kFirstBar + 2 * kHour) / 1000.0);
    QCOMPARE(settings.value("x2").toDouble(), (kFirstBar + 11 * kHour) / 1000.0);
    settings.beginGroup(QStringLiteral("shape"));
    // The path has five elements: one for the move, one for the line and three for the cubic
    // curve. Their groups have four digits, while item groups have three.
    QCOMPARE(settings.childGroups(), QStringList({"0000", "0001", "0002", "0003", "0004"}));
    QList<int> types;
    for (int i = 0; i < 5; ++i) {
        const QString group = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        types << settings.value(group + "/type").toInt();
        QCOMPARE(settings.value(group + "/point").toPointF(),
                 QPointF(-path.elementAt(i).x, path.elementAt(i).y));
    }
    QCOMPARE(types, QList<int>({0, 1, 2, 3, 3}));
    // There is one endGroup for each beginGroup. "drawings/000" was opened in one call, so two
    // calls lead back to the root, where restoring must start.
    settings.endGroup();
    settings.endGroup();

    Pane fresh;
    plotitemrecords::restorePlotItems(settings, fresh.plot.get());
    QCOMPARE(fresh.plot->drawings().size(), 1);
    auto *restored = dynamic_cast<PlotShapeItem *>(fresh.plot->drawings().first());
    QVERIFY(restored);
    // The original path has positive x values, so this fails if the reader leaves the mirrored
    // ones as they are.
    QCOMPARE(restored->shape(), path);
    QCOMPARE(restored->brush(), QBrush(Qt::cyan));
    QCOMPARE(restored->time2(), kFirstBar + 11 * kHour);
}

// Hand-written records: the older drawing layout, kinds and types nobody builds, and a
// curve cut short; the readable records still come back.
void tst_plotitemrecords::olderAndUnknownRecords()
{
    const QString path = file(QStringLiteral("old.chart"));
    {
        QSettings settings(path, QSettings::IniFormat);
        // In the older layout p1 and p2 sit directly in the record, with a drawingType number and
        // neither a points map nor a key.
        settings.setValue("drawings/000/rtti", 5);
        settings.setValue("drawings/000/drawingType", 0);
        settings.setValue("drawings/000/p1", QPointF((kFirstBar + kHour) / 1000.0, 1.0));
        settings.setValue("drawings/000/p2", QPointF((kFirstBar + 4 * kHour) / 1000.0, 2.0));
        // Neither rtti 99 nor drawing type 40 in the next record yields an item. Both must be
        // passed over without ending the restore.
        settings.setValue("drawings/001/rtti", 99);
        settings.setValue("drawings/002/rtti", 5);
        settings.setValue("drawings/002/drawingType", 40);
        settings.setValue("drawings/003/rtti", 14);
        settings.setValue("drawings/003/shape/0000/type", 0);
        settings.setValue("drawings/003/shape/0000/point", QPointF(-1, 1));
        // A curve start needs two more points after it. They are missing, so the curve is dropped
        // and the shape keeps its move element alone.
        settings.setValue("drawings/003/shape/0001/type", 2);
        settings.setValue("drawings/003/shape/0001/point", QPointF(-2, 1));
        // The label has text but no position, pen, brush or font, and still has to come back.
        settings.setValue("drawings/004/rtti", 15);
        settings.setValue("drawings/004/text", "kept");
    }
    QSettings settings(path, QSettings::IniFormat);
    Pane pane;
    plotitemrecords::restorePlotItems(settings, pane.plot.get());
    // Three of the five records survive, 000, 003 and 004, in file order.
    QCOMPARE(kinds(*pane.plot), QStringList({"1100:trend", "1106", "1105"}));
    auto *trend = static_cast<drawingobjects::AbstractDrawing *>(pane.plot->drawings().first());
    QCOMPARE(trend->points().value("p1").toPointF(), QPointF(kFirstBar + kHour, 1.0));
    // The second point was written as a time, and the pane's bars turn it back into bar 4.
    QCOMPARE(trend->anchorPosition(1), QPointF(4, 2.0));
    QCOMPARE(static_cast<PlotShapeItem *>(pane.plot->drawings().at(1))->shape().elementCount(), 1);

    // A file without the group restores nothing and leaves the settings where they were.
    QSettings empty(file(QStringLiteral("empty.chart")), QSettings::IniFormat);
    Pane other;
    plotitemrecords::restorePlotItems(empty, other.plot.get());
    QVERIFY(other.plot->drawings().isEmpty());
    // An empty group name shows that any group opened while looking was closed again, even with
    // nothing to restore.
    QCOMPARE(empty.group(), QString());
}

// Saving must replace the whole group. If it merely overwrote records by number, the second trend
// line's 001 would outlive its removal and return on the next load.
void tst_plotitemrecords::savingAgainDropsOldRecords()
{
    Pane pane;
    addTrend(pane);
    drawingobjects::AbstractDrawing *second = addTrend(pane);
    QSettings settings(file(QStringLiteral("again.chart")), QSettings::IniFormat);
    plotitemrecords::savePlotItems(settings, pane.plot.get());
    // All that saving writes for the items lies under this one group, with no stray group beside
    // it.
    QCOMPARE(settings.childGroups(), QStringList({"drawings"}));
    pane.plot->removeDrawing(second, true);
    plotitemrecords::savePlotItems(settings, pane.plot.get());
    settings.beginGroup(QStringLiteral("drawings"));
    QCOMPARE(settings.childGroups(), QStringList({"000"}));
}

// Follows a symbol marker through a file: style, size, brush, position and chart symbol must all
// return.
void tst_plotitemrecords::symbolMarkerKeepsItsSymbol()
{
    Pane pane;
    auto *symbol = new QwtSymbol(QwtSymbol::Diamond, QBrush(Qt::red), QPen(Qt::black), QSize(9, 9));
    PlotMarker *marker = pane.factory()->createSymbolMarker(QPointF(7, 1.4), kFirstBar + 7 * kHour, symbol);
    marker->setChartSymbol(kSymbol);
    pane.plot->addDrawing(marker);
    QSettings settings(file(QStringLiteral("symbol.chart")), QSettings::IniFormat);
    plotitemrecords::savePlotItems(settings, pane.plot.get());
    QCOMPARE(settings.value("drawings/000/symbolStyle").toInt(), int(QwtSymbol::Diamond));

    Pane fresh;
    plotitemrecords::restorePlotItems(settings, fresh.plot.get());
    QCOMPARE(fresh.plot->drawings().size(), 1);
    auto *restored = static_cast<PlotMarker *>(fresh.plot->drawings().first());
    // symbol() is null on a marker without one, so this check has to come before the calls through
    // it.
    QVERIFY(restored->symbol());
    QCOMPARE(restored->symbol()->style(), QwtSymbol::Diamond);
    QCOMPARE(restored->symbol()->size(), QSize(9, 9));
    QCOMPARE(restored->symbol()->brush(), QBrush(Qt::red));
    QCOMPARE(restored->value(), QPointF(7, 1.4));
    QCOMPARE(restored->chartSymbol(), kSymbol);
}

// Each row is one record, with keys relative to drawings/000, and the kind that must come back.
// Every row holds at least one value Qt or Qwt has no meaning for.
void tst_plotitemrecords::unsoundStylesInAChartFile_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("kind");

    using drawingtest::streamedBrush;
    using drawingtest::streamedPen;
    const QVariantMap points{{"p1", QPointF((kFirstBar + 2 * kHour) / 1000.0, 1.05)},
                             {"p2", QPointF((kFirstBar + 9 * kHour) / 1000.0, 1.2)}};
    // Files keep pens and brushes in Qt 4's stream form: a style byte (for pens with the cap
    // and join bits), a width byte, a colour.
    QTest::newRow("zone brush style 152")
        << QVariantMap{{"rtti", 5}, {"drawingType", 38}, {"points", points}, {"pen", QPen(Qt::blue)},
                       {"brush", streamedBrush(152)}}
        << "1100:hzone";
    // 0x40 and 0x80 are each a join style in Qt. Together, as 0xc0, they name none, although the
    // line style beneath them is a plain solid line.
    QTest::newRow("zone pen join 0xc0")
        << QVariantMap{{"rtti", 5}, {"drawingType", 38}, {"points", points}, {"pen", streamedPen(Qt::SolidLine | 0xc0, 2)},
                       {"brush", QBrush(Qt::red)}}
        << "1100:hzone";
    QTest::newRow("text label brush style 152")
        << QVariantMap{{"rtti", 15}, {"p1", QPointF(4, 1.1)}, {"text", "label"}, {"pen", QPen(Qt::black)},
                       {"brush", streamedBrush(200)}}
        << "1105";
    // The same with caps: 0x10 is square and 0x20 round, while 0x30 is neither. The brush is bad
    // as well, so one record has two values to replace.
    QTest::newRow("shape pen cap 0x30")
        << QVariantMap{{"rtti", 14}, {"shape/0000/type", 0}, {"shape/0000/point", QPointF(-1, 1)},
                       {"shape/0001/type", 1}, {"shape/0001/point", QPointF(-3, 1.2)},
                       {"pen", streamedPen(Qt::DashLine | 0x30, 1)}, {"brush", streamedBrush(99)}}
        << "1106";
    QTest::newRow("text marker label brush style 152")
        << QVariantMap{{"rtti", 4}, {"p1", QPointF(3, 1.1)}, {"labelText", "note"}, {"labelBrush", streamedBrush(152)}}
        << "1101";
    // 5000 is none of Qwt's own symbol styles. The marker must still be restored, with or without
    // a symbol.
    QTest::newRow("symbol marker style 5000")
        << QVariantMap{{"rtti", 4}, {"p1", QPointF(3, 1.1)}, {"symbolStyle", 5000}, {"symbolBrush", streamedBrush(152)},
                       {"symbolSize", QSize(9, 9)}}
        << "1101";
    // Style 1 is a valid symbol, so here its brush and pen are what need replacing. Pen byte 0xff
    // is bad in all three parts: style 0x0f, cap 0x30 and join 0xc0.
    QTest::newRow("symbol marker brush style 152")
        << QVariantMap{{"rtti", 4}, {"p1", QPointF(3, 1.1)}, {"symbolStyle", 1}, {"symbolBrush", streamedBrush(152)},
                       {"symbolPen", streamedPen(0xff, 1)}, {"symbolSize", QSize(9, 9)}}
        << "1101";
    // The bad pen arrives on a marker record and must be replaced on the way to the drawing, which
    // takes its pen from linePen.
    QTest::newRow("horizontal line pen style 15")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 1}, {"p1", QPointF(0, 1.2)}, {"linePen", streamedPen(0x0f, 1)}}
        << "1100:hline";
    // A font stream shifted by bytes in its family name: painting the label in it crashed.
    using testsupport::streamedFont;
    // Line style 0 means no line, so the record stays a marker instead of turning into a line
    // drawing.
    QTest::newRow("text marker label font of shifted sizes")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 0}, {"p1", QPointF(3, 1.1)}, {"x1", (kFirstBar + 3 * kHour) / 1000.0},
                       {"labelText", "note"}, {"labelFont", streamedFont("Sa", -3.1e105, -707406379)}}
        << "1101";
    QTest::newRow("text label font of 1e9 points")
        << QVariantMap{{"rtti", 15}, {"p1", QPointF(4, 1.1)}, {"text", "label"},
                       {"font", streamedFont("Sans", 1e9, -1)}}
        << "1105";
    // The size of 10 is ordinary. The weight and the family name of 5000 characters are what is
    // out of range.
    QTest::newRow("text marker label font weight 255 and a long family")
        << QVariantMap{{"rtti", 4}, {"p1", QPointF(3, 1.1)}, {"labelText", "note"},
                       {"labelFont", streamedFont(QString(5000, QLatin1Char('f')), 10, -1, 255)}}
        << "1101";
}

// A value out of Qt's ranges becomes the default with one warning; the item is kept, and the
// pane paints it.
void tst_plotitemrecords::unsoundStylesInAChartFile()
{
    QFETCH(QVariantMap, record);
    QFETCH(QString, kind);
    // A file of its own per row: QSettings keeps what an earlier row wrote to a file.
    const QString path = file(QStringLiteral("%1.chart").arg(QTest::currentDataTag()));
    {
        QSettings settings(path, QSettings::IniFormat);
        // Keys such as shape/0000/type contain slashes, which QSettings turns into nested groups,
        // so a flat map can describe a whole shape.
        for (auto it = record.constBegin(); it != record.constEnd(); ++it)
            settings.setValue(QStringLiteral("drawings/000/") + it.key(), it.value());
    }
    QSettings settings(path, QSettings::IniFormat);
    Pane pane;
    // This has to be set up before the restore. QTest also fails the row when no matching warning
    // arrives, so a silent replacement does not pass.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable .* replaced"));
    plotitemrecords::restorePlotItems(settings, pane.plot.get());
    QCOMPARE(kinds(*pane.plot), QStringList({kind}));
    // Every item painted where a canvas shows it: a label in a font of the shifted sizes made
    // Qt's glyph cache write through a null image.
    {
        QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // 50 bars over 600 pixels make 12 pixels a bar. The value axis runs upwards, from 300 down
        // to 0, so bar 3 at 1.1 lands at (36, 200).
        const QwtScaleMap xMap = drawingtest::scaleMap(0, 50, 0, 600);
        const QwtScaleMap yMap = drawingtest::scaleMap(1.0, 1.3, 300, 0);
        for (QwtPlotItem *each : pane.plot->drawings())
            each->draw(&painter, xMap, yMap, QRectF(image.rect()));
    }

    // The list holds exactly one item, as the comparison of kinds above has established.
    QwtPlotItem *item = pane.plot->drawings().first();
    QVector<QPen> pens;
    QVector<QBrush> brushes;
    QVector<QFont> fonts;
    // Collects every pen, brush and font the restored item exposes, whichever type it is, so that
    // the checks below are the same for all rows.
    if (auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item)) {
        pens << drawing->pen();
        brushes << drawing->brush();
    } else if (auto *label = dynamic_cast<PlotTextLabel *>(item)) {
        pens << label->pen();
        brushes << label->brush();
        fonts << label->font();
    } else if (auto *shape = dynamic_cast<PlotShapeItem *>(item)) {
        pens << shape->pen();
        brushes << shape->brush();
    } else if (auto *marker = dynamic_cast<PlotMarker *>(item)) {
        pens << marker->linePen();
        brushes << marker->label().backgroundBrush();
        fonts << marker->label().font();
        // Text markers have no symbol, so the pointer may be null here.
        if (const QwtSymbol *symbol = marker->symbol()) {
            pens << symbol->pen();
            brushes << symbol->brush();
        }
    }
    // The sound functions note in this list what they had to replace. Run over values that were
    // already mended, they must find nothing, so the list has to stay empty.
    QStringList mended;
    for (const QPen &pen : qAsConst(pens))
        cxdata::soundPen(pen, &mended);
    for (const QBrush &brush : qAsConst(brushes))
        cxdata::soundBrush(brush, &mended);
    for (const QFont &font : qAsConst(fonts))
        cxdata::soundFont(font, &mended);
    // A text in the label's font, as any painter shows it: the font of the shifted sizes made
    // Qt's glyph cache write through a null image.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Drawings and shapes contribute no fonts, so for their rows nothing is drawn here.
    for (const QFont &font : qAsConst(fonts)) {
        painter.setFont(font);
        painter.drawText(QPointF(10, 50), QStringLiteral("note"));
    }
    QCOMPARE(mended, QStringList());
}

void tst_plotitemrecords::lineMarkersWithoutFiniteAnchorsAreSkipped_data()
{
    QTest::addColumn<QVariantMap>("record");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double time = (kFirstBar + 4 * kHour) / 1000.0;
    QTest::newRow("horizontal line at NaN") << QVariantMap{{"rtti", 4}, {"lineStyle", 1}, {"p1", QPointF(0, nan)}};
    // A horizontal line is placed by its value, yet an infinite bar number is enough to have it
    // skipped: both coordinates of p1 must be finite.
    QTest::newRow("horizontal line at an infinite bar")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 1}, {"p1", QPointF(HUGE_VAL, 1.2)}};
    QTest::newRow("vertical line at a NaN time")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 2}, {"p1", QPointF(4, 1.2)}, {"x1", nan}};
    // 1e300 is a finite number but no time a clock can hold, so a check for NaN and infinity alone
    // would let it through.
    QTest::newRow("vertical line past the clock's end")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 2}, {"p1", QPointF(4, 1.2)}, {"x1", 1e300}};
    // The time is sound, bar 4 or 1514779200 seconds, so the NaN value by itself must cause the
    // skip.
    QTest::newRow("vertical line at a NaN value")
        << QVariantMap{{"rtti", 4}, {"lineStyle", 2}, {"p1", QPointF(4, nan)}, {"x1", time}};
}

// A line marker whose anchor is not a finite value or time is skipped with a warning, as a
// drawing record's is; the file's other items come back.
void tst_plotitemrecords::lineMarkersWithoutFiniteAnchorsAreSkipped()
{
    QFETCH(QVariantMap, record);
    const QString path = file(QStringLiteral("lines.chart"));
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = record.constBegin(); it != record.constEnd(); ++it)
            settings.setValue(QStringLiteral("drawings/000/") + it.key(), it.value());
        // A sound line after the bad record shows that skipping one does not end the restore.
        settings.setValue("drawings/001/rtti", 4);
        settings.setValue("drawings/001/lineStyle", 1);
        settings.setValue("drawings/001/p1", QPointF(0, 1.25));
    }
    QSettings settings(path, QSettings::IniFormat);
    Pane pane;
    // The pattern names the record's group, so a warning about the sound record 001 would not
    // satisfy it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("drawings/000 skipped: an anchor is not a finite value or time"));
    plotitemrecords::restorePlotItems(settings, pane.plot.get());
    QCOMPARE(kinds(*pane.plot), QStringList({"1100:hline"}));
    const auto *kept = static_cast<drawingobjects::AbstractDrawing *>(pane.plot->drawings().first());
    QCOMPARE(kept->point1().y(), 1.25);
}

// The rows cover NaN and infinity in either coordinate. The other coordinate is finite each time,
// so one bad number has to be enough.
void tst_plotitemrecords::itemsWithoutFiniteAnchorsAreNotSaved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPointF>("anchor");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("text marker at a NaN value") << "text marker" << QPointF(3, nan);
    QTest::newRow("text marker at an infinite value") << "text marker" << QPointF(3, HUGE_VAL);
    QTest::newRow("symbol marker at a NaN value") << "symbol marker" << QPointF(3, nan);
    QTest::newRow("text label at a NaN place") << "text label" << QPointF(nan, 10);
    QTest::newRow("text label at an infinite place") << "text label" << QPointF(10, -HUGE_VAL);
}

// Whatever put an item with a non-finite anchor on a pane, saving leaves it out with a
// warning rather than write a record no reader takes; the pane's other item is saved.
void tst_plotitemrecords::itemsWithoutFiniteAnchorsAreNotSaved()
{
    QFETCH(QString, kind);
    QFETCH(QPointF, anchor);
    Pane pane;
    DrawingFactory *factory = pane.factory();
    QwtPlotItem *item = nullptr;
    // The items are made directly through the factory, not read from a file, so the reader's own
    // checks cannot catch the anchor first.
    if (kind == QLatin1String("text marker"))
        item = factory->createTextMarker(anchor, QStringLiteral("note"), QFont(), QPen(), QBrush(), 0.0);
    else if (kind == QLatin1String("symbol marker"))
        item = factory->createSymbolMarker(anchor, new QwtSymbol(QwtSymbol::Rect, QBrush(), QPen(), QSize(8, 8)), 0.0);
    else
        item = factory->createTextLabel(anchor, QStringLiteral("note"), QFont(), QPen(), QBrush(), true);
    pane.plot->addDrawing(item);
    PlotTextLabel *kept = factory->createTextLabel(QPointF(10, 10), QStringLiteral("kept"), QFont(), QPen(), QBrush(), true);
    pane.plot->addDrawing(kept);

    const QString path = file(QStringLiteral("unsound.chart"));
    {
        QSettings settings(path, QSettings::IniFormat);
        // The number may be 000 or 001, since the test does not fix which of the two items comes
        // first in the list.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("drawings/00[01] not saved: an anchor is not a finite value or time"));
        plotitemrecords::savePlotItems(settings, pane.plot.get());
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("drawings"));
    // The label gets 000 wherever the other item stood: an item left out uses up no number, so the
    // records have no gap.
    QCOMPARE(settings.childGroups(), QStringList({"000"}));
    QCOMPARE(settings.value(QStringLiteral("000/text")).toString(), QStringLiteral("kept"));
}

// Supplies main() with the application object that plot widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_plotitemrecords)
#include "tst_plotitemrecords.moc"
