// The level list editor and the save dialogs: names that can be typed and names that can
// become files, Clean Up and the order of added rows, the stroke switch, and level presets
// written, listed and loaded in a temporary configuration folder.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

#include "app/facade/appservices.h"
#include "plot/styledlevel.h"
#include "studies/presetname.h"
#include "studies/savepresetdialog.h"
#include "studies/savestylepresetdialog.h"
#include "studies/styledleveleditwidget.h"
#include "studies/styledlevellisteditdialog.h"
#include "studies/styledlevellisteditwidget.h"
#include "studies/studytemplatesavedialog.h"
#include "widgets/styleeditors/strokestyleeditwidget.h"

namespace {

// Drives the level editor and the save dialogs through keystrokes, clicks and menu actions, and
// checks the result in the widgets and in the preset files. The small functions build levels,
// reduce a list to its numbers, find menu entries and answer the name dialog. init() puts a new
// temporary folder into m_services, from which the list dialog gets the place for its presets, so
// a dialog must be built after that. Saving is checked by parsing the written file, loading by
// files the tests write themselves.
StyledLevel level(double value, bool enabled = true, const QColor &color = QColor())
{
    StyledLevel out;
    out.value = value;
    out.enabled = enabled;
    out.color = color;
    out.width = 1.0;
    out.style = Qt::SolidLine;
    return out;
}

QVector<double> values(const QVector<StyledLevel> &levels)
{
    QVector<double> out;
    for (const StyledLevel &l : levels)
        out << l.value;
    return out;
}

// The text must match in full, with the accelerator mark: "&Save Preset...", not "Save Preset...".
// Without a match the result is null, so the caller must be sure of the entry before triggering
// it.
QAction *menuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Answers the preset name dialog with the name as soon as it opens.
void answerPresetName(QWidget *owner, const QString &name)
{
    // Call this before triggering the menu entry: the timer fires in the event loop that runs
    // while the name dialog is open. If the dialog is not visible yet, the function queues itself
    // again. With owner as context, the timer is dropped when owner is destroyed.
    QTimer::singleShot(0, owner, [owner, name] {
        // Finds the dialog only if it is a child of owner, at any depth.
        auto *dialog = owner->findChild<SavePresetDialog *>();
        if (!dialog || !dialog->isVisible())
            return answerPresetName(owner, name);
        // Sets the name whole, without keystrokes, so that "a/b" reaches the saving code as it is;
        // typed, it would end up as "ab".
        dialog->nameEdit()->setText(name);
        dialog->accept();
    });
}

} // namespace

class tst_levelpresets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void typedNamesLoseFileCharacters();
    void dialogResults();
    void namesThatBecomeFiles_data();
    void namesThatBecomeFiles();
    void cleanUpKeepsOneLevelPerValue();
    void addedRowsShowOnTopButReadLast();
    void strokeSwitchDisablesRowEditors();
    void savePresetFromTheMenu();
    void presetsListedAndLoaded();
    void presetsThatLoadNothing();

private:
    std::unique_ptr<QTemporaryDir> m_config;
    AppServices m_services;
};

// Runs before each test function and before each data row. Replacing the pointer deletes the
// previous folder with its presets.
void tst_levelpresets::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    m_services.settingsFolder = m_config->path();
}

