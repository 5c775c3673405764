// The edit commands on a pane's drawings (copy, cut, paste, delete, duplicate, select all,
// deselect, insert) and the clipboard form of drawings, which any program can write to:
// bytes that are not a sound list of drawing records paste nothing.

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMimeData>
#include <QRegularExpression>
#include <QRadialGradient>
#include <QConicalGradient>
#include <QFont>
#include <QImage>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

#include "core/penbrushcheck.h"
#include "drawingtestsupport.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingclipboard.h"
#include "drawings/drawingcommands.h"
#include "drawings/drawingfactory.h"
#include "drawings/drawingtools.h"
#include "drawings/plotitemeditor.h"
#include "plot/plotmarker.h"
#include "plot/qtachartplot.h"
#include "plot/qwtplotitemweakpointer.h"

using drawingobjects::AbstractDrawing;

namespace {

// The form that recordOf() writes and the clipboard uses, with times in milliseconds. Form 5, the
// chart file's, has them in seconds.
constexpr int kClipboardForm = 1100;

// The setup for a test that needs a pane. The tests declare it before their commands, so the
// commands are destroyed first, while the pane they point to still exists.
struct Fixture
{
    Fixture()
    {
        pane.setCandles(bars);
        installDrawingTools(&pane);
        // The factory is fetched after installDrawingTools(), which gives the pane its drawing
        // tools, and stays null if the pane's factory is of another class.
        factory = qobject_cast<DrawingFactory *>(pane.drawingFactory());
    }

    AbstractDrawing *addTrend(const QPointF &p1, const QPointF &p2)
    {
        AbstractDrawing *trend = factory->createTrend(p1, p2, QPen(Qt::darkGreen, 2, Qt::DashLine));
        trend->setChartSymbol(QStringLiteral("EUR/USD"));
        pane.addDrawing(trend);
        return trend;
    }

    // A drawing with a free number of points, next to the trend with its fixed anchors, so that
    // both shapes of a record go through the commands.
    AbstractDrawing *addPolyline()
    {
        AbstractDrawing *polyline = factory->createPolyline({QPointF(10, 1), QPointF(20, 3), QPointF(30, 2)}, QPen(Qt::red));
        pane.addDrawing(polyline);
        return polyline;
    }

    // Paste and duplicate do not hand back what they created, so the new items are found by
    // comparing with a list taken earlier. The old pointers are only compared and never followed,
    // so that list may name items that are gone.
    QList<QwtPlotItem *> newDrawings(const QList<QwtPlotItem *> &old) const
    {
        QList<QwtPlotItem *> added;
        for (QwtPlotItem *item : pane.drawings()) {
            if (!old.contains(item))
                added << item;
        }
        return added;
    }

    QSharedPointer<TACandles> bars = drawingtest::hourlyBars(100);
    QTAChartPlot pane;
    DrawingFactory *factory = nullptr;
};

QVariantMap recordOf(QwtPlotItem *item)
{
    // The cast is unchecked: pass only drawings here. A pane's list can hold markers as well, and
    // for those this would be undefined behaviour.
    return static_cast<AbstractDrawing *>(item)->toMap(kClipboardForm);
}

void putOnClipboard(const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(drawingclipboard::mimeType(), bytes);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

QVariantMap trendRecord(int rtti, double firstTime, double value)
{
    QVariantMap points;
    points.insert(QStringLiteral("p1"), QPointF(firstTime, value));
    // firstTime is in the unit of the form asked for, and the distance of five hours has to match:
    // 18,000,000 ms, or 18,000 s when rtti is 5.
    points.insert(QStringLiteral("p2"), QPointF(firstTime + 5 * drawingtest::kHour * (rtti == 5 ? 0.001 : 1.0), value));
    points.insert(QStringLiteral("p3"), QPointF());
    QVariantMap record;
    record.insert(QStringLiteral("rtti"), rtti);
    record.insert(QStringLiteral("drawingType"), 0);
    record.insert(QStringLiteral("pen"), QPen(Qt::blue));
    record.insert(QStringLiteral("points"), points);
    return record;
}

// The stream form, written by hand, of a list of one map {key: value-bytes}.
QByteArray oneEntry(const QString &key, const std::function<void(QDataStream &)> &value, quint32 maps = 1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, so bytes 0 to 3 hold the number of maps and bytes
    // 4 to 7 the number of entries. The forged rows below rely on these offsets. The callback adds
    // the value with its type tag, and may write too little on purpose.
    out << maps << quint32(1) << key;
    value(out);
    return bytes;
}

} // namespace

// The clipboard is shared by all the tests, so every test that pastes first puts its own content
// there, by a command or by putOnClipboard(). The commands are run by calling redo() and undo()
// directly, without an undo stack.
class tst_drawingcommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyThenPasteGivesSelectedDuplicates();
    void cutRemovesAndPasteRecreates();
    void deleteSelectedAndUndo();
    void duplicateLiesOnTopOfItsOriginal();
    void selectAllAndDeselect();
    void insertFromAToolRequest();
    void pasteOfTheChartFileForm();
    void unsoundBytesPasteNothing_data();
    void unsoundBytesPasteNothing();
    void onlyDrawingRecordsAreKept();
    void pastedPensAndBrushesAreSound_data();
    void pastedPensAndBrushesAreSound();
    void walkFollowsQtsForm_data();
    void walkFollowsQtsForm();
    void itemPointerInAVariant();
};

