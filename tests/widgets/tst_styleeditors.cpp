// The colour, pen and brush editors and the curve style list: what they show, what they
// emit, and that reading a style back gives what was shown.

#include <QColorDialog>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "widgets/styleeditors/brushstylecombobox.h"
#include "widgets/styleeditors/collapsiblewidgetarea.h"
#include "widgets/styleeditors/colortoolbutton.h"
#include "widgets/styleeditors/curvestyleeditwidget.h"
#include "widgets/styleeditors/curvestylelisteditwidget.h"
#include "widgets/styleeditors/penstylecombobox.h"
#include "widgets/styleeditors/penwidthcombobox.h"

namespace {

// The fixed size makes the sampled pixel positions predictable, and grab() renders the widget
// without it having to be shown.
QImage grabbed(QWidget *widget)
{
    widget->resize(60, 30);
    return widget->grab().toImage();
}

// Compares each colour channel separately to absorb rounding in blending. Alpha is left out, so
// two colours that differ only in opacity count as near.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestStyleEditors : public QObject
{
    Q_OBJECT

private slots:
    void colorButtonStartsRedAndEmittedOnce();
    void colorButtonEmitsOnlyOnChange();
    void colorButtonPaintsCheckerAndInvalidMark();
    void colorButtonKeepsOneDialog();
    void combosStartAndSelect_data();
    void combosStartAndSelect();
    void penWidthOutsideListIsKept();
    void comboSignalsCarryValues();
    void areaFoldsAndPointsArrow();
    void areaReplacesContent();
    void curveListRoundTrip();
    void curveListIgnoresRowsOutside_data();
    void curveListIgnoresRowsOutside();
};

void TestStyleEditors::colorButtonStartsRedAndEmittedOnce()
{
    // The constructor's own emission cannot be spied on from outside; what owners rely on is
    // that the button is red and that red is already its value, so red again is no change.
    ColorToolButton button;
    QCOMPARE(button.color(), QColor(Qt::red));
    QSignalSpy spy(&button, &ColorToolButton::colorChanged);
    button.setColor(Qt::red);
    QCOMPARE(spy.count(), 0);
}

void TestStyleEditors::colorButtonEmitsOnlyOnChange()
{
    ColorToolButton button;
    QSignalSpy spy(&button, &ColorToolButton::colorChanged);
    button.setColor(Qt::blue);
    button.setColor(Qt::blue);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QColor>(), QColor(Qt::blue));
    // An invalid colour is a value like any other: it is stored and announced as a change, taking
    // the count from 1 to 2.
    button.setColor(QColor());
    QCOMPARE(spy.count(), 2);
    QVERIFY(!button.color().isValid());
}

void TestStyleEditors::colorButtonPaintsCheckerAndInvalidMark()
{
    ColorToolButton button;
    button.setColor(QColor(255, 0, 0, 128));
    QImage image = grabbed(&button);
    // The style needs an option filled from the button to work out its rectangle. This has to come
    // after grabbed(), since initFrom() copies the size that the resize there has set.
    const QStyleOptionToolButton option = [&] {
        QStyleOptionToolButton o;
        o.initFrom(&button);
        return o;
    }();
    const QRect r = button.style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, &button);
    const QRect inner = r.adjusted(2, 2, -2, -2);
    // Samples at one quarter and three quarters of the width, at mid height, land on two
    // differently coloured squares of the checker.
    const int y = inner.center().y();
    // Half red over the light and the dark grey: the checker shows through.
    QVERIFY(near(image.pixelColor(inner.left() + inner.width() / 4, y), QColor(224, 96, 96)));
    // Alpha 128 is about one half. Over grey 192 red gives (255 + 192) / 2, about 224, and the
    // other channels 96; over grey 128 it gives about 192 and 64.
    QVERIFY(near(image.pixelColor(inner.left() + 3 * inner.width() / 4, y), QColor(192, 64, 64)));

    button.setColor(QColor());
    image = grabbed(&button);
    // White away from the diagonal, red on it.
    QCOMPARE(image.pixelColor(inner.right() - 4, inner.top() + 4), QColor(Qt::white));
    // The middle of the rectangle lies on the diagonal, whereas the white sample above sits near
    // the top right corner, away from it. The limits below are loose so that a red line softened
    // by the white around it still passes.
    const QPoint onDiagonal(inner.left() + inner.width() / 2,
                            inner.top() + inner.height() / 2);
    const QColor diagonal = image.pixelColor(onDiagonal);
    QVERIFY2(diagonal.red() > 200 && diagonal.green() < 150, qPrintable(diagonal.name()));
}

