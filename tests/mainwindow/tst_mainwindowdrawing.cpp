// The main window's drawing commands on the active chart: a finished pick turned into a
// drawing request, the format bar's controls on the selection, the Edit menu's commands, the
// colour commands, style presets saved and loaded in both forms, and a TA-Lib study added
// from the Studies menu coming back with the workspace.

#include <QtTest>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QPointer>
#include <QToolButton>

#include <qwt_symbol.h>

#include "app/settings/orvanesettings.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/chartmouse.h"
#include "chart/dialogs/texttooldialog.h"
#include "chart/drawingtoolsets.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "mainwindow/orvanemainwindowform.h"
#include "studies/stylepreset.h"
#include "mainwindowrig.h"
#include "plot/candleplot.h"
#include "plot/paneplotitemeditor.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"
#include "drawings/plottextlabel.h"
#include "studies/savestylepresetdialog.h"
#include "studies/talib/talibindicatorplot.h"
#include "widgets/styleeditors/penwidthcombobox.h"

namespace {
using drawingobjects::AbstractDrawing;

// Puts a drawing of type 0, the type the line tool makes, on the price plot without any mouse
// pick. It gives null when the plot has no DrawingFactory or the factory makes nothing, so callers
// verify the result.
AbstractDrawing *addTrend(QTAChartChart *chart)
{
    auto *factory = qobject_cast<DrawingFactory *>(chart->pricePlot()->drawingFactory());
    if (!factory)
        return nullptr;
    AbstractDrawing *drawing = factory->createDrawing({{QStringLiteral("drawingType"), 0}});
    if (!drawing)
        return nullptr;
    chart->pricePlot()->addDrawing(drawing);
    return drawing;
}

// Keeps the plot's order, so the last entry is the newest drawing. Items that are not an
// AbstractDrawing are skipped, so this list can be shorter than the plot's own.
QList<AbstractDrawing *> drawingsOf(QTAChartChart *chart)
{
    QList<AbstractDrawing *> result;
    for (QwtPlotItem *item : chart->pricePlot()->drawings()) {
        if (auto *drawing = dynamic_cast<AbstractDrawing *>(item))
            result << drawing;
    }
    return result;
}

// Answers the next style preset dialog with the name, keeping every part it offers.
void answerPresetDialog(OrvaneMainWindow *window, const QString &name)
{
    // Must be called before the command that opens the dialog. The zero timer fires once that
    // command's dialog runs the event loop; queued afterwards, it would come too late, because the
    // command returns only when the dialog has closed.
    QTimer::singleShot(0, window, [window, name] {
        auto *dialog = window->findChild<SaveStylePresetDialog *>();
        QVERIFY(dialog);
        dialog->nameEdit()->setText(name);
        for (QCheckBox *part : dialog->findChildren<QCheckBox *>())
            part->setChecked(true);
        dialog->accept();
    });
}

// Finds a preset in the Styles button's menu by its exact text, and gives null when the button,
// its menu or the entry is missing.
QAction *presetEntry(OrvaneMainWindow *window, const QString &name)
{
    auto *button = window->findChild<QToolButton *>(QStringLiteral("stylesButton"));
    if (!button || !button->menu())
        return nullptr;
    // The menu is never popped up here, so the signal that precedes showing it is emitted by hand.
    // That lets the entries be brought up to date with preset files written a moment ago.
    emit button->menu()->aboutToShow();
    for (QAction *action : button->menu()->actions()) {
        if (action->text() == name)
            return action;
    }
    return nullptr;
}
} // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so each row
// gets a fresh rig, settings folder and window. Tests that need another window make it from the
// same rig, which keeps the folder and thus the saved files.
class tst_MainWindowDrawing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void finishedPickReturnsToTheHandTool_data();
    void finishedPickReturnsToTheHandTool();
    void toolsDrawWithThePickers();
    void textToolAsksForItsText_data();
    void textToolAsksForItsText();
    void editCommandsActOnTheActiveChart();
    void formatBarActsOnTheSelection();
    void colourCommands();
    void stylePresetSavedAndLoaded_data();
    void stylePresetSavedAndLoaded();
    void stylePresetNamesStayInTheFolder();
    void stylePresetFilesAreChecked_data();
    void stylePresetFilesAreChecked();
    void taLibStudyFromTheMenuComesBackWithTheWorkspace();