void tst_drawingcommands::copyThenPasteGivesSelectedDuplicates()
{
    Fixture f;
    AbstractDrawing *trend = f.addTrend(QPointF(10, 1.5), QPointF(40, 2.5));
    AbstractDrawing *polyline = f.addPolyline();
    trend->setSelected(true);
    polyline->setSelected(true);
    const QList<QwtPlotItem *> originals = f.pane.drawings();

    // The first argument chooses between copying (true) and cutting (false).
    CutCopyDrawingsCommand copy(true, f.pane.plotItemEditor()->selectedItems(), &f.pane);
    copy.redo();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QVERIFY(data);
    // Spelled out on purpose: data under another name would not be found by a program that looks
    // for this one.
    QCOMPARE(drawingclipboard::mimeType(), QStringLiteral("application/x-corvexa-orvane-plotdrawingv2-list"));
    QCOMPARE(data->data(drawingclipboard::mimeType()), copy.data());
    QCOMPARE(f.pane.drawings(), originals); // a copy removes nothing

    PasteDrawingsCommand paste(&f.pane);
    paste.redo();
    const QList<QwtPlotItem *> added = f.newDrawings(originals);
    QCOMPARE(added.size(), 2);
    // Each match is taken out of the list, so the order of pasting does not matter, yet two pasted
    // copies of the same drawing could not both pass.
    QList<QVariantMap> expected{recordOf(trend), recordOf(polyline)};
    for (QwtPlotItem *item : added) {
        QVERIFY(expected.removeOne(recordOf(item)));
        QVERIFY(static_cast<AbstractDrawing *>(item)->isSelected());
    }
    // Pasting moves the selection from the originals to the new drawings, which leaves exactly two
    // selected.
    QVERIFY(!trend->isSelected());
    QVERIFY(!polyline->isSelected());
    QCOMPARE(f.pane.plotItemEditor()->selectedItems().size(), 2);

    paste.undo();
    QCOMPARE(f.pane.drawings(), originals);
}