void TestStyleEditors::colorButtonKeepsOneDialog()
{
    QWidget parent;
    auto *button = new ColorToolButton(&parent);
    button->setColor(Qt::green);
    QSignalSpy spy(button, &ColorToolButton::colorChanged);
    // The click opens the dialog and returns at once; a blocking dialog would never let the next
    // line run.
    button->click();
    QPointer<QColorDialog> first = button->dialog();
    QVERIFY(first);
    QCOMPARE(first->currentColor(), QColor(Qt::green));
    // A second click while the dialog is open must bring back the same object. findChildren
    // searches the whole tree, so a stray second dialog would be counted whether its parent is the
    // button or the outer widget.
    button->click();
    QCOMPARE(button->dialog(), first.data());
    QCOMPARE(parent.findChildren<QColorDialog *>().size(), 1);

    // After a rejection the button forgets the dialog immediately, but the object itself goes
    // later, through the event loop. That is why the button is checked directly and the QPointer
    // with QTRY_VERIFY.
    first->reject();
    QVERIFY(!button->dialog());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(button->color(), QColor(Qt::green));
    QTRY_VERIFY(!first);

    button->click();
    QColorDialog *second = button->dialog();
    second->setCurrentColor(Qt::blue);
    // Accepting gives exactly one colorChanged for the whole choice, so owners are not told twice
    // about the same colour.
    second->accept();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(button->color(), QColor(Qt::blue));
}

void TestStyleEditors::combosStartAndSelect_data()
{
    // "start" and "index" are rows, while "startValue" and "set" are values. The two differ for
    // widths: row 3 holds width 4, and width 11 sits in row 6.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("startValue");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("tip");
    QTest::newRow("pen style dash-dot-dot") << "style" << 6 << 1 << 1 << 5 << 5 << "Line Style";
    // A value that is not in the list leaves the selection where it was: 7 is none of the six pen
    // styles, so row 1 stays current. The brush row with 24 checks the same.
    QTest::newRow("pen style unknown") << "style" << 6 << 1 << 1 << 7 << 1 << "Line Style";
    QTest::newRow("pen width 11") << "width" << 7 << 3 << 4 << 11 << 6 << "Line Width";
    QTest::newRow("brush diagonal cross") << "brush" << 15 << 1 << 1 << 14 << 14 << "Fill Style";
    QTest::newRow("brush unknown") << "brush" << 15 << 1 << 1 << 24 << 1 << "Fill Style";
}

void TestStyleEditors::combosStartAndSelect()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, startValue);
    QFETCH(int, set);
    QFETCH(int, index);
    QFETCH(QString, tip);

    std::unique_ptr<QComboBox> combo;
    // QComboBox has no common getter for the three value types, so each branch stores its own. The
    // lambdas hold a bare pointer to the box that combo owns, so they may be called only while
    // combo is alive.
    std::function<int()> value;
    if (kind == QLatin1String("style")) {
        auto *box = new PenStyleComboBox;
        combo.reset(box);
        // The starting row has to be read before the setter moves it; the checks common to all
        // three kinds follow after the branches.
        QCOMPARE(combo->currentIndex(), start);
        box->setCurrentPenStyle(Qt::PenStyle(set));
        value = [box] { return int(box->currentPenStyle()); };
    } else if (kind == QLatin1String("width")) {
        auto *box = new PenWidthComboBox;
        combo.reset(box);
        QCOMPARE(combo->currentIndex(), start);
        QCOMPARE(box->currentPenWidth(), startValue);
        box->setCurrentPenWidth(set);
        value = [box] { return box->currentPenWidth(); };
    } else {
        auto *box = new BrushStyleComboBox;
        combo.reset(box);
        QCOMPARE(combo->currentIndex(), start);
        box->setCurrentBrushStyle(Qt::BrushStyle(set));
        value = [box] { return int(box->currentBrushStyle()); };
    }
    QCOMPARE(combo->count(), count);
    // One more than the number of rows, so the popup can show the whole list without scrolling.
    QCOMPARE(combo->maxVisibleItems(), count + 1);
    QCOMPARE(combo->toolTip(), tip);
    QCOMPARE(combo->sizeHint(), QSize(90, 15));
    QCOMPARE(combo->currentIndex(), index);
    // The getter must agree with the data of the expected row. For an unknown value this shows
    // that the old value is reported, not the one that was turned down.
    QCOMPARE(value(), combo->itemData(index, Qt::UserRole).toInt());
    QVERIFY(combo->itemText(index).isEmpty());
    QCOMPARE(combo->itemDelegate()->sizeHint(QStyleOptionViewItem(), combo->model()->index(0, 0)), QSize(90, 35));
}

void TestStyleEditors::penWidthOutsideListIsKept()
{
    PenWidthComboBox box;
    QSignalSpy spy(&box, &PenWidthComboBox::currentPenWidthChanged);
    // Width 6 is not among the seven preset widths, so the box adds a row for it instead of
    // rounding or refusing, and the count becomes 8.
    box.setCurrentPenWidth(6);
    QCOMPARE(box.currentPenWidth(), 6);
    QCOMPARE(box.count(), 8);
    // In order, between 5 and 7, and it stays when the user looks at another width.
    QCOMPARE(box.itemData(5, Qt::UserRole).toInt(), 6);
    // How many signals the insertion causes is left open; what owners can rely on is that the last
    // one carries the new width.
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.constLast().at(0).toInt(), 6);
    // Coming back to 6 must find the row added before. A second insertion would make the count 9.
    box.setCurrentPenWidth(2);
    box.setCurrentPenWidth(6);
    QCOMPARE(box.count(), 8);
    QCOMPARE(box.currentPenWidth(), 6);

    // A negative width is neither selected nor added to the list.
    box.setCurrentPenWidth(-3);
    QCOMPARE(box.currentPenWidth(), 6);
    QCOMPARE(box.count(), 8);
}

