// The chart properties dialog against a real chart window: every control shows the chart's
// value, applies a change at once, and follows changes made to the chart elsewhere. Also the
// chart's own entries that open it and that export the chart as an image.

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "chart/dialogs/qtacharteditdialog.h"
#include "chart/dialogs/timezonesitemmodel.h"
#include "chart/imageexport/qtachartexportimage.h"
#include "chartrig.h"
#include "plot/candleplot.h"
#include "plot/pricecurvecontroller.h"
#include "resources/resources.h"
#include "support/testhome.h"

namespace {

// Looks a control up by its object name and type T. Most callers use the result without checking
// it, so the warning is what names the missing control in the test log.
template <typename T>
T *child(QObject *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

} // namespace

class TestChartEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleFollowsPage();
    void checkBoxesApplyAndFollow_data();
    void checkBoxesApplyAndFollow();
    void marginsArePercentOfFractions();
    void chartTypeOutsideListShowsNone();
    void timeZoneButtonsAndIds();
    void axisFontsChooseAndReset();
    void twoDialogsStayInStep();
    void zoneModelListsIds();
    void editChartOpensOneDialogPerCall();
    void exportEntryWritesChosenFile_data();
    void exportEntryWritesChosenFile();

private:
    // The save-file dialog keeps its history in the per-user settings.
    std::unique_ptr<TestHome> m_home;
};

// QtTest runs this once, before the first test. The home is kept in a member and not in a local,
// so it lasts for all the tests below.
void TestChartEditDialog::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    orvane::initResources();
}

void TestChartEditDialog::titleFollowsPage()
{
    charttest::ChartRig rig;
    auto *dialog = new QtaChartEditDialog(rig.chart.get());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Chart Properties"));
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    QCOMPARE(tabs->count(), 5);
    // Listed in tab order, so the loop can use one number both as tab index and as index into the
    // titles.
    const QStringList titles = {"Data", "Chart Properties", "Style", "Timezone", "Scaling"};
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCOMPARE(dialog->windowTitle(), titles.at(page));
    }
    tabs->setCurrentIndex(1);
    // The numbers setCurrentPage() takes are not tab indexes: 2 gives the "Chart Properties" page,
    // which is tab 1, and 0 gives "Timezone", which is tab 3.
    dialog->setCurrentPage(2);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Chart Properties"));
    dialog->setCurrentPage(0);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Timezone"));
}

void TestChartEditDialog::checkBoxesApplyAndFollow_data()
{
    QTest::addColumn<QString>("control");
    // The part before the dot picks the object, the part after it the Qt property. Entries ending
    // in "()" and pane.axisScaleType are compared as whole strings in read() and go through a
    // getter instead.
    QTest::addColumn<QString>("property"); // read from the chart ("chart."), pane ("pane.") or price line
    for (const char *name : {"showGrid", "showSessionBreaks", "showLegend", "showWatermark", "showCountdown",
                             "showStudiesTabbed"})
        QTest::newRow(name) << name << QStringLiteral("chart.%1").arg(QLatin1String(name));
    QTest::newRow("showToolbar") << "showToolbar" << "chart.showToolbar()";
    QTest::newRow("includeWeekendData") << "includeWeekendData" << "chart.includeWeekendData()";
    QTest::newRow("showDataTips") << "showDataTips" << "chart.showDataTips()";
    QTest::newRow("autoScale") << "autoScale" << "pane.autoScale";
    QTest::newRow("ensureLastVisible") << "ensureLastVisible" << "pane.ensureLastVisible";
    QTest::newRow("shift") << "shift" << "pane.chartShiftEnabled";
    QTest::newRow("logScale") << "logScale" << "pane.axisScaleType";
    QTest::newRow("showPriceLine") << "showPriceLine" << "line.showPriceLine";
}

