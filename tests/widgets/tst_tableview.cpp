// The trading tables' view and cell formats: the placeholder over an empty table, the
// thousands, percent and profit formats, the per-text colours and the printed copy.

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include "support/colorprobe.h"
#include "support/pdfpaths.h"
#include "support/testfiles.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

namespace {

// The expected strings need this exact character, U+2009; an ordinary space looks much the same
// but makes QCOMPARE fail.
const QChar ThinSpace(0x2009);

QString withThinSpace(const QString &number, const QString &unit)
{
    return number + ThinSpace + unit;
}

// A shown table of one column, one row per value, wide and tall enough to probe a cell's
// middle beside its text.
struct OneColumnTable
{
    // Members are destroyed in reverse order, so the view goes before the model it points to. Keep
    // the model declared first.
    QStandardItemModel model;
    TableView view;

    // QVERIFY returns from the function it stands in, so a window that is not exposed records a
    // failure and ends only this constructor; the calling test goes on with the table.
    explicit OneColumnTable(const QVariantList &values)
    {
        for (const QVariant &value : values) {
            auto *item = new QStandardItem;
            // Storing the variant itself keeps its type, so a double reaches the delegate as a
            // number and not as text.
            item->setData(value, Qt::DisplayRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        view.horizontalHeader()->setDefaultSectionSize(200);
        view.verticalHeader()->setDefaultSectionSize(30);
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // The colour in the right part of a cell, where no text of these reaches and no focus
    // frame is drawn.
    QColor cellColor(int row)
    {
        // visualRect() gives viewport coordinates, which is why the viewport is grabbed and not
        // the whole view, whose headers would shift the picture. With 200-pixel columns the probe
        // lies about 150 pixels into the cell. The row has to be scrolled into view, as the grab
        // holds only what the viewport shows.
        const QRect rect = view.visualRect(model.index(row, 0));
        const QImage image = view.viewport()->grab().toImage();
        return image.pixelColor(rect.left() + rect.width() * 3 / 4, rect.center().y());
    }
};

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first, then runs the test of the same name once
    // for each row it added. The two names must stay in step.
    void thousands_data();
    void thousands();
    void percent_data();
    void percent();
    void profitText();
    void profitColours_data();
    void profitColours();
    void colourForText();
    void placeholderFollowsRows();
    void placeholderCoversViewportBelowHeader();
    void renderPrintTitlesAndKeepsHiddenColumns();
    void printedPdfHasWellFormedPaths();
};

// The rows close in on the switch to thousands: 9999 stays whole, while 9999.5 already becomes
// 9.9995 thousand, which two decimals round to 10.00. Negative numbers switch by their size, and
// 12345.6 gives 12.3456, shown as 12.35.
void TestTableView::thousands_data()
{
    // A QVariant column lets doubles, ints and strings each arrive with their own type, since the
    // format depends on it.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("double 9999") << QVariant(9999.0) << QStringLiteral("9999");
    QTest::newRow("double 9999.5") << QVariant(9999.5) << withThinSpace(QStringLiteral("10.00"), QStringLiteral("K"));
    QTest::newRow("double -10000") << QVariant(-10000.0)
                                   << withThinSpace(QStringLiteral("-10.00"), QStringLiteral("K"));
    QTest::newRow("double 12345.6") << QVariant(12345.6)
                                    << withThinSpace(QStringLiteral("12.35"), QStringLiteral("K"));
    QTest::newRow("int 9999") << QVariant(9999) << QStringLiteral("9999");
    QTest::newRow("int 10000") << QVariant(10000) << withThinSpace(QStringLiteral("10.00"), QStringLiteral("K"));
    QTest::newRow("int -10000") << QVariant(-10000) << withThinSpace(QStringLiteral("-10.00"), QStringLiteral("K"));
    // Digits held in a string are left as they are, although the same number as an int would be
    // shortened.
    QTest::newRow("text") << QVariant(QStringLiteral("123456")) << QStringLiteral("123456");
}

void TestTableView::thousands()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    StyledItemDelegate delegate;
    // The locale is passed explicitly, and the C locale's decimal separator is the point used in
    // the expected texts.
    QCOMPARE(delegate.displayText(value, QLocale::c()), text);
}

// Values are already percentages: 1.5 is shown as +1.50 and is not multiplied by 100. Gains get a
// plus sign, and zero gets none.
void TestTableView::percent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero has no sign") << 0.0 << withThinSpace(QStringLiteral("0.00"), QStringLiteral("%"));
    QTest::newRow("gain") << 1.5 << withThinSpace(QStringLiteral("+1.50"), QStringLiteral("%"));
    QTest::newRow("loss keeps one sign") << -2.25 << withThinSpace(QStringLiteral("-2.25"), QStringLiteral("%"));
    // Five digits would switch to thousands in StyledItemDelegate; here the number must stay
    // whole.
    QTest::newRow("large stays in percent") << 12345.0
                                            << withThinSpace(QStringLiteral("+12345.00"), QStringLiteral("%"));
}

void TestTableView::percent()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    PercentItemDelegate delegate;
    QCOMPARE(delegate.displayText(value, QLocale::c()), text);
}