void tst_drawingcommands::cutRemovesAndPasteRecreates()
{
    Fixture f;
    AbstractDrawing *trend = f.addTrend(QPointF(10, 1.5), QPointF(40, 2.5));
    AbstractDrawing *kept = f.addTrend(QPointF(50, 1), QPointF(60, 2));
    trend->setSelected(true);
    // Taken now because the drawing is destroyed together with the cut command, at the end of the
    // block below.
    const QVariantMap record = recordOf(trend);
    {
        CutCopyDrawingsCommand cut(false, f.pane.plotItemEditor()->selectedItems(), &f.pane);
        cut.redo();
        QCOMPARE(f.pane.drawings(), QList<QwtPlotItem *>({kept}));
        QVERIFY(!f.pane.plotItemEditor()->hasSelection());
        // The cut drawing is off the pane but still alive, held by the command, so it can be asked
        // here. After the block the pointer must not be used.
        QVERIFY(!trend->plot());
    } // the cut drawing goes with the command

    // With the original destroyed, the paste can only work from the bytes on the clipboard.
    PasteDrawingsCommand paste(&f.pane);
    paste.redo();
    const QList<QwtPlotItem *> added = f.newDrawings({kept});
    QCOMPARE(added.size(), 1);
    QCOMPARE(recordOf(added.first()), record);

    // A cut of markers only removes nothing and puts an empty list on the clipboard.
    PlotMarker *marker = f.factory->createHLineMarker(2.0, QPen(Qt::red), QString());
    f.pane.addDrawing(marker);
    // Markers have no drawing record, so this cut finds nothing to take. It still replaces the
    // clipboard content, and the earlier trend can no longer be pasted.
    CutCopyDrawingsCommand markers(false, {marker}, &f.pane);
    markers.redo();
    QVERIFY(f.pane.drawings().contains(marker));
    QVERIFY(drawingclipboard::isWellFormed(markers.data()));
    PasteDrawingsCommand none(&f.pane);
    // The drawings to insert are already made in the constructor, so the outcome is known without
    // calling redo().
    QVERIFY(none.inserts().isEmpty());
}

void tst_drawingcommands::deleteSelectedAndUndo()
{
    Fixture f;
    AbstractDrawing *trend = f.addTrend(QPointF(10, 1.5), QPointF(40, 2.5));
    AbstractDrawing *other = f.addTrend(QPointF(50, 1), QPointF(60, 2));
    trend->setSelected(true);
    {
        // The inner block ends the command's life in the undone state, to see who owns the drawing
        // then.
        DeleteSelectedDrawingCommand remove(&f.pane);
        remove.redo();
        QCOMPARE(f.pane.drawings(), QList<QwtPlotItem *>({other}));
        QVERIFY(!f.pane.plotItemEditor()->hasSelection());
        remove.undo();
        QCOMPARE(f.pane.drawings().size(), 2);
        // Undo brings back the selection as well as the drawing, both in the drawing's own flag
        // and in the editor.
        QVERIFY(trend->isSelected());
        QVERIFY(f.pane.plotItemEditor()->isSelected(trend));
    } // undone: the drawing is the pane's again and stays
    QVERIFY(f.pane.drawings().contains(trend));
    QCOMPARE(trend->plot(), static_cast<QwtPlot *>(&f.pane));

    // Needs no new selection, since the undo above restored it. This command ends in the done
    // state, with the drawing off the pane.
    DeleteSelectedDrawingCommand again(&f.pane);
    again.redo();
    QCOMPARE(f.pane.drawings(), QList<QwtPlotItem *>({other}));
}

void tst_drawingcommands::duplicateLiesOnTopOfItsOriginal()
{
    Fixture f;
    AbstractDrawing *trend = f.addTrend(QPointF(10, 1.5), QPointF(40, 2.5));
    trend->setSelected(true);
    DuplicateSelectedDrawingsCommand duplicate(&f.pane);
    duplicate.redo();
    const QList<QwtPlotItem *> added = f.newDrawings({trend});
    QCOMPARE(added.size(), 1);
    // Equal records mean equal points: the copy is not shifted and covers its original.
    QCOMPARE(recordOf(added.first()), recordOf(trend));
    // Only the copy is selected, so a following move or delete leaves the original alone.
    QCOMPARE(f.pane.plotItemEditor()->selectedItems(), added);
    duplicate.undo();
    QCOMPARE(f.pane.drawings(), QList<QwtPlotItem *>({trend}));
    // Undone before it is destroyed: the command frees the copy.
}

