// The factory's gate over every drawing type it builds (all but the text marker, the text
// label and the symbol marker): a drawing made from a tool request comes back the same from
// its chart-file record (times in seconds) and from its in-memory record (milliseconds), and
// a chart file with one drawing of every type restores them all. Rows exist only for the
// types the factory builds; missingTypes names the others.

#include <QBrush>
#include <QPen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "drawings/elliottwave.h"
#include "drawings/plotitemrecords.h"
#include "drawings/shapetestsupport.h"
#include "plot/drawingtypes.h"

using namespace drawingobjects;
using namespace drawingtest;

namespace {

// The highest drawing type; a new type moves it.
constexpr int kLastType = drawingtype::VZone;

// Every type up to the last but the text marker, the text label and the symbol marker,
// which the gate leaves out.
QVector<int> drawingTypes()
{
    QVector<int> types;
    for (int type = drawingtype::Trend; type <= kLastType; ++type) {
        if (type != drawingtype::TextMarker && type != drawingtype::TextLabel && type != drawingtype::SymbolMarker)
            types << type;
    }
    return types;
}

// The types this gate must see built; the rest of the table is built beside them.
const QVector<int> kShapeTypes{drawingtype::Rectangle, drawingtype::Ellipse, drawingtype::Triangle,
                               drawingtype::Regression, drawingtype::Polygon, drawingtype::Arc,
                               drawingtype::XabcdPattern, drawingtype::AbcdPattern, drawingtype::ThreeDrivesPattern,
                               drawingtype::HeadAndShouldersPattern, drawingtype::ElliottImpulseWave,
                               drawingtype::ElliottCorrectiveWave, drawingtype::QuadrantLines,
                               drawingtype::RiskRewardCaliper, drawingtype::RightPriceTag, drawingtype::LeftPriceTag,
                               drawingtype::ArrowUp, drawingtype::ArrowDown, drawingtype::PriceDimension,
                               drawingtype::DateDimension, drawingtype::HZone, drawingtype::VZone};
const QVector<int> kLineToolTypes{drawingtype::Fib, drawingtype::Channel, drawingtype::Pitchfork,
                                  drawingtype::SpeedResistanceLines, drawingtype::FibCircle, drawingtype::FibExtension,
                                  drawingtype::FibTime, drawingtype::Arrow, drawingtype::GannRetracement,
                                  drawingtype::HRay, drawingtype::CycleLines};

QVector<int> builtTypes()
{
    DrawingPane<> pane;
    QVector<int> built;
    for (int type : drawingTypes()) {
        if (pane.factory()->createDrawing({{"rtti", 1100}, {"drawingType", type}}))
            built << type;
    }
    return built;
}

// A tool request with seven picked points, enough for every tool.
QVariantMap toolRequest(int type, int index)
{
    QVariantMap points;
    for (int i = 0; i < 7; ++i)
        points.insert(QStringLiteral("p%1").arg(i + 1), QPointF(5 + 4 * i, 1.0 + (i % 2 ? 0.4 : 0.0) + 0.05 * i));
    return {{"drawingTool", type},
            {"points", points},
            {"pen", QPen(QColor(20 * (index % 12), 90, 160), 2)},
            {"brush", QBrush(QColor(200, 120, 40, 90))},
            {"chartSymbol", "EUR/USD"}};
}

AbstractDrawing *makeDrawing(DrawingPane<> &pane, int type, int index)
{
    auto *drawing = dynamic_cast<AbstractDrawing *>(pane.factory()->createLegacyItem(toolRequest(type, index)));
    if (!drawing)
        return nullptr;
    drawing->setZ(index % 5);
    if (auto *wave = dynamic_cast<ElliottWave *>(drawing))
        wave->setWaveSize(index % 9);
    return drawing;
}

const QStringList kComparedKeys{"drawingType", "key",    "points", "drawingOptions", "z",
                                "chartSymbol", "locked", "object", "parameters"};

} // namespace

class tst_drawinggate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingTypes();
    void recordFormsAgree_data();
    void recordFormsAgree();
    void chartFileKeepsEveryType();
};

void tst_drawinggate::missingTypes()
{
    const QVector<int> built = builtTypes();
    QStringList missing;
    for (int type : drawingTypes()) {
        if (!built.contains(type))
            missing << QString::number(type);
    }
    qInfo("Drawing types without a class: %s", missing.isEmpty() ? "none" : qPrintable(missing.join(", ")));
    for (int type : kShapeTypes)
        QVERIFY2(built.contains(type), qPrintable(QString::number(type)));
    for (const QString &type : qAsConst(missing))
        QVERIFY2(kLineToolTypes.contains(type.toInt()), qPrintable(type));
}

void tst_drawinggate::recordFormsAgree_data()
{
    QTest::addColumn<int>("type");
    for (int type : builtTypes())
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void tst_drawinggate::recordFormsAgree()
{
    QFETCH(int, type);
    DrawingPane<> pane;
    AbstractDrawing *drawing = makeDrawing(pane, type, type);
    QVERIFY(drawing);
    QCOMPARE(drawing->drawingType(), type);
    const QVariantMap original = drawing->toMap(1100);
    AbstractDrawing *fromFile = pane.factory()->createDrawing(drawing->toMap(5));
    AbstractDrawing *fromMemory = pane.factory()->createDrawing(original);
    QVERIFY(fromFile);
    QVERIFY(fromMemory);
    QCOMPARE(typeid(*fromFile), typeid(*drawing));
    QCOMPARE(typeid(*fromMemory), typeid(*drawing));
    const QVariantMap a = fromFile->toMap(1100);
    const QVariantMap b = fromMemory->toMap(1100);
    for (const QString &key : kComparedKeys) {
        QVERIFY2(a.value(key) == b.value(key), qPrintable(key));
        QVERIFY2(a.value(key) == original.value(key), qPrintable(key));
    }
    QCOMPARE(fromFile->pen(), drawing->pen());
    QCOMPARE(fromFile->brush(), drawing->brush());
}

void tst_drawinggate::chartFileKeepsEveryType()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DrawingPane<> pane;
    QMap<QString, QVariant> points;
    int index = 0;
    for (int type : builtTypes()) {
        AbstractDrawing *drawing = makeDrawing(pane, type, index++);
        QVERIFY(drawing);
        pane.plot->addDrawing(drawing);
        points.insert(drawing->typeKey(), drawing->toMap(1100).value("points"));
    }
    const QString file = dir.filePath(QStringLiteral("all.chart"));
    {
        QSettings settings(file, QSettings::IniFormat);
        plotitemrecords::savePlotItems(settings, pane.plot.get());
    }
    QSettings settings(file, QSettings::IniFormat);
    DrawingPane<> fresh;
    plotitemrecords::restorePlotItems(settings, fresh.plot.get());
    QMap<QString, QVariant> restored;
    for (QwtPlotItem *item : fresh.plot->drawings()) {
        auto *drawing = dynamic_cast<AbstractDrawing *>(item);
        QVERIFY(drawing);
        restored.insert(drawing->typeKey(), drawing->toMap(1100).value("points"));
    }
    QCOMPARE(restored.keys(), points.keys());
    for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
        // Line drawings travel as markers, which keep their one anchor alone.
        if (it.key() != QLatin1String("hline") && it.key() != QLatin1String("vline"))
            QVERIFY2(restored.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

QTEST_MAIN(tst_drawinggate)
#include "tst_drawinggate.moc"