// Until setPrecision() is called the delegate shows no decimals, so the first check has to come
// before it. Unlike the percent format, a gain has no plus sign, and text that is not a number
// passes through.
void TestTableView::profitText()
{
    ProfitNumberItemDelegate delegate;
    QCOMPARE(delegate.displayText(12.345, QLocale::c()), QStringLiteral("12"));
    delegate.setPrecision(2);
    QCOMPARE(delegate.displayText(12.345, QLocale::c()), QStringLiteral("12.35"));
    QCOMPARE(delegate.displayText(-0.01, QLocale::c()), QStringLiteral("-0.01"));
    QCOMPARE(delegate.displayText(QStringLiteral("n/a"), QLocale::c()), QStringLiteral("n/a"));
}

void TestTableView::profitColours_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("expected"); // invalid: neither gain nor loss colour
    // This is the smallest loss that shows at two decimals, the precision the test sets.
    QTest::newRow("loss") << -0.01 << false << ProfitNumberItemDelegate::lossColor();
    QTest::newRow("gain") << 0.5 << false << ProfitNumberItemDelegate::gainColor();
    QTest::newRow("zero") << 0.0 << false << QColor();
    // A selected cell must not be filled with the loss colour, so the row expects neither of the
    // two.
    QTest::newRow("selected loss") << -0.01 << true << QColor();
}

void TestTableView::profitColours()
{
    QFETCH(double, value);
    QFETCH(bool, selected);
    QFETCH(QColor, expected);
    OneColumnTable table({value, 1.0});
    // setItemDelegateForColumn() does not take ownership; the view as parent is what deletes the
    // delegate.
    auto *delegate = new ProfitNumberItemDelegate(&table.view);
    delegate->setPrecision(2);
    table.view.setItemDelegateForColumn(0, delegate);
    if (selected)
        table.view.selectionModel()->select(table.model.index(0, 0), QItemSelectionModel::Select);
    const QColor color = table.cellColor(0);
    if (expected.isValid()) {
        QCOMPARE(color, expected);
    } else {
        // The fill of such a cell comes from the palette and style, so the test only rules out the
        // two profit colours and prints the one it found.
        QVERIFY2(color != ProfitNumberItemDelegate::lossColor() && color != ProfitNumberItemDelegate::gainColor(),
                 qPrintable(color.name()));
    }
}

void TestTableView::colourForText()
{
    OneColumnTable table({QStringLiteral("B"), QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("X")});
    auto *delegate = new ColorForTextItemDelegate(&table.view);
    delegate->setColorForText(QStringLiteral("B"), Qt::white, Qt::green);
    // The probe reads the cell's fill, which is the last argument. Blue in row 0 therefore shows
    // that the second call for the same text won over green.
    delegate->setColorForText(QStringLiteral("B"), Qt::white, Qt::blue); // replaces
    delegate->setColorForText(QStringLiteral("S"), Qt::white, Qt::red);
    table.view.setItemDelegateForColumn(0, delegate);
    // No cell is current, so none is drawn with the focus tint.
    table.view.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QCOMPARE(table.cellColor(0), QColor(Qt::blue));
    QCOMPARE(table.cellColor(1), QColor(Qt::red));
    // Case matters, and other texts keep the view's colours.
    const QColor plain = table.view.palette().color(QPalette::Base);
    const QColor alternate = table.view.palette().color(QPalette::AlternateBase);
    // Either base colour is accepted, so the check does not depend on how rows are striped.
    QVERIFY(table.cellColor(2) == plain || table.cellColor(2) == alternate);
    QVERIFY(table.cellColor(3) == plain || table.cellColor(3) == alternate);
}