void tst_drawingcommands::selectAllAndDeselect()
{
    Fixture f;
    PlotItemEditor *editor = qobject_cast<PlotItemEditor *>(f.pane.plotItemEditor());
    QSignalSpy changed(editor, &PanePlotItemEditor::selectionChanged);
    // On an empty pane neither command changes the selection, so neither may send a signal.
    SelectAllDrawingsCommand(&f.pane).redo();
    DeselectAllDrawingsCommand(&f.pane).redo();
    QCOMPARE(changed.count(), 0);

    AbstractDrawing *a = f.addTrend(QPointF(10, 1), QPointF(20, 2));
    AbstractDrawing *b = f.addTrend(QPointF(30, 1), QPointF(40, 2));
    SelectAllDrawingsCommand all(&f.pane);
    all.redo();
    QVERIFY(a->isSelected() && b->isSelected());
    DeselectAllDrawingsCommand none(&f.pane);
    none.redo();
    QVERIFY(!editor->hasSelection());
    // Undoing the deselection restores the set that was selected before, here both trends.
    none.undo();
    QCOMPARE(editor->selectedItems().size(), 2);
}

void tst_drawingcommands::insertFromAToolRequest()
{
    Fixture f;
    QVariantMap points;
    points.insert(QStringLiteral("p1"), QPointF(10, 1));
    points.insert(QStringLiteral("p2"), QPointF(20, 2));
    QVariantMap request;
    request.insert(QStringLiteral("drawingTool"), 0);
    request.insert(QStringLiteral("points"), points);
    {
        // The item is created with the command but put on the pane only by redo(). Until then, and
        // again after undo(), the command has to free it.
        InsertDrawingCommand insert(request, &f.pane);
        QVERIFY(insert.item());
        QVERIFY(!insert.item()->plot()); // not on the pane before it runs
        QVERIFY(f.pane.drawings().isEmpty());
        insert.redo();
        QCOMPARE(f.pane.drawings(), QList<QwtPlotItem *>({insert.item()}));
        // Inserting selects the new drawing only if SelectNew is passed, as in the last case of
        // this test.
        QVERIFY(!static_cast<AbstractDrawing *>(insert.item())->isSelected()); // flags 0
        insert.undo();
        QVERIFY(f.pane.drawings().isEmpty());
    } // never on the pane at the end: freed with the command
    {
        InsertDrawingCommand never(request, &f.pane);
    } // never run: freed too

    // No tool has this number, so no item is created. The command must stay harmless when run,
    // even with the flag to select the new drawing.
    request.insert(QStringLiteral("drawingTool"), 999);
    InsertDrawingCommand unknown(request, &f.pane, nullptr, InsertDrawingCommand::SelectNew);
    QVERIFY(!unknown.item());
    unknown.redo();
    QVERIFY(f.pane.drawings().isEmpty());
    QCOMPARE(unknown.childCount(), 0);
}

void tst_drawingcommands::pasteOfTheChartFileForm()
{
    Fixture f;
    // The time of bar 20 in milliseconds, divided by 1000 for the record. The record's second
    // point lies five hours later, so it must land on bar 25.
    const double time = f.bars->timeAt(20);
    putOnClipboard(drawingclipboard::write({trendRecord(5, time / 1000.0, 1.25)}));
    PasteDrawingsCommand paste(&f.pane);
    paste.redo();
    QCOMPARE(f.pane.drawings().size(), 1);
    auto *trend = static_cast<AbstractDrawing *>(f.pane.drawings().first());
    QCOMPARE(trend->point1(), QPointF(20, 1.25));
    QCOMPARE(trend->point2(), QPointF(25, 1.25));
}

