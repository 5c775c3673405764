/*
 * Tests the chart pickers at several levels: state machines on their own, rubber bands painted
 * into images, and whole pickers fed with synthetic mouse events. A typical test builds a plot,
 * sends events straight to its canvas and then checks the picker's signals, selection, tracker
 * text or painted pixels. Expected values come from fixed geometry: the helpers pin the axes so
 * that a canvas pixel stands for an exact bar and price, which must happen before any pixel is
 * computed from a bar. The _data functions supply the rows that the test functions of the same
 * name fetch.
 */
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTimeZone>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>

#include <qwt_event_pattern.h>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "core/chartcolorscheme.h"
#include "plot/crosshairplotpicker.h"
#include "plot/measureplotpicker.h"
#include "plot/pickermachines.h"
#include "plot/plotpicker.h"
#include "plot/qtachartplot.h"
#include "plot/rubberbands.h"

namespace {

// Times are milliseconds since the epoch kept in doubles. Whole numbers of this size are exact in
// a double, so adding minutes causes no rounding.
constexpr double kMinute = 60000.0;
constexpr double kStart = 1709564400000.0; // 2024-03-04 15:00 UTC

// Canvas pixels of the pinned scales: bar 10 at x = 100 and 10 pixels a bar; the base
// price at y = 300 and 0.0001 a pixel upwards.
constexpr int kBaseX = 100;
constexpr double kBaseBar = 10.0;
constexpr double kBarsPerPixel = 0.1;
constexpr int kBaseY = 300;
constexpr double kPricePerPixel = 0.0001;

// Bar i is stamped kStart plus i minutes, so bar 22 is at 15:22 UTC; the time texts in
// drawingTracker_data() rest on this. The prices are all equal because the tests take their prices
// from the pointer position, not from the bars. An n of zero gives an empty list.
QSharedPointer<TACandles> minuteBars(int n)
{
    auto candles = QSharedPointer<TACandles>::create();
    for (int i = 0; i < n; ++i) {
        TACandle bar;
        bar.open = bar.high = bar.low = bar.close = 1.1;
        bar.timestamp = kStart + i * kMinute;
        candles->append(bar);
    }
    return candles;
}

// Sets an axis so that canvas pixel `pixel` shows `value` and every pixel to the right
// (or upwards on a value axis) adds `step`.
void pinAxis(QwtPlot &plot, int axis, int pixel, double value, double step)
{
    // The map is taken from the current layout, so the result is exact only while the canvas keeps
    // its size. A layout change afterwards calls for another call, which is why showPinned() pins
    // twice.
    const QwtScaleMap map = plot.canvasMap(axis);
    // Pixel y grows downwards while prices grow upwards, so the step changes sign on a value axis.
    const bool vertical = axis == QwtPlot::yLeft || axis == QwtPlot::yRight;
    const double perPixel = vertical ? -step : step;
    // Extends the pinned value to both ends of the axis. With the bottom axis starting at pixel 0,
    // the left end is 10 + (0 - 100) * 0.1 = bar 0. On a value axis whose lower end is pixel 500,
    // that end is 1.1 + (500 - 300) * -0.0001 = 1.08.
    plot.setAxisScale(axis, value + (map.p1() - pixel) * perPixel, value + (map.p2() - pixel) * perPixel);
    plot.replot();
    // Delivers layout requests that the new labels may have posted. The explicit updateLayout()
    // then settles the canvas geometry before anybody reads the next map.
    QCoreApplication::processEvents();
    plot.updateLayout();
}

// Shows the plot with its bottom and right axes pinned so that pixels map to exact bars
// and prices (base price at kBaseY).
void showPinned(QwtPlot &plot, double basePrice)
{
    // Only the right axis carries prices here, and pixelOf() and the checks below rely on that
    // axis alone.
    plot.enableAxis(QwtPlot::yLeft, false);
    plot.enableAxis(QwtPlot::yRight, true);
    // Room for any label at the axis ends, so that new labels leave the canvas in place.
    plot.axisWidget(QwtPlot::xBottom)->setMinBorderDist(80, 80);
    plot.axisWidget(QwtPlot::yRight)->setMinBorderDist(20, 20);
    plot.resize(800, 600);
    plot.show();
    // A failing QVERIFY returns from this helper only, not from the test that called it. A test
    // that goes on to use the pinned pixels has to look at QTest::currentTestFailed() after the
    // call.
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // Twice: the value labels set the value axis' width, and so the canvas width.
    for (int i = 0; i < 2; ++i) {
        // The value axis goes first, because its width decides how wide the canvas is; the bottom
        // axis is then pinned on that width. The second round corrects whatever the first one
        // shifted.
        pinAxis(plot, QwtPlot::yRight, kBaseY, basePrice, kPricePerPixel);
        pinAxis(plot, QwtPlot::xBottom, kBaseX, kBaseBar, kBarsPerPixel);
    }
    // Proves the pinning before a test depends on it: 120 pixels to the right are 12 bars, so
    // pixel 220 is bar 22, and 35 pixels up are 0.0035 in price.
    QCOMPARE(plot.invTransform(QwtPlot::xBottom, kBaseX + 120), kBaseBar + 12.0);
    QVERIFY(qAbs(plot.invTransform(QwtPlot::yRight, kBaseY - 35) - (basePrice + 0.0035)) < 1e-12);
}

// Inverse of the pinned scales, rounded to the nearest pixel. With a base price of 1.1, bar 22 at
// 1.1035 becomes (100 + 120, 300 - 35) = (220, 265). One pixel is a tenth of a bar, so 21.6 can be
// hit exactly while 21.65 cannot. It is valid only after showPinned() was called with the same
// base price.
QPoint pixelOf(double bar, double price, double basePrice)
{
    return QPoint(kBaseX + qRound((bar - kBaseBar) / kBarsPerPixel),
                  kBaseY - qRound((price - basePrice) / kPricePerPixel));
}

// Delivers the event synchronously, so its effects can be checked on the next line. The held
// buttons are derived from the type: a release reports none, while a press, double click or move
// reports the given button as down. A drag therefore passes its button with each move as well.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs an event script on a picker's canvas: p/P press the left/right button, r releases
// the left one, d double-clicks, m moves to the next of `moves`.
void play(QWidget *canvas, const QString &script, const QPoint &start, const QVector<QPoint> &moves = {})
{
    // Clicks happen where the last move ended, since only 'm' changes the position. The script
    // "prmp" with one move to (80,90) presses and releases at the start and presses again at
    // (80,90).
    QPoint pos = start;
    int next = 0;
    for (const QChar c : script) {
        switch (c.toLatin1()) {
        case 'p':
            sendMouse(canvas, QEvent::MouseButtonPress, pos, Qt::LeftButton);
            break;
        case 'P':
            sendMouse(canvas, QEvent::MouseButtonPress, pos, Qt::RightButton);
            break;
        case 'r':
            sendMouse(canvas, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
            break;
        case 'd':
            sendMouse(canvas, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
            break;
        case 'm':
            // Once the moves are used up, value() falls back to the current position, so a further
            // 'm' sends a move that goes nowhere.
            pos = moves.value(next++, pos);
            // Sent without a button, even between a press and its release.
            sendMouse(canvas, QEvent::MouseMove, pos);
            break;
        default:
            break;
        }
    }
}

// Takes the base class so that the call goes through QwtPicker's public interface and still
// reaches the picker's own override. The position is the one the picker remembers from the last
// mouse event, so a press or move has to come first.
QString trackerTextAtCursor(const QwtPicker *picker)
{
    return picker->trackerText(picker->trackerPosition()).text();
}

// The names match the "machine" column of pickerModes_data(). The first cast that succeeds
// decides, so a machine derived from another one in the list has to be tested before its base
// class. A null machine is a valid case and means that the mode has no selection.
QString machineName(const QwtPickerMachine *machine)
{
    if (!machine)
        return QStringLiteral("none");
    if (dynamic_cast<const PickerSquareMachine *>(machine))
        return QStringLiteral("square");
    if (dynamic_cast<const PickerPentagonMachine *>(machine))
        return QStringLiteral("pentagon");
    if (dynamic_cast<const PickerHexagonMachine *>(machine))
        return QStringLiteral("hexagon");
    if (dynamic_cast<const PickerSeptagonMachine *>(machine))
        return QStringLiteral("septagon");
    if (dynamic_cast<const PickerTriangleMachine *>(machine))
        return QStringLiteral("triangle");
    if (dynamic_cast<const PickerLineMachine *>(machine))
        return QStringLiteral("line");
    if (dynamic_cast<const PickerChannelMachine *>(machine))
        return QStringLiteral("channel");
    if (dynamic_cast<const PickerPolygonMachine *>(machine))
        return QStringLiteral("polygon");
    if (dynamic_cast<const QwtPickerDragPointMachine *>(machine))
        return QStringLiteral("dragpoint");
    if (dynamic_cast<const QwtPickerDragRectMachine *>(machine))
        return QStringLiteral("dragrect");
    return QStringLiteral("other");
}

// Counterpart of machineName() for running a machine without a picker. A name that is not listed,
// "crosshair" among them, gives the crosshair machine, so a new machine needs its own branch here
// before a row can use it.
std::unique_ptr<QwtPickerMachine> makeMachine(const QString &name)
{
    if (name == QLatin1String("line"))
        return std::make_unique<PickerLineMachine>();
    if (name == QLatin1String("channel"))
        return std::make_unique<PickerChannelMachine>();
    if (name == QLatin1String("triangle"))
        return std::make_unique<PickerTriangleMachine>();
    if (name == QLatin1String("square"))
        return std::make_unique<PickerSquareMachine>();
    if (name == QLatin1String("pentagon"))
        return std::make_unique<PickerPentagonMachine>();
    if (name == QLatin1String("hexagon"))
        return std::make_unique<PickerHexagonMachine>();
    if (name == QLatin1String("septagon"))
        return std::make_unique<PickerSeptagonMachine>();
    if (name == QLatin1String("polygon"))
        return std::make_unique<PickerPolygonMachine>();
    return std::make_unique<CrossHairPickerMachine>();
}

// One event of a machine script: p/P press left/right (MouseSelect1/2), r release, d
// double click, m mouse move, h hover move, w wheel, k Return (KeySelect1), K Space
// (KeySelect2), x another key.
std::unique_ptr<QEvent> scriptEvent(char c)
{
    // All events share one position, because these scripts are about which commands an event
    // causes and not about where it happens.
    const QPoint pos(10, 10);
    switch (c) {
    case 'p':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    case 'P':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, pos, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    case 'r':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    case 'd':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    case 'm':
        return std::make_unique<QMouseEvent>(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    case 'h':
        return std::make_unique<QHoverEvent>(QEvent::HoverMove, pos, pos);
    case 'w':
        // The angle delta of 120 is one notch of a usual mouse wheel; the pixel delta stays empty.
        return std::make_unique<QWheelEvent>(pos, pos, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    case 'k':
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    case 'K':
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    default:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    }
}

// Turns the commands of one transition into letters: Begin, Append, Move, Remove, End. Starting a
// shape thus reads "BAA", and an event without any command reads "-", which keeps the results
// aligned with the events.
QString commandLetters(const QList<QwtPickerMachine::Command> &commands)
{
    if (commands.isEmpty())
        return QStringLiteral("-");
    QString letters;
    // The command's number is the index into the string, so the letters must stay in the order of
    // Qwt's Command enumeration.
    for (const QwtPickerMachine::Command command : commands)
        letters += QLatin1Char("BAMRE"[command]);
    return letters;
}

// Works only on an image that started out transparent. Any alpha counts, so a faint or antialiased
// pixel is painted too.
bool painted(const QImage &image, const QPoint &p)
{
    return image.pixelColor(p).alpha() > 0;
}

QImage transparentImage(const QSize &size)
{
    // QImage does not initialise its memory; without the fill, painted() would read random alpha
    // values.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase(), which runs once at the
// start, and the slots ending in _data, which it calls for their rows before the test of the same
// name. The slots share no members; each test builds its own plot and picker, so they can be run
// singly and in any order.
class tst_pickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void machines_data();
    void machines();
    void pickerModes_data();
    void pickerModes();
    void clickWithoutMovement_data();
    void clickWithoutMovement();
    void disablingAbortsTheShape();

    void channelAndFibBands_data();
    void channelAndFibBands();
    void ownRubberBands_data();
    void ownRubberBands();

    void measureText_data();
    void measureText();
    void measureTextEmptyWithoutSelection();
    void pointSizeIgnoresNonPositive();
    void drawingTracker_data();
    void drawingTracker();

    void crossHairFollowsPointer();
    void crossHairSlots();
    void crossHairHasNoTrackerText();
    void paneShowsCrossHairAndMeasure();
};

// QSignalSpy can record an argument only if its type is known to the meta type system by the name
// used in the signal. Without this, spies on selected(QVector<QPointF>) could not store the points
// that disablingAbortsTheShape() reads back.
void tst_pickers::initTestCase()
{
    qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
}

// ---- state machines ------------------------------------------------------------------

void tst_pickers::machines_data()
{
    // Events and commands are lists separated by spaces and matched one to one: the n-th group of
    // letters is the answer to the n-th event. The final state is 0 when the machine is idle again
    // and something else while a shape is still open.
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<int>("finalState");

    // The press begins the shape and appends two points: the fixed start and a second one that the
    // moves drag along. The release only ends it, so a line has two points.
    QTest::newRow("line drag") << "line" << "p m m r" << "BAA M M E" << 0;
    QTest::newRow("line hover move") << "line" << "p h r" << "BAA M E" << 0;
    QTest::newRow("line press during drag, key appends") << "line" << "p p k r" << "BAA - A E" << 0;
    QTest::newRow("line idle ignores release and moves") << "line" << "r m w h" << "- - - -" << 0;
    QTest::newRow("line by keys") << "line" << "k m k K" << "BAA M A E" << 0;
    // Each way of starting has its own way of ending: the second key ends a line started by key,
    // as in the row above, but has no effect on one held by the mouse.
    QTest::newRow("line second key leaves a mouse drag") << "line" << "p K r" << "BAA - E" << 0;
    QTest::newRow("line other key") << "line" << "x k x" << "- BAA -" << 1;

    // The first release fixes the base line and appends the point for the parallel, the moves
    // shift that point, and the next click ends the channel: the press appends once more and the
    // release ends.
    QTest::newRow("channel by mouse") << "channel" << "p m r m p r" << "BAA M A M A E" << 0;
    QTest::newRow("channel by keys") << "channel" << "k m k k k" << "BAA M A A E" << 0;
    QTest::newRow("channel release idle") << "channel" << "r" << "-" << 0;
    QTest::newRow("channel release after base line waits") << "channel" << "p r r" << "BAA A -" << 2;

    // Three clicks append 2 + 1 + 1 = 4 points, one more than the corners, since each press leaves
    // a new moving point behind. The third release ends the shape. By keys it takes a fourth
    // press, as there is no release to do it.
    QTest::newRow("triangle clicks") << "triangle" << "p r m p r m p r" << "BAA - M A - M A E" << 0;
    QTest::newRow("triangle by keys") << "triangle" << "k k k k" << "BAA A A E" << 0;
    QTest::newRow("triangle wheel moves") << "triangle" << "w p w" << "- BAA M" << 1;
    QTest::newRow("triangle ignores double click") << "triangle" << "p r d r" << "BAA - - -" << 1;
    QTest::newRow("square by keys") << "square" << "k k k k k" << "BAA A A A E" << 0;
    QTest::newRow("square ends on fourth release") << "square" << "p r p r p r p r" << "BAA - A - A - A E" << 0;
    // Builds the click scripts for the larger shapes. For 5 corners the commands are "BAA -", then
    // "A -" three times and "A E" for the last click, so the shape ends on the release of the last
    // corner.
    for (const auto &shape : {qMakePair(QStringLiteral("pentagon"), 5), qMakePair(QStringLiteral("hexagon"), 6),
                              qMakePair(QStringLiteral("septagon"), 7)}) {
        QString events = QStringLiteral("p r");
        QString commands = QStringLiteral("BAA -");
        for (int i = 1; i < shape.second; ++i) {
            events += QStringLiteral(" p r");
            commands += i + 1 < shape.second ? QStringLiteral(" A -") : QStringLiteral(" A E");
        }
        QTest::addRow("%s clicks", qPrintable(shape.first)) << shape.first << events << commands << 0;
    }

    // A double click comes after an ordinary press, which has already appended a moving point at
    // the same place. Remove drops that point before End: the three presses append 2 + 1 + 1 = 4
    // points and 3 remain.
    QTest::newRow("polygon double click drops the moving point")
        << "polygon" << "p r m p r m p r d r" << "BAA - M A - M A - RE -" << 0;
    QTest::newRow("polygon double click right after start") << "polygon" << "p d" << "BAA RE" << 0;
    QTest::newRow("polygon second button ends") << "polygon" << "p m p P" << "BAA M A E" << 0;
    QTest::newRow("polygon second button idle") << "polygon" << "P d" << "- -" << 0;
    QTest::newRow("polygon by keys") << "polygon" << "k k k K" << "BAA A A E" << 0;
    QTest::newRow("polygon releases do nothing") << "polygon" << "p r r" << "BAA - -" << 1;

    // This machine never begins or ends anything and stays in state 0. It answers plain mouse
    // moves with Move and ignores even hover moves, so the picker has to open and close the cross
    // by itself.
    QTest::newRow("crosshair moves only") << "crosshair" << "p m r w k d h m" << "- M - - - - - M" << 0;
}

void tst_pickers::machines()
{
    QFETCH(QString, machine);
    QFETCH(QString, events);
    QFETCH(QString, commands);
    QFETCH(int, finalState);

    // One machine takes the whole script, because the answer to an event depends on the state left
    // by the ones before it.
    const std::unique_ptr<QwtPickerMachine> m = makeMachine(machine);
    QwtEventPattern pattern; // MouseSelect1 left, MouseSelect2 right, KeySelect1 Return, KeySelect2 Space
    QStringList issued;
    for (const QString &e : events.split(QLatin1Char(' '))) {
        const std::unique_ptr<QEvent> event = scriptEvent(e.at(0).toLatin1());
        issued += commandLetters(m->transition(pattern, event.get()));
    }
    // Joined into one string, so that a failure shows the complete sequence beside the expected
    // one.
    QCOMPARE(issued.join(QLatin1Char(' ')), commands);
    QCOMPARE(m->state(), finalState);
}

void tst_pickers::pickerModes_data()
{
    // The previous mode is there to give the picker a machine and a band that the tested mode must
    // replace or, in the last three rows, leave alone.
    QTest::addColumn<int>("previousMode");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("rubberBand");
    QTest::addColumn<int>("selectionType");

    const int polygon = QwtPickerMachine::PolygonSelection;
    const int rect = QwtPickerMachine::RectSelection;
    const int point = QwtPickerMachine::PointSelection;
    // Starts from mode 5, since switching off a picker that has no machine yet would prove
    // nothing. The selection type of -1 is a filler: without a machine the test does not compare
    // it.
    QTest::newRow("0") << 5 << 0 << "none" << 0 << -1;
    QTest::newRow("1") << 0 << 1 << "dragpoint" << 3 << point;
    QTest::newRow("2") << 0 << 2 << "dragrect" << 4 << rect;
    QTest::newRow("3") << 0 << 3 << "dragrect" << 5 << rect;
    QTest::newRow("4") << 0 << 4 << "polygon" << 6 << polygon;
    // Bands of 100 and above lie in the range that Qwt leaves to applications, so the picker has
    // to draw them itself; ownRubberBands() tests that drawing. The smaller numbers are Qwt's own
    // bands.
    QTest::newRow("5") << 0 << 5 << "channel" << 103 << polygon;
    QTest::newRow("6") << 0 << 6 << "line" << 6 << polygon;
    QTest::newRow("7") << 0 << 7 << "dragpoint" << 1 << point;
    QTest::newRow("8") << 0 << 8 << "dragpoint" << 2 << point;
    QTest::newRow("9") << 0 << 9 << "dragpoint" << 3 << point;
    QTest::newRow("10") << 0 << 10 << "line" << 104 << polygon;
    QTest::newRow("11") << 0 << 11 << "triangle" << 6 << polygon;
    QTest::newRow("12") << 0 << 12 << "pentagon" << 6 << polygon;
    QTest::newRow("13") << 0 << 13 << "square" << 6 << polygon;
    QTest::newRow("14") << 0 << 14 << "hexagon" << 6 << polygon;
    QTest::newRow("15") << 0 << 15 << "septagon" << 6 << polygon;
    QTest::newRow("16") << 0 << 16 << "triangle" << 110 << polygon;
    QTest::newRow("17") << 0 << 17 << "dragrect" << 110 << rect;
    QTest::newRow("18") << 0 << 18 << "dragrect" << 113 << rect;
    // A mode without a machine of its own is still stored and returned by pickerMode(), but the
    // machine and band of the mode before it stay in use.
    QTest::newRow("19 keeps machine and band") << 5 << 19 << "channel" << 103 << polygon;
    QTest::newRow("-1 keeps machine and band") << 13 << -1 << "square" << 6 << polygon;
    QTest::newRow("110 keeps machine and band") << 2 << 110 << "dragrect" << 4 << rect;
}

void tst_pickers::pickerModes()
{
    QFETCH(int, previousMode);
    QFETCH(int, mode);
    QFETCH(QString, machine);
    QFETCH(int, rubberBand);
    QFETCH(int, selectionType);

    QwtPlot plot;
    PlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    picker.setPickerMode(previousMode);
    picker.setPickerMode(mode);
    // The requested mode is reported back even where the machine did not change.
    QCOMPARE(picker.pickerMode(), mode);
    QCOMPARE(machineName(picker.stateMachine()), machine);
    QCOMPARE(int(picker.rubberBand()), rubberBand);
    if (picker.stateMachine())
        QCOMPARE(int(picker.stateMachine()->selectionType()), selectionType);
}

void tst_pickers::clickWithoutMovement_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("selections");

    // Qwt's plot picker overloads selected() for a point, a rectangle and a list of points. The
    // signature as a string picks the overload that belongs to the kind of selection.
    const QString rect = QStringLiteral(SIGNAL(selected(QRectF)));
    const QString point = QStringLiteral(SIGNAL(selected(QPointF)));
    const QString polygon = QStringLiteral(SIGNAL(selected(QVector<QPointF>)));
    QTest::newRow("rectangle click") << 2 << "pr" << rect << 0;
    QTest::newRow("rectangle drag") << 2 << "pmr" << rect << 1;
    QTest::newRow("ellipse click") << 3 << "pr" << rect << 0;
    // A single point is complete without any movement, unlike a rectangle or a line, whose two
    // points would coincide.
    QTest::newRow("cross click is a point") << 1 << "pr" << point << 1;
    QTest::newRow("line click") << 6 << "pr" << polygon << 0;
    QTest::newRow("line drag") << 6 << "pmr" << polygon << 1;
    QTest::newRow("fibonacci click") << 10 << "pr" << polygon << 0;
    // The same three clicks as in the row after it, but all at (50,50). The machine runs to its
    // end either way; the selection is dropped because its points are all in one place.
    QTest::newRow("triangle clicked in place") << 11 << "prprpr" << polygon << 0;
    QTest::newRow("triangle") << 11 << "prmprmpr" << polygon << 1;
    QTest::newRow("polygon ended in place") << 4 << "pP" << polygon << 0;
    // Horizontal lines through clicked points: one place is a valid level.
    QTest::newRow("levels clicked in place") << 16 << "prprpr" << polygon << 1;
}

void tst_pickers::clickWithoutMovement()
{
    QFETCH(int, mode);
    QFETCH(QString, events);
    QFETCH(QString, signal);
    QFETCH(int, selections);

    QwtPlot plot;
    plot.resize(400, 300);
    // The plot is never shown, so no resize event lays it out. Calling updateLayout() gives the
    // canvas its size without waiting for a window.
    plot.updateLayout();
    PlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    picker.setPickerMode(mode);
    QSignalSpy spy(&picker, signal.toLatin1().constData());
    // The clicks happen at (50,50) and, after moves, at (80,90) and (120,40), which are three
    // distinct corners for the "triangle" row.
    play(plot.canvas(), events, QPoint(50, 50), {QPoint(80, 90), QPoint(120, 40)});
    QCOMPARE(spy.count(), selections);
}

void tst_pickers::disablingAbortsTheShape()
{
    QwtPlot plot;
    plot.resize(400, 300);
    plot.updateLayout();
    PlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    picker.setPickerMode(11);
    QSignalSpy activated(&picker, &QwtPicker::activated);
    QSignalSpy selected(&picker, SIGNAL(selected(QVector<QPointF>)));

    // Leaves the triangle half done: one full click, a move and the second press, so two corners
    // are set and the machine is waiting.
    play(plot.canvas(), QStringLiteral("prmp"), QPoint(50, 50), {QPoint(80, 90)});
    QVERIFY(picker.isActive());
    picker.setDisabled(true);
    QVERIFY(!picker.isActive());
    QVERIFY(!picker.isEnabled());
    // One signal for the start and one for the abort. The second carries false, so listeners learn
    // that the shape is gone although selected() was never emitted.
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.last().first().toBool(), false);
    // The machine has to return to idle along with the picker. Left in the middle of a triangle,
    // it would take the next first click for a later corner.
    QCOMPARE(picker.stateMachine()->state(), 0);
    QCOMPARE(selected.count(), 0);

    // Disabled: events pass it by.
    play(plot.canvas(), QStringLiteral("pr"), QPoint(60, 60));
    QVERIFY(!picker.isActive());

    // Enabled again, a fresh triangle takes three clicks.
    picker.setDisabled(false);
    play(plot.canvas(), QStringLiteral("prmprmpr"), QPoint(20, 20), {QPoint(100, 30), QPoint(60, 90)});
    QCOMPARE(selected.count(), 1);
    // Three clicks give four points: two from the first press and one from each of the others.
    // Points left over from the aborted triangle would make it more.
    QCOMPARE(selected.first().first().value<QVector<QPointF>>().size(), 4);
}

// ---- rubber bands --------------------------------------------------------------------

void tst_pickers::channelAndFibBands_data()
{
    QTest::addColumn<bool>("fib");
    QTest::addColumn<QPolygon>("points");
    QTest::addColumn<QPolygon>("on");
    QTest::addColumn<QPolygon>("off");

    // A single point does not make a line yet, so the one-point rows expect an empty image.
    const QPolygon none;
    QTest::newRow("channel one point") << false << QPolygon(QVector<QPoint>{QPoint(10, 10)}) << none
                                       << QPolygon(QVector<QPoint>{QPoint(10, 10)});
    QTest::newRow("channel base line") << false << QPolygon(QVector<QPoint>{QPoint(10, 10), QPoint(50, 10)})
                                       << QPolygon(QVector<QPoint>{QPoint(30, 10)}) << QPolygon(QVector<QPoint>{QPoint(30, 60)});
    // The third point lies 50 pixels below the first, so the parallel runs from (10,60) to
    // (50,60). It is as long as the base line: x = 49 is painted and x = 55 is not. Nothing is
    // drawn halfway between them at y = 35.
    QTest::newRow("channel parallel") << false << QPolygon(QVector<QPoint>{QPoint(10, 10), QPoint(50, 10), QPoint(10, 60)})
                                      << QPolygon(QVector<QPoint>{QPoint(30, 10), QPoint(30, 60), QPoint(49, 60)})
                                      << QPolygon(QVector<QPoint>{QPoint(55, 60), QPoint(30, 35)});
    QTest::newRow("channel four points: no parallel")
        << false << QPolygon(QVector<QPoint>{QPoint(10, 10), QPoint(50, 10), QPoint(10, 60), QPoint(10, 60)})
        << QPolygon(QVector<QPoint>{QPoint(30, 10)}) << QPolygon(QVector<QPoint>{QPoint(30, 60)});

    QTest::newRow("fib one point") << true << QPolygon(QVector<QPoint>{QPoint(10, 100)}) << none << QPolygon(QVector<QPoint>{QPoint(10, 100)});
    // From (10,100) up to (110,0): level 0 at the last point, 1 at the first.
    QTest::newRow("fib levels") << true << QPolygon(QVector<QPoint>{QPoint(10, 100), QPoint(110, 0)})
                                << QPolygon(QVector<QPoint>{QPoint(100, 0), QPoint(100, 50), QPoint(100, 100),
                                             QPoint(20, 50), QPoint(60, 50)})
                                << QPolygon(QVector<QPoint>{QPoint(100, 45), QPoint(100, 70), QPoint(115, 50), QPoint(5, 50)});
    // With three points the levels span the first and the last one: y = 0, 50 and 100, starting at
    // x = 10. The checks at x = 30 lie to the left of the middle point's 60, so levels that began
    // there would fail, as would a middle level at 80.
    QTest::newRow("fib levels from middle point to last") << true
                                << QPolygon(QVector<QPoint>{QPoint(10, 0), QPoint(60, 60), QPoint(110, 100)})
                                << QPolygon(QVector<QPoint>{QPoint(30, 50), QPoint(30, 100), QPoint(30, 0)})
                                << QPolygon(QVector<QPoint>{QPoint(30, 45), QPoint(115, 50)});
}

void tst_pickers::channelAndFibBands()
{
    QFETCH(bool, fib);
    QFETCH(QPolygon, points);
    QFETCH(QPolygon, on);
    QFETCH(QPolygon, off);

    QImage image = transparentImage(QSize(130, 130));
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        if (fib)
            drawFibRubberBand(&painter, points);
        else
            drawChannelRubberBand(&painter, points);
    }
    for (const QPoint &p : on)
        QVERIFY2(painted(image, p), qPrintable(QStringLiteral("(%1,%2) not drawn").arg(p.x()).arg(p.y())));
    for (const QPoint &p : off)
        QVERIFY2(!painted(image, p), qPrintable(QStringLiteral("(%1,%2) drawn").arg(p.x()).arg(p.y())));
}

void tst_pickers::ownRubberBands_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("noPen");
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QPolygon>("on");
    QTest::addColumn<QPolygon>("off");

    // Press at (50,50), move to (120,150).
    QTest::newRow("horizontal lines across the canvas") << 16 << "pm" << false << false
        << QPolygon(QVector<QPoint>{QPoint(3, 50), QPoint(300, 50), QPoint(3, 150), QPoint(300, 150)})
        << QPolygon(QVector<QPoint>{QPoint(300, 100)});
    QTest::newRow("horizontal lines of a rectangle") << 17 << "pm" << false << false
        << QPolygon(QVector<QPoint>{QPoint(300, 50), QPoint(300, 150)}) << QPolygon(QVector<QPoint>{QPoint(300, 100)});
    // The upright counterpart: full-height lines at x = 50 and x = 120, with x = 85 as the gap
    // between them.
    QTest::newRow("vertical lines") << 18 << "pm" << false << false
        << QPolygon(QVector<QPoint>{QPoint(50, 3), QPoint(50, 200), QPoint(120, 3), QPoint(120, 200)})
        << QPolygon(QVector<QPoint>{QPoint(85, 200)});
    // (85,100) is the midpoint of the line from (50,50) to (120,150).
    QTest::newRow("channel base line") << 5 << "pm" << false << false << QPolygon(QVector<QPoint>{QPoint(85, 100)})
                                       << QPolygon(QVector<QPoint>{QPoint(300, 50)});
    // The press has already appended two points, but both are at (50,50), so there is no line to
    // draw yet.
    QTest::newRow("channel not before movement") << 5 << "p" << false << false << QPolygon()
                                                 << QPolygon(QVector<QPoint>{QPoint(50, 50), QPoint(300, 50)});
    // Between y = 50 and y = 150 the middle level is at 100. The line at 125 must stay empty, as
    // three quarters of the span is not a level.
    QTest::newRow("fibonacci levels") << 10 << "pm" << false << false
        << QPolygon(QVector<QPoint>{QPoint(100, 50), QPoint(100, 100), QPoint(100, 150)}) << QPolygon(QVector<QPoint>{QPoint(100, 125)});
    QTest::newRow("nothing with no pen") << 16 << "pm" << true << false << QPolygon()
                                         << QPolygon(QVector<QPoint>{QPoint(300, 50), QPoint(300, 150)});
    QTest::newRow("nothing after an abort") << 16 << "pm" << false << true << QPolygon()
                                             << QPolygon(QVector<QPoint>{QPoint(300, 50)});
}

void tst_pickers::ownRubberBands()
{
    QFETCH(int, mode);
    QFETCH(QString, events);
    QFETCH(bool, noPen);
    QFETCH(bool, abort);
    QFETCH(QPolygon, on);
    QFETCH(QPolygon, off);

    QwtPlot plot;
    plot.resize(400, 300);
    plot.updateLayout();
    PlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    picker.setPickerMode(mode);
    picker.setRubberBandPen(noPen ? QPen(Qt::NoPen) : QPen(Qt::black, 1));
    play(plot.canvas(), events, QPoint(50, 50), {QPoint(120, 150)});
    if (abort)
        picker.setDisabled(false);

    // The size of the canvas matters for the bands that run from edge to edge.
    QImage image = transparentImage(plot.canvas()->size());
    {
        QPainter painter(&image);
        // drawRubberBand() is called directly here, so the test has to hand over the band's pen on
        // the painter itself.
        painter.setPen(picker.rubberBandPen());
        picker.drawRubberBand(&painter);
    }
    for (const QPoint &p : on)
        QVERIFY2(painted(image, p), qPrintable(QStringLiteral("(%1,%2) not drawn").arg(p.x()).arg(p.y())));
    for (const QPoint &p : off)
        QVERIFY2(!painted(image, p), qPrintable(QStringLiteral("(%1,%2) drawn").arg(p.x()).arg(p.y())));
}

// ---- tracker texts -------------------------------------------------------------------

void tst_pickers::measureText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("fromBar");
    QTest::addColumn<double>("fromPrice");
    QTest::addColumn<double>("toBar");
    QTest::addColumn<double>("toPrice");
    QTest::addColumn<QString>("text");

