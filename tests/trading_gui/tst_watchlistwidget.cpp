// The watch list window against a logged-in scripted broker, in a configuration folder of its
// own: list files as they are written and read, the row filter, the list operations with
// their refused names, drops, the symbol link and the "*.watchlist" workspace file.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <memory>

#include "core/widgetstatecheck.h"
#include "trading_gui/watchlistfile.h"
#include "trading_gui/watchlistwidget.h"
#include "tradingbroker.h"
#include "widgets/inputedit.h"
#include "widgets/linksymbol.h"
#include "widgets/tableview.h"

namespace {

// What the scripted broker offers, and so the most the table can show. The order is deliberately
// not alphabetical here, while the expected rows are: a list that came through unsorted would be
// noticed.
const QStringList kInstruments{"EUR/USD", "USD/JPY", "GBP/USD", "AUD/USD", "EUR/GBP"};

// A missing file gives a text of its own, so that it cannot be mistaken for one that exists and is
// empty.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY leaves only this helper: the test is marked as failed but its body runs on. The file is
// flushed and closed when the local goes out of scope, before a window looks at it.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Reads the view's own model, so the result has the filter and the sorting applied. A view without
// a model yet counts as empty, which lets QTRY_COMPARE poll this while the window is loading.
QStringList shownInstruments(const WatchListWidget *window)
{
    QStringList shown;
    const QAbstractItemModel *model = window->tableView()->model();
    if (!model)
        return shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 1).data().toString();
    return shown;
}

// "row" is the object name of an input field. Setting the text alone does not run the operation;
// accept() does, as if the user had confirmed the entry.
void enter(WatchListWidget *window, const char *row, const QString &text)
{
    auto *edit = window->findChild<InputEdit *>(QLatin1String(row));
    QVERIFY(edit);
    edit->setText(text);
    edit->accept();
}

// Looks the action up by object name, so renaming one in the window breaks the tests here at run
// time and not at compile time.
void trigger(WatchListWidget *window, const char *action)
{
    auto *found = window->findChild<QAction *>(QLatin1String(action));
    QVERIFY(found);
    found->trigger();
}

// Folders are included, so a directory made by mistake is noticed too, and the fixed order by name
// makes two snapshots comparable.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_watchlistwidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each of its data rows, so
    // no row sees the list files of another.
    void init();
    void cleanup();
    void newListThenAddSymbols_data();
    void newListThenAddSymbols();
    void refusedNamesTouchNothing_data();
    void refusedNamesTouchNothing();
    void filesOfOtherSeparatorsLoad_data();
    void filesOfOtherSeparatorsLoad();
    void entriesAreExpressions_data();
    void entriesAreExpressions();
    void removingTheLastEntryLeavesThePlaceholder();
    void dropsAddTheFirstField();
    void duplicateRenameAndRemove();
    void changesOnDiskReload();
    void workspaceFileRoundTrip();
    void selectionFollowsTheLink();

private:
    std::unique_ptr<WatchListWidget> makeWindow();
    // A list's name is its file's name, with no extension added.
    QString listPath(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // Windows are given references into this object, so it has to outlive them. They are locals of
    // the tests and are gone before cleanup() runs.
    std::unique_ptr<TradingBroker> m_broker;
    QString m_folder;
};

void tst_watchlistwidget::init()
{
    m_broker = std::make_unique<TradingBroker>(kInstruments);
    m_broker->login();
    m_folder = m_broker->services.settingsPath(QStringLiteral("watchlists"));
}

void tst_watchlistwidget::cleanup()
{
    // Done here and not at the end of the tests, because a failed check returns early and would
    // skip it.
    m_broker.reset();
}

std::unique_ptr<WatchListWidget> tst_watchlistwidget::makeWindow()
{
    // The window has no parent and belongs to the caller. It picks up the folder's list only after
    // a while, hence the QTRY_ checks that follow this call in the tests.
    auto window = std::make_unique<WatchListWidget>(m_broker->services, m_broker->facade.get(), nullptr);
    window->show();
    return window;
}