void tst_drawingcommands::unsoundBytesPasteNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray sound = drawingclipboard::write({trendRecord(kClipboardForm, drawingtest::kFirstBar, 1.0)});
    // Several rows are this byte string with a single fault. If it could not be read to begin
    // with, those rows would pass without showing anything.
    QVERIFY(!drawingclipboard::read(sound).isEmpty());

    QTest::newRow("empty") << QByteArray();
    // Cuts only the very last value short. Everything before it is intact, so a reader that does
    // not check the end would still return the record.
    QTest::newRow("truncated by one byte") << sound.left(sound.size() - 1);
    QTest::newRow("truncated in half") << sound.left(sound.size() / 2);
    QByteArray garbage;
    // A fixed seed makes the same 400 bytes on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps around by definition.
    quint32 seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.append(char(seed >> 16));
    }
    QTest::newRow("garbage") << garbage;
    QByteArray forged = sound;
    forged[0] = char(0x7f); // about two billion maps in a few hundred bytes
    QTest::newRow("forged map count") << forged;
    // Overwrites bytes 4 to 7, the entry count, with 0x10000000. The length 4 is given explicitly
    // because the text contains zero bytes and would otherwise end at the first one.
    QTest::newRow("forged entry count") << oneEntry(QStringLiteral("x"), [](QDataStream &) {}).replace(4, 4, QByteArray("\x10\0\0\0", 4));
    // A list tag, the null flag and a count of some 268 million elements, with none following. The
    // count has to be checked against the bytes left before memory is set aside for it.
    QTest::newRow("forged list count") << oneEntry(QStringLiteral("points"), [](QDataStream &out) {
        out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0x10000000);
    });
    // Follows a pen's layout as far as its dashes: style, cosmetic flag, width, brush, miter
    // limit, and then the count. 0x20000000 dashes of 8 bytes make 4 GiB, a product that wraps to
    // 0 in 32 bits.
    QTest::newRow("forged dash count") << oneEntry(QStringLiteral("pen"), [](QDataStream &out) {
        out << quint32(QMetaType::QPen) << qint8(0) << quint16(1) << false << 1.0;
        out << QBrush(Qt::red) << 2.0 << quint32(0x20000000);
    });
    // The length of a string counts bytes, and its characters take two each, so 3 cannot be right
    // even though three bytes do follow.
    QTest::newRow("odd string length") << oneEntry(QStringLiteral("key"), [](QDataStream &out) {
        out << quint32(QMetaType::QString) << qint8(0) << quint32(3) << qint8(0) << qint8(65) << qint8(0);
    });
    // Qt itself wrote this value and could read it back. It is refused for its kind, as a texture
    // brush brings a whole image along; the font in the next row is turned down by its type as
    // well.
    QTest::newRow("texture brush") << oneEntry(QStringLiteral("brush"), [](QDataStream &out) {
        out << QVariant(QBrush(QImage(4, 4, QImage::Format_ARGB32)));
    });
    QTest::newRow("font") << oneEntry(QStringLiteral("font"), [](QDataStream &out) { out << QVariant(QFont()); });
    // A user type is named by a string in the stream. It must be refused by its tag, before
    // anything is looked up under that name.
    QTest::newRow("user type") << oneEntry(QStringLiteral("x"), [](QDataStream &out) {
        out << quint32(QMetaType::User) << qint8(0) << QByteArray("QwtPlotItem*");
    });
    // Each of the 50 lists holds one element, the next list, and the innermost holds a real value.
    // The counts are all true, so only a limit on the depth can refuse it.
    QTest::newRow("deep nesting") << oneEntry(QStringLiteral("x"), [](QDataStream &out) {
        for (int i = 0; i < 50; ++i)
            out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        out << QVariant(1);
    });
}

void tst_drawingcommands::unsoundBytesPasteNothing()
{
    QFETCH(QByteArray, bytes);

    // Checked twice: on the reader alone, and then through the clipboard and the command, which
    // has to cope with an empty result.
    QVERIFY(drawingclipboard::read(bytes).isEmpty());
    Fixture f;
    putOnClipboard(bytes);
    PasteDrawingsCommand paste(&f.pane);
    QVERIFY(paste.inserts().isEmpty());
    paste.redo();
    QVERIFY(f.pane.drawings().isEmpty());
}

void tst_drawingcommands::onlyDrawingRecordsAreKept()
{
    const double t = drawingtest::kFirstBar;
    QVariantMap marker = trendRecord(kClipboardForm, t, 1.0);
    // The same record under another rtti: it is complete, but not marked as one of the two drawing
    // forms.
    marker.insert(QStringLiteral("rtti"), 1101);
    QVariantMap notANumber = trendRecord(kClipboardForm, t, std::numeric_limits<double>::quiet_NaN());
    QVariantMap infinite = trendRecord(kClipboardForm, std::numeric_limits<double>::infinity(), 1.0);
    QVariantMap noPoints = trendRecord(kClipboardForm, t, 1.0);
    noPoints.remove(QStringLiteral("points"));
    QVariantMap noRtti = trendRecord(kClipboardForm, t, 1.0);
    noRtti.remove(QStringLiteral("rtti"));
    const QVariantMap kept = trendRecord(kClipboardForm, t, 2.0);
    const QVariantMap chartFile = trendRecord(5, t / 1000.0, 3.0);

    // Seven records are written and two come back, in their order. One bad record costs only
    // itself, and the one in seconds is returned as it was, not converted.
    const QVector<QVariantMap> records = drawingclipboard::read(
        drawingclipboard::write({marker, notANumber, kept, infinite, noPoints, noRtti, chartFile}));
    QCOMPARE(records, QVector<QVariantMap>({kept, chartFile}));
}