    // The slope sign is rich text and the same in all locales; only the numbers and the separators
    // follow the locale.
    const QString m = QStringLiteral("<big><i>m</i></big>");
    // From bar 10 to 22 are 12 bars, and 0.0035 / 0.0001 = 35 points. The change is 0.0035 / 1.1 =
    // 0.32% and the slope 35 / 12 = 2.9167 points a bar.
    QTest::newRow("english rise") << "en_US" << 10.0 << 1.1000 << 22.0 << 1.1035
                                  << "(12.0, 35.0) 0.32%, " + m + " = 2.9167";
    // German uses the comma for decimals, so the values are separated by semicolons to stay
    // readable.
    QTest::newRow("german rise") << "de_DE" << 10.0 << 1.1000 << 22.0 << 1.1035
                                 << "(12,0; 35,0) 0,32%; " + m + " = 2,9167";
    // Distances are shown without a sign, while the percentage keeps it and refers to the starting
    // price: -0.0035 / 1.1035 = -0.32%. The slope is -35 / -12 and so positive again.
    QTest::newRow("fall to the left") << "en_US" << 22.0 << 1.1035 << 10.0 << 1.1000
                                      << "(12.0, 35.0) -0.32%, " + m + " = 2.9167";
    // No bars between the points means a division by zero, which is shown as "inf". The next row
    // does the same for a percentage of price 0.
    QTest::newRow("same bar") << "en_US" << 10.0 << 1.1000 << 10.0 << 1.1035
                              << "(0.0, 35.0) 0.32%, " + m + " = inf";
    QTest::newRow("from price 0") << "en_US" << 10.0 << 0.0 << 22.0 << 0.0035
                                  << "(12.0, 35.0) inf%, " + m + " = 2.9167";
    // Only the slope uses whole bars: 11.6 is shown as it is but counts as 12, giving 35 / 12 =
    // 2.9167. Dividing by 11.6 would give 3.0172.
    QTest::newRow("between bars rounds to bars") << "en_US" << 10.0 << 1.1000 << 21.6 << 1.1035
                                                 << "(11.6, 35.0) 0.32%, " + m + " = 2.9167";
}