void tst_watchlistwidget::newListThenAddSymbols_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing added") << QStringList() << QByteArray("NULL") << QStringList();
    // The file keeps the entries in the order and the case typed, after the placeholder; the table
    // shows the broker's own names, sorted.
    QTest::newRow("three separators") << QStringList{"EUR/USD, usd/jpy;GBP/USD"}
                                      << QByteArray("NULL\nEUR/USD\nusd/jpy\nGBP/USD")
                                      << QStringList{"EUR/USD", "GBP/USD", "USD/JPY"};
    // Entries are compared without regard to case, and the spelling that came first stays.
    QTest::newRow("same symbol in another case") << QStringList{"EUR/USD", "eur/usd"} << QByteArray("NULL\nEUR/USD")
                                                 << QStringList{"EUR/USD"};
    // A colon separates too: the feed name becomes an entry of its own.
    QTest::newRow("feed prefix") << QStringList{"FXCM:AUD/USD"} << QByteArray("NULL\nFXCM\nAUD/USD")
                                 << QStringList{"AUD/USD"};
    // Separators in a row and at the end must not leave empty entries behind.
    QTest::newRow("tabs, bars and line feeds") << QStringList{"AUD/USD\tEUR/GBP|\n\n"}
                                               << QByteArray("NULL\nAUD/USD\nEUR/GBP")
                                               << QStringList{"AUD/USD", "EUR/GBP"};
}

void tst_watchlistwidget::newListThenAddSymbols()
{
    QFETCH(QStringList, inputs);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, shown);
    auto window = makeWindow();
    enter(window.get(), "newListEdit", QStringLiteral("Majors"));
    QCOMPARE(window->fileName(), QStringLiteral("Majors"));
    // The new list is on disk at once, holding only the placeholder, before any symbol is added.
    QCOMPARE(fileContents(listPath("Majors")), QByteArray("NULL"));
    QVERIFY(shownInstruments(window.get()).isEmpty());
    // Entered one by one, so that the second input of the row with two meets a list that already
    // holds the first.
    for (const QString &input : inputs)
        enter(window.get(), "addSymbolsEdit", input);
    QCOMPARE(fileContents(listPath("Majors")), file);
    QCOMPARE(shownInstruments(window.get()), shown);
    // The selector is filled from the folder's listing, which arrives through the event loop; the
    // file name above is set at once.
    QTRY_COMPARE(window->listSelector()->currentText(), QStringLiteral("Majors"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Watchlist - Majors"));
}

void tst_watchlistwidget::refusedNamesTouchNothing_data()
{
    QTest::addColumn<QString>("name");
    // Names that are empty, that mean a folder, or that contain either kind of slash. The last one
    // would lead out of the lists' folder. The empty name gets a readable tag for its row.
    for (const char *name : {"", ".", "..", "a/b", "a\\b", "../escaped"})
        QTest::newRow(name[0] ? name : "empty") << QString::fromLatin1(name);
}

void tst_watchlistwidget::refusedNamesTouchNothing()
{
    QFETCH(QString, name);
    QVERIFY(!watchlist::isValidListName(name));
    // Gives "a/b" a folder in which it could be created. Without it such a write would fail by
    // itself and the test would prove nothing.
    QVERIFY(QDir(m_folder).mkpath(QStringLiteral("a")));
    writeFile(listPath("Majors"), "EUR/USD");
    auto window = makeWindow();
    QTRY_COMPARE(window->fileName(), QStringLiteral("Majors"));
    // Taken once the window has settled, from the lists' folder and from the one above it, where
    // "../escaped" would end up.
    const QStringList before = folderEntries(m_folder);
    const QStringList above = folderEntries(m_folder + QStringLiteral("/.."));

    // The three fields through which a name can be typed; none of them may change the current list
    // or its symbols.
    enter(window.get(), "newListEdit", name);
    enter(window.get(), "saveAsEdit", name);
    enter(window.get(), "renameEdit", name);
    QCOMPARE(window->fileName(), QStringLiteral("Majors"));
    QCOMPARE(window->symbols(), QStringList{"EUR/USD"});

    // A workspace file naming such a list loads nothing either.
    const QString workspace = m_broker->config.path() + QStringLiteral("/001.watchlist");
    {
        // The block ends the life of the settings object, which writes the file before the window
        // below reads it.
        QSettings settings(workspace, QSettings::IniFormat);
        // An empty name is replaced by a path that does lead to an existing list, but by way of a
        // slash and a "..".
        settings.setValue(QStringLiteral("watchlist/filename"), name.isEmpty() ? QStringLiteral("a/../Majors") : name);
    }
    auto restored = makeWindow();
    QVERIFY(restored->readWorkspaceFile(workspace));
    // Either result is fine: no list, or the folder's ordinary list picked up by the window
    // itself.
    QVERIFY(restored->fileName().isEmpty() || restored->fileName() == QLatin1String("Majors"));
    // Removed before the folders are compared, so that the test's own file cannot count as one the
    // window left.
    QFile::remove(workspace);

    QCOMPARE(folderEntries(m_folder), before);
    QCOMPARE(folderEntries(m_folder + QStringLiteral("/a")), QStringList());
    QCOMPARE(folderEntries(m_folder + QStringLiteral("/..")), above);
    QCOMPARE(fileContents(listPath("Majors")), QByteArray("EUR/USD"));
}

void tst_watchlistwidget::filesOfOtherSeparatorsLoad_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("line feeds") << QByteArray("EUR/USD\nGBP/USD");
    // The carriage return has to go as well. Left on the name, it would make "EUR/USD" match no
    // instrument.
    QTest::newRow("CRLF") << QByteArray("EUR/USD\r\nGBP/USD\r\n");
    // The comma at the end must not add an empty third entry.
    QTest::newRow("commas") << QByteArray("EUR/USD,GBP/USD,");
    QTest::newRow("tabs and bars") << QByteArray("EUR/USD\t|GBP/USD");
}

