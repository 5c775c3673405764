// The text tool's dialogs: what a new text's Ok asks the chart to create, and how the edit
// dialog loads, changes and lets go of an existing text marker.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_text.h>

#include "chart/dialogs/texttooldialog.h"
#include "chartmouse.h"
#include "chartrig.h"
#include "drawings/chartselection.h"
#include "drawings/drawingfactory.h"
#include "drawings/plotitemeditor.h"
#include "drawings/plottextlabel.h"
#include "plot/candleplot.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"

namespace {

// A one-point pick on the price pane, as the text tool makes it.
void pick(QTAChartChart *chart)
{
    // The action is a local that is destroyed when pick returns, so what remains for the dialog is
    // the selection left on the chart, which newText checks before going on.
    QAction tool;
    tool.setData(int(Orvane::DrawingTool));
    tool.setProperty("rubberBand", 102);
    chart->slotSelectedToolBoxAction(&tool);
    QWidget *canvas = chart->pricePlot()->canvas();
    charttest::click(canvas, canvas->rect().center());
}

} // namespace

// Each test loads its own rig with 100 bars, so no drawing or selection carries over from one test
// to the next.
class tst_texttooldialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newText_data();
    void newText();
    void editLoadsAndWritesBack();
    void editClosesWhenTheItemGoes();
};

// The two flags change together, so the rows cover two of their four combinations: both off gives
// a marker, both on gives a text label.
void tst_texttooldialog::newText_data()
{
    QTest::addColumn<bool>("floatText");
    QTest::addColumn<bool>("noBackground");
    QTest::addColumn<int>("rtti");

    QTest::newRow("marker on the toolbar's fill") << false << false << int(PlotItemType::Marker);
    QTest::newRow("floating, no background") << true << true << int(PlotItemType::TextLabel);
}