void tst_pickers::measureText()
{
    QFETCH(QString, locale);
    QFETCH(double, fromBar);
    QFETCH(double, fromPrice);
    QFETCH(double, toBar);
    QFETCH(double, toPrice);
    QFETCH(QString, text);

    QTAChartPlot pane;
    pane.setCandles(minuteBars(60));
    pane.setLocale(QLocale(locale));
    pane.setPointSize(0.0001);
    // The starting price becomes the base price, so the measure starts at y = 300 in each row,
    // including the one that starts at price 0.
    showPinned(pane, fromPrice);
    if (QTest::currentTestFailed())
        return;

    QWidget *canvas = pane.canvas();
    sendMouse(canvas, QEvent::MouseButtonPress, pixelOf(fromBar, fromPrice, fromPrice), Qt::MiddleButton);
    sendMouse(canvas, QEvent::MouseMove, pixelOf(toBar, toPrice, fromPrice), Qt::MiddleButton);
    QVERIFY(pane.measurePicker()->isActive());
    QCOMPARE(trackerTextAtCursor(pane.measurePicker()), text);

    // Rich text on the tracker brush.
    pane.measurePicker()->setTrackerBrush(QBrush(Qt::yellow));
    // Comparing whole QwtText objects also covers the text format and the background brush, which
    // the plain string above leaves out.
    QwtText expected(text, QwtText::RichText);
    expected.setBackgroundBrush(QBrush(Qt::yellow));
    QVERIFY(static_cast<const QwtPicker *>(pane.measurePicker())->trackerText(pixelOf(toBar, toPrice, fromPrice)) == expected);
}