private:
    // A window of the rig's services, shown, its first chart active.
    void openWindow();
    // Valid only while the rig exists, since the path lies inside the rig's own folders.
    QString presetFolder() const { return m_rig->folders().settingsPath(QStringLiteral("presets/styles")); }

    // Owned here and replaced for each test. The three pointers below are plain references into
    // the current window and must be set again whenever a new window is opened.
    std::unique_ptr<mainwindowtest::MainWindowRig> m_rig;
    OrvaneMainWindow *m_window = nullptr;
    Ui_OrvaneMainWindow *m_ui = nullptr;
    QTAChartChart *m_chart = nullptr;
};

void tst_MainWindowDrawing::init()
{
    m_rig = std::make_unique<mainwindowtest::MainWindowRig>();
    // The feed is chosen before the window is created, so the window starts with it.
    m_rig->useFeed();
    openWindow();
}

// Also called by a test that swaps the window. A failed check in here returns from this function
// only, so a caller in the middle of a test has to ask whether the test has failed before it uses
// m_chart.
void tst_MainWindowDrawing::openWindow()
{
    m_window = m_rig->createWindow(BrokerType::Crypto);
    m_ui = m_window->form();
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The panes may appear only after the window is shown, so the count is polled. Taking the
    // first pane before all three exist could pick the wrong one or none.
    QTRY_COMPARE(m_window->workspaceWidget()->panes().size(), 3);
    // Activating a pane explicitly fixes which chart activeChart returns, so the menu commands in
    // the tests have a known target.
    m_window->workspaceWidget()->setActiveSubWindow(m_window->workspaceWidget()->panes().first());
    m_chart = m_window->activeChart();
    QVERIFY(m_chart);
}

void tst_MainWindowDrawing::cleanup()
{
    // The pointers are simply overwritten after the rig is gone. A test may have deleted the
    // window itself, so they must not be followed here.
    m_rig.reset();
    m_window = nullptr;
    m_ui = nullptr;
    m_chart = nullptr;
}

void tst_MainWindowDrawing::finishedPickReturnsToTheHandTool_data()
{
    QTest::addColumn<bool>("stay");
    QTest::newRow("back to panning") << false;
    QTest::newRow("stay in drawing mode") << true;
}

// The chart reports a finished pick; the window makes the drawing and goes back to the hand
// unless the user wants to keep drawing.
void tst_MainWindowDrawing::finishedPickReturnsToTheHandTool()
{
    QFETCH(bool, stay);
    OrvaneSettings settings;
    settings.setStayInDrawingMode(stay);
    // A window handed these settings in place of the one without.
    delete m_window;
    m_rig->settings = &settings;
    openWindow();
    // The rig would otherwise keep a pointer to a local object. It is cleared before the failure
    // check, so the early return leaves it cleared as well.
    m_rig->settings = nullptr;
    if (QTest::currentTestFailed())
        return;
    m_ui->actionLineTool->trigger();
    QVERIFY(m_ui->actionLineTool->isChecked());
    // The signal is emitted by hand with no mouse pick behind it, so this covers the window's
    // answer to the chart and not the picking itself.
    emit m_chart->selectionMade();
    // With stay false the hand tool must be checked and the line tool not; with stay true it is
    // the other way round.
    QCOMPARE(m_ui->actionHandTool->isChecked(), !stay);
    QCOMPARE(m_ui->actionLineTool->isChecked(), stay);
    // A drawing the chart made is selected, and carries the format bar's options.
    const QList<AbstractDrawing *> made = drawingsOf(m_chart);
    // Without a real pick the chart may have made no drawing, so these checks apply only when
    // there is one.
    if (!made.isEmpty()) {
        QVERIFY(made.last()->isSelected());
        QCOMPARE(made.last()->drawingType(), 0);
    }
    // This window was given the address of the local settings, so it has to go before they are
    // destroyed at the end of the function.
    delete m_window;
}