void tst_watchlistwidget::filesOfOtherSeparatorsLoad()
{
    QFETCH(QByteArray, contents);
    // Written before the window exists, so this is the file it finds when it first lists the
    // folder.
    writeFile(listPath("Majors"), contents);
    auto window = makeWindow();
    QTRY_COMPARE(window->fileName(), QStringLiteral("Majors"));
    QCOMPARE(window->symbols(), (QStringList{"EUR/USD", "GBP/USD"}));
    QCOMPARE(shownInstruments(window.get()), (QStringList{"EUR/USD", "GBP/USD"}));
}

void tst_watchlistwidget::entriesAreExpressions_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("shown");
    // An entry matches anywhere in a name, so "EUR" alone brings up both pairs that contain it.
    QTest::newRow("part of a name") << QByteArray("EUR") << QStringList{"EUR/GBP", "EUR/USD"};
    QTest::newRow("lower case") << QByteArray("usd/jpy") << QStringList{"USD/JPY"};
    // The parenthesis is not a valid expression, and it takes the whole list with it: even
    // EUR/USD, which is fine by itself, is not shown.
    QTest::newRow("unbalanced parenthesis") << QByteArray("EUR/USD\n(") << QStringList();
    // The placeholder matches none of the instruments and so shows nothing, whereas an empty
    // expression would match them all.
    QTest::newRow("placeholder") << QByteArray("NULL") << QStringList();
}

void tst_watchlistwidget::entriesAreExpressions()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, shown);
    writeFile(listPath("List"), contents);
    auto window = makeWindow();
    QTRY_COMPARE(window->fileName(), QStringLiteral("List"));
    QCOMPARE(shownInstruments(window.get()), shown);
}

void tst_watchlistwidget::removingTheLastEntryLeavesThePlaceholder()
{
    writeFile(listPath("Majors"), "EUR/USD\nusd/jpy");
    auto window = makeWindow();
    QTRY_COMPARE(shownInstruments(window.get()), (QStringList{"EUR/USD", "USD/JPY"}));
    window->tableView()->selectAll();
    // Called by name through the meta-object, which returns false if there is no such slot. The
    // row reads "USD/JPY" and the entry "usd/jpy", so the removal has to ignore case.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slotRemoveSelectedSymbols"));
    // An emptied list gets the placeholder back, in memory and in the file, the same state as a
    // new list.
    QCOMPARE(window->symbols(), QStringList{"NULL"});
    QCOMPARE(fileContents(listPath("Majors")), QByteArray("NULL"));
    QVERIFY(shownInstruments(window.get()).isEmpty());
}