void tst_pickers::measureTextEmptyWithoutSelection()
{
    QTAChartPlot pane;
    pane.setCandles(minuteBars(60));
    showPinned(pane, 1.1);
    const QwtPicker *measure = pane.measurePicker();
    // No button was pressed, so there is no starting point to measure from, even though the
    // position is inside the canvas.
    QVERIFY(measure->trackerText(QPoint(100, 100)).isEmpty());
}

void tst_pickers::pointSizeIgnoresNonPositive()
{
    QwtPlot plot;
    MeasurePlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    // Until it is set, one point equals one unit of price.
    QCOMPARE(picker.pointSize(), 1.0);
    picker.setPointSize(0.0001);
    picker.setPointSize(0.0);
    picker.setPointSize(-0.5);
    // NaN and infinity are refused like zero and negative values, and the last good size stays.
    // Price differences are turned into points with this size, so a zero would make every distance
    // infinite.
    picker.setPointSize(qQNaN());
    picker.setPointSize(qInf());
    QCOMPARE(picker.pointSize(), 0.0001);
}

void tst_pickers::drawingTracker_data()
{
    // The code goes to the pane's setRubberBand() and is numbered apart from the picker modes: 4
    // is a rectangle here, while mode 4 in pickerModes_data() is a polygon.
    QTest::addColumn<int>("toolCode");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("timeSpec");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<double>("toBar");
    QTest::addColumn<double>("toPrice");
    QTest::addColumn<QString>("text");

    // From bar 10 at 1.1000 (15:10 UTC) to the given point.
    QTest::newRow("horizontal line, 5 digits") << 1 << "en_US" << 5 << 1 << "" << 22.0 << 1.1035 << "1.10350";
    QTest::newRow("horizontal line, german") << 1 << "de_DE" << 5 << 1 << "" << 22.0 << 1.1035 << "1,10350";
    QTest::newRow("horizontal line, 2 digits") << 1 << "en_US" << 2 << 1 << "" << 22.0 << 1.1035 << "1.10";
    // Bar 22.4 snaps to bar 22, which is 22 minutes after 15:00. The next row reaches the same bar
    // from below with 21.6 and shows it five hours earlier, as New York is at UTC-5 on that day.
    QTest::newRow("vertical line, UTC, nearest bar") << 2 << "en_US" << 0 << 1 << "" << 22.4 << 1.1 << "3/4/24 3:22 PM";
    QTest::newRow("vertical line, zone") << 2 << "en_US" << 0 << 3 << "America/New_York" << 21.6 << 1.1
                                         << "3/4/24 10:22 AM";
    // The 60 bars end with bar 59 at 15:59. Further right the time goes on at one minute a bar, so
    // bar 65 is 15:00 plus 65 minutes.
    QTest::newRow("vertical line beyond the last bar") << 2 << "en_US" << 0 << 1 << "" << 65.0 << 1.1
                                                       << "3/4/24 4:05 PM";
    QTest::newRow("line slope") << 101 << "en_US" << 0 << 1 << "" << 22.0 << 1.1035
                                << "<big><i>m</i></big> = 2.9167";
    // The price falls by 35 points over 6 bars: -35 / 6 = -5.8333.
    QTest::newRow("line slope, german") << 101 << "de_DE" << 0 << 1 << "" << 16.0 << 1.0965
                                        << "<big><i>m</i></big> = -5,8333";
    QTest::newRow("rectangle: no text") << 4 << "en_US" << 5 << 1 << "" << 22.0 << 1.1035 << "";
    QTest::newRow("cross: no text") << 3 << "en_US" << 5 << 1 << "" << 22.0 << 1.1035 << "";
}