// The pick has to come first, because Ok creates the drawing from the point selected on the chart.
// The test then follows one request from setOptions through the dialog's widgets and accept to the
// drawing on the pane.
void tst_texttooldialog::newText()
{
    QFETCH(bool, floatText);
    QFETCH(bool, noBackground);
    QFETCH(int, rtti);

    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    pick(rig.chart.get());
    QVERIFY(rig.chart->selection()->plot());

    // Allocated with new because WA_DeleteOnClose makes Qt delete the dialog; an object on the
    // stack would be destroyed twice.
    auto *dialog = new TextToolDialog(rig.chart.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TextToolDialog> alive(dialog);
    QVariantMap request;
    request.insert(QStringLiteral("pen"), QPen(Qt::red));
    request.insert(QStringLiteral("brush"), QBrush(Qt::yellow));
    request.insert(QStringLiteral("drawingOptions"), 0);
    dialog->setOptions(request);
    dialog->setText(QStringLiteral("breakout"));
    // Looked up by item data, not by position, so reordering the box does no harm. Value 3 must
    // give bold and italic together; the edit test uses 2 for bold and 1 for italic.
    dialog->styleBox()->setCurrentIndex(dialog->styleBox()->findData(3));
    dialog->sizeBox()->setValue(12.5);
    QVERIFY(dialog->textEditor()->font().bold() && dialog->textEditor()->font().italic());
    QCOMPARE(dialog->textEditor()->font().pointSizeF(), 12.5);
    dialog->floatTextBox()->setChecked(floatText);
    dialog->noBackgroundBox()->setChecked(noBackground);
    dialog->show();

    dialog->accept();
    // The dialog can still be read here, since closing only schedules its deletion for the event
    // loop. QTRY_VERIFY below runs that loop until the guarded pointer turns null.
    const QVariantMap sent = dialog->options();
    QCOMPARE(sent.value("drawingTool").toInt(), floatText ? 7 : 6);
    QCOMPARE(sent.value("brush").value<QBrush>(), noBackground ? QBrush() : QBrush(Qt::yellow));
    QCOMPARE(sent.value("text").toString(), QStringLiteral("breakout"));
    QCOMPARE(sent.value("font").value<QFont>().pointSizeF(), 12.5);
    QTRY_VERIFY(!alive);

    const QList<QwtPlotItem *> drawings = rig.chart->pricePlot()->drawings();
    QCOMPARE(drawings.size(), 1);
    QCOMPARE(drawings.first()->rtti(), rtti);
}

// Follows an existing marker through the dialog: its text, font and background fill the widgets,
// and accept writes the changes to that same marker.
void tst_texttooldialog::editLoadsAndWritesBack()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *pane = rig.chart->pricePlot();
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    QFont font(QStringLiteral("Sans"));
    font.setBold(true);
    font.setPointSizeF(14);
    PlotMarker *marker =
        factory->createTextMarker(QPointF(20, 1.2), QStringLiteral("old"), font, QPen(Qt::red), QBrush(Qt::yellow), 0.0);
    pane->addDrawing(marker);
    // Read back from the label instead of assumed to be yellow, so the checkbox test and the final
    // comparison hold for whatever brush the factory applied.
    const QBrush background = marker->label().backgroundBrush();

    // The chart opens it from the item editor's request.
    qobject_cast<PlotItemEditor *>(pane->plotItemEditor())->editPlotItemAttributes(marker);
    // The dialog is found through the chart's object tree, so it must be a descendant of the chart
    // and exist as soon as the request returns.
    auto *dialog = rig.chart->findChild<TextToolEditDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->plotItem(), static_cast<QwtPlotItem *>(marker));
    QCOMPARE(dialog->textEditor()->toPlainText(), QStringLiteral("old"));
    QCOMPARE(dialog->styleBox()->currentData().toInt(), 2);
    QCOMPARE(dialog->sizeBox()->value(), 14.0);
    // Both boxes show the marker's state but are disabled: editing can't turn a marker into a
    // floating label or alter its background.
    QVERIFY(!dialog->floatTextBox()->isChecked() && !dialog->floatTextBox()->isEnabled());
    QCOMPARE(dialog->noBackgroundBox()->isChecked(), background == QBrush(Qt::NoBrush));
    QVERIFY(!dialog->noBackgroundBox()->isEnabled());

    dialog->setText(QStringLiteral("new"));
    dialog->styleBox()->setCurrentIndex(dialog->styleBox()->findData(1));
    dialog->accept();
    QCOMPARE(marker->label().text(), QStringLiteral("new"));
    QVERIFY(marker->label().font().italic() && !marker->label().font().bold());
    QCOMPARE(marker->label().backgroundBrush(), background);
}

void tst_texttooldialog::editClosesWhenTheItemGoes()
{
    charttest::ChartRig rig;
    QVERIFY(rig.load(streamtest::makeBars(streamtest::kBase - 100 * streamtest::kM5, 100)));
    CandlePlot *pane = rig.chart->pricePlot();
    auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
    PlotTextLabel *label = factory->createTextLabel(QPointF(40, 40), QStringLiteral("note"), QFont(), QPen(),
                                                    QBrush(), true);
    pane->addDrawing(label);

    auto *dialog = new TextToolEditDialog(rig.chart.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TextToolEditDialog> alive(dialog);
    dialog->setPlotItem(label);
    QVERIFY(dialog->floatTextBox()->isChecked());
    dialog->show();
    // This text is never accepted. When the label's removal closes the dialog, the pending edit
    // must be dropped, so the label still reads "note".
    dialog->setText(QStringLiteral("changed"));

    // Passing false leaves the label alive after it is taken off the pane. The test reads it
    // afterwards and then has to delete it itself.
    pane->removeDrawing(label, false);
    QTRY_VERIFY(!alive);
    QCOMPARE(label->text(), QStringLiteral("note"));
    delete label;
}

QTEST_MAIN(tst_texttooldialog)
#include "tst_texttooldialog.moc"