// A pick on the active chart, made with the mouse, becomes a drawing in the stroke and fill
// the pickers show; the symbol tool takes the symbol picker's figure and size.
void tst_MainWindowDrawing::toolsDrawWithThePickers()
{
    m_rig->answerCharts();
    QWidget *canvas = m_chart->pricePlot()->canvas();
    // The points are fractions of the canvas, so they fall inside it at any size. On a canvas of
    // 800 by 600 the drag runs from (200, 200) to (400, 400).
    const QPoint from(canvas->width() / 4, canvas->height() / 3);
    const QPoint to(canvas->width() / 2, canvas->height() * 2 / 3);

    // Both pickers are set before the tool is used, because the new drawing takes its look from
    // them. The values are unusual ones, so that a default stroke or fill could not pass the
    // checks.
    m_window->penToolSet()->setPen(QPen(QColor(10, 200, 30), 4, Qt::DashLine));
    m_window->brushToolSet()->setBrush(QBrush(QColor(1, 2, 3, 50), Qt::Dense2Pattern));
    m_ui->actionLineTool->trigger();
    charttest::drag(canvas, from, to);
    QList<AbstractDrawing *> made = drawingsOf(m_chart);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->drawingType(), 0);
    QCOMPARE(made.first()->pen().color(), QColor(10, 200, 30));
    QCOMPARE(made.first()->pen().width(), 4);
    QCOMPARE(made.first()->pen().style(), Qt::DashLine);
    QVERIFY(made.first()->isSelected());

    SymbolToolSet *symbols = m_window->symbolToolSet();
    QVERIFY(symbols);
    // The entry is looked up by the symbol style stored as its data, so the test does not depend
    // on the order of the list.
    symbols->styleBox()->setCurrentIndex(symbols->styleBox()->findData(int(QwtSymbol::Diamond)));
    symbols->sizeBox()->setValue(20);
    m_ui->actionSymbolTool->trigger();
    charttest::click(canvas, to);
    PlotMarker *marker = nullptr;
    for (QwtPlotItem *item : m_chart->pricePlot()->drawings()) {
        // The item's rtti value tells which class it is, and that is what makes the static cast
        // valid. The line drawn earlier is passed over.
        if (item->rtti() == PlotItemType::Marker)
            marker = static_cast<PlotMarker *>(item);
    }
    QVERIFY(marker);
    QVERIFY(marker->symbol());
    QCOMPARE(marker->symbol()->style(), QwtSymbol::Diamond);
    // The size box holds one number, used for both width and height: 20 gives 20 by 20.
    QCOMPARE(marker->symbol()->size(), QSize(20, 20));
    // The symbol's fill and outline come from the same two pickers the line used, here the brush
    // with alpha 50 and the opaque pen.
    QCOMPARE(marker->symbol()->brush().color(), QColor(1, 2, 3, 50));
    QCOMPARE(marker->symbol()->pen().color(), QColor(10, 200, 30));
}

void tst_MainWindowDrawing::textToolAsksForItsText_data()
{
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("noBackground");
    // The kind of plot item expected: text that does not float becomes a marker, floating text
    // becomes a text label.
    QTest::addColumn<int>("rtti");
    QTest::newRow("marker with the fill") << false << false << int(PlotItemType::Marker);
    QTest::newRow("floating text") << true << true << int(PlotItemType::TextLabel);
}