void tst_pickers::drawingTracker()
{
    QFETCH(int, toolCode);
    QFETCH(QString, locale);
    QFETCH(int, digits);
    QFETCH(int, timeSpec);
    QFETCH(QString, zone);
    QFETCH(double, toBar);
    QFETCH(double, toPrice);
    QFETCH(QString, text);

    QTAChartPlot pane;
    pane.setCandles(minuteBars(60));
    pane.setLocale(QLocale(locale));
    pane.setPointSize(0.0001);
    pane.setDisplayDigits(digits);
    // The tool has to be chosen before the press, as it decides which shape the drag below draws
    // and so which text appears.
    pane.setRubberBand(toolCode);
    PlotPicker *picker = pane.picker();
    picker->setTimeSpec(timeSpec);
    picker->setTimeZone(QTimeZone(zone.toLatin1()));
    picker->setTrackerBrush(QBrush(Qt::yellow));
    showPinned(pane, 1.1);
    if (QTest::currentTestFailed())
        return;

    QWidget *canvas = pane.canvas();
    sendMouse(canvas, QEvent::MouseButtonPress, pixelOf(10.0, 1.1, 1.1), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, pixelOf(toBar, toPrice, 1.1), Qt::LeftButton);
    QVERIFY(picker->isActive());
    const QwtText tracker = static_cast<const QwtPicker *>(picker)->trackerText(picker->trackerPosition());
    QCOMPARE(tracker.text(), text);
    // For the tools without a text only the empty string matters; format and brush are compared
    // where there is something to show.
    if (!text.isEmpty()) {
        QwtText expected(text, QwtText::RichText);
        expected.setBackgroundBrush(QBrush(Qt::yellow));
        QVERIFY(tracker == expected);
    }
}