void tst_drawingcommands::pastedPensAndBrushesAreSound_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QBrush>("brush");
    // How many drawings arrive: 1 if the record is accepted, mended or not, and 0 if it is turned
    // down as a whole.
    QTest::addColumn<int>("pasted");
    QTest::addColumn<bool>("replaced");

    using drawingtest::streamedBrush;
    using drawingtest::streamedPen;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int dashed = Qt::DashLine | Qt::SquareCap | Qt::BevelJoin;
    QTest::newRow("sound") << QPen(Qt::blue, 2, Qt::DotLine) << QBrush(Qt::red) << 1 << false;
    // A payload any program could put there; its first paint never ended.
    QTest::newRow("dash offset far beyond the pattern")
        << streamedPen(dashed, 1, {4, 4.3e30}, 1.17e93) << QBrush() << 1 << true;
    QTest::newRow("dashed pen 131072 wide") << streamedPen(dashed, 131072) << QBrush() << 1 << true;
    QTest::newRow("styles out of range") << streamedPen(9 | 0x30 | 0xc0, 2, {}, 0, 152) << streamedBrush(152) << 1
                                         << true;
    // Numbers that are not finite are no drawing's style: such a record is not pasted.
    QTest::newRow("NaN width") << streamedPen(dashed, nan, {2, 2}) << QBrush() << 0 << false;
    // Turned down when the clipboard is read, so nothing is mended and no warning comes. Finite
    // but unusable numbers, as in the rows above, get further and are replaced.
    QTest::newRow("infinite dash offset") << streamedPen(dashed, 1, {2, 2}, inf) << QBrush() << 0 << false;
    QTest::newRow("brush with a NaN transform")
        << QPen(Qt::blue) << streamedBrush(Qt::SolidPattern, Qt::red, QTransform(nan, 0, 0, 1, 0, 0)) << 0 << false;
}

void tst_drawingcommands::pastedPensAndBrushesAreSound()
{
    QFETCH(QPen, pen);
    QFETCH(QBrush, brush);
    QFETCH(bool, replaced);
    Fixture f;
    QVariantMap record = trendRecord(kClipboardForm, drawingtest::kFirstBar, 1.0);
    // insert() overwrites the plain blue pen that trendRecord() put under the same key.
    record.insert(QStringLiteral("pen"), pen);
    record.insert(QStringLiteral("brush"), brush);
    putOnClipboard(drawingclipboard::write({record}));
    if (replaced)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable .* replaced"));
    // The command is a temporary and gone after this line. The pasted drawing stays, because after
    // redo() it belongs to the pane.
    PasteDrawingsCommand(&f.pane).redo();
    QTEST(f.pane.drawings().size(), "pasted");
    for (QwtPlotItem *item : f.pane.drawings()) {
        auto *drawing = static_cast<AbstractDrawing *>(item);
        // The checks add a note here for each thing they had to change, so an empty list means
        // that what reached the drawing needs no further repair.
        QStringList mended;
        cxdata::soundPen(drawing->pen(), &mended);
        cxdata::soundBrush(drawing->brush(), &mended);
        QCOMPARE(mended, QStringList());
        // The first paint, which never ended for the offset's payload.
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        // Gives the pane the size of the image, so that the render below paints all of it. For
        // rows that paste nothing the loop body does not run.
        f.pane.resize(image.size());
        f.pane.render(&image);
    }
}

