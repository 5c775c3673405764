// The script study dialog and its inputs model, offscreen: defaults read from the study,
// attributes shown and written back, Restore Defaults, the edit mode's buttons and Apply,
// a study text that defines nothing, one whose entries never finish being read, and files
// whose code crashes or stalls the host that reads them: the dialog says why.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptoptinputmodel.h"
#include "studies/indicatorattributes.h"
#include "scripting/studyhost/studyhost.h"
#include "support/faultystudyhost.h"
#include "support/testtime.h"
#include "widgets/styleeditors/curvestylelisteditwidget.h"

namespace {

// The fixture's uneven counts are deliberate inputs to the tests below. There are three curves but
// two output names, so the third style has no title, and "Shift" carries both a value and a
// default, so a test can tell which wins: the dialog shows "7", not 0. Changing a number here
// breaks the expectations of several tests.
const QString kStudy = QStringLiteral(R"(
    var obj = {
        name: "Bands",
        curves: [{ title: "Upper" }, { title: "Middle" }, { title: "Lower" }],
        outputNames: ["Upper", "Middle"],
        parameters: [{ name: "Period", defaultValue: 14 }, { name: "Deviations", defaultValue: 2.5 },
                     { name: "Shift", value: "7", defaultValue: 0 }],
        help: function () { return "<p>Bands <b>help</b></p>"; }
    };)");

using Dialog = std::unique_ptr<ScriptIndicatorDialog>;

// The dialogs' services: a configuration folder of this run, whose "config.ini" sets the limit.
const AppServices &dialogServices()
{
    // Declared before the services because their initialiser reads its path. Being static, the
    // folder stays until the process ends, so one settings file serves all the tests of this run.
    static QTemporaryDir folder;
    // Built once, on the first call. The tests share this one object, so a key that one of them
    // writes to the settings file is still there for the next unless it is removed again.
    static const AppServices services = [] {
        AppServices made;
        made.settingsFolder = folder.path();
        return made;
    }();
    return services;
}

// The dialogs' reader, as the main window hands one to each.
StudyHost *dialogHost()
{
    // The application owns the host, while this static outlives the application. A QPointer turns
    // null when the host is deleted, so it never dangles, and a later call would make a new host.
    static QPointer<StudyHost> host;
    if (!host)
        host = new StudyHost(QCoreApplication::instance());
    return host;
}

// A dialog whose reading has not answered yet.
Dialog openedDialog(const QString &program = kStudy, const QString &path = QStringLiteral("/cfg/indicators/bands.js"))
{
    // Returns without running the event loop, so the caller can still look at the dialog in its
    // waiting state. Tests that need the study's contents go through dialogOf() instead.
    return std::make_unique<ScriptIndicatorDialog>(dialogServices(), dialogHost(), program, path);
}

// A dialog showing what its reading told.
Dialog dialogOf(const QString &program = kStudy, const QString &path = QStringLiteral("/cfg/indicators/bands.js"))
{
    Dialog dialog = openedDialog(program, path);
    // The wait's lambda captures a plain pointer. Ownership stays with the unique_ptr, which is
    // not handed to the caller until the wait is over.
    ScriptIndicatorDialog *shown = dialog.get();
    // qWaitFor keeps handling events while it polls, which lets the answer arrive. Running out of
    // time gives a warning and not a failure, since this helper is no test function: the dialog is
    // returned still reading, and the caller's own comparisons then fail.
    if (!QTest::qWaitFor([shown] { return !shown->isReading(); }, testsupport::scaledMs(30000)))
        qWarning("the dialog's reading did not answer");
    return dialog;
}

// The values as text, in row order. Turning them into text lets a stored number such as 3.5 and a
// string such as "7" be compared in one list.
QStringList valuesOf(const ScriptIndicatorDialog &dialog)
{
    QStringList values;
    for (int i = 0; i < dialog.optInputModel()->rowCount(); ++i)
        values << dialog.optInputModel()->value(i).toString();
    return values;
}

// Button order and the mnemonic ampersands depend on the platform's style. Both are evened out
// here, so an expected list must be written in alphabetical order and without ampersands.
QStringList buttonTexts(const QDialogButtonBox *box)
{
    QStringList texts;
    for (QAbstractButton *button : box->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

} // namespace

// Each test builds its own dialog and attributes. What they share is the settings file and the
// reader's host, so a test that sets a time limit removes it again, and one that crashes the host
// checks that the next reading works.
class tst_ScriptIndicatorDialog : public QObject
{
    Q_OBJECT

private slots:
    // Files here crash the host that reads them on purpose.
    void initTestCase() { testsupport::useFaultyStudyHost(); }
    void readsTheStudy();
    void showsAtOnceAndWaitsForItsReading();
    void placementFromTheReading_data();
    void placementFromTheReading();
    void okWritesTheDefaults();
    void curveStylesFromTheSwatches();
    void attributesShownAndKept();
    void restoreDefaultsKeepsTheAxis();
    void editModeButtonsAndApply();
    void studyWithoutObject();
    void endlessEntriesStopAtTheLimit_data();
    void endlessEntriesStopAtTheLimit();
    void unreadableFileSaysWhy_data();
    void unreadableFileSaysWhy();
    void modelEditsValuesOnly();
};

void tst_ScriptIndicatorDialog::readsTheStudy()
{
    Dialog dialog = dialogOf();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bands"));
    // toPlainText() drops the markup, so finding "Bands help" without its tags shows that the help
    // was taken as rich text and not displayed literally.
    QVERIFY(dialog->textBrowser()->toPlainText().contains(QStringLiteral("Bands help")));
    QCOMPARE(dialog->curveCount(), 3);
    QCOMPARE(dialog->parameterCount(), 3);
    const QTabWidget *tabs = dialog->form().tabWidget;
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, (QStringList{"Parameters", "View Style", "Axis", "Series", "Help"}));
    QVERIFY(!dialog->form().priceSource->isEnabled());
    // The box is disabled here, yet it must still have a current entry: its data, 0, is what OK
    // later writes as the price source.
    QCOMPARE(dialog->form().priceSource->currentData().toInt(), 0);
    QCOMPARE(buttonTexts(dialog->form().buttonBox), (QStringList{"Cancel", "OK", "Restore Defaults"}));
    const ScriptOptInputModel *model = dialog->optInputModel();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Period"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
}

void tst_ScriptIndicatorDialog::showsAtOnceAndWaitsForItsReading()
{
    // A top level that holds the reader for its whole limit: the dialog is there meanwhile,
    // says what it waits for, and neither OK nor Apply adds a study of unknown inputs.
    QSettings(dialogServices().settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("scripting/timeLimitSeconds"), 1);
    // The loop spins for 600 ms, which is less than the limit of 1 s. The reading therefore
    // succeeds in the end, as the title "Slow" shows, but lasts long enough for the checks of the
    // waiting state to run first.
    Dialog dialog = openedDialog(QStringLiteral("var obj = { name: 'Slow' }; var t = Date.now(); while (Date.now() - t < 600) {}"));
    // Removed as soon as the dialog exists, so that a failing check further down, which leaves the
    // function at once, cannot pass the short limit on to later tests.
    QSettings(dialogServices().settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting/timeLimitSeconds"));
    cxta::IndicatorAttributes attributes;
    dialog->setAttributes(&attributes);
    // Edit mode adds Apply beside OK, so both buttons that could write the attributes are there to
    // be checked while the reading is pending.
    dialog->setEditMode(1);
    QVERIFY(dialog->isReading());
    auto *status = dialog->findChild<QLabel *>(QStringLiteral("readStatus"));
    QVERIFY(status);
    // Until the study's name is known, the label and the title use the last part of the path,
    // "bands.js".
    QCOMPARE(status->text(), QStringLiteral("Reading bands.js…"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("bands.js"));
    // Finds the buttons by role and not by text, so translated or styled labels make no
    // difference. It asks the box anew on each call, before and after the reading.
    const auto acceptButtons = [&dialog] {
        QList<QAbstractButton *> found;
        for (QAbstractButton *button : dialog->form().buttonBox->buttons()) {
            const auto role = dialog->form().buttonBox->buttonRole(button);
            if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole)
                found << button;
        }
        return found;
    };
    // Without this count the loop below would pass on an empty list and prove nothing.
    QCOMPARE(acceptButtons().size(), 2);
    for (QAbstractButton *button : acceptButtons())
        QVERIFY(!button->isEnabled());
    QSignalSpy accepted(dialog.get(), qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    // Called directly because a disabled button would swallow a click: accept() itself has to
    // refuse while the reading is pending. The same spy counts on below, so its later count of 1
    // belongs to the second accept() alone.
    dialog->accept();
    QCOMPARE(accepted.count(), 0);

    // The spy is connected before its wait runs the event loop, so the signal that ends the
    // reading is not missed.
    QSignalSpy applied(dialog.get(), &ScriptIndicatorDialog::readingApplied);
    QVERIFY(applied.wait(testsupport::scaledMs(10000)));
    QVERIFY(!dialog->isReading());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Slow"));
    // The label has to be gone from the dialog's children, not merely hidden: findChild() would
    // still find a hidden one.
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("readStatus")));
    for (QAbstractButton *button : acceptButtons())
        QVERIFY(button->isEnabled());
    dialog->accept();
    QCOMPARE(accepted.count(), 1);
}

// The overlay texts are put into the script unquoted, so each is a JavaScript expression. 'yes'
// arrives as a string that JavaScript counts as true, yet it must not place the study over the
// prices. undefined stands for a study that says nothing about its placement.
void tst_ScriptIndicatorDialog::placementFromTheReading_data()
{
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<bool>("overPrices");

    QTest::newRow("overlay") << "true" << true;
    QTest::newRow("a pane") << "false" << false;
    QTest::newRow("not a boolean") << "'yes'" << false;
    QTest::newRow("none") << "undefined" << false;
}

void tst_ScriptIndicatorDialog::placementFromTheReading()
{
    QFETCH(QString, overlay);
    QFETCH(bool, overPrices);
    Dialog dialog = dialogOf(QStringLiteral("var obj = { name: 'Placed', overlay: %1, curves: [{}] };").arg(overlay));
    QVERIFY(!dialog->isReading());
    QCOMPARE(dialog->overPrices(), overPrices);
}

void tst_ScriptIndicatorDialog::okWritesTheDefaults()
{
    Dialog dialog = dialogOf();
    cxta::IndicatorAttributes attributes;
    dialog->setAttributes(&attributes);
    // accepted is overloaded, so qOverload picks the signal to watch. OK on a new study emits both
    // forms, one with the file's path and one without; Apply in edit mode emits just the second.
    QSignalSpy withPath(dialog.get(), qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    QSignalSpy plain(dialog.get(), qOverload<cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    // Shown first so that the later check for a hidden dialog means something: a dialog that was
    // never shown is not visible either.
    dialog->show();
    dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(withPath.count(), 1);
    QCOMPARE(plain.count(), 1);
    QCOMPARE(withPath.first().at(0).toString(), QStringLiteral("/cfg/indicators/bands.js"));
    // The signal carries the very object given to setAttributes(), filled in place and not copied,
    // so that object must live as long as the dialog may write to it.
    QCOMPARE(withPath.first().at(1).value<cxta::IndicatorAttributes *>(), &attributes);
    QVERIFY(!dialog->isVisible());

    const cxta::IndicatorParameters parameters = attributes.parameters();
    QCOMPARE(parameters.size(), 3);
    // Parameters are keyed by their position as text, "0", "1" and so on, not by their names.
    // Reordering a study's parameters would therefore give stored values to other inputs.
    QCOMPARE(parameters.at(0).first, QStringLiteral("0"));
    QCOMPARE(parameters.at(0).second.toDouble(), 14.0);
    QCOMPARE(parameters.at(1).first, QStringLiteral("1"));
    QCOMPARE(parameters.at(1).second.toDouble(), 2.5);
    // One pen for each of the three curves, though no style was touched: the defaults are written
    // out too.
    QCOMPARE(attributes.pens().size(), 3);
    QCOMPARE(attributes.priceSource(), 0);
    QCOMPARE(attributes.barsOffset(), 0);
}

void tst_ScriptIndicatorDialog::curveStylesFromTheSwatches()
{
    Dialog dialog = dialogOf();
    const QList<CurveStyleInfo> styles = dialog->form().curveStyles->curveStyles();
    QCOMPARE(styles.size(), 3);
    const QStringList colours{"#0094ff", "#ff6a00", "#ff006e"};
    // Titles come from outputNames and not from the curves' own titles. The list has two names, so
    // the third curve gets an empty title although the study calls it "Lower".
    const QStringList titles{"Upper", "Middle", ""};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(styles.at(i).color.name(), colours.at(i));
        QCOMPARE(styles.at(i).lineWidth, 2);
        QCOMPARE(styles.at(i).title, titles.at(i));
    }
}

void tst_ScriptIndicatorDialog::attributesShownAndKept()
{
    Dialog dialog = dialogOf();
    cxta::IndicatorAttributes attributes;
    cxta::IndicatorParameters stored;
    // Key "1" is the second parameter, "Deviations". The other two have nothing stored, so one
    // list can show all three sources: 14 is the default of the first, 3.5 the stored value in
    // place of 2.5, and "7" the third's own value in place of its default 0.
    stored.append(QStringLiteral("1"), 3.5);
    attributes.setParameters(stored);
    // One pen for three curves: the first curve takes its colour and width, and the second must
    // keep its default colour, not repeat this pen or turn blank.
    attributes.setPens({QVariant::fromValue(QPen(QColor("#010203"), 4))});
    attributes.setLevels(QStringLiteral("20,80"));
    attributes.setYMax(QStringLiteral("100"));
    attributes.setBarsOffset(-3);
    attributes.setPriceSource(5);
    dialog->setAttributes(&attributes);

    // A stored value wins, then the entry's own value, then its default.
    QCOMPARE(valuesOf(*dialog), (QStringList{"14", "3.5", "7"}));
    QCOMPARE(dialog->form().curveStyles->curveStyles().at(0).color.name(), QStringLiteral("#010203"));
    QCOMPARE(dialog->form().curveStyles->curveStyles().at(0).lineWidth, 4);
    QCOMPARE(dialog->form().curveStyles->curveStyles().at(1).color.name(), QStringLiteral("#ff6a00"));
    QCOMPARE(dialog->form().levels->text(), QStringLiteral("20,80"));
    QCOMPARE(dialog->form().yMax->text(), QStringLiteral("100"));
    QCOMPARE(dialog->form().barsOffset->value(), -3);
    QCOMPARE(dialog->form().priceSource->currentData().toInt(), 5);

    dialog->form().digits->setText(QStringLiteral("3"));
    // updatedAttributes() writes the form into the object it was given and returns that same
    // object. The digits typed just before are in it after this call.
    QCOMPARE(dialog->updatedAttributes(), &attributes);
    QCOMPARE(attributes.displayDigits(), QStringLiteral("3"));
    QCOMPARE(attributes.priceSource(), 5);
    // Key "2" was not among the stored parameters. It is there now because the inputs shown are
    // written back, including values that came from the study itself.
    QCOMPARE(attributes.parameters().value(QStringLiteral("2")).toString(), QStringLiteral("7"));
}

void tst_ScriptIndicatorDialog::restoreDefaultsKeepsTheAxis()
{
    Dialog dialog = dialogOf();
    cxta::IndicatorAttributes attributes;
    dialog->setAttributes(&attributes);
    // Values are changed in the inputs, a curve style, the bars offset and the lower bound before
    // the reset, so each check below compares against something that really differed from its
    // default.
    dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 30, Qt::EditRole);
    dialog->form().curveStyles->setCurveStyle(0, {QString(), QColor(Qt::black), 5});
    dialog->form().barsOffset->setValue(9);
    dialog->form().yMin->setText(QStringLiteral("-1"));
    dialog->form().buttonBox->button(QDialogButtonBox::RestoreDefaults)->click();

    QCOMPARE(valuesOf(*dialog).at(0), QStringLiteral("14"));
    QCOMPARE(dialog->form().curveStyles->curveStyles().at(0).color.name(), QStringLiteral("#0094ff"));
    QCOMPARE(dialog->form().barsOffset->value(), 0);
    QCOMPARE(dialog->form().priceSource->currentData().toInt(), 0);
    // The lower bound typed by the user survives, while the bars offset set beside it goes back to
    // 0. Restore Defaults must not clear this axis field.
    QCOMPARE(dialog->form().yMin->text(), QStringLiteral("-1"));
}

void tst_ScriptIndicatorDialog::editModeButtonsAndApply()
{
    Dialog dialog = dialogOf();
    cxta::IndicatorAttributes attributes;
    dialog->setAttributes(&attributes);
    dialog->setEditMode(1);
    QDialogButtonBox *box = dialog->form().buttonBox;
    // Edit mode puts Close in the place of Cancel and adds Apply. The box itself stays the same
    // object, so the pointer remains good, but its buttons are looked up again for each click.
    QCOMPARE(buttonTexts(box), (QStringList{"Apply", "Close", "OK", "Restore Defaults"}));
    QCOMPARE(box->button(QDialogButtonBox::Close)->shortcut(), QKeySequence(Qt::Key_Escape));

    QSignalSpy withPath(dialog.get(), qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    QSignalSpy plain(dialog.get(), qOverload<cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    dialog->show();
    dialog->form().levels->setText(QStringLiteral("50"));
    box->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(plain.count(), 1);
    // Apply emits the form without a path and leaves the dialog open. The form with the path must
    // stay silent here.
    QCOMPARE(withPath.count(), 0);
    QCOMPARE(attributes.levels(), QStringLiteral("50"));
    QVERIFY(dialog->isVisible());

    dialog->form().levels->setText(QStringLiteral("60"));
    // Close drops what was typed since the last Apply: the attributes keep "50" though the field
    // says "60", and no second signal goes out.
    box->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(plain.count(), 1);
    QCOMPARE(attributes.levels(), QStringLiteral("50"));

    dialog->setEditMode(0);
    QCOMPARE(buttonTexts(box), (QStringList{"Cancel", "OK", "Restore Defaults"}));
}

void tst_ScriptIndicatorDialog::studyWithoutObject()
{
    // The syntax error keeps the whole text from being run, so not even its first statement takes
    // effect and there is no obj to describe. The path is empty as well, so it offers no file name
    // to show as a title.
    Dialog dialog = dialogOf(QStringLiteral("var nothing = 1; syntax error here"), QString());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("undefined"));
    QCOMPARE(dialog->textBrowser()->toPlainText(), QStringLiteral("undefined"));
    QCOMPARE(dialog->optInputModel()->rowCount(), 0);
    QVERIFY(dialog->form().curveStyles->curveStyles().isEmpty());
    cxta::IndicatorAttributes attributes;
    dialog->setAttributes(&attributes);
    QSignalSpy plain(dialog.get(), qOverload<cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    // OK must still answer for a study that defines nothing. It emits its signal and writes empty
    // lists, with no made-up inputs or pens.
    dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(plain.count(), 1);
    QVERIFY(attributes.parameters().isEmpty());
    QVERIFY(attributes.pens().isEmpty());
    // Without attributes there is nothing to write into.
    Dialog bare = dialogOf();
    QCOMPARE(bare->updatedAttributes(), nullptr);
}

void tst_ScriptIndicatorDialog::endlessEntriesStopAtTheLimit_data()
{
    QTest::addColumn<QString>("entries");
    // Every part of the study the dialog reads after its top level: each one a getter (or a
    // conversion to text) that never returns. Read outside the time limit, each froze the
    // dialog; so did a list of parameters longer than it could read.
    const QString endless = QStringLiteral("get %1() { for (;;) {} }");
    // A getter runs when its property is read, not when the object is made. The top level
    // therefore finishes at once, and the stall comes later, while the dialog's reading asks for
    // the entry.
    QTest::newRow("parameter name") << QStringLiteral("parameters: [{ %1 }]").arg(endless.arg("name"));
    QTest::newRow("parameter default")
        << QStringLiteral("parameters: [{ name: 'a', %1 }]").arg(endless.arg("defaultValue"));
    QTest::newRow("parameter value") << QStringLiteral("parameters: [{ name: 'a', %1 }]").arg(endless.arg("value"));
    // Here the property itself reads at once. It is the conversion of the object to text that
    // never returns.
    QTest::newRow("default's text")
        << QStringLiteral("parameters: [{ name: 'a', defaultValue: { toString: function () { for (;;) {} } } }]");
    QTest::newRow("output name") << QStringLiteral("outputNames: (function () { var n = ['a']; Object.defineProperty("
                                                   "n, 0, { get: function () { for (;;) {} } }); return n; })()");
    // Nothing in this list loops. It has one real entry and a length of 2147483647, so walking it
    // to the end is what would outlast the limit.
    QTest::newRow("many parameters") << QStringLiteral("parameters: (function () { var p = [{ name: 'a' }];"
                                                       " p.length = 2147483647; return p; })()");
}

void tst_ScriptIndicatorDialog::endlessEntriesStopAtTheLimit()
{
    QFETCH(QString, entries);
    QSettings(dialogServices().settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("scripting/timeLimitSeconds"), 0.2);
    // The row's entries come last in the literal. When a row brings its own outputNames, the later
    // of the two equal keys wins in JavaScript, so the plain ['Line'] is replaced and the stalling
    // list is the one read.
    const QString program
        = QStringLiteral("var obj = { name: 'Stuck', curves: [{}], outputNames: ['Line'], %1 };").arg(entries);
    Dialog dialog = dialogOf(program);
    cxta::IndicatorAttributes attributes;
    cxta::IndicatorParameters stored;
    stored.append(QStringLiteral("7"), 1); // not the first entry's: its own value is asked for
    attributes.setParameters(stored);
    dialog->setAttributes(&attributes);
    QSettings(dialogServices().settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting/timeLimitSeconds"));

    // A study that never finishes describing itself defines nothing the dialog can trust.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("undefined"));
    QCOMPARE(dialog->optInputModel()->rowCount(), 0);
    QCOMPARE(dialog->parameterCount(), 0);
    QVERIFY(dialog->form().curveStyles->curveStyles().isEmpty());
    // The object is still returned after a failed reading: having nothing to show is not the same
    // as having no attributes, which gives a null pointer.
    QCOMPARE(dialog->updatedAttributes(), &attributes);
    // The message names the limit in force, 0.2 s, so this also shows that the value written to
    // the settings file was the one used.
    QVERIFY2(dialog->readProblem().contains(QStringLiteral("did not finish within 0.2 s")),
             qPrintable(dialog->readProblem()));
}

void tst_ScriptIndicatorDialog::unreadableFileSaysWhy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<double>("limitSeconds");
    QTest::addColumn<QString>("why");
    // The endless script gets a short limit to keep the test quick. The crashing ones get 5 s, so
    // that the crash and not the limit ends them and the reason given is the right one.
    QTest::newRow("endless top level") << QStringLiteral("for (;;) {}") << 0.2
                                       << QStringLiteral("did not finish within 0.2 s");
    // The reader's host crashes inside the script's call, at the top level or in its help.
    QTest::newRow("top level that crashes")
        << QStringLiteral("Fault.crash();") << 5.0 << QStringLiteral("its script ended the study engine: it crashed");
    // By the time the help runs, obj already has the name "Late". The test still expects the title
    // "undefined", so a reading that breaks off part way must not show the pieces it had.
    QTest::newRow("help that crashes")
        << QStringLiteral("var obj = { name: 'Late', help: function () { Fault.crash(); } };") << 5.0
        << QStringLiteral("its script ended the study engine: it crashed");
}

// The file's code runs in the reader's host: a crash or a stall there gives a dialog that
// says the file could not be read and why, with nothing of the study's in it, and OK still
// answers. The next dialog is read by a host of its own again.
void tst_ScriptIndicatorDialog::unreadableFileSaysWhy()
{
    QFETCH(QString, program);
    QFETCH(double, limitSeconds);
    QFETCH(QString, why);
    QSettings(dialogServices().settingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("scripting/timeLimitSeconds"), limitSeconds);
    Dialog dialog = dialogOf(program);
    QSettings(dialogServices().settingsFile(), QSettings::IniFormat).remove(QStringLiteral("scripting/timeLimitSeconds"));

    QCOMPARE(dialog->windowTitle(), QStringLiteral("undefined"));
    QVERIFY2(dialog->readProblem().startsWith(QStringLiteral("The study file could not be read: "))
                 && dialog->readProblem().contains(why),
             qPrintable(dialog->readProblem()));
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("readProblem"));
    QVERIFY(label);
    QCOMPARE(label->text(), dialog->readProblem());
    QCOMPARE(dialog->optInputModel()->rowCount(), 0);
    QVERIFY(dialog->form().curveStyles->curveStyles().isEmpty());
    cxta::IndicatorAttributes attributes;
    dialog->setAttributes(&attributes);
    QSignalSpy accepted(dialog.get(), qOverload<QString, cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
    // Unlike during a pending reading, OK works after a failed one and emits once: the dialog is
    // no longer waiting for anything.
    dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(accepted.count(), 1);

    // dialogHost() hands over the same StudyHost object as before, so a full reading here shows
    // that it recovers from the crash or stall. The problem label must be absent, since it belongs
    // to a failed reading.
    Dialog next = dialogOf();
    QCOMPARE(next->windowTitle(), QStringLiteral("Bands"));
    QVERIFY(next->readProblem().isEmpty());
    QVERIFY(!next->findChild<QLabel *>(QStringLiteral("readProblem")));
}

void tst_ScriptIndicatorDialog::modelEditsValuesOnly()
{
    ScriptOptInputModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addParameter(QStringLiteral("Period"), QStringLiteral("14"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.columnCount(), 2);
    // Under a valid parent the count must be 0. This is a flat table, and a model that gave its
    // rows again for each cell would look like an endless tree to a view.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Period"));
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The index points at the name column, yet the value is what changes: setData() goes by the
    // row, so "Period" stays and value(0) becomes 21. The flags checked above are what keep a view
    // from opening an editor on the name.
    QVERIFY(model.setData(model.index(0, 0), 21, Qt::EditRole));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Period"));
    QCOMPARE(model.value(0), QVariant(21));
    QCOMPARE(changed.count(), 1);
    // Roles other than editing are refused with false; a write under the display role must not
    // pass for an edit.
    QVERIFY(!model.setData(model.index(0, 1), 5, Qt::DisplayRole));
}

// The dialogs are widgets, so the test needs a full QApplication, which this macro creates in a
// build with Qt Widgets. That application is also the parent dialogHost() gives its host, so the
// host is deleted with it.
QTEST_MAIN(tst_ScriptIndicatorDialog)
#include "tst_scriptindicatordialog.moc"