// Runs once for each row and tests both directions: a click on the box must reach the chart, and a
// change on the chart must reach the box. All checks compare with the starting value, so a row
// needs no knowledge of the default.
void TestChartEditDialog::checkBoxesApplyAndFollow()
{
    QFETCH(QString, control);
    QFETCH(QString, property);
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    CandlePlot *pane = chart->pricePlot();
    auto *line = chart->priceCurveController();
    QVERIFY(line);

    // Reads the tested value from the chart itself, never from the dialog, so it can confirm what
    // a click did. "pane.autoScale", for example, falls through the special cases, is cut to
    // "autoScale" and is read from the price pane.
    const auto read = [&]() -> bool {
        if (property == QLatin1String("chart.showToolbar()"))
            return chart->showToolbar();
        if (property == QLatin1String("chart.includeWeekendData()"))
            return chart->includeWeekendData();
        if (property == QLatin1String("chart.showDataTips()"))
            return int(chart->showDataTips()) != 0;
        // The scale type is not a yes/no value, so the box counts as checked when the type is
        // logarithmic.
        if (property == QLatin1String("pane.axisScaleType"))
            return pane->axisScaleType() == Orvane::Logarithmic;
        const QString name = property.section(QLatin1Char('.'), 1);
        QObject *source = property.startsWith(QLatin1String("chart.")) ? static_cast<QObject *>(chart)
                        : property.startsWith(QLatin1String("pane.")) ? static_cast<QObject *>(pane) : line;
        // An unknown property name gives an invalid QVariant, which reads as false before and
        // after a click, so a misspelt row fails at the first click's check.
        return source->property(qPrintable(name)).toBool();
    };

    auto *dialog = new QtaChartEditDialog(chart);
    auto *box = child<QCheckBox>(dialog, qPrintable(control));
    QVERIFY(box);
    const bool start = read();
    QCOMPARE(box->isChecked(), start);

    // Two clicks test switching both ways and leave the chart at its starting value, which the
    // step from the chart's side below relies on when it sets the opposite.
    box->click();
    QCOMPARE(read(), !start);
    box->click();
    QCOMPARE(read(), start);

    // Changed on the chart elsewhere: the dialog follows (the data tips through the mode).
    if (control == QLatin1String("showDataTips"))
        chart->setShowDataTips(start ? VisibilityMode(0) : VisibilityMode(2));
    else if (control == QLatin1String("logScale"))
        pane->setAxisScaleType(start ? Orvane::Linear : Orvane::Logarithmic);
    else if (control == QLatin1String("showToolbar"))
        chart->setShowToolbar(!start);
    else if (control == QLatin1String("includeWeekendData"))
        chart->setIncludeWeekendData(!start);
    else {
        const QString name = property.section(QLatin1Char('.'), 1);
        QObject *source = property.startsWith(QLatin1String("chart.")) ? static_cast<QObject *>(chart)
                        : property.startsWith(QLatin1String("pane.")) ? static_cast<QObject *>(pane) : line;
        // setProperty() returns false when the class declares no such property, so a wrong name
        // stops the test here.
        QVERIFY(source->setProperty(qPrintable(name), !start));
    }
    // The chart is checked before the box. If this line fails, the change never reached the chart;
    // if only the next one fails, the dialog did not follow.
    QCOMPARE(read(), !start);
    QCOMPARE(box->isChecked(), !start);
}

