// The study browser ("Insert Study") and the study attributes dialog, offscreen: the tree and
// its filter, choosing a function, the dialog's rows and defaults, what OK and Apply write and
// emit, and the optional-input table behind it.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeView>
#include <QtTest>

#include <memory>

#include "widgets/lineedit.h"
#include "widgets/styleeditors/curvestylelisteditwidget.h"
#include "studies/indicatorattributes.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "studies/talib/studydialog.h"
#include "studies/talib/tacustominfo.h"
#include "studies/talib/tafunctreemodel.h"
#include "studies/talib/talib.h"
#include "studies/talib/taoptinputmodel.h"

// Lets the pointer travel in a QVariant, which value<>() in goneAttributesGiveNull() needs. It
// must stand at global scope and before the first such use.
Q_DECLARE_METATYPE(cxta::IndicatorAttributes *)

namespace {

// Every visible function row as "group/function".
QStringList visibleFunctions(const QTreeView *tree)
{
    // Walks the model the view shows, so rows taken out by the filter are missing here. A function
    // in a collapsed group is still listed, but with a leading '-', for example "-Overlap
    // Studies/SMA"; comparing with the plain name therefore also checks that the group is
    // expanded.
    QStringList rows;
    const QAbstractItemModel *model = tree->model();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        for (int f = 0; f < model->rowCount(group); ++f) {
            rows << group.data().toString() + QLatin1Char('/') + model->index(f, 0, group).data().toString();
            if (!tree->isExpanded(group))
                rows.last().prepend(QLatin1Char('-'));
        }
    }
    return rows;
}

// One entry per curve, colour and line width, for example "#0094FF 2". QColor::name() gives lower
// case letters, hence the conversion.
QStringList curveColors(const IndicatorParameterDialog &dialog)
{
    QStringList colors;
    for (const CurveStyleInfo &style : dialog.curveStyleEditor()->curveStyles())
        colors << QStringLiteral("%1 %2").arg(style.color.name().toUpper()).arg(style.lineWidth);
    return colors;
}

// Column 1 of the table holds the values, column 0 the names of the inputs.
QVariant value(const IndicatorParameterDialog &dialog, int row)
{
    return dialog.optInputModel()->index(row, 1).data(Qt::EditRole);
}

} // namespace

// The test functions keep no state in the class: each builds its own dialog or model, so they may
// run alone or in any order. Only initTestCase() has to come first, which Qt Test sees to.
class TestStudyDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void treeFollowsTheTable();
    void filterKeepsMatchingFunctions_data();
    void filterKeepsMatchingFunctions();
    void choosingAFunction();
    void keysMoveIntoTheTree();
    void optInputModel();
    void dialogRowsAndDefaults();
    void okWritesAndEmitsBothSignals();
    void attributesFillTheControls();
    void restoreDefaultsKeepsTheTexts();
    void editModeAppliesAndStaysOpen();
    void goneAttributesGiveNull();
};

void TestStudyDialogs::initTestCase()
{
    // QSignalSpy finds the type of an argument by the name in the signal's normalised signature,
    // so the text has no space before the star. Without the registration the spies on accepted
    // could not record the pointer.
    qRegisterMetaType<cxta::IndicatorAttributes *>("cxta::IndicatorAttributes*");
}