void TestStyleEditors::comboSignalsCarryValues()
{
    PenStyleComboBox styles;
    QSignalSpy styleSpy(&styles, &PenStyleComboBox::currentPenStyleChanged);
    // The signal carries the style rather than the row. For pen styles the numbers coincide: row 2
    // is Qt::DashLine, whose value is 2.
    styles.setCurrentIndex(2);
    QCOMPARE(styleSpy.count(), 1);
    QCOMPARE(styleSpy.at(0).at(0).value<Qt::PenStyle>(), Qt::DashLine);

    BrushStyleComboBox brushes;
    QSignalSpy brushSpy(&brushes, &BrushStyleComboBox::currentBrushStyleChanged);
    brushes.setCurrentBrushStyle(Qt::BDiagPattern);
    QCOMPARE(brushSpy.count(), 1);
    QCOMPARE(brushSpy.at(0).at(0).value<Qt::BrushStyle>(), Qt::BDiagPattern);
    // Already there: nothing moves, nothing is said.
    brushes.setCurrentBrushStyle(Qt::BDiagPattern);
    QCOMPARE(brushSpy.count(), 1);
}

void TestStyleEditors::areaFoldsAndPointsArrow()
{
    CurveStyleEditWidget editor;
    // isVisible() is true only if all ancestors are visible too, so the editor must be shown
    // before visibility says anything about folding.
    editor.show();
    CollapsibleWidgetArea *area = editor.area();
    QVERIFY(area->header()->isChecked());
    QCOMPARE(area->header()->arrowType(), Qt::DownArrow);
    QVERIFY(editor.colorButton()->isVisible());

    area->header()->click();
    QCOMPARE(area->header()->arrowType(), Qt::RightArrow);
    QVERIFY(!editor.colorButton()->isVisible());
    QVERIFY(!editor.widthCombo()->isVisible());

    area->header()->click();
    QCOMPARE(area->header()->arrowType(), Qt::DownArrow);
    QVERIFY(editor.colorButton()->isVisible());
}

void TestStyleEditors::areaReplacesContent()
{
    CollapsibleWidgetArea area;
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching a dead pointer.
    QPointer<QWidget> first = new QWidget;
    area.setContentWidget(first);
    // Handing over a widget gives it to the area's frame as parent, so the caller no longer owns
    // it.
    QCOMPARE(first->parentWidget(), area.frame());
    area.setContentWidget(new QWidget);
    QVERIFY(!first); // deleted at once, not later
    area.setTitle(QStringLiteral("MACD"));
    QCOMPARE(area.title(), QStringLiteral("MACD"));
}

void TestStyleEditors::curveListRoundTrip()
{
    CurveStyleListEditWidget list;
    // The styles cover values that are easily lost on the way through the editors: a
    // half-transparent colour, a width of 6 that is not preset, an invalid colour, and the widest
    // preset, 11.
    const QList<CurveStyleInfo> styles = {
        {QStringLiteral("Signal"), QColor(Qt::blue), 2},
        {QStringLiteral("Main"), QColor(10, 20, 30, 128), 6},
        {QStringLiteral("Histogram"), QColor(), 11},
    };
    list.setCurveStyles(styles);
    QCOMPARE(list.rows().size(), 3);
    QCOMPARE(list.curveStyles(), styles);
    QCOMPARE(list.rows().at(0)->area()->title(), QStringLiteral("Signal"));

    list.setCurveStyle(1, {QStringLiteral("Fast"), QColor(Qt::green), 1});
    QCOMPARE(list.curveStyles().at(1), (CurveStyleInfo{QStringLiteral("Fast"), QColor(Qt::green), 1}));

    QPointer<CurveStyleEditWidget> old = list.rows().at(0);
    // Rows are destroyed within the call, so pointers taken from rows() must not be kept across
    // setCurveStyles().
    list.setCurveStyles({});
    QVERIFY(!old);
    QVERIFY(list.rows().isEmpty());
    QVERIFY(list.curveStyles().isEmpty());
}

void TestStyleEditors::curveListIgnoresRowsOutside_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("before the first") << -1;
    // The list gets two rows, so 2 is the first index past the end and -1 the last one before the
    // start.
    QTest::newRow("past the last") << 2;
}

void TestStyleEditors::curveListIgnoresRowsOutside()
{
    QFETCH(int, index);
    CurveStyleListEditWidget list;
    const QList<CurveStyleInfo> styles = {{QStringLiteral("A"), QColor(Qt::red), 1},
                                          {QStringLiteral("B"), QColor(Qt::blue), 3}};
    list.setCurveStyles(styles);
    // The new style differs from both rows in name, colour and width, so a write to either of them
    // would break the comparison.
    list.setCurveStyle(index, {QStringLiteral("X"), QColor(Qt::black), 7});
    QCOMPARE(list.curveStyles(), styles);
}

QTEST_MAIN(TestStyleEditors)
#include "tst_styleeditors.moc"