// The spin boxes show whole percent while the pane keeps fractions: 30 in the box is 0.3 on the
// pane, and 7 is 0.07.
void TestChartEditDialog::marginsArePercentOfFractions()
{
    charttest::ChartRig rig;
    CandlePlot *pane = rig.chart->pricePlot();
    auto *dialog = new QtaChartEditDialog(rig.chart.get());
    auto *top = child<QSpinBox>(dialog, "topMargin");
    auto *bottom = child<QSpinBox>(dialog, "bottomMargin");
    QCOMPARE(top->maximum(), 30);

    top->setValue(30);
    QCOMPARE(pane->marginTop(), 0.3f);
    bottom->setValue(7);
    QCOMPARE(pane->marginBottom(), 0.07f);

    // 0.125 is 12.5 percent and shows as 13, while 0.124 below shows as 12. If showing the value
    // also applied it, the pane would end up at 0.13, and merely opening the dialog could change a
    // chart.
    pane->setMarginTop(0.125f);
    QCOMPARE(top->value(), 13);
    // Shown, not written back rounded.
    QCOMPARE(pane->marginTop(), 0.125f);
    pane->setMarginTop(0.124f);
    QCOMPARE(top->value(), 12);
    QCOMPARE(pane->marginTop(), 0.124f);

    auto *useMargins = child<QGroupBox>(dialog, "scalingRangeMargins");
    const bool used = pane->useMargins();
    QCOMPARE(useMargins->isChecked(), used);
    useMargins->setChecked(!used);
    QCOMPARE(pane->useMargins(), !used);

    // Unlike the top and bottom margins, this box holds the chart shift amount itself: 17 in the
    // box is 17 on the pane, with no percent conversion.
    child<QSpinBox>(dialog, "marginRight")->setValue(17);
    QCOMPARE(pane->chartShiftAmount(), 17);
    pane->setChartShiftAmount(5);
    QCOMPARE(child<QSpinBox>(dialog, "marginRight")->value(), 5);
}

void TestChartEditDialog::chartTypeOutsideListShowsNone()
{
    charttest::ChartRig rig;
    CandlePlot *pane = rig.chart->pricePlot();
    // Set before the dialog is built, so this tests how the list is first filled. Type 19 has no
    // entry among the 15, and the list must show no selection instead of a wrong one.
    pane->setChartType(19);
    auto *dialog = new QtaChartEditDialog(rig.chart.get());
    auto *types = child<QComboBox>(dialog, "chartType");
    QCOMPARE(types->count(), 15);
    QCOMPARE(types->currentIndex(), -1);
    // The row is found by its text because rows and chart type numbers are separate things:
    // "Heikin-Ashi" stands for type 9 and "Line" for type 3.
    types->setCurrentIndex(types->findText(QStringLiteral("Heikin-Ashi")));
    QCOMPARE(pane->chartType(), 9);
    pane->setChartType(3);
    QCOMPARE(types->currentText(), QStringLiteral("Line"));

    auto *open = child<QComboBox>(dialog, "candleOpenPrice");
    QCOMPARE(open->count(), 2);
    open->setCurrentIndex(1);
    QCOMPARE(int(rig.chart->openPriceCandlesMode()), 1);
    open->setCurrentIndex(0);
    QCOMPARE(int(rig.chart->openPriceCandlesMode()), 0);
}

// As checked here, mode 0 is local time, 2 the exchange's zone and 3 a zone chosen by id. The id
// list is enabled only while the "other" button is checked.
void TestChartEditDialog::timeZoneButtonsAndIds()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    chart->setTimeZone("UTC");
    auto *dialog = new QtaChartEditDialog(chart);
    QVERIFY(child<QRadioButton>(dialog, "utcTimezone")->isChecked());
    auto *ids = child<QComboBox>(dialog, "otherTimezoneId");
    QVERIFY(!ids->isEnabled());
    // Choosing the row in code does not emit textActivated, which Qt keeps for the user's own
    // choice. The id is therefore only prepared here, and the click on "other" below is what
    // brings it to the chart.
    ids->setCurrentIndex(ids->findText(QStringLiteral("Europe/Berlin")));
    // findText() gives -1 for an id that is not listed; without this check the failure would show
    // up later as a wrong zone on the chart.
    QVERIFY(ids->currentIndex() >= 0);

    child<QRadioButton>(dialog, "otherTimezone")->click();
    QVERIFY(ids->isEnabled());
    QCOMPARE(int(chart->timeZoneMode()), 3);
    QCOMPARE(chart->timeZoneId(), QByteArray("Europe/Berlin"));

    child<QRadioButton>(dialog, "localTimezone")->click();
    QCOMPARE(int(chart->timeZoneMode()), 0);
    QVERIFY(!ids->isEnabled());
    // Picking an id while "Local" is checked changes nothing.
    emit ids->textActivated(QStringLiteral("Asia/Tokyo"));
    QCOMPARE(int(chart->timeZoneMode()), 0);

    child<QRadioButton>(dialog, "exchangeTimezone")->click();
    QCOMPARE(int(chart->timeZoneMode()), 2);
}