// The text tool's pick opens the text dialog on the chart; the text appears where the pick
// was only once the dialog is accepted, and Cancel makes nothing.
void tst_MainWindowDrawing::textToolAsksForItsText()
{
    QFETCH(bool, floating);
    QFETCH(bool, noBackground);
    QFETCH(int, rtti);
    m_rig->answerCharts();
    QWidget *canvas = m_chart->pricePlot()->canvas();
    m_window->penToolSet()->setPen(QPen(QColor(200, 20, 20), 2));
    const QBrush fill(QColor(20, 20, 200, 80), Qt::SolidPattern);
    m_window->brushToolSet()->setBrush(fill);
    // Counted before the first pick, so the same number serves for both the cancelled and the
    // accepted round.
    const int before = m_chart->pricePlot()->drawings().size();

    // Cancelled: nothing is made.
    m_ui->actionTypeTool->trigger();
    charttest::click(canvas, QPoint(canvas->width() / 3, canvas->height() / 2));
    // A QPointer turns null when its object is destroyed, which lets the test wait below for the
    // closed dialog to be deleted. That wait also ensures that the second findChild cannot return
    // the old dialog.
    QPointer<TextToolDialog> dialog = m_chart->findChild<TextToolDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    dialog->reject();
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(m_chart->pricePlot()->drawings().size(), before);

    // The tool is chosen again because a finished pick can hand control back to the hand tool.
    m_ui->actionTypeTool->trigger();
    charttest::click(canvas, QPoint(canvas->width() / 3, canvas->height() / 2));
    dialog = m_chart->findChild<TextToolDialog *>();
    QVERIFY(dialog);
    // The pick alone must add nothing; the item may appear only after accept.
    QCOMPARE(m_chart->pricePlot()->drawings().size(), before);
    dialog->setText(QStringLiteral("Breakout"));
    dialog->floatTextBox()->setChecked(floating);
    dialog->noBackgroundBox()->setChecked(noBackground);
    dialog->accept();
    QTRY_VERIFY(dialog.isNull());

    const QList<QwtPlotItem *> items = m_chart->pricePlot()->drawings();
    QCOMPARE(items.size(), before + 1);
    QwtPlotItem *made = items.last();
    QCOMPARE(made->rtti(), rtti);
    // Both classes carry the text under different accessors, and the rtti just checked decides
    // which cast is valid.
    const QwtText text = rtti == PlotItemType::Marker ? static_cast<PlotMarker *>(made)->label()
                                                      : static_cast<PlotTextLabel *>(made)->styledText();
    QCOMPARE(text.text(), QStringLiteral("Breakout"));
    // The text takes its colour from the stroke picker and its background from the fill picker.
    // With the no-background box ticked, the background must equal an empty QBrush.
    QCOMPARE(text.color(), QColor(200, 20, 20));
    QCOMPARE(text.backgroundBrush(), noBackground ? QBrush() : fill);
}

void tst_MainWindowDrawing::editCommandsActOnTheActiveChart()
{
    // One drawing is the starting point, so before is 1. Duplicate makes 2, Copy and Paste make 3,
    // Cut leaves 0, Paste brings back 3 and Delete leaves 0.
    AbstractDrawing *trend = addTrend(m_chart);
    QVERIFY(trend);
    trend->setSelected(true);
    m_chart->pricePlot()->setFocus();
    const int before = drawingsOf(m_chart).size();

    m_ui->actionDuplicate->trigger();
    QCOMPARE(drawingsOf(m_chart).size(), before + 1);
    m_ui->actionCopy->trigger();
    m_ui->actionPaste->trigger();
    // Paste adds exactly one, so Copy must have taken a single drawing even though the plot held
    // two by then.
    QCOMPARE(drawingsOf(m_chart).size(), before + 2);
    m_ui->actionSelectAll->trigger();
    QCOMPARE(m_chart->pricePlot()->plotItemEditor()->selectedItems().size(), before + 2);
    m_ui->actionDeselect->trigger();
    QVERIFY(!m_chart->pricePlot()->plotItemEditor()->hasSelection());
    m_ui->actionSelectAll->trigger();
    m_ui->actionCut->trigger();
    QCOMPARE(drawingsOf(m_chart).size(), 0);
    // The clipboard still held one drawing from the earlier Copy. Getting all three back proves
    // that Cut replaced it with the whole selection.
    m_ui->actionPaste->trigger();
    QCOMPARE(drawingsOf(m_chart).size(), before + 2);
    m_ui->actionSelectAll->trigger();
    m_ui->actionDelete->trigger();
    QCOMPARE(drawingsOf(m_chart).size(), 0);

    // The other charts of the window are left alone.
    for (QTAChartChart *other : mainwindowtest::charts(m_window)) {
        if (other != m_chart)
            QCOMPARE(drawingsOf(other).size(), 0);
    }
}