void tst_levelpresets::typedNamesLoseFileCharacters()
{
    SavePresetDialog preset;
    SaveStylePresetDialog style;
    StudyTemplateSaveDialog study;
    for (QLineEdit *edit : {preset.nameEdit(), style.nameEdit(), study.nameEdit()}) {
        QTest::keyClicks(edit, QStringLiteral("a.b"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        edit->clear();
        // Of these characters only the letters and the space stay, which gives "xy z". The field
        // is cleared first, as key clicks add to the text already there.
        QTest::keyClicks(edit, QStringLiteral("x/y z\\*?\"<>|[]:"));
        QCOMPARE(edit->text(), QStringLiteral("xy z"));
    }
    QCOMPARE(preset.windowTitle(), QStringLiteral("Save Preset As"));
    QCOMPARE(style.windowTitle(), QStringLiteral("Save Style Preset As"));
    QCOMPARE(study.nameEdit()->objectName(), QStringLiteral("lineEdit"));
    QCOMPARE(preset.nameEdit()->objectName(), QStringLiteral("saveAsName"));

    // A name set by the program is selected, so the user's first key replaces it.
    preset.setName(QStringLiteral("fib"));
    QCOMPARE(preset.nameEdit()->selectedText(), QStringLiteral("fib"));
}

void tst_levelpresets::dialogResults()
{
    StudyTemplateSaveDialog study;
    QSignalSpy saveAs(&study, &StudyTemplateSaveDialog::saveAs);
    // With an empty name the dialog still closes as accepted but sends no saveAs, so Accepted
    // alone does not mean there is a name to save under. The second accept(), with "Daily", sends
    // the signal once.
    study.accept();
    QCOMPARE(study.result(), int(QDialog::Accepted));
    QCOMPARE(saveAs.count(), 0);
    study.nameEdit()->setText(QStringLiteral("Daily"));
    study.accept();
    QCOMPARE(saveAs.count(), 1);
    QCOMPARE(saveAs.at(0).at(0).toString(), QStringLiteral("Daily"));

    SaveStylePresetDialog style;
    QVERIFY(style.includeFill() && style.includeStroke());
    QVERIFY(!style.includeExtendLeft() && !style.includeExtendRight());
    // Switching off the left option must leave the right one available.
    style.setIncludeExtendLeftEnabled(false);
    QVERIFY(!style.isIncludeExtendLeftEnabled());
    QVERIFY(style.isIncludeExtendRightEnabled());
}

// An empty file column marks a name that must be refused. A suffix already given is not doubled:
// "fib.json" stays "fib.json". "...json" is ".." followed by ".json", so it is refused just like
// "..".
void tst_levelpresets::namesThatBecomeFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "fib" << "fib.json";
    QTest::newRow("suffix given") << "fib.json" << "fib.json";
    QTest::newRow("spaces") << "my levels" << "my levels.json";
    QTest::newRow("parent") << ".." << "";
    QTest::newRow("parent with suffix") << "...json" << "";
    QTest::newRow("folder") << "a/b" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("colon") << ":" << "";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_levelpresets::namesThatBecomeFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    const QString folder = m_config->filePath(QStringLiteral("presets/levels"));
    const QString path = presetFilePath(folder, name, QStringLiteral(".json"));
    // For a refused name the path is empty, not the folder itself, so a caller can test for it
    // before opening anything.
    QCOMPARE(path, file.isEmpty() ? QString() : QDir(folder).filePath(file));
}

void tst_levelpresets::cleanUpKeepsOneLevelPerValue()
{
    StyledLevelListEditWidget list;
    const QColor shown(200, 0, 0);
    // Both values come twice and out of order. The four levels shrink to 0.5 and 0.618, and of the
    // two 0.618 entries the enabled, coloured one stays, although the disabled one was given
    // first.
    list.setLevels({level(0.618, false), level(0.5), level(0.618, true, shown), level(0.5)});
    list.sortLevels();
    const QVector<StyledLevel> cleaned = list.levels();
    QCOMPARE(values(cleaned), (QVector<double>{0.5, 0.618}));
    QVERIFY(cleaned.at(1).enabled);
    QCOMPARE(cleaned.at(1).color, shown);
    // The row widgets shrink along with the levels, with no pass of the event loop in between.
    QCOMPARE(list.rows().size(), 2);

    list.removeAllLevels();
    QVERIFY(list.levels().isEmpty());
}

void tst_levelpresets::addedRowsShowOnTopButReadLast()
{
    StyledLevelListEditWidget list;
    list.setLevels({level(0.25), level(0.5), level(1.23456789, false)});
    // The row shows a rounded number, and levels() reads back 1.23457 rather than the 1.23456789
    // that was set.
    QCOMPARE(list.rows().at(2)->lineEdit()->text(), QStringLiteral("1.23457"));
    list.addLevel();
    list.rows().first()->lineEdit()->setText(QStringLiteral("2"));
    list.addLevel();
    list.rows().first()->lineEdit()->setText(QStringLiteral("not a number"));
    // From the top the rows now read "not a number", 2, 0.25, 0.5, 1.23457. levels() puts the
    // given ones first and then the added ones in the order they were added, so 2 comes before the
    // newest. Text that is no number counts as 0.
    QCOMPARE(values(list.levels()), (QVector<double>{0.25, 0.5, 1.23457, 2, 0}));
    QCOMPARE(list.rows().at(0)->lineEdit()->text(), QStringLiteral("not a number"));
    QCOMPARE(list.rows().at(1)->lineEdit()->text(), QStringLiteral("2"));
    // The newest row starts out enabled and without a colour of its own.
    QVERIFY(list.levels().last().enabled);
    QVERIFY(!list.levels().last().color.isValid());

    // Remove deletes the row once control is back in the event loop.
    list.rows().at(0)->removeButton()->click();
    // Delivers the pending deletion without running an event loop; processEvents() alone would not
    // do it. The five levels become four.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(list.levels().size(), 4);
}

void tst_levelpresets::strokeSwitchDisablesRowEditors()
{
    StyledLevelListEditDialog dialog(m_services);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Levels"));
    dialog.setLevels({level(0.5), level(1)});
    dialog.setUseStrokeForAllLines(true);
    // Added after the switch was set, so this row shows that new rows follow it too, not just
    // those present at the time.
    dialog.listWidget()->addLevel();
    for (StyledLevelEditWidget *row : dialog.listWidget()->rows())
        QVERIFY(!row->strokeStyleEditWidget()->isEnabled());
    dialog.setUseStrokeForAllLines(false);
    for (StyledLevelEditWidget *row : dialog.listWidget()->rows())
        QVERIFY(row->strokeStyleEditWidget()->isEnabled());
}

void tst_levelpresets::savePresetFromTheMenu()
{
    StyledLevelListEditDialog dialog(m_services);
    StyledLevel red = level(0.618, true, QColor(255, 0, 0));
    red.width = 2;
    red.style = Qt::DashLine;
    dialog.setLevels({level(0.5, false), red});
    dialog.setUseStrokeForAllLines(false);
    const QString path = m_config->filePath(QStringLiteral("presets/levels/fib.json"));
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // A file of that name already exists, so the save has to overwrite rather than create. The
        // block closes it before the dialog writes.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older preset of the same name, a good deal longer than the new one will be ...");
    }

    // Stands in for opening the menu: whatever is connected to this signal has run before the
    // entries are looked up.
    emit dialog.presetsMenu()->aboutToShow();
    QAction *save = menuAction(dialog.presetsMenu(), QStringLiteral("&Save Preset..."));
    QVERIFY(save);
    answerPresetName(&dialog, QStringLiteral("fib"));
    save->trigger();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\n    \"levelsPreset\": {"));
    const QJsonObject preset = QJsonDocument::fromJson(text).object();
    QCOMPARE(preset.keys(), QStringList{QStringLiteral("levelsPreset")});
    const QJsonObject inner = preset.value("levelsPreset").toObject();
    QCOMPARE(inner.value("version").toInt(), 1);
    // The file stores the opposite of the switch: stroke for all lines off is written as 1.
    QCOMPARE(inner.value("perLineColors").toInt(), 1);
    QCOMPARE(inner.value("levels").toArray(), styledLevelsToJson(dialog.levels()));
    // Reads the level back and compares it whole, so the width of 2 and the dashed style must
    // survive the file too.
    QCOMPARE(styledLevelsFromJson(inner.value("levels").toArray()).at(1), red);

    // Names that are no file names write nothing, anywhere.
    for (const QString &name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral(":")}) {
        emit dialog.presetsMenu()->aboutToShow();
        answerPresetName(&dialog, name);
        menuAction(dialog.presetsMenu(), QStringLiteral("&Save Preset..."))->trigger();
    }
    // Hidden files are listed as well, because ".." with the suffix added would be "...json",
    // which begins with a dot and would otherwise go unseen.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"fib.json"});
    QCOMPARE(QDir(m_config->path()).entryList({"*.json"}, QDir::Files), QStringList());
}

