/*
 * Runs the library's folder page, clone naming, file installation and window against real files in
 * a temporary configuration folder. init() makes a new folder for each run and points m_services
 * at it; a test then writes its own files, works the page through its list view and named buttons,
 * and compares what is left on disk. The file system model loads in the background, so its row
 * counts are waited for, while the folder itself is read directly. LibraryWindow gets the same
 * m_services, so its pages are expected below the same folder.
 */
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/library/foldercopy.h"
#include "app/library/libraryinstall.h"
#include "app/library/librarywindow.h"
#include "app/library/managefolderdialog.h"
#include "app/facade/appservices.h"
#include "support/testfiles.h"
#include "support/testhome.h"

namespace {

// Includes hidden and system entries, which also brings in dangling links, so anything left behind
// shows up in an exact comparison. Names are sorted with files and folders mixed: "alpha (2).js"
// comes before "alpha.js" because a space sorts before a period.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Searches all levels below the dialog. Callers click the result straight away, so the name must
// be the object name of an existing push button.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

// QtTest calls initTestCase() once, and init() and cleanup() around each test function and around
// each data row. A function ending in _data feeds the test of the same name, so the two must be
// renamed together.
class tst_library : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cloneNames_data();
    void cloneNames();

    void pageListsItsFolder();
    void cloneFilesAndFolders();
    void renameAndDelete();
    void nothingWithoutCurrentItemOrFolder();

    void installNeverOverwrites();

    void windowPages();
    void selectingAPageSetsTheTitle();

private:
    // Declared before m_dir and so destroyed after it, because the temporary folders are created
    // below this path.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The library's configuration folder: m_dir.
    AppServices m_services;
    // Path of the "scripts" folder for the current run. init() recomputes it, since it changes
    // with m_dir.
    QString m_folder;
};

void tst_library::initTestCase()
{
    // init() builds its path from this object. A failure here makes QtTest skip the test
    // functions.
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
}

void tst_library::init()
{
    // QTemporaryDir replaces the XXXXXX with random characters, so each run gets a folder of its
    // own.
    m_dir.reset(new QTemporaryDir(m_home->path() + QStringLiteral("/config-XXXXXX")));
    QVERIFY(m_dir->isValid());
    // Set before settingsPath() is called, so that m_folder belongs to this run's folder and not
    // to the previous one.
    m_services.settingsFolder = m_dir->path();
    m_folder = m_services.settingsPath(QStringLiteral("scripts"));
}

void tst_library::cleanup()
{
    // Destroying the QTemporaryDir removes the folder with its contents. This also happens after a
    // failed test, so the next one starts empty.
    m_dir.reset();
}

// "existing" holds the names already taken in the folder. A leading '@' is not part of the name:
// it tells cloneNames() to create a link to a missing target instead of a file.
void tst_library::cloneNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("clone");

    QTest::newRow("first clone") << QStringLiteral("alpha.js") << QStringList() << QStringLiteral("alpha (2).js");
    // Numbering starts at 2, and a taken number is passed over: with "alpha (2).js" present the
    // result is "alpha (3).js".
    QTest::newRow("second clone") << QStringLiteral("alpha.js") << QStringList{QStringLiteral("alpha (2).js")}
                                  << QStringLiteral("alpha (3).js");
    QTest::newRow("no suffix") << QStringLiteral("README") << QStringList() << QStringLiteral("README (2)");
    // A repeated suffix is removed completely and put back once, so "a.js.js" gives "a (2).js" and
    // not "a.js (2).js".
    QTest::newRow("suffix twice") << QStringLiteral("a.js.js") << QStringList() << QStringLiteral("a (2).js");
    // Here the suffix is ".ini" alone; the period inside "v1.2" belongs to the stem.
    QTest::newRow("other periods stay") << QStringLiteral("v1.2.ini") << QStringList() << QStringLiteral("v1.2 (2).ini");
    // QFileInfo::exists() is false for a link whose target is missing, so an existence test alone
    // would offer "b (2).js" although that name is occupied.
    QTest::newRow("dangling link takes the name")
        << QStringLiteral("b.js") << QStringList{QStringLiteral("@b (2).js")} << QStringLiteral("b (3).js");
}

void tst_library::cloneNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(QString, clone);
    for (const QString &entry : existing) {
        if (entry.startsWith(QLatin1Char('@')))
            QVERIFY(QFile::link(m_folder + QStringLiteral("/nowhere"), m_folder + QLatin1Char('/') + entry.mid(1)));
        else
            QVERIFY(writeFile(m_folder + QLatin1Char('/') + entry, "x"));
    }
    // The file being cloned is not created here. The result must follow from its name and the
    // names already taken.
    QCOMPARE(clonedFilePath(m_folder, name), m_folder + QLatin1Char('/') + clone);
}