void tst_MainWindowDrawing::formatBarActsOnTheSelection()
{
    AbstractDrawing *trend = addTrend(m_chart);
    QVERIFY(trend);
    // Selected before the boxes are touched, because the format bar changes whatever is selected
    // at the time.
    trend->setSelected(true);
    auto *left = m_window->findChild<QCheckBox *>(QStringLiteral("extendLeftBox"));
    auto *right = m_window->findChild<QCheckBox *>(QStringLiteral("extendRightBox"));
    auto *lock = m_window->findChild<QCheckBox *>(QStringLiteral("lockBox"));
    QVERIFY(left && right && lock);

    // A click toggles the box, so the first one sets the option and the second, below, clears it
    // again.
    left->click();
    QVERIFY(trend->drawingOptions() & AbstractDrawing::ExtendLeft);
    right->click();
    QVERIFY(trend->drawingOptions() & AbstractDrawing::ExtendRight);
    left->click();
    QVERIFY(!(trend->drawingOptions() & AbstractDrawing::ExtendLeft));
    lock->click();
    QVERIFY(trend->isLocked());
    lock->click();
    QVERIFY(!trend->isLocked());

    // A colour and a width picked in the stroke picker restyle the selection.
    PenToolSet *stroke = m_window->penToolSet();
    QVERIFY(stroke);
    stroke->setColor(QColor(1, 2, 3));
    QCOMPARE(trend->pen().color(), QColor(1, 2, 3));
    PenWidthComboBox *width = stroke->widthBox();
    // The width is compared with its earlier value instead of a fixed number, so the test relies
    // only on the next entry in the list being wider.
    const int widthBefore = width->currentPenWidth();
    width->setFocus();
    // The key press goes through the combo box as a user's would, so the change must travel from
    // the widget to the selected drawing.
    QTest::keyClick(width, Qt::Key_Down);
    QVERIFY(width->currentPenWidth() > widthBefore);
    QCOMPARE(trend->pen().width(), width->currentPenWidth());
    // Changing the width must keep the colour set just before; a pen rebuilt from the width alone
    // would lose it.
    QCOMPARE(trend->pen().color(), QColor(1, 2, 3));
    // Kept to prove further down that this drawing stays untouched while another one, or none, is
    // selected.
    const QPen chosen = trend->pen();

    // Selecting another drawing shows its stroke in the picker and restyles nothing.
    AbstractDrawing *other = addTrend(m_chart);
    QVERIFY(other);
    // The pen is set on the drawing itself while it is not yet selected, so the picker can learn
    // of it only through the selection that follows.
    other->setPen(QPen(QColor(Qt::blue), 2, Qt::DotLine));
    m_chart->clearSelection();
    other->setSelected(true);
    QCOMPARE(stroke->pen().color(), QColor(Qt::blue));
    QCOMPARE(stroke->pen().width(), 2);
    QCOMPARE(stroke->pen().style(), Qt::DotLine);
    // If showing the new pen in the picker also counted as a choice by the user, a stroke could be
    // written to the wrong drawing. Both drawings must keep their own pens.
    QCOMPARE(trend->pen(), chosen);
    QCOMPARE(other->pen().color(), QColor(Qt::blue));

    // Without a selection nothing changes; the choice is kept for the next drawing.
    m_chart->clearSelection();
    // The slot is called by name, and invokeMethod gives false if no method takes an int and a
    // bool. ExtendLeft was cleared on this drawing earlier, so finding it set afterwards could
    // only come from this call.
    QVERIFY(QMetaObject::invokeMethod(m_window, "setDrawingOptionOnActivePlotItem", Q_ARG(int, AbstractDrawing::ExtendLeft), Q_ARG(bool, true)));
    QVERIFY(!(trend->drawingOptions() & AbstractDrawing::ExtendLeft));
    stroke->setColor(QColor(Qt::red));
    QCOMPARE(trend->pen(), chosen);
    QCOMPARE(other->pen().color(), QColor(Qt::blue));
    // The picker's colour still reaches the window's own pen, which is what the next drawing will
    // use.
    QCOMPARE(m_window->drawingPen().color(), QColor(Qt::red));
}