void tst_levelpresets::presetsListedAndLoaded()
{
    StyledLevelListEditDialog dialog(m_services);
    const QString folder = dialog.presetsFolder();
    // The file can only be opened if the presets folder exists; the test does not create it, so it
    // relies on the dialog for that. The file is closed when the lambda returns, before the menu
    // is filled.
    auto write = [&](const QString &name, const QJsonObject &preset) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"levelsPreset", preset}}).toJson());
    };
    const QJsonArray levels = styledLevelsToJson({level(0), level(0.382), level(1, false)});
    write(QStringLiteral("fib.json"), {{"version", 1}, {"perLineColors", 1}, {"levels", levels}});
    write(QStringLiteral("a.b.json"), {{"version", 1}});
    write(QStringLiteral("notes.txt"), {{"version", 1}});

    // Starts on, so that loading "fib", with perLineColors 1, has to turn it off.
    dialog.setUseStrokeForAllLines(true);
    emit dialog.presetsMenu()->aboutToShow();
    QStringList texts;
    for (QAction *action : dialog.presetsMenu()->actions())
        texts << action->text();
    // An entry is the file name up to its first dot, so "a.b.json" appears as "a". "notes.txt" is
    // left out for its suffix, and the empty text is the separator.
    QCOMPARE(texts, (QStringList{"a", "fib", "", "&Save Preset..."}));

    menuAction(dialog.presetsMenu(), QStringLiteral("fib"))->trigger();
    QCOMPARE(dialog.presetName(), QStringLiteral("fib"));
    QVERIFY(!dialog.useStrokeForAllLines());
    QCOMPARE(values(dialog.levels()), (QVector<double>{0, 0.382, 1}));
    QVERIFY(!dialog.levels().at(2).enabled);

    // No "perLineColors" checks the switch; no "levels" keeps the levels.
    menuAction(dialog.presetsMenu(), QStringLiteral("a"))->trigger();
    QCOMPARE(dialog.presetName(), QStringLiteral("a"));
    QVERIFY(dialog.useStrokeForAllLines());
    QCOMPARE(values(dialog.levels()), (QVector<double>{0, 0.382, 1}));
}