void tst_watchlistwidget::dropsAddTheFirstField()
{
    writeFile(listPath("Majors"), "EUR/USD");
    auto window = makeWindow();
    QTRY_COMPARE(window->fileName(), QStringLiteral("Majors"));

    QMimeData chartSymbolOnly;
    chartSymbolOnly.setData(QStringLiteral("application/x-chart-symbol"), "FXCM:GBP/USD");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &chartSymbolOnly, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event could only be the window's doing.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(window.get(), &refused);
    QVERIFY(!refused.isAccepted());

    QMimeData rows;
    // Only the text before the first tab of a line counts. Of these four lines GBP/USD and AUD/USD
    // are added; "eur/usd" is already in the list in another case, and the blank line is skipped.
    rows.setText(QStringLiteral("GBP/USD\t1.3000\t1.3002\neur/usd\t1.1\n\nAUD/USD"));
    // From here on this local hides the helper enter(), which cannot be called in the rest of the
    // test.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(window->symbols(), (QStringList{"EUR/USD", "GBP/USD", "AUD/USD"}));
    QCOMPARE(fileContents(listPath("Majors")), QByteArray("EUR/USD\nGBP/USD\nAUD/USD"));
}

void tst_watchlistwidget::duplicateRenameAndRemove()
{
    writeFile(listPath("Majors"), "EUR/USD");
    auto window = makeWindow();
    QTRY_COMPARE(window->fileName(), QStringLiteral("Majors"));

    trigger(window.get(), "actionDuplicate");
    // The copy's name ends in the time down to the millisecond, which keeps two copies made in
    // quick succession apart. It has no colons, which Windows does not allow in file names.
    const QRegularExpression copyName(QStringLiteral("^Majors from \\d{4}-\\d\\d-\\d\\d \\d{6}\\.\\d{3}$"));
    QVERIFY2(copyName.match(window->fileName()).hasMatch(), qPrintable(window->fileName()));
    // Kept because the name depends on the clock and cannot be written out in the checks below.
    const QString copy = window->fileName();
    QCOMPARE(fileContents(listPath(copy)), QByteArray("EUR/USD"));
    QTRY_COMPARE(window->listSelector()->currentText(), copy);

    // A rename never replaces another list.
    enter(window.get(), "renameEdit", QStringLiteral("Majors"));
    QCOMPARE(window->fileName(), copy);
    enter(window.get(), "renameEdit", QStringLiteral("Crosses"));
    QCOMPARE(window->fileName(), QStringLiteral("Crosses"));
    // A rename moves the file: the old name is gone and the contents are under the new one.
    QVERIFY(!QFile::exists(listPath(copy)));
    QCOMPARE(fileContents(listPath("Crosses")), QByteArray("EUR/USD"));

    // Saving under another name writes a second file and makes it current. Crosses stays, as the
    // folder's listing after the removal shows.
    enter(window.get(), "saveAsEdit", QStringLiteral("Other"));
    QCOMPARE(window->fileName(), QStringLiteral("Other"));
    QCOMPARE(fileContents(listPath("Other")), QByteArray("EUR/USD"));

    // Deletes the file of the current list, here Other, and not just its entry in the selector.
    trigger(window.get(), "actionRemove");
    QVERIFY(!QFile::exists(listPath("Other")));
    QTRY_COMPARE(folderEntries(m_folder), (QStringList{"Crosses", "Majors"}));
    // The selector moves to a remaining list, which becomes the current one.
    QTRY_VERIFY(window->fileName() == QLatin1String("Crosses") || window->fileName() == QLatin1String("Majors"));
}