// ---- crosshair -----------------------------------------------------------------------

void tst_pickers::crossHairFollowsPointer()
{
    QwtPlot plot;
    plot.resize(400, 300);
    plot.updateLayout();
    CrossHairPlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    picker.init();
    // Without mouse tracking a widget gets move events only while a button is down, and the cross
    // could not follow a free pointer. init() has to turn it on.
    QVERIFY(plot.canvas()->hasMouseTracking());
    QCOMPARE(int(picker.rubberBand()), int(QwtPicker::CrossRubberBand));
    QSignalSpy activated(&picker, &QwtPicker::activated);
    QWidget *canvas = plot.canvas();

    sendMouse(canvas, QEvent::MouseMove, QPoint(40, 50));
    QVERIFY(picker.isActive());
    // The cross is a single point that each move replaces, so the selection never grows.
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(40, 50)}));
    sendMouse(canvas, QEvent::MouseMove, QPoint(70, 20));
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(70, 20)}));

    // Buttons neither add points nor end the cross.
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(70, 20), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(70, 20), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonDblClick, QPoint(70, 20), Qt::LeftButton);
    QVERIFY(picker.isActive());
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(70, 20)}));
    // Still the one signal from the first move: the clicks neither restarted nor ended the cross.
    QCOMPARE(activated.count(), 1);

    // A leave event is made by hand, because no real pointer crosses the edge of this hidden
    // canvas.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(canvas, &leave);
    QVERIFY(!picker.isActive());
    QCOMPARE(activated.count(), 2);

    // The next move starts a new cross.
    sendMouse(canvas, QEvent::MouseMove, QPoint(10, 10));
    QVERIFY(picker.isActive());
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(10, 10)}));

    picker.setDisabled(true);
    QVERIFY(!picker.isEnabled());
    sendMouse(canvas, QEvent::MouseMove, QPoint(90, 90));
    // While disabled, the picker keeps the last point instead of following to (90,90).
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(10, 10)}));
    picker.setDisabled(false);
    sendMouse(canvas, QEvent::MouseMove, QPoint(90, 90));
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(90, 90)}));
}