// Walks both levels of the tree and counts the functions, then compares that count with what the
// library enumerates, so a function dropped or listed twice by the grouping changes the result.
void TestStudyDialogs::treeFollowsTheTable()
{
    TALib library;
    TAFuncTreeModel model;
    model.setTALib(&library);
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Overlap Studies"));
    QCOMPARE(model.index(0, 0, model.index(0, 0)).data().toString(), QStringLiteral("ACCBANDS"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    int functions = 0;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        // A missing function info is what tells a group row from a function row. Groups also have
        // an empty description, and functions have no children, so the tree ends at the second
        // level.
        QVERIFY(!model.funcInfo(group));
        QCOMPARE(model.index(g, 1).data().toString(), QString());
        for (int f = 0; f < model.rowCount(group); ++f) {
            const QModelIndex function = model.index(f, 0, group);
            QCOMPARE(model.parent(function), group);
            QCOMPARE(model.rowCount(function), 0);
            QVERIFY(model.funcInfo(function));
            if (function.data().toString() == QLatin1String("SMA")) {
                QCOMPARE(group.data().toString(), QStringLiteral("Overlap Studies"));
                QCOMPARE(model.index(f, 1, group).data().toString(), QStringLiteral("Simple Moving Average"));
            }
            ++functions;
        }
    }
    TALib counter;
    int enumerated = 0;
    // The receiver of funcEnumerated owns the info it is given and has to delete it. The signals
    // arrive during enumFunctions(), so the count is complete when that call returns.
    connect(&counter, &TALib::funcEnumerated, this, [&](TAFuncInfo *info) { ++enumerated; delete info; });
    counter.enumFunctions();
    QCOMPARE(functions, enumerated);
}

void TestStudyDialogs::filterKeepsMatchingFunctions_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("includes");
    QTest::addColumn<QStringList>("excludes");

    // The filter looks at the descriptions too: "SMA" does not contain the word, but "Simple
    // Moving Average" does.
    QTest::newRow("moving") << "MOVING"
                            << QStringList{"Overlap Studies/SMA", "Overlap Studies/EMA",
                                           "Momentum Indicators/MACD"}
                            << QStringList{"Momentum Indicators/RSI", "Math Transform/ACOS"};
    QTest::newRow("lower case") << "moving" << QStringList{"Overlap Studies/SMA"} << QStringList{"Momentum Indicators/RSI"};
    // "Cycle" names a group whose functions do not say it: the group goes.
    QTest::newRow("group name only") << "Cycle Indicators" << QStringList() << QStringList{"Cycle Indicators/HT_DCPERIOD"};
    // The text is used as a regular expression: ^ ties "CDL" to the start of the name, and .* may
    // match nothing, as it does in CDLENGULFING.
    QTest::newRow("pattern") << "^CDL.*ENGULF" << QStringList{"Pattern Recognition/CDLENGULFING"}
                             << QStringList{"Overlap Studies/SMA"};
}

void TestStudyDialogs::filterKeepsMatchingFunctions()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, includes);
    QFETCH(QStringList, excludes);

    StudyDialog dialog;
    // The full count, taken before any filter. The lower bound guards the checks that follow: in
    // an empty tree every excluded row would be missing as well.
    const int all = visibleFunctions(dialog.treeView()).size();
    QVERIFY(all > 150);
    // Typed key by key, so the filter also runs on every unfinished text. The rows are read right
    // after the last key, without waiting for an event loop, so a delayed filter would fail here.
    QTest::keyClicks(dialog.filterEdit(), filter);
    const QStringList rows = visibleFunctions(dialog.treeView());
    for (const QString &row : includes)
        QVERIFY2(rows.contains(row), qPrintable(row));
    for (const QString &row : excludes)
        QVERIFY2(!rows.contains(row), qPrintable(row));
    // Needed for the row without includes, and against a filter that lets nearly everything
    // through: some function has to go.
    QVERIFY(rows.size() < all);
    // No group without a function is left, and everything shown is expanded.
    for (int g = 0; g < dialog.treeView()->model()->rowCount(); ++g)
        QVERIFY(dialog.treeView()->model()->rowCount(dialog.treeView()->model()->index(g, 0)) > 0);
    for (const QString &row : rows)
        QVERIFY2(!row.startsWith(QLatin1Char('-')), qPrintable(row));

    // Emptying the field must bring every function back, including those of groups that had
    // vanished as a whole.
    dialog.filterEdit()->clear();
    QCOMPARE(visibleFunctions(dialog.treeView()).size(), all);
}