void tst_watchlistwidget::changesOnDiskReload()
{
    writeFile(listPath("Majors"), "EUR/USD");
    auto window = makeWindow();
    QTRY_COMPARE(window->fileName(), QStringLiteral("Majors"));
    // The window's own save replaces the file; the watch must follow the new one, and so on
    // for every later save of another program that replaces the file too.
    enter(window.get(), "addSymbolsEdit", QStringLiteral("GBP/USD"));
    for (const QByteArray &contents : {QByteArray("USD/JPY"), QByteArray("AUD/USD\nEUR/GBP")}) {
        // QSaveFile writes a temporary file and renames it over the target on commit(). A watch on
        // the old file ends with that, and the second round fails unless the window has set up a
        // new one.
        QSaveFile file(listPath("Majors"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        QVERIFY(file.commit());
        // The change is reported through the event loop, so the list is polled. parseList() states
        // the expected symbols by the same rules the window reads with.
        QTRY_COMPARE(window->symbols(), watchlist::parseList(contents));
    }
    QCOMPARE(shownInstruments(window.get()), (QStringList{"AUD/USD", "EUR/GBP"}));
}

void tst_watchlistwidget::workspaceFileRoundTrip()
{
    writeFile(listPath("Aaa"), "USD/JPY");
    writeFile(listPath("Majors"), "EUR/USD\nGBP/USD");
    const QString folder = m_broker->config.path();
    {
        QWidget holder;
        // Owned by the holder, which stands in for the workspace's frame: position and size are
        // saved from it and not from the window inside.
        auto *window = new WatchListWidget(m_broker->services, m_broker->facade.get(), &holder);
        holder.move(30, 40);
        holder.resize(700, 300);
        holder.show();
        // The folder's first entry in the file model's order.
        QTRY_VERIFY(!window->fileName().isEmpty());
        QTRY_COMPARE(window->listSelector()->count(), 2);
        // Safe only after both waits above: before the selector is filled, findText() gives -1,
        // and a first list still loading could replace the choice.
        window->listSelector()->setCurrentIndex(window->listSelector()->findText(QStringLiteral("Majors")));
        QCOMPARE(window->fileName(), QStringLiteral("Majors"));
        window->linkSymbol()->setChannel(3);
        window->findChild<QAction *>(QStringLiteral("actionShowToolbar"))->setChecked(false);
        window->findChild<QAction *>(QStringLiteral("actionAutosave"))->setChecked(false);
        // Column 3 is the mark by which the later checks tell whether a saved column state was
        // applied.
        window->tableView()->setColumnHidden(3, true);
        window->writeToWorkspace(folder, QStringLiteral("004"));
    }
    const QString path = folder + QStringLiteral("/004.watchlist");
    {
        // Read after the first window is destroyed, so the values come from the file alone.
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("watchlist/filename")).toString(), QStringLiteral("Majors"));
        QCOMPARE(settings.value(QStringLiteral("watchlist/symbolLink")).toInt(), 3);
        QCOMPARE(settings.value(QStringLiteral("window/pos")).toPoint(), QPoint(30, 40));
        QCOMPARE(settings.value(QStringLiteral("window/size")).toSize(), QSize(700, 300));
        QCOMPARE(settings.value(QStringLiteral("toolbar")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("autosave")).toBool(), false);
    }

    QWidget holder;
    auto *window = new WatchListWidget(m_broker->services, m_broker->facade.get(), &holder);
    // Read before the holder is shown and before the folder is listed, the order in which the
    // window's own first choice could overwrite the restored list.
    QVERIFY(window->readWorkspaceFile(path));
    holder.show();
    // Once the folder is listed the restored list stays: the first entry is not loaded over it.
    QTRY_COMPARE(window->listSelector()->currentText(), QStringLiteral("Majors"));
    // Leaves time for a late load of Aaa, the other list in the folder, which the wait above could
    // have been too early to see.
    QTest::qWait(50);
    QCOMPARE(window->fileName(), QStringLiteral("Majors"));
    QCOMPARE(window->symbols(), (QStringList{"EUR/USD", "GBP/USD"}));
    QCOMPARE(window->linkSymbol()->channel(), 3);
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("actionShowToolbar"))->isChecked());
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("actionAutosave"))->isChecked());
    QVERIFY(window->tableView()->isColumnHidden(3));
    QCOMPARE(holder.pos(), QPoint(30, 40));
    QCOMPARE(holder.size(), QSize(700, 300));

    // Without autosave a change stays in memory until "Save".
    enter(window, "addSymbolsEdit", QStringLiteral("AUD/USD"));
    QCOMPARE(fileContents(listPath("Majors")), QByteArray("EUR/USD\nGBP/USD"));
    // The restored autosave setting is off, so the file still lacked AUD/USD above; this writes
    // the list as it is in memory.
    trigger(window, "actionSave");
    QCOMPARE(fileContents(listPath("Majors")), QByteArray("EUR/USD\nGBP/USD\nAUD/USD"));

    // A file Qt's reader cannot read safely is not read at all.
    writeFile(path, "[watchlist]\nfilename=Aaa\ncolumns=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
    QWidget other;
    auto *refused = new WatchListWidget(m_broker->services, m_broker->facade.get(), &other);
    // The result is false for the file as a whole, although its list name is a valid one.
    QVERIFY(!refused->readWorkspaceFile(path));

    // Columns whose saved state claims far more sections than its bytes hold: Qt's reader
    // would reserve room for all of them (gigabytes) and end the program. The state is left
    // alone and the rest of the file read.
    QByteArray columns = window->tableView()->horizontalHeader()->saveState();
    // The untouched state must pass first; only then does the failure below come from the one
    // changed byte.
    QVERIFY(cxdata::headerStateIsSound(columns));
    QByteArray claiming = columns;
    claiming[21] = char(0x40); // the visual indices, the first list: 2^30 of them, 4 GB
    QVERIFY(!cxdata::headerStateIsSound(claiming));
    {
        QSettings settings(path, QSettings::IniFormat);
        // Drops the content of the unreadable file written above, so that the two keys set here
        // are all it holds.
        settings.clear();
        settings.setValue(QStringLiteral("watchlist/filename"), QStringLiteral("Aaa"));
        settings.setValue(QStringLiteral("watchlist/columns"), claiming);
    }
    QWidget third;
    auto *claimed = new WatchListWidget(m_broker->services, m_broker->facade.get(), &third);
    // True this time: a bad column state costs only the columns, not the file.
    QVERIFY(claimed->readWorkspaceFile(path));
    // The state was saved with column 3 hidden, so a visible column shows that it was not applied.
    QVERIFY(!claimed->tableView()->isColumnHidden(3));
}