// The view is never shown here, so isVisible() would be false for the label throughout. isHidden()
// reports the label's own state and can tell the cases apart.
void TestTableView::placeholderFollowsRows()
{
    QStandardItemModel model(0, 2);
    TableView view;
    view.setPlaceholderText(QStringLiteral("<big>No open trades</big>"));
    QCOMPARE(view.placeholderText(), QStringLiteral("<big>No open trades</big>"));
    EmptyModelViewLabel *label = view.placeholderLabel();
    QVERIFY(!label->isHidden()); // shown before a model is set

    view.setModel(&model);
    QVERIFY(!label->isHidden());
    model.appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(QStringLiteral("2"))});
    QVERIFY(label->isHidden());
    view.setModel(&model); // the same model again changes nothing
    QVERIFY(label->isHidden());
    // This also shows that the label still follows the model's changes after the same model was
    // set twice.
    model.removeRow(0);
    QVERIFY(!label->isHidden());
    model.appendRow(new QStandardItem(QStringLiteral("again")));
    QVERIFY(label->isHidden());
    // clear() announces a model reset and not a removal of rows, so it is a separate path to the
    // empty state from removeRow() above.
    model.clear(); // a reset to empty
    QVERIFY(!label->isHidden());
}

void TestTableView::placeholderCoversViewportBelowHeader()
{
    QStandardItemModel model(0, 3);
    TableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int header = view.horizontalHeader()->height();
    // The layout may settle only after some events, so the comparison is retried. With a header 24
    // pixels high the label would be expected at y 24, 400 wide and 276 high, with nothing taken
    // off for a frame or row header.
    QTRY_COMPARE(view.placeholderLabel()->geometry(), QRect(0, header, 400, 300 - header));
    // Clicks reach the table underneath.
    QVERIFY(view.placeholderLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestTableView::renderPrintTitlesAndKeepsHiddenColumns()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Open Trades (3)"));
    // The table is a child of the window because the printed title is taken from the window's
    // title.
    auto *view = new TableView(&window);
    QStandardItemModel model(3, 3);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto *item = new QStandardItem(QString::number(row * 3 + column));
            // Column 1 is painted in a colour nothing else uses, so its absence shows.
            if (column == 1)
                item->setBackground(QColor(250, 0, 250));
            model.setItem(row, column, item);
        }
    }
    view->setModel(&model);
    const QSize size(400, 200);

    QImage shown(size, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is filled before anything is drawn or counted.
    shown.fill(Qt::white);
    {
        QPainter painter(&shown);
        view->renderPrint(&painter, size, QPoint(0, 0));
    }
    // This first rendering is the control: without it, a count of zero after hiding the column
    // could simply mean the colour is never printed.
    QVERIFY(countPixels(shown, QColor(250, 0, 250)) > 0);

    view->setColumnHidden(1, true);
    QImage printed(size, QImage::Format_ARGB32);
    printed.fill(Qt::white);
    {
        QPainter painter(&printed);
        view->renderPrint(&painter, size, QPoint(0, 0));
    }
    QCOMPARE(countPixels(printed, QColor(250, 0, 250)), 0);

    // The title strip is the window's title in italics.
    QLabel expected(window.windowTitle());
    expected.setContentsMargins(8, 1, 1, 1);
    expected.setMinimumWidth(size.width());
    QFont italic = expected.font();
    italic.setItalic(true);
    expected.setFont(italic);
    // The height depends on the font, margins and minimum width, so this comes after them; it then
    // sets how much of the two images is compared.
    expected.adjustSize();
    QImage title(size, QImage::Format_ARGB32);
    title.fill(Qt::white);
    {
        QPainter painter(&title);
        // DrawChildren alone leaves out the window background, so the white fill stays behind the
        // text.
        expected.render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    }
    const QRect strip(0, 0, size.width(), expected.height());
    // The strips must match pixel for pixel, so the label's margins, width and font here have to
    // change along with those used by renderPrint().
    QCOMPARE(printed.copy(strip), title.copy(strip));
    // Two blank strips would also be equal; dark pixels prove that a title was drawn.
    QVERIFY(countPixels(title, strip, [](QColor c) { return c.lightness() < 128; }) > 0);
}

// A PDF reader refuses a closepath with no path open; the printed table must not carry one.
void TestTableView::printedPdfHasWellFormedPaths()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Open Positions (2)"));
    auto *view = new TableView(&window);
    QStandardItemModel model(2, 4);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            model.setItem(row, column, new QStandardItem(QString::number(row * 4 + column)));
    view->setModel(&model);
    // A hidden column makes the printed paths cover the case where cells are skipped.
    view->setColumnHidden(2, true);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.pdf"));
    {
        // The engine a printer uses for a PDF file.
        QPdfWriter writer(file);
        writer.setResolution(300);
        // The painter is destroyed before the writer, and both are gone at the end of the block,
        // so the file is complete when it is read below.
        QPainter painter(&writer);
        view->renderPrint(&painter, QSize(500, 300), QPoint(20, 20));
    }
    const QByteArray pdf = readFile(file);
    // An empty or unwritten file would have no path faults either, so the header is checked first.
    QVERIFY(pdf.startsWith("%PDF-"));
    const QStringList faults = pdfPathFaults(pdf);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(" | "))));
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