// Takes one dialog through its cases in a fixed order. The cases that choose nothing come first,
// since a successful choice closes the dialog.
void TestStudyDialogs::choosingAFunction()
{
    StudyDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Insert Study"));
    QCOMPARE(dialog.sizeHint(), QSize(600, 450));
    QCOMPARE(dialog.filterEdit()->placeholderText(), QStringLiteral("Filter studies"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy chosen(&dialog, &StudyDialog::indicatorSelected);

    // An invalid pattern empties the tree; Enter and Apply then choose nothing.
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("("));
    QCOMPARE(dialog.treeView()->model()->rowCount(), 0);
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Return);
    dialog.buttonBox()->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(dialog.isVisible());

    // Activating a group row chooses nothing either.
    dialog.filterEdit()->clear();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("Simple Moving"));
    const QModelIndex group = dialog.treeView()->model()->index(0, 0);
    // Emits the view's signal directly, because whether one click or two activate a row depends on
    // the platform's style.
    emit dialog.treeView()->activated(group);
    QCOMPARE(chosen.count(), 0);

    // Enter with nothing selected takes the top group's first function.
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Return);
    // Exactly one signal: Enter in a line edit can also press a dialog's default button, and that
    // must not choose a second time.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("SMA"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestStudyDialogs::keysMoveIntoTheTree()
{
    StudyDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.filterEdit()->setFocus();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("rsi"));
    // Up must leave the focus in the filter field, which the Backspace then proves by shortening
    // "rsi" to "rs". Only Down goes over to the tree.
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Up);
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Backspace);
    QCOMPARE(dialog.filterEdit()->text(), QStringLiteral("rs"));
    // QWidget::focusWidget() reports the focus child within the dialog and does not depend on the
    // window being active, which makes it usable offscreen. The cast gives both sides of the
    // comparison one type.
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget *>(dialog.filterEdit()));
    QTest::keyClick(dialog.filterEdit(), Qt::Key_Down);
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget *>(dialog.treeView()));
    // Down makes the top visible row current. Two invalid indexes would also be equal, so the next
    // check is needed to show that there is a row.
    QCOMPARE(dialog.treeView()->currentIndex(), dialog.treeView()->indexAt(QPoint(0, 0)));
    QVERIFY(dialog.treeView()->currentIndex().isValid());
}