void TestChartEditDialog::axisFontsChooseAndReset()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    // Axis 1 is Qwt's right axis, which carries the values, and axis 2 is the bottom axis with the
    // times. The font is changed before the dialog opens, so the button must show the chart's font
    // and not a default.
    QFont big = chart->axisFont(1);
    big.setPointSize(17);
    chart->setAxisFont(1, big);
    auto *dialog = new QtaChartEditDialog(chart);
    auto *valueFont = child<QPushButton>(dialog, "yAxisFont");
    QCOMPARE(valueFont->text(), big.toString());

    valueFont->click();
    QPointer<QFontDialog> chooser = dialog->findChild<QFontDialog *>();
    QVERIFY(chooser);
    QVERIFY(chooser->testOption(QFontDialog::DontUseNativeDialog));
    QCOMPARE(chooser->currentFont().pointSize(), 17);
    chooser->reject(); // closed without choosing: nothing changes
    QCOMPARE(chart->axisFont(1).pointSize(), 17);
    // The chooser is deleted some time after it closes, so the check runs the event loop until the
    // pointer clears. The old chooser has to be gone before the next click, or findChild() below
    // could return it instead of the new one.
    QTRY_VERIFY(!chooser);

    valueFont->click();
    chooser = dialog->findChild<QFontDialog *>();
    QFont chosen = big;
    chosen.setPointSize(12);
    chooser->setCurrentFont(chosen);
    chooser->accept();
    QCOMPARE(chart->axisFont(1).pointSize(), 12);
    QCOMPARE(valueFont->text(), chart->axisFont(1).toString());

    child<QToolButton>(dialog, "resetTimeScaleFont")->click();
    QCOMPARE(chart->axisFont(2), QtaChartEditDialog::defaultAxisFont());
    QCOMPARE(child<QPushButton>(dialog, "timeScaleFont")->text(), QtaChartEditDialog::defaultAxisFont().toString());
    child<QToolButton>(dialog, "resetValueScaleFont")->click();
    QCOMPARE(chart->axisFont(1).pointSize(), 10);
}

void TestChartEditDialog::twoDialogsStayInStep()
{
    charttest::ChartRig rig;
    auto *first = new QtaChartEditDialog(rig.chart.get());
    auto *second = new QtaChartEditDialog(rig.chart.get());
    auto *grid = child<QCheckBox>(first, "showGrid");
    grid->click();
    QCOMPARE(child<QCheckBox>(second, "showGrid")->isChecked(), grid->isChecked());
    child<QSpinBox>(second, "topMargin")->setValue(20);
    QCOMPARE(child<QSpinBox>(first, "topMargin")->value(), 20);
    // Read before the delete, because the check box belongs to the first dialog and goes with it.
    const bool shown = grid->isChecked();
    delete first; // takes its check box with it
    rig.chart->setShowGrid(!shown); // the closed dialog's bindings are gone
    QCOMPARE(child<QCheckBox>(second, "showGrid")->isChecked(), rig.chart->showGrid());
}

// The model is empty until reload() is called. It then answers the display role with the zone id
// as a QByteArray, and gives an invalid value for the edit role and for a row past the end.
void TestChartEditDialog::zoneModelListsIds()
{
    AvailableTimeZonesItemModel model;
    QCOMPARE(model.rowCount(), 0);
    model.reload();
    QCOMPARE(model.rowCount(), QTimeZone::availableTimeZoneIds().size());
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toByteArray(), QTimeZone::availableTimeZoneIds().first());
    QVERIFY(!model.data(model.index(0), Qt::EditRole).isValid());
    QVERIFY(!model.data(model.index(model.rowCount()), Qt::DisplayRole).isValid());
}