void tst_MainWindowDrawing::colourCommands()
{
    m_ui->actionDefaultColorsTool->trigger();
    QCOMPARE(m_window->drawingPen().color(), QColor(0, 132, 209, 200));
    QCOMPARE(m_window->drawingBrush().color(), QColor(131, 202, 255, 100));
    // Swapping exchanges the red, green and blue values but leaves each alpha in place. The stroke
    // goes from (0, 132, 209, 200) to (131, 202, 255, 200), and the fill takes the stroke's old
    // colour with its own alpha of 100.
    m_ui->actionSwapColorsTool->trigger();
    QCOMPARE(m_window->drawingPen().color(), QColor(131, 202, 255, 200));
    QCOMPARE(m_window->drawingBrush().color(), QColor(0, 132, 209, 100));
}

void tst_MainWindowDrawing::stylePresetSavedAndLoaded_data()
{
    // Each row names the window's slot that saves and the file it must produce. Both rows give the
    // dialog the same name, so the suffix depends on the command alone.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("json") << "saveStylePresetJson" << "Bold.json";
    QTest::newRow("ini") << "saveStylePreset" << "Bold.ini";
}

// What a preset keeps comes back when it is loaded from the Styles menu, onto the tools and
// the selected drawing.
void tst_MainWindowDrawing::stylePresetSavedAndLoaded()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    m_ui->actionLineTool->trigger();
    auto *left = m_window->findChild<QCheckBox *>(QStringLiteral("extendLeftBox"));
    auto *right = m_window->findChild<QCheckBox *>(QStringLiteral("extendRightBox"));
    QVERIFY(left && right);
    // Each property differs from a plain pen or brush, so one that is dropped on the way shows up.
    // The brush's alpha of 51 is exactly 0.2 of 255, so it survives being stored as a fraction.
    const QPen pen(QBrush(QColor(10, 20, 30, 128)), 5, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin);
    const QBrush brush(QColor(200, 100, 50, 51), Qt::Dense4Pattern);
    m_window->penToolSet()->setPen(pen);
    m_window->brushToolSet()->setBrush(brush);
    left->setChecked(true);
    right->setChecked(false);

    // Queued before the save command, which does not return until its dialog is answered.
    answerPresetDialog(m_window, QStringLiteral("Bold"));
    QVERIFY(QMetaObject::invokeMethod(m_window, command.toLatin1().constData()));
    QVERIFY(QFileInfo(presetFolder() + QLatin1Char('/') + file).isFile());

    // The tools and both boxes are now set to something else, so the checks below can pass only if
    // the values really come from the file.
    m_window->penToolSet()->setPen(QPen(Qt::green));
    m_window->brushToolSet()->setBrush(QBrush(Qt::yellow));
    left->setChecked(false);
    right->setChecked(true);
    // Added after the preset was saved and then selected, so its changed look below can come only
    // from loading the preset.
    AbstractDrawing *trend = addTrend(m_chart);
    QVERIFY(trend);
    trend->setSelected(true);

    QAction *entry = presetEntry(m_window, QStringLiteral("Bold"));
    QVERIFY(entry);
    entry->trigger();
    // The colours are compared as 8-bit values. Comparing QColor objects directly would also take
    // in their 16-bit components and colour spec, which may differ after a trip through a file.
    QCOMPARE(m_window->drawingPen().color().rgba(), pen.color().rgba());
    QCOMPARE(m_window->drawingPen().width(), 5);
    QCOMPARE(m_window->drawingPen().style(), Qt::DashDotLine);
    QCOMPARE(m_window->drawingBrush().color().rgb(), brush.color().rgb());
    QCOMPARE(m_window->drawingBrush().color().alpha(), 51);
    QCOMPARE(m_window->drawingBrush().style(), Qt::Dense4Pattern);
    QVERIFY(left->isChecked());
    QVERIFY(!right->isChecked());
    QCOMPARE(trend->pen().style(), Qt::DashDotLine);
    QCOMPARE(trend->pen().width(), 5);
    QVERIFY(trend->drawingOptions() & AbstractDrawing::ExtendLeft);
    // Loading has to clear options as well as set them: the right box was ticked just before,
    // while the preset was saved with it off.
    QVERIFY(!(trend->drawingOptions() & AbstractDrawing::ExtendRight));

    // The loaded preset's name is the one proposed next time.
    QTimer::singleShot(0, m_window, [this] {
        auto *dialog = m_window->findChild<SaveStylePresetDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->name(), QStringLiteral("Bold"));
        dialog->reject();
    });
    QVERIFY(QMetaObject::invokeMethod(m_window, "saveStylePresetJson"));
}