void tst_watchlistwidget::selectionFollowsTheLink()
{
    writeFile(listPath("Majors"), "EUR/USD\nGBP/USD\nUSD/JPY");
    auto window = makeWindow();
    QTRY_COMPARE(shownInstruments(window.get()).size(), 3);
    window->linkSymbol()->setChannel(1);
    // Created after the channel is set, so that only the change of row is counted.
    QSignalSpy announced(window->linkSymbol(), &LinkSymbol::symbolChanged);
    // The rows are sorted, so row 1 is GBP/USD, and column 1 holds the instrument's name.
    window->tableView()->setCurrentIndex(window->tableView()->model()->index(1, 1));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toInt(), 1);
    QCOMPARE(announced.at(0).at(1).value<fx::ChartSymbol>(), fx::ChartSymbol("GBP/USD", "FXCM"));

    // A chart on the channel switching to a symbol of the list selects its row; other feeds
    // and symbols the list does not hold change nothing.
    window->linkSymbol()->changeSymbol(1, fx::ChartSymbol("USD/JPY", "FXCM"));
    // The way back through the link: USD/JPY is the last of the three sorted rows.
    QCOMPARE(window->tableView()->currentIndex().row(), 2);
    // EUR/USD is in the list at row 0 but comes from another feed. AUD/USD on the next line has
    // the right feed but is not in the list. Neither may move the selection from row 2.
    window->linkSymbol()->changeSymbol(1, fx::ChartSymbol("EUR/USD", "GDAX"));
    window->linkSymbol()->changeSymbol(1, fx::ChartSymbol("AUD/USD", "FXCM"));
    QCOMPARE(window->tableView()->currentIndex().row(), 2);
}

QTEST_MAIN(tst_watchlistwidget)
#include "tst_watchlistwidget.moc"