void TestStudyDialogs::optInputModel()
{
    TALib library;
    // functionInfo() leaves its result to the caller, hence the unique_ptr.
    std::unique_ptr<TAFuncInfo> ma(library.functionInfo(QStringLiteral("MA")));
    TAOptInputModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // An empty list must not announce an insertion, since a range of no rows is not valid for
    // beginInsertRows(). The two inputs of MA then have to arrive in one insertion, not one each.
    model.appendOptInputs({});
    QCOMPARE(inserted.count(), 0);
    model.appendOptInputs(ma->optInputInfos());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    // The table is flat: a valid parent has no rows. Without this a view or proxy could see the
    // whole table again below each cell.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    ma.reset(); // the rows hold copies of their own

    const QModelIndex period = model.index(0, 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Time Period"));
    QCOMPARE(period.data().type(), QVariant::Int);
    QCOMPARE(period.data(Qt::EditRole), QVariant(30));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(period) & Qt::ItemIsEditable);
    // The tool tip depends on the kind of input: a number shows its range, a choice such as the MA
    // type lists each value with its name.
    QCOMPARE(period.data(Qt::ToolTipRole).toString(), QStringLiteral("Time Period, 1 - 100000"));
    const QString maTypes = model.index(1, 1).data(Qt::ToolTipRole).toString();
    QVERIFY2(maTypes.startsWith(QStringLiteral("MA Type, 0 SMA, 1 EMA, ")), qPrintable(maTypes));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));

    // Stored as given, converted by type when read; no range check.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The text "12" reads back as the int 12. The -5 below is accepted and read back too, although
    // the tool tip names 1 as the lowest value, so a caller cannot rely on the range.
    QVERIFY(model.setData(period, QStringLiteral("12")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(period.data().type(), QVariant::Int);
    QCOMPARE(period.data(), QVariant(12));
    QVERIFY(model.setData(period, -5));
    QCOMPARE(period.data(), QVariant(-5));
    // Only the edit role, the default of setData(), can be written; any attempt through the
    // display role is refused.
    QVERIFY(!model.setData(period, 3, Qt::DisplayRole));
}

void TestStudyDialogs::dialogRowsAndDefaults()
{
    IndicatorParameterDialog dialog(QStringLiteral("MACD"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MACD (Moving Average Convergence/Divergence)"));
    QCOMPARE(dialog.tabWidget()->currentIndex(), 0);
    QCOMPARE(dialog.optInputModel()->rowCount(), 3);
    QCOMPARE(value(dialog, 0).toInt(), 12);
    QCOMPARE(value(dialog, 2).toInt(), 9);
    // Each output of the function gets a curve with the next default colour at width 2. A function
    // with one output, such as RSI, gets the first colour only.
    QCOMPARE(curveColors(dialog), (QStringList{"#0094FF 2", "#FF6A00 2", "#FF006E 2"}));
    QCOMPARE(dialog.curveStyleEditor()->curveStyles().at(1).title, QStringLiteral("outMACDSignal"));
    QCOMPARE(dialog.priceSourceBox()->currentText(), QStringLiteral("Close"));
    QCOMPARE(dialog.priceSourceBox()->count(), 7);
    QCOMPARE(dialog.barsOffsetBox()->minimum(), -200);
    QCOMPARE(dialog.yMaxEdit()->placeholderText(), QStringLiteral("Auto"));
    // A new dialog starts in the OK and Cancel mode; Apply appears only after setButtonMode(1).
    QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Ok)->isDefault());
    QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Cancel));
    QVERIFY(!dialog.buttonBox()->button(QDialogButtonBox::Apply));

    // Without a known function: no rows, and OK emits an empty name.
    IndicatorParameterDialog unknown(QStringLiteral("NOSUCH"));
    QCOMPARE(unknown.optInputModel()->rowCount(), 0);
    QVERIFY(unknown.curveStyleEditor()->curveStyles().isEmpty());
}