void tst_MainWindowDrawing::stylePresetNamesStayInTheFolder()
{
    // A name that already carries the suffix gets no second one.
    answerPresetDialog(m_window, QStringLiteral("Thin.json"));
    // The result says only that the slot was found and called, not that a file was written, so the
    // folder's contents are checked separately.
    QVERIFY(QMetaObject::invokeMethod(m_window, "saveStylePresetJson"));
    QCOMPARE(QDir(presetFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Thin.json")});

    // A name that would leave the folder writes nothing anywhere.
    for (const QString &name : {QStringLiteral("../escaped"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        // The dialog is accepted with the bad name in place, so the refusal must not depend on the
        // user cancelling.
        QTimer::singleShot(0, m_window, [this, name] {
            auto *dialog = m_window->findChild<SaveStylePresetDialog *>();
            QVERIFY(dialog);
            dialog->setName(name);
            dialog->accept();
        });
        QVERIFY(QMetaObject::invokeMethod(m_window, "saveStylePresetJson"));
    }
    QCOMPARE(QDir(presetFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Thin.json")});
    // The preset folder is presets/styles, so "../escaped" would land one level up as
    // presets/escaped.json. Listing the folder alone would miss that.
    QVERIFY(!QFileInfo::exists(m_rig->folders().settingsPath(QStringLiteral("presets")) + "/escaped.json"));
}

void tst_MainWindowDrawing::stylePresetFilesAreChecked_data()
{
    // The first column is the file's raw content; the others say whether the file is accepted and
    // which of its parts survive.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("hasPen");
    QTest::addColumn<bool>("hasBrush");
    QTest::addColumn<int>("extendRight"); // -1 absent
    const QByteArray stroke = R"("stroke":{"color":"#0a141e","opacity":0.5,"style":1,"width":2})";
    const QByteArray fill = R"("fill":{"color":"#c86432","opacity":0.2,"style":1})";
    // Wraps a body in the outer object the parser expects, so each row spells out only what it
    // varies.
    const auto preset = [](const QByteArray &body) { return "{\"stylePreset\":{" + body + "}}"; };
    QTest::newRow("complete") << preset("\"version\":1," + stroke + "," + fill + R"(,"extend":{"extendR":1})")
                              << true << true << true << 1;
    // A wrong or missing version refuses the whole file, even though the stroke in it is sound.
    QTest::newRow("version 2") << preset("\"version\":2," + stroke) << false << false << false << -1;
    QTest::newRow("no version") << preset(stroke) << false << false << false << -1;
    QTest::newRow("not json") << QByteArray("stylePreset=1") << false << false << false << -1;
    QTest::newRow("only extendR 0") << preset(R"("version":1,"extend":{"extendR":0})") << true << false << false << 0;
    // From here on the version is right, so the file is taken and only the faulty part is dropped:
    // taken is true while hasPen or hasBrush is false.
    QTest::newRow("bad colour") << preset(R"("version":1,"stroke":{"color":"nope","opacity":1,"style":1,"width":1})")
                                << true << false << false << -1;
    QTest::newRow("opacity above 1") << preset(R"("version":1,"fill":{"color":"#ffffff","opacity":3,"style":1})")
                                     << true << false << false << -1;
    QTest::newRow("huge width") << preset(R"("version":1,"stroke":{"color":"#ffffff","opacity":1,"style":1,"width":1e9})")
                                << true << false << false << -1;
    QTest::newRow("negative width") << preset(R"("version":1,"stroke":{"color":"#ffffff","opacity":1,"style":1,"width":-2})")
                                    << true << false << false << -1;
    QTest::newRow("pen style out of range")
        << preset(R"("version":1,"stroke":{"color":"#ffffff","opacity":1,"style":99,"width":1})") << true << false << false << -1;
    // Style 24 is Qt::TexturePattern. It is a real brush style, so a check against the enum's
    // known values would not be enough to turn it away.
    QTest::newRow("texture brush") << preset(R"("version":1,"fill":{"color":"#ffffff","opacity":1,"style":24})")
                                   << true << false << false << -1;
    QTest::newRow("stroke not an object") << preset(R"("version":1,"stroke":3)") << true << false << false << -1;
}

// Preset files travel between users: only sound values reach the tools.
void tst_MainWindowDrawing::stylePresetFilesAreChecked()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, taken);
    QFETCH(bool, hasPen);
    QFETCH(bool, hasBrush);
    QFETCH(int, extendRight);
    // Through the window: a file it ignores changes nothing.
    QDir().mkpath(presetFolder());
    QFile file(presetFolder() + QStringLiteral("/Checked.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing flushes the text to disk before the window reads the file.
    file.close();
    auto *right = m_window->findChild<QCheckBox *>(QStringLiteral("extendRightBox"));
    QVERIFY(right);
    // Ticked in advance, so that only a preset carrying extendR 0 can untick it. Both -1 (absent)
    // and 1 must leave it ticked, which is why the check below is just extendRight != 0.
    right->setChecked(true);
    const QPen before = m_window->drawingPen();
    QAction *entry = presetEntry(m_window, QStringLiteral("Checked"));
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(right->isChecked(), extendRight != 0);
    // A dropped or missing stroke must leave the window's pen exactly as it was. A row with a
    // valid stroke is expected to change it, so it is not compared here.
    if (!hasPen)
        QCOMPARE(m_window->drawingPen(), before);

    // The same text goes straight to the parser as well, because the window's controls cannot tell
    // a refused file from an accepted one with nothing usable in it.
    const std::optional<StylePreset> preset = parseStylePresetJson(text);
    QCOMPARE(bool(preset), taken);
    if (!preset)
        return;
    QCOMPARE(bool(preset->pen), hasPen);
    QCOMPARE(bool(preset->brush), hasBrush);
    // No row contains a left extension, so the parser must report it as absent rather than as
    // false.
    QVERIFY(!preset->extendLeft);
    // Folds the optional into the column's number: absent gives -1, false gives 0 and true gives
    // 1.
    QCOMPARE(preset->extendRight ? int(*preset->extendRight) : -1, extendRight);
}

// A TA-Lib study chosen from the Studies menu is saved with the workspace and made again by
// the next window that opens it.
void tst_MainWindowDrawing::taLibStudyFromTheMenuComesBackWithTheWorkspace()
{
    m_rig->answerCharts();
    // The chart may already have study panes, so the test counts from here and expects the new
    // study as the last one.
    const int panes = m_chart->studyPlots().size();
    QVERIFY(mainwindowtest::addStudyFromMenu(m_window, QStringLiteral("RSI")));
    QCOMPARE(m_chart->studyPlots().size(), panes + 1);
    QVERIFY(qobject_cast<TaLibIndicatorPlot *>(m_chart->studyPlots().constLast()));
    // The position is noted while the first window is still open. It is the only way to find the
    // matching chart in the second window, whose charts are new objects.
    const int chartIndex = mainwindowtest::charts(m_window).indexOf(m_chart);
    // Closing is what saves the workspace, and close gives false if the window refuses, so the
    // test stops before it looks for a file that was not written.
    QVERIFY(m_window->close());

    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    // The spy is attached before the window is shown, so the signal cannot be missed, and the
    // charts are read only after it has arrived.
    QSignalSpy loaded(second, &OrvaneMainWindow::workspaceLoaded);
    second->show();
    QTRY_COMPARE(loaded.count(), 1);
    const QList<QTAChartChart *> restored = mainwindowtest::charts(second);
    // Checked first because at() requires a valid index.
    QVERIFY(restored.size() > chartIndex);
    QTAChartChart *chart = restored.at(chartIndex);
    QCOMPARE(chart->studyPlots().size(), panes + 1);
    auto *study = qobject_cast<TaLibIndicatorPlot *>(chart->studyPlots().constLast());
    QVERIFY(study);
    // The pane count and class alone would also fit another TA-Lib study, so the name confirms
    // that RSI itself was restored.
    QCOMPARE(study->indicatorName(), QStringLiteral("RSI"));
}

QTEST_MAIN(tst_MainWindowDrawing)
#include "tst_mainwindowdrawing.moc"