void tst_pickers::crossHairSlots()
{
    QwtPlot plot;
    plot.resize(400, 300);
    plot.updateLayout();
    CrossHairPlotPicker picker(QwtPlot::xBottom, QwtPlot::yRight, plot.canvas());
    picker.init();

    // A move changes an existing cross but does not create one; doAppend() has to come first.
    picker.doMove(QPoint(5, 5)); // nothing to move yet
    QVERIFY(!picker.isActive());
    picker.doAppend(QPoint(30, 40));
    QVERIFY(picker.isActive());
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(30, 40)}));
    picker.doMove(QPoint(60, 80));
    QCOMPARE(picker.selection(), QPolygon(QVector<QPoint>{QPoint(60, 80)}));
    picker.doEnd();
    QVERIFY(!picker.isActive());

    // Driven by another chart through queued string connections as well.
    QVERIFY(QMetaObject::invokeMethod(&picker, "doAppend", Q_ARG(QPoint, QPoint(1, 2))));
    // The picker lives in the calling thread, so invokeMethod() runs the slot at once and its
    // effect can be checked here. The slots must stay invokable under these names and with these
    // argument types.
    QVERIFY(picker.isActive());
    QVERIFY(QMetaObject::invokeMethod(&picker, "doEnd", Q_ARG(bool, false)));
    QVERIFY(!picker.isActive());
    // Ending with false rejects the selection, which clears the points.
    QVERIFY(picker.selection().isEmpty());
}