void tst_library::pageListsItsFolder()
{
    QVERIFY(writeFile(m_folder + QStringLiteral("/alpha.js"), "a"));
    QVERIFY(writeFile(m_folder + QStringLiteral("/beta.js"), "b"));
    QVERIFY(QDir(m_folder).mkdir(QStringLiteral("kit")));

    ManageFolderDialog page;
    QCOMPARE(page.objectName(), QStringLiteral("ManageFolderDialog"));
    QCOMPARE(page.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(page.folder(), QString());
    page.setFolder(m_folder);
    QCOMPARE(page.folder(), m_folder);
    // QFileSystemModel is read-only by default, which would block renaming in the view.
    QVERIFY(!page.model()->isReadOnly());
    const QModelIndex root = page.listView()->rootIndex();
    QCOMPARE(page.model()->filePath(root), m_folder);
    // QFileSystemModel reads folders on another thread, so the rows appear while QTRY_COMPARE runs
    // the event loop.
    QTRY_COMPARE(page.model()->rowCount(root), 3);
    QStringList names;
    for (int row = 0; row < 3; ++row)
        names << page.model()->index(row, 0, root).data().toString();
    // Sorted so that the check does not depend on where the model places folders among files.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("alpha.js"), QStringLiteral("beta.js"), QStringLiteral("kit")}));

    // The page reports the click through a signal, and one click must give exactly one.
    QSignalSpy install(&page, &ManageFolderDialog::install);
    button(&page, "installBtn")->click();
    QCOMPARE(install.count(), 1);
}

void tst_library::cloneFilesAndFolders()
{
    QVERIFY(writeFile(m_folder + QStringLiteral("/alpha.js"), "alpha"));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/kit/deep")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/kit/one.js"), "one"));
    QVERIFY(writeFile(m_folder + QStringLiteral("/kit/deep/two.js"), "two"));
    // A loop inside the folder must not be entered.
    QVERIFY(QFile::link(m_folder + QStringLiteral("/kit"), m_folder + QStringLiteral("/kit/deep/up")));

    ManageFolderDialog page;
    page.setFolder(m_folder);
    QListView *view = page.listView();

    // Looking up an index by path works without first waiting for the folder's rows.
    view->setCurrentIndex(page.model()->index(m_folder + QStringLiteral("/alpha.js")));
    button(&page, "cloneBtn")->click();
    // The current item is still alpha.js, so this click finds "(2)" taken and goes on to "(3)".
    button(&page, "cloneBtn")->click();
    QCOMPARE(readFile(m_folder + QStringLiteral("/alpha (2).js")), QByteArray("alpha"));
    QCOMPARE(readFile(m_folder + QStringLiteral("/alpha (3).js")), QByteArray("alpha"));

    view->setCurrentIndex(page.model()->index(m_folder + QStringLiteral("/kit")));
    button(&page, "cloneBtn")->click();
    const QString copy = m_folder + QStringLiteral("/kit (2)");
    QCOMPARE(entries(copy), (QStringList{QStringLiteral("deep"), QStringLiteral("one.js")}));
    // The link "up" is absent from the copy. entries() would list it, so this shows it was neither
    // copied nor followed.
    QCOMPARE(entries(copy + QStringLiteral("/deep")), QStringList{QStringLiteral("two.js")});
    QCOMPARE(readFile(copy + QStringLiteral("/deep/two.js")), QByteArray("two"));

    QCOMPARE(entries(m_folder), (QStringList{QStringLiteral("alpha (2).js"), QStringLiteral("alpha (3).js"),
                                             QStringLiteral("alpha.js"), QStringLiteral("kit"),
                                             QStringLiteral("kit (2)")}));
}

void tst_library::renameAndDelete()
{
    QVERIFY(writeFile(m_folder + QStringLiteral("/old.js"), "script"));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/kit/deep")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/kit/deep/two.js"), "two"));

    ManageFolderDialog page;
    page.setFolder(m_folder);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QListView *view = page.listView();
    // Waits for old.js and kit, so that the editing below works on a loaded model.
    QTRY_COMPARE(page.model()->rowCount(view->rootIndex()), 2);

    view->setCurrentIndex(page.model()->index(m_folder + QStringLiteral("/old.js")));
    button(&page, "renameBtn")->click();
    // The editor is created by the view's delegate when renaming starts, so it can be found only
    // after the click.
    QLineEdit *editor = view->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("new.js"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on Return through a queued call, so the file gets its new name once
    // events are processed.
    QTRY_COMPARE(readFile(m_folder + QStringLiteral("/new.js")), QByteArray("script"));
    QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/old.js")));

    view->setCurrentIndex(page.model()->index(m_folder + QStringLiteral("/new.js")));
    button(&page, "deleteBtn")->click();
    view->setCurrentIndex(page.model()->index(m_folder + QStringLiteral("/kit")));
    // kit still holds a subfolder with a file, so deletion has to be recursive. It must also be
    // finished when click() returns, as the folder is read immediately.
    button(&page, "deleteBtn")->click();
    QCOMPARE(entries(m_folder), QStringList());
}