void TestChartEditDialog::editChartOpensOneDialogPerCall()
{
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    // Called by name through the meta-object, as the slot is not called directly here;
    // invokeMethod() returns false if no such slot exists.
    QVERIFY(QMetaObject::invokeMethod(chart, "onEditChart"));
    const QList<QtaChartEditDialog *> opened = chart->findChildren<QtaChartEditDialog *>();
    QCOMPARE(opened.size(), 1);
    // A QPointer clears itself when the dialog is destroyed, which the end of the test uses to
    // tell a deleted dialog from one that is only hidden.
    QPointer<QtaChartEditDialog> first = opened.first();
    QCOMPARE(first->parentWidget(), chart);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(child<QTabWidget>(first, "tabWidget")->currentIndex(), 1);
    // Bound to this chart's price line, not only to the chart.
    auto *priceLine = child<QCheckBox>(first, "showPriceLine");
    const bool shown = chart->priceCurveController()->showPriceLine();
    priceLine->click();
    QCOMPARE(chart->priceCurveController()->showPriceLine(), !shown);

    QVERIFY(QMetaObject::invokeMethod(chart, "onEditChart"));
    QCOMPARE(chart->findChildren<QtaChartEditDialog *>().size(), 2);

    // The list is a copy taken before the loop starts, so closing dialogs does not disturb the
    // walk over it.
    for (QtaChartEditDialog *dialog : chart->findChildren<QtaChartEditDialog *>())
        QVERIFY(dialog->close());
    // A closed dialog is deleted through a posted event. No event loop runs at this point, so the
    // event is delivered by hand; without this the dialogs would still be found as children of the
    // chart.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(chart->findChildren<QtaChartEditDialog *>().isEmpty());
}

void TestChartEditDialog::exportEntryWritesChosenFile_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("file chosen") << true;
    QTest::newRow("cancelled") << false;
}

// trigger() returns only after the file dialog is answered, so the answer has to come from a timer
// that fires while the dialog is open. Both rows check the file on disk and that the export object
// is gone afterwards.
void TestChartEditDialog::exportEntryWritesChosenFile()
{
    QFETCH(bool, accept);
    charttest::ChartRig rig;
    QTAChartChart *chart = rig.chart.get();
    QAction *entry = nullptr;
    for (QAction *action : chart->findChildren<QAction *>()) {
        if (action->text() == QLatin1String("Export as Image..."))
            entry = action;
    }
    QVERIFY(entry);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    bool answered = false;
    QTimer answer;
    answer.setInterval(10);
    // Fires every 10 ms and does nothing until a file dialog is the active modal widget, so the
    // test does not depend on how long the dialog takes to open.
    connect(&answer, &QTimer::timeout, this, [&]() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is answered, so that a later tick cannot answer it a second
        // time.
        answer.stop();
        answered = true;
        if (accept) {
            // Typed as a user would: selectFile() leaves a focused name field alone.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(path);
            static_cast<QDialog *>(dialog)->accept(); // public there, protected on the file dialog
        } else {
            dialog->reject();
        }
    });
    answer.start();
    entry->trigger();
    // Without this check the cancelled row would also pass if no dialog had opened, since no file
    // is expected there.
    QVERIFY(answered);

    // Accepting must create the file and cancelling must not, so one comparison covers both rows.
    // The exported image has the same size as the chart widget.
    QCOMPARE(QFileInfo::exists(path), accept);
    if (accept)
        QCOMPARE(QImage(path).size(), chart->size());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(chart->findChildren<QtaChartExportImage *>().isEmpty());
}

QTEST_MAIN(TestChartEditDialog)
#include "tst_charteditdialog.moc"