void tst_pickers::crossHairHasNoTrackerText()
{
    QTAChartPlot pane;
    showPinned(pane, 1.1);
    if (QTest::currentTestFailed())
        return;
    CrossHairPlotPicker *picker = pane.crossHairPicker();
    // With the tracker always on, an empty text cannot be explained by a tracker that is merely
    // switched off.
    picker->setTrackerMode(QwtPicker::AlwaysOn);
    picker->setTrackerPen(QPen(Qt::red));
    sendMouse(pane.canvas(), QEvent::MouseMove, QPoint(100, 100));
    QVERIFY(picker->isActive());
    const QwtText text = static_cast<const QwtPicker *>(picker)->trackerText(QPoint(100, 100));
    QVERIFY(text.isEmpty());
    // The text object still carries the tracker pen's colour although it has no characters.
    QCOMPARE(text.color(), QColor(Qt::red));
    QVERIFY(static_cast<const QwtPicker *>(picker)->trackerRect(pane.font()).isEmpty());
}

// The crosshair, the axes' cursor tags and a measure line, put in place as the pointer
// would: a middle press at the measure's start and a move to its end. A pane shown on the
// screen (offscreen is enough) then renders all of them with grab().
void tst_pickers::paneShowsCrossHairAndMeasure()
{
    QTAChartPlot pane;
    pane.setCandles(minuteBars(60));
    pane.setColorScheme(ChartColorScheme(6));
    pane.setPointSize(0.0001);
    showPinned(pane, 1.1);
    if (QTest::currentTestFailed())
        return;

    QWidget *canvas = pane.canvas();
    // The measure runs from (100,300) to (400,150), so its middle is at (250,225). The cross ends
    // up at (400,150), where the last move put it. The sample positions below follow from these
    // two points.
    const QPoint from(100, 300);
    const QPoint to(400, 150);
    QSignalSpy cursor(&pane, &QTAChartPlot::cursorLocationChanged);
    sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::MiddleButton);
    sendMouse(canvas, QEvent::MouseMove, to, Qt::MiddleButton);
    QVERIFY(pane.measurePicker()->isActive());
    QVERIFY(pane.crossHairPicker()->isActive());
    // The spy was set up before the press, so the press and the move together may report the
    // cursor only once.
    QCOMPARE(cursor.count(), 1);

    const QImage image = pane.grab().toImage();
    // The grabbed image covers the whole pane with its axes, while the sample points are canvas
    // coordinates. The sum of both is a position in the image as long as the device pixel ratio is
    // 1.
    const QPoint offset = canvas->mapTo(&pane, QPoint(0, 0));
    // Walks n pixels from p in the given direction and counts those of exactly that colour; alpha
    // is ignored. Blended pixels do not count, so the limits below are lower bounds rather than
    // exact widths.
    const auto count = [&](const QColor &colour, QPoint p, const QPoint &step, int n) {
        int hits = 0;
        for (int i = 0; i < n; ++i, p += step)
            hits += image.pixelColor(offset + p).rgb() == colour.rgb() ? 1 : 0;
        return hits;
    };
    // The measure line across its middle (3 pixels wide), and the cross's dashed lines
    // away from the measure and its tracker text.
    const QColor measureColour = pane.colorScheme().brush(2).color();
    const QColor crossColour = pane.colorScheme().pen(9).color();
    // Goes down from y = 220 to 229 and so crosses the line's middle at 225.
    QVERIFY(count(measureColour, QPoint(250, 220), QPoint(0, 1), 10) >= 3);
    // The upright line of the cross is at x = 400 and the level one at y = 150. As they are
    // dashed, only about a third of the pixels has to match: 60 of 200 and 30 of 100.
    QVERIFY(count(crossColour, QPoint(400, 350), QPoint(0, 1), 200) >= 60);
    QVERIFY(count(crossColour, QPoint(560, 150), QPoint(1, 0), 100) >= 30);
    // The control: the same stretch ten pixels lower holds no pixel of the cross's colour, so the
    // hits above come from the line and not from the background.
    QCOMPARE(count(crossColour, QPoint(560, 160), QPoint(1, 0), 100), 0);
}

// Provides main() with the application object that the widgets need. The generated moc file is
// included at the end because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(tst_pickers)
#include "tst_pickers.moc"