void tst_levelpresets::presetsThatLoadNothing()
{
    StyledLevelListEditDialog dialog(m_services);
    const QString folder = dialog.presetsFolder();
    const QJsonArray levels = styledLevelsToJson({level(0.5)});
    // Four ways to be refused: an unknown version, a version given as text, no levelsPreset object
    // around the content, and JSON that breaks off.
    const QList<QByteArray> files{
        QJsonDocument(QJsonObject{{"levelsPreset", QJsonObject{{"version", 2}, {"levels", levels}}}}).toJson(),
        QJsonDocument(QJsonObject{{"levelsPreset", QJsonObject{{"version", "1"}, {"levels", levels}}}}).toJson(),
        QJsonDocument(QJsonObject{{"version", 1}, {"levels", levels}}).toJson(),
        QByteArray("{\"levelsPreset\": {\"version\": 1, \"levels\": ["),
    };
    // Unlike the 0.5 in the files, so a level taken from one of them would show.
    dialog.setLevels({level(0.25), level(0.75)});
    // None of the files has perLineColors, and a preset that loads without it turns the switch on.
    // If it stays off, not even that part was applied.
    dialog.setUseStrokeForAllLines(false);
    for (int i = 0; i < files.size(); ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("p%1.json").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(files.at(i));
        // The QFile is still in scope, so it must be closed here for the dialog to find the full
        // content on disk.
        file.close();
        dialog.loadLevelsPreset(path);
    }
    dialog.loadLevelsPreset(QDir(folder).filePath(QStringLiteral("missing.json")));
    QCOMPARE(values(dialog.levels()), (QVector<double>{0.25, 0.75}));
    QVERIFY(!dialog.useStrokeForAllLines());
    QVERIFY(dialog.presetName().isEmpty());
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(tst_levelpresets)
#include "tst_levelpresets.moc"