void TestStudyDialogs::okWritesAndEmitsBothSignals()
{
    // On the heap because WA_DeleteOnClose makes the dialog delete itself; a local would be
    // destroyed a second time at the end of the test. The QPointer turns null when that happens.
    auto *dialog = new IndicatorParameterDialog(QStringLiteral("MACD"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<IndicatorParameterDialog> alive = dialog;
    auto *attributes = new cxta::IndicatorAttributes;
    // The attributes stay with the caller: the dialog writes to them but does not take them over,
    // so the test frees them.
    std::unique_ptr<cxta::IndicatorAttributes> owned(attributes);
    dialog->setAttributes(attributes);
    dialog->show();

    QStringList order;
    QString name;
    // qOverload picks between the two signals named accepted. Both handlers append to the same
    // list, which fixes the order: name and attributes first, then the attributes alone.
    connect(dialog, qOverload<QString, cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), this,
            [&](const QString &function, cxta::IndicatorAttributes *a) {
                order << QStringLiteral("two");
                name = function;
                QCOMPARE(a, attributes);
            });
    connect(dialog, qOverload<cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), this,
            [&](cxta::IndicatorAttributes *a) {
                order << QStringLiteral("one");
                QCOMPARE(a, attributes);
            });

    dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 5.0);
    dialog->priceSourceBox()->setCurrentIndex(dialog->priceSourceBox()->findText(QStringLiteral("Typical")));
    dialog->barsOffsetBox()->setValue(-4);
    dialog->levelsEdit()->setText(QStringLiteral("0"));
    // Not a number on purpose: the text fields are passed on as typed, without a check.
    dialog->digitsEdit()->setText(QStringLiteral("abc"));
    dialog->yMaxEdit()->setText(QStringLiteral("3"));
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();

    QCOMPARE(order, (QStringList{"two", "one"}));
    QCOMPARE(name, QStringLiteral("MACD"));
    QCOMPARE(attributes->parameters().size(), 3);
    // The parameters are keyed by row number as text. The 5.0 entered above comes back as the int
    // 5, because the value is converted to the type of its input; row 2 was not touched and is
    // written with its default, 9.
    QCOMPARE(attributes->parameters().value(QStringLiteral("0")), QVariant(5));
    QCOMPARE(attributes->parameters().value(QStringLiteral("2")), QVariant(9));
    // The price source is stored as a number, and "Typical" is 5.
    QCOMPARE(attributes->priceSource(), 5);
    QCOMPARE(attributes->barsOffset(), -4);
    QCOMPARE(attributes->levels(), QStringLiteral("0"));
    QCOMPARE(attributes->displayDigits(), QStringLiteral("abc"));
    QCOMPARE(attributes->yMax(), QStringLiteral("3"));
    QCOMPARE(attributes->yMin(), QString());
    QCOMPARE(attributes->pens().size(), 3);
    // Each curve becomes one QPen wrapped in a QVariant, in curve order, so entry 1 carries the
    // second default colour. Cap and join style are part of what OK writes.
    const QPen pen = attributes->pens().at(1).value<QPen>();
    QCOMPARE(pen.color(), QColor(QStringLiteral("#FF6A00")));
    QCOMPARE(pen.width(), 2);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);

    // OK closes the dialog, which then deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing only posts the deletion. The call above carries it out, since this test does not
    // return to an event loop before the check.
    QVERIFY(!alive);
}

void TestStudyDialogs::attributesFillTheControls()
{
    IndicatorParameterDialog dialog(QStringLiteral("MACD"));
    // Declared after the dialog and so destroyed before it, while the dialog still refers to it.
    // That works because the dialog notices when its attributes are gone, as
    // goneAttributesGiveNull() shows.
    cxta::IndicatorAttributes attributes;
    cxta::IndicatorParameters parameters;
    // The keys are the row numbers of the inputs as text, the same ones that OK writes.
    parameters.append(QStringLiteral("0"), QStringLiteral("abc"));
    parameters.append(QStringLiteral("1"), 30.0);
    parameters.append(QStringLiteral("1"), 40.0); // the first pair of a key counts
    attributes.setParameters(parameters);
    // The box has seven entries and none for 9, so the selection falls back to "Close".
    attributes.setPriceSource(9);
    // One pen for three curves: the first turns blue with width 5, the other two keep their
    // defaults.
    attributes.setPens({QVariant::fromValue(QPen(QColor(Qt::blue), 5))});
    attributes.setYMin(QStringLiteral("-1"));
    dialog.setAttributes(&attributes);

    QCOMPARE(value(dialog, 0).toInt(), 12); // not a number: the default
    QCOMPARE(value(dialog, 1).toInt(), 30);
    QCOMPARE(value(dialog, 2).toInt(), 9);  // missing: the default
    QCOMPARE(dialog.priceSourceBox()->currentText(), QStringLiteral("Close"));
    QCOMPARE(curveColors(dialog), (QStringList{"#0000FF 5", "#FF6A00 2", "#FF006E 2"}));
    QCOMPARE(dialog.yMinEdit()->text(), QStringLiteral("-1"));
}