void tst_drawingcommands::walkFollowsQtsForm_data()
{
    QTest::addColumn<QVariant>("value");

    // Each row is a value as Qt streams it. The check of the bytes has to know the exact length of
    // every type used here, because one misjudged value shifts everything after it.
    QPen dashed(Qt::red, 2);
    dashed.setDashPattern({1, 2, 3, 4});
    QLinearGradient linear(QPointF(0, 0), QPointF(1, 1));
    linear.setColorAt(0, Qt::red);
    linear.setColorAt(1, Qt::blue);
    QRadialGradient radial(QPointF(1, 2), 3, QPointF(2, 2));
    radial.setColorAt(0.5, Qt::green);
    QConicalGradient conical(QPointF(1, 2), 45);
    QTest::newRow("pen") << QVariant(QPen(Qt::blue));
    QTest::newRow("dashed pen") << QVariant(dashed);
    QTest::newRow("pen of a gradient") << QVariant(QPen(QBrush(radial), 3));
    QTest::newRow("linear gradient") << QVariant(QBrush(linear));
    QTest::newRow("radial gradient") << QVariant(QBrush(radial));
    QTest::newRow("conical gradient") << QVariant(QBrush(conical));
    QTest::newRow("pattern brush") << QVariant(QBrush(Qt::red, Qt::Dense3Pattern));
    QTest::newRow("colour") << QVariant(QColor(Qt::cyan));
    QTest::newRow("nested") << QVariant(QVariantMap{{"waveSize", 3}, {"reverse", true}, {"formula", 1.5f}});
    QTest::newRow("list") << QVariant(QVariantList{QPointF(1, 2), QPoint(3, 4), QString(), QVariant()});
    QTest::newRow("texts") << QVariant(QStringList{"a", QString(), "ccc"});
    QTest::newRow("bytes") << QVariant(QByteArray("{\"parameters\": {}}"));
    // Qt writes a null byte array as the length 0xffffffff with no bytes after it. That must be
    // read as a marker and not as a forged length.
    QTest::newRow("null bytes") << QVariant(QByteArray());
    QTest::newRow("geometry") << QVariant(QVariantList{QRectF(1, 2, 3, 4), QRect(1, 2, 3, 4), QSizeF(1, 2), QSize(1, 2),
                                                       QLineF(1, 2, 3, 4), QLine(1, 2, 3, 4), QChar('x')});
    QTest::newRow("numbers") << QVariant(QVariantList{qint64(-5), quint64(5), 7u, -3, 2.5});
}

void tst_drawingcommands::walkFollowsQtsForm()
{
    QFETCH(QVariant, value);

    QVariantMap record = trendRecord(kClipboardForm, drawingtest::kFirstBar, 1.0);
    record.insert(QStringLiteral("extra"), value);
    // Written twice, so that a walk ending even one byte off after the first record fails on the
    // second.
    const QByteArray bytes = drawingclipboard::write({record, record});
    QVERIFY(drawingclipboard::isWellFormed(bytes));
    const QVector<QVariantMap> records = drawingclipboard::read(bytes);
    QCOMPARE(records.size(), 2);
    // The unknown key "extra" comes back too: reading checks the record but does not strip what it
    // does not recognise.
    QCOMPARE(records.last(), record);
}

void tst_drawingcommands::itemPointerInAVariant()
{
    Fixture f;
    AbstractDrawing *trend = f.addTrend(QPointF(10, 1), QPointF(20, 2));
    const QVariant held = QVariant::fromValue(QwtPlotItemPointer(&f.pane, trend));
    // A copy taken before the removal. Both it and the one still inside the variant have to notice
    // that the item is gone.
    QwtPlotItemPointer pointer = held.value<QwtPlotItemPointer>();
    QCOMPARE(pointer.data(), static_cast<QwtPlotItem *>(trend));
    QVERIFY(!pointer.detached());
    // A pointer that was never set is not detached. detached() is for one that had an item and
    // lost it, which isNull() alone cannot tell apart.
    QVERIFY(!QwtPlotItemPointer().detached());

    f.pane.removeDrawing(trend, true);
    QVERIFY(pointer.isNull());
    QVERIFY(pointer.detached());
    QVERIFY(held.value<QwtPlotItemPointer>().detached());
}

// Creates the application object, without which neither the clipboard nor the plot widgets can be
// used.
QTEST_MAIN(tst_drawingcommands)
#include "tst_drawingcommands.moc"