void tst_library::nothingWithoutCurrentItemOrFolder()
{
    QVERIFY(writeFile(m_folder + QStringLiteral("/alpha.js"), "alpha"));

    // A page without a folder has to accept the clicks too; getting past the loop is the check.
    ManageFolderDialog unset;
    for (const char *name : {"renameBtn", "cloneBtn", "deleteBtn"})
        button(&unset, name)->click();

    ManageFolderDialog page;
    page.setFolder(m_folder);
    page.show();
    // Setting a folder must not choose an item, otherwise the clicks below would act on alpha.js.
    QVERIFY(!page.listView()->currentIndex().isValid());
    for (const char *name : {"renameBtn", "cloneBtn", "deleteBtn"})
        button(&page, name)->click();
    QVERIFY(!page.listView()->findChild<QLineEdit *>());
    QCOMPARE(entries(m_folder), QStringList{QStringLiteral("alpha.js")});
}

void tst_library::installNeverOverwrites()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString chosen = elsewhere.filePath(QStringLiteral("list.txt"));
    QVERIFY(writeFile(chosen, "EUR/USD\n"));
    const QString watchlists = m_services.settingsPath(QStringLiteral("watchlists"));

    QVERIFY(installContentFile(chosen, watchlists));
    QCOMPARE(readFile(watchlists + QStringLiteral("/list.txt")), QByteArray("EUR/USD\n"));

    // The source now differs from the installed copy, so an overwrite would be visible in the
    // content as well as in the return value.
    QVERIFY(writeFile(chosen, "GBP/USD\n"));
    QVERIFY(!installContentFile(chosen, watchlists));
    QCOMPARE(readFile(watchlists + QStringLiteral("/list.txt")), QByteArray("EUR/USD\n"));

    // Choosing the installed file itself changes nothing either.
    QVERIFY(!installContentFile(watchlists + QStringLiteral("/list.txt"), watchlists));
    QVERIFY(!installContentFile(elsewhere.filePath(QStringLiteral("missing.txt")), watchlists));
    // A folder is refused as a source, just like a missing file, and neither leaves an entry
    // behind.
    QVERIFY(!installContentFile(elsewhere.path(), watchlists));
    QCOMPARE(entries(watchlists), QStringList{QStringLiteral("list.txt")});
}

void tst_library::windowPages()
{
    LibraryWindow window(m_services);
    QCOMPARE(window.objectName(), QStringLiteral("LibraryWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Library"));
    // Compared before show(), because a window manager may resize the window.
    QCOMPARE(window.size(), QSize(700, 500));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    struct Expected
    {
        QString title;
        QString folder;
        bool install;
    };
    // List position, page index and this order must agree. The title need not match the folder:
    // "Studies" shows "indicators".
    const QList<Expected> expected = {
        {QStringLiteral("Watchlists"), QStringLiteral("watchlists"), true},
        {QStringLiteral("Templates"), QStringLiteral("templates"), true},
        {QStringLiteral("Studies"), QStringLiteral("indicators"), true},
        {QStringLiteral("Scripts"), QStringLiteral("scripts"), true},
        {QStringLiteral("Preset Levels"), QStringLiteral("presets/levels"), false},
        {QStringLiteral("Preset Styles"), QStringLiteral("presets/styles"), false},
    };
    auto *list = window.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QVERIFY(list);
    QCOMPARE(list->count(), expected.size());
    QCOMPARE(window.pageCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(list->item(i)->text(), expected.at(i).title);
        ManageFolderDialog *page = window.page(i);
        QVERIFY(page);
        QCOMPARE(page->folder(), m_dir->path() + QLatin1Char('/') + expected.at(i).folder);
        QVERIFY(QFileInfo(page->folder()).isDir());
        // isHidden() reports an explicit hide. isVisible() would also be false for pages that the
        // stack is not showing.
        QCOMPARE(button(page, "installBtn")->isHidden(), !expected.at(i).install);
        QVERIFY(page->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isHidden());
    }

    // Each page has a "buttonBox" of its own, so a search through all levels could return a hidden
    // one. Only direct children of the window, then of its central widget, are considered.
    auto *close = window.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"), Qt::FindDirectChildrenOnly);
    if (!close)
        close = window.centralWidget()->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"),
                                                                      Qt::FindDirectChildrenOnly);
    QVERIFY(close);
    close->button(QDialogButtonBox::Close)->click();
    QVERIFY(!window.isVisible());
}

void tst_library::selectingAPageSetsTheTitle()
{
    LibraryWindow window(m_services);
    auto *list = window.findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QVERIFY(list && stack);

    list->setCurrentRow(3);
    QCOMPARE(stack->currentIndex(), 3);
    QCOMPARE(stack->currentWidget(), window.page(3));
    QCOMPARE(window.windowTitle(), QStringLiteral("Library - Scripts"));

    // The title is rebuilt from "Library" on each change; appending to the old one would leave
    // "Scripts" in it.
    list->setCurrentRow(4);
    QCOMPARE(window.windowTitle(), QStringLiteral("Library - Preset Levels"));
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_library)
#include "tst_library.moc"