void TestStudyDialogs::restoreDefaultsKeepsTheTexts()
{
    // Every control is given a value other than its default first, so that each one restored, and
    // each one left alone, can be told apart.
    IndicatorParameterDialog dialog(QStringLiteral("RSI"));
    cxta::IndicatorAttributes attributes;
    attributes.setYMax(QStringLiteral("90"));
    attributes.setYMin(QStringLiteral("10"));
    attributes.setLevels(QStringLiteral("70,30"));
    attributes.setDisplayDigits(QStringLiteral("1"));
    attributes.setPriceSource(2);
    attributes.setBarsOffset(3);
    cxta::IndicatorParameters parameters;
    parameters.append(QStringLiteral("0"), 21.0);
    attributes.setParameters(parameters);
    attributes.setPens({QVariant::fromValue(QPen(QColor(Qt::blue), 5))});
    dialog.setAttributes(&attributes);

    // Resets the inputs (21 to 14), the price source, the offset (3 to 0) and the curve, but
    // leaves the four text fields as they were filled from the attributes.
    dialog.buttonBox()->button(QDialogButtonBox::RestoreDefaults)->click();
    QCOMPARE(value(dialog, 0).toInt(), 14);
    QCOMPARE(dialog.priceSourceBox()->currentText(), QStringLiteral("Close"));
    QCOMPARE(dialog.barsOffsetBox()->value(), 0);
    QCOMPARE(curveColors(dialog), (QStringList{"#0094FF 2"}));
    QCOMPARE(dialog.yMaxEdit()->text(), QStringLiteral("90"));
    QCOMPARE(dialog.yMinEdit()->text(), QStringLiteral("10"));
    QCOMPARE(dialog.levelsEdit()->text(), QStringLiteral("70,30"));
    QCOMPARE(dialog.digitsEdit()->text(), QStringLiteral("1"));
}

void TestStudyDialogs::editModeAppliesAndStaysOpen()
{
    IndicatorParameterDialog dialog(QStringLiteral("RSI"));
    cxta::IndicatorAttributes attributes;
    dialog.setAttributes(&attributes);
    // Mode 1 swaps the buttons to Apply and Close. It may be called after setAttributes() and, as
    // the end of this test shows, be switched back later on the same dialog.
    dialog.setButtonMode(1);
    QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Apply));
    QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Close));
    QVERIFY(!dialog.buttonBox()->button(QDialogButtonBox::Cancel));
    dialog.show();

    QSignalSpy applied(&dialog, qOverload<cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted));
    dialog.optInputModel()->setData(dialog.optInputModel()->index(0, 1), 7.0);
    // Apply writes to the attributes and emits like OK does, but leaves the dialog open for
    // further changes.
    dialog.buttonBox()->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(applied.count(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(attributes.parameters().value(QStringLiteral("0")), QVariant(7));

    dialog.optInputModel()->setData(dialog.optInputModel()->index(0, 1), 8.0);
    // Close drops whatever was entered since the last Apply: the 8 stays in the table only, no
    // signal is sent, and the attributes keep the 7.
    dialog.buttonBox()->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(applied.count(), 1);
    QCOMPARE(attributes.parameters().value(QStringLiteral("0")), QVariant(7));

    dialog.setButtonMode(0);
    QVERIFY(dialog.buttonBox()->button(QDialogButtonBox::Cancel));
    QVERIFY(!dialog.buttonBox()->button(QDialogButtonBox::Apply));
}

void TestStudyDialogs::goneAttributesGiveNull()
{
    IndicatorParameterDialog dialog(QStringLiteral("SMA"));
    auto *attributes = new cxta::IndicatorAttributes;
    dialog.setAttributes(attributes);
    // The owner may delete the attributes while the dialog is still open. The dialog then has to
    // give null instead of the old pointer.
    delete attributes;
    QSignalSpy accepted(&dialog, qOverload<cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted));
    QVERIFY(!dialog.updatedAttributes());
    // OK still emits when the attributes are gone, with a null pointer, so a receiver of accepted
    // has to check its argument before using it.
    dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!accepted.first().first().value<cxta::IndicatorAttributes *>());
}

QTEST_MAIN(TestStudyDialogs)
#include "tst_studydialogs.moc"
