/*
 * Runs the workspace list model, the name dialog and the manager dialog against real folders on
 * disk. The paths lie in a fresh temporary configuration folder that init() makes and cleanup()
 * removes, so a test starts with no workspaces and builds the ones it needs with makeWorkspace().
 * Most tests then click the dialogs' buttons or invoke slots by name, and compare the folder
 * listing from entries() with the expected names. QFileSystemModel lists folders in the
 * background, so tests that depend on its rows first wait for them with waitForRows().
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "app/settings/orvanesettings.h"
#include "app/facade/appservices.h"
#include "app/workspace/workspacearchive.h"
#include "app/workspace/workspacemanagerdialog.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacesavedialog.h"
#include "support/testfiles.h"
#include "support/testhome.h"

namespace {

// The listing is made as strict as possible so that a leftover shows up: hidden entries count, and
// QDir::System also brings in links whose target is gone. Sorting by name mixes files and folders,
// so expected lists must be in that order: ".hidden" comes before "1.chart", and "Galah" before
// "Galah (2)".
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The colour does not matter, as the preview tests compare sizes. QVERIFY works here because the
// helper returns void; a failure leaves this helper and is recorded against the running test.
void writePng(const QString &path, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

// The file-system model fills its rows in the background.
void waitForRows(QAbstractItemModel *model, const QModelIndex &parent, int rows)
{
    // Spins the event loop until the count fits or the macro's timeout fails the test. The listing
    // arrives as queued events, so a plain comparison right after setRootPath() could see too few
    // rows.
    QTRY_COMPARE(model->rowCount(parent), rows);
}

// Looks a button up by its object name, so renaming a widget in the form breaks the tests that use
// it. The warning tells which name was missing.
QPushButton *button(QWidget *dialog, const char *name)
{
    auto *found = dialog->findChild<QPushButton *>(QLatin1String(name));
    if (!found)
        qWarning("no button %s", name);
    return found;
}

} // namespace

// Qt Test runs the private slots as test functions in the order of their declaration.
// initTestCase() runs once before them, init() and cleanup() run around each test function and
// each of its data rows, and a slot ending in _data supplies the rows for its namesake.
class tst_workspacemanager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modelPathsAndPreviews();
    void activeWorkspaceSignalsAndStepping();
    void activeWorkspaceOutlivesALateListing();

    void saveDialogValidator_data();
    void saveDialogValidator();
    void saveDialogEmitsOnlyNonEmptyNames();
    void saveDialogTakesNamesFromTheModel();

    void managerForm();
    void newWorkspaceNamesCount();
    void newButtonOffersADefaultName();
    void cloneStartsAtTwoAndCopiesEverything();
    void cloneDoesNotFollowSymbolicLinks();
    void renameAndDelete();
    void noCurrentItemDoesNothing();
    void switchToAndActivation();
    void previewOfTheSelectedWorkspace();
    void importAndExportNames_data();
    void importAndExportNames();
    void importFailureKeepsTheFolderAndTells();
    void exportFailureTells();
    void restoreLastIsWrittenOnClose();

private:
    // Derived from m_config on each call, so it is meaningful only after init() has set the folder
    // for the current test.
    QString workspaces() const { return m_config + QStringLiteral("/workspaces"); }
    // The dialog's configuration folder: m_config.
    AppServices services() const
    {
        // Fills in nothing but the settings folder; the other members keep their defaults. The
        // dialogs built from it then work in the test's own "workspaces" folder.
        AppServices services;
        services.settingsFolder = m_config;
        return services;
    }
    // The name may be a nested path such as "Galah/tickets/old", since missing parents are created
    // too. That is how tests put subfolders into a workspace.
    void makeWorkspace(const QString &name, const QStringList &files = QStringList());

    // Lives for the whole run and holds the per-test folders, so it is declared before
    // m_configDir: members are destroyed in reverse order, and the inner folder goes first.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_configDir;
    // Copy of the path of m_configDir, without a trailing slash; paths are built by appending
    // "/name".
    QString m_config;
};

void tst_workspacemanager::initTestCase()
{
    // The home has to exist before init() runs for the first time, because that builds its folder
    // template from this path.
    m_home.reset(new TestHome);
    QVERIFY(m_home->isValid());
}

void tst_workspacemanager::init()
{
    // QTemporaryDir replaces the XXXXXX with random characters, which gives each test function and
    // data row a folder of its own.
    m_configDir.reset(new QTemporaryDir(m_home->path() + QStringLiteral("/config-XXXXXX")));
    QVERIFY(m_configDir->isValid());
    m_config = m_configDir->path();
}

void tst_workspacemanager::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with its content. Dialogs and models of the
    // test are local to it and gone by now, so nothing still watches the folder.
    m_configDir.reset();
}

void tst_workspacemanager::makeWorkspace(const QString &name, const QStringList &files)
{
    // The files are created directly in this folder, and each one contains its own name as text. A
    // copy can thus be checked by content: "1.chart" must read back as "1.chart".
    const QString folder = workspaces() + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(folder));
    for (const QString &file : files)
        QVERIFY(writeFile(folder + QLatin1Char('/') + file, file.toUtf8()));
}

void tst_workspacemanager::modelPathsAndPreviews()
{
    QVERIFY(QDir().mkpath(workspaces()));
    WorkspaceModel model;
    // Before a root path is set the model must answer "no workspaces" and give an invalid root,
    // not list the file system's top level as workspaces.
    QVERIFY(!model.hasWorkspaces());
    QVERIFY(!model.rootIndex().isValid());

    // setRootPath() hands back the same index that rootIndex() keeps, so callers can use either
    // one.
    const QModelIndex root = model.setRootPath(workspaces());
    QVERIFY(root.isValid());
    QCOMPARE(QModelIndex(model.rootIndex()), root);
    QCOMPARE(model.rootPath(), workspaces());
    // The path is pure string building: "Bilby" does not exist yet and still gets one.
    QCOMPARE(model.workspacePath(QStringLiteral("Bilby")), workspaces() + QStringLiteral("/Bilby"));

    // A stray file is no workspace.
    QVERIFY(writeFile(workspaces() + QStringLiteral("/notes.txt"), "x"));
    QVERIFY(!model.hasWorkspaces());
    QVERIFY(!model.workspaceExists(QStringLiteral("Bilby")));

    // createWorkspace() makes the folder on disk at once and returns a usable index, without
    // waiting for the background listing.
    const QModelIndex bilby = model.createWorkspace(QStringLiteral("Bilby"));
    QVERIFY(bilby.isValid());
    QVERIFY(QFileInfo(workspaces() + QStringLiteral("/Bilby")).isDir());
    QVERIFY(model.workspaceExists(QStringLiteral("Bilby")));
    QVERIFY(model.hasWorkspaces());

    QCOMPARE(bilby.data().toString(), QStringLiteral("Bilby"));
    QCOMPARE(bilby.data(QFileSystemModel::FileNameRole).toString(), QStringLiteral("Bilby"));
    // Role 1256 gives the path of the workspace's preview picture whether or not the file is
    // there. The folder is still empty, so the path is returned while the decoration below stays
    // invalid.
    QCOMPARE(bilby.data(1256).toString(), workspaces() + QStringLiteral("/Bilby/screenshot.png"));
    QVERIFY(!bilby.data(Qt::DecorationRole).isValid());

    // Two rows, not one: the stray notes.txt is still a row of the model. Code that walks the rows
    // cannot take each of them for a workspace.
    waitForRows(&model, root, 2);
}

void tst_workspacemanager::activeWorkspaceSignalsAndStepping()
{
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        makeWorkspace(name);
    WorkspaceModel model;
    const QModelIndex root = model.setRootPath(workspaces());
    // Stepping follows row order, so the model is sorted first and the test waits for its three
    // rows before it steps.
    model.sort(0);
    waitForRows(&model, root, 3);

    // One list takes both overloads of the signal, which makes their relative order testable and
    // not just their number.
    QStringList events;
    connect(&model, QOverload<QString>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            [&events](const QString &name) { events << QStringLiteral("name ") + name; });
    connect(&model, QOverload<QModelIndex>::of(&WorkspaceModel::activeWorkspaceChanged), this,
            [&events](const QModelIndex &index) { events << QStringLiteral("index ") + index.data().toString(); });

    QCOMPARE(model.activeWorkspaceName(), QString());
    model.activateNextWorkspace(); // nothing active yet: nothing to step from
    QCOMPARE(events, QStringList());

    model.setActiveWorkspaceByName(QStringLiteral("B"));
    // The overload with the name is emitted before the one with the index; listeners may come to
    // depend on that order.
    QCOMPARE(events, (QStringList{QStringLiteral("name B"), QStringLiteral("index B")}));
    QCOMPARE(model.activeWorkspaceName(), QStringLiteral("B"));
    QCOMPARE(model.activeWorkspaceIndex().data().toString(), QStringLiteral("B"));

    events.clear();
    // Activating the workspace that is already active and passing an invalid index must both stay
    // silent. The invalid index also leaves B active instead of clearing it.
    model.setActiveWorkspaceByName(QStringLiteral("B"));
    model.setActiveWorkspace(QModelIndex());
    QCOMPARE(events, QStringList());

    // Walk the rows in the model's order and wrap around at both ends.
    const int last = model.rowCount(root) - 1;
    // The names at both ends are read from the model instead of being assumed to be "A" and "C",
    // so the walk below holds for whatever order the rows have.
    const QString firstName = model.index(0, 0, root).data().toString();
    const QString lastName = model.index(last, 0, root).data().toString();
    model.setActiveWorkspace(model.index(last, 0, root));
    model.activateNextWorkspace();
    QCOMPARE(model.activeWorkspaceName(), firstName);
    model.activatePreviousWorkspace();
    QCOMPARE(model.activeWorkspaceName(), lastName);
    model.activatePreviousWorkspace();
    // With three rows, last is 2. The steps go from row 2 to row 0, back to row 2 and then to row
    // 1, which is last - 1.
    QCOMPARE(model.activeWorkspaceIndex().row(), last - 1);
}

// Covers a race in which an outdated folder listing removes the row of a workspace that was just
// created and activated. The active workspace has to survive that, so it cannot be remembered by
// its row alone: the row goes away and later comes back as a new one.
void tst_workspacemanager::activeWorkspaceOutlivesALateListing()
{
    makeWorkspace(QStringLiteral("Alpha"));
    WorkspaceModel model;
    const QModelIndex root = model.setRootPath(workspaces());
    QStringList dropped;
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex &parent, int first, int last) {
                // Names are collected while the rows are about to go, as their data can no longer
                // be read once they are removed.
                for (int row = first; row <= last; ++row)
                    dropped << model.index(row, 0, parent).data().toString();
            });
    // No events are handled here: the background listing of the folder, "Alpha" alone, is
    // made now and waits in the queue while a workspace is created, as on a busy first start.
    QThread::msleep(300);
    // Sleeping blocks the main thread without handling events, so the listing is not delivered
    // before the workspace below exists.
    const QString bilby = workspaces() + QStringLiteral("/Bilby");
    model.setActiveWorkspace(model.createWorkspace(QStringLiteral("Bilby")));
    QCOMPARE(model.activeWorkspacePath(), bilby);
    // The race is confirmed, not assumed: the late listing must really have dropped "Bilby". If it
    // did not within two seconds, the checks below would prove nothing, and the test is skipped
    // instead of passing emptily.
    if (!QTest::qWaitFor([&] { return dropped.contains(QStringLiteral("Bilby")); }, 2000))
        QSKIP("The folder was not listed before the workspace was made");
    // After the drop the folder is read again, and "Alpha" and "Bilby" are both back.
    waitForRows(&model, root, 2);

    QCOMPARE(model.activeWorkspaceName(), QStringLiteral("Bilby"));
    QCOMPARE(model.activeWorkspacePath(), bilby);
    // The index must point at the new row and not at the removed one; its file path is read
    // through the model to prove it.
    QCOMPARE(model.activeWorkspaceIndex().data(QFileSystemModel::FilePathRole).toString(), bilby);
    // With two rows the next one is "Alpha" whichever way they are sorted, thanks to the
    // wrap-around.
    model.activateNextWorkspace();
    QCOMPARE(model.activeWorkspaceName(), QStringLiteral("Alpha"));
}

void tst_workspacemanager::saveDialogValidator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << QStringLiteral("Galah") << true;
    QTest::newRow("spaces and digits") << QStringLiteral("My Charts 2") << true;
    QTest::newRow("accents") << QStringLiteral("Zürich") << true;
    // Round brackets have to be accepted because the manager itself makes names such as "Galah
    // (2)".
    QTest::newRow("round brackets") << QStringLiteral("Galah (2)") << true;
    // Each of these characters becomes a row of its own, set between two letters: the first row
    // tests "a.b". A period is therefore refused anywhere in a name, not just at its start.
    const QString refused = QStringLiteral("./\\:*?\"<>|[]");
    for (const QChar c : refused)
        QTest::newRow(qPrintable(QStringLiteral("with %1").arg(c))) << QStringLiteral("a%1b").arg(c) << false;
    QTest::newRow("only a period") << QStringLiteral(".") << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
}

void tst_workspacemanager::saveDialogValidator()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    WorkspaceSaveDialog dialog;
    const QValidator *validator = dialog.nameEdit()->validator();
    QVERIFY(validator);
    int position = 0;
    // validate() takes both arguments by reference and may change them, so it gets a copy of the
    // fetched name.
    QString text = name;
    QCOMPARE(validator->validate(text, position) == QValidator::Acceptable, accepted);
    // Invalid, not Intermediate: a line edit blocks input that is Invalid, while Intermediate text
    // could still be typed and would stay in the field.
    if (!accepted)
        QCOMPARE(validator->validate(text, position), QValidator::Invalid);
}

void tst_workspacemanager::saveDialogEmitsOnlyNonEmptyNames()
{
    WorkspaceSaveDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("WorkspaceSaveDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Workspace"));
    QSignalSpy saved(&dialog, &WorkspaceSaveDialog::saveAs);

    dialog.show();
    // An empty name still closes the dialog as accepted but sends no signal, so receivers of
    // saveAs() need not expect an empty string from it.
    dialog.nameEdit()->clear();
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
    QCOMPARE(saved.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    dialog.show();
    dialog.nameEdit()->setText(QStringLiteral("Quokka"));
    dialog.accept();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("Quokka"));
}

void tst_workspacemanager::saveDialogTakesNamesFromTheModel()
{
    makeWorkspace(QStringLiteral("Numbat"));
    makeWorkspace(QStringLiteral("Dingo"));
    WorkspaceModel model;
    const QModelIndex root = model.setRootPath(workspaces());
    waitForRows(&model, root, 2);
    // Set before setModel() is called, because the dialog takes the active workspace as its first
    // text.
    model.setActiveWorkspaceByName(QStringLiteral("Dingo"));

    WorkspaceSaveDialog dialog;
    dialog.setModel(&model);
    QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Dingo"));
    QCompleter *completer = dialog.nameEdit()->completer();
    QVERIFY(completer);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    QStringList names;
    // The completer's rows come in no promised order, so the names are gathered and sorted before
    // they are compared.
    for (int row = 0; row < completer->model()->rowCount(); ++row)
        names << completer->model()->index(row, 0).data().toString();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Dingo"), QStringLiteral("Numbat")}));
}

void tst_workspacemanager::managerForm()
{
    WorkspaceManagerDialog dialog(services());
    QCOMPARE(dialog.objectName(), QStringLiteral("WorkspaceManagerDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Workspaces"));
    // The size comes from the form. The preview test below depends on the room this leaves for the
    // picture.
    QCOMPARE(dialog.size(), QSize(976, 550));
    // The dialog asked for the folder, which creates it.
    QVERIFY(QFileInfo(workspaces()).isDir());
    // No folder was made in this test, so the model can have this root only because building the
    // dialog created it.
    QCOMPARE(dialog.model()->rootPath(), workspaces());
    QCOMPARE(dialog.listView()->rootIndex(), dialog.model()->rootIndex());
    // Typing or double clicking must not start an edit in the list; renaming goes through the
    // button, and activating an item switches workspaces.
    QCOMPARE(dialog.listView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The object names pair the buttons with their texts, and the ampersands mark the accelerator
    // keys, so the comparison pins those as well.
    const QList<QPair<const char *, QString>> buttons = {
        {"newBtn", QStringLiteral("&New...")},        {"renameBtn", QStringLiteral("&Rename")},
        {"cloneBtn", QStringLiteral("C&lone")},       {"deleteBtn", QStringLiteral("&Delete")},
        {"switchTo", QStringLiteral("&Switch to")},   {"importButton", QStringLiteral("&Import...")},
        {"exportButton", QStringLiteral("E&xport...")},
    };
    for (const auto &expected : buttons) {
        QPushButton *found = button(&dialog, expected.first);
        QVERIFY(found);
        QCOMPARE(found->text(), expected.second);
    }
    auto *restoreLast = dialog.findChild<QCheckBox *>(QStringLiteral("restoreLast"));
    QVERIFY(restoreLast);
    QCOMPARE(restoreLast->text(), QStringLiteral("Restore last workspace at startup"));
    QCOMPARE(WorkspaceManagerDialog::defaultWorkspaceNames().size(), 12);
}

void tst_workspacemanager::newWorkspaceNamesCount()
{
    makeWorkspace(QStringLiteral("Galah"));
    WorkspaceManagerDialog dialog(services());
    // "Galah" is taken by the folder made above, so counting starts at 2; on the second round (2)
    // is taken as well and (3) is used.
    const QStringList expected = {QStringLiteral("Galah (2)"), QStringLiteral("Galah (3)")};
    for (const QString &name : expected) {
        // Called by name through the meta-object system, so the slot's name and its single QString
        // parameter must stay as they are.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "createNewWorkspace", Q_ARG(QString, QStringLiteral("Galah"))));
        QVERIFY(QFileInfo(workspaces() + QLatin1Char('/') + name).isDir());
        // The new workspace also becomes the current item, ready for the next button.
        QCOMPARE(dialog.listView()->currentIndex().data().toString(), name);
    }
    // A free name is taken as it is.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "createNewWorkspace", Q_ARG(QString, QStringLiteral("Bilby"))));
    // Names that would leave the folder are not created at all.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "createNewWorkspace", Q_ARG(QString, QStringLiteral("../Escape"))));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "createNewWorkspace", Q_ARG(QString, QStringLiteral(".."))));
    // One exact listing covers both refusals: neither "../Escape" nor ".." may add a folder, not
    // even under a changed name.
    QCOMPARE(entries(workspaces()), (QStringList{QStringLiteral("Bilby"), QStringLiteral("Galah"),
                                                 QStringLiteral("Galah (2)"), QStringLiteral("Galah (3)")}));
    // "../Escape" would have ended up here, next to "workspaces", so the parent folder is compared
    // too.
    QCOMPARE(entries(m_config), QStringList{QStringLiteral("workspaces")});
}

void tst_workspacemanager::newButtonOffersADefaultName()
{
    WorkspaceManagerDialog dialog(services());
    dialog.show();
    button(&dialog, "newBtn")->click();
    // The click returns while the name dialog is still open, because it is shown without a nested
    // event loop. That is why the dialog can be found and checked here.
    auto *saveDialog = dialog.findChild<WorkspaceSaveDialog *>();
    QVERIFY(saveDialog);
    QVERIFY(saveDialog->isVisible());
    QVERIFY(!saveDialog->isModal());
    QVERIFY(saveDialog->testAttribute(Qt::WA_DeleteOnClose));
    const QString offered = saveDialog->nameEdit()->text();
    // The choice among the default names is left open; the test just needs the offered one to be
    // in the list and then uses it.
    QVERIFY2(WorkspaceManagerDialog::defaultWorkspaceNames().contains(offered), qPrintable(offered));

    // Accepting closes the dialog, and WA_DeleteOnClose deletes it later from the event loop. The
    // raw pointer must not be used after that, so a QPointer watches the deletion.
    QPointer<WorkspaceSaveDialog> guard(saveDialog);
    saveDialog->accept();
    QVERIFY(QFileInfo(workspaces() + QLatin1Char('/') + offered).isDir());
    QTRY_VERIFY(guard.isNull());
}

void tst_workspacemanager::cloneStartsAtTwoAndCopiesEverything()
{
    // A hidden file and a nested folder are included because a simple copy loop would miss both.
    makeWorkspace(QStringLiteral("Galah"), {QStringLiteral("1.chart"), QStringLiteral("screenshot.png"),
                                            QStringLiteral(".hidden")});
    makeWorkspace(QStringLiteral("Galah/tickets/old"), {QStringLiteral("t.json")});
    WorkspaceManagerDialog dialog(services());
    // The index is looked up by path, which works without waiting for the folder's rows to be
    // listed.
    dialog.listView()->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/Galah")));

    button(&dialog, "cloneBtn")->click();
    const QString copy = workspaces() + QStringLiteral("/Galah (2)");
    QCOMPARE(entries(copy), (QStringList{QStringLiteral(".hidden"), QStringLiteral("1.chart"),
                                         QStringLiteral("screenshot.png"), QStringLiteral("tickets")}));
    QCOMPARE(readFile(copy + QStringLiteral("/1.chart")), QByteArray("1.chart"));
    QCOMPARE(readFile(copy + QStringLiteral("/tickets/old/t.json")), QByteArray("t.json"));

    // The second click still counts from "Galah" although a copy exists by now: (2) is taken, so
    // the result is "Galah (3)" and not a copy of the copy's name.
    button(&dialog, "cloneBtn")->click();
    QVERIFY(QFileInfo(workspaces() + QStringLiteral("/Galah (3)/tickets/old/t.json")).isFile());
    QCOMPARE(entries(workspaces()),
             (QStringList{QStringLiteral("Galah"), QStringLiteral("Galah (2)"), QStringLiteral("Galah (3)")}));
}

void tst_workspacemanager::cloneDoesNotFollowSymbolicLinks()
{
    makeWorkspace(QStringLiteral("Loop/sub"), {QStringLiteral("1.chart")});
    const QString loop = workspaces() + QStringLiteral("/Loop");
    // A link back up to the workspace, one to the whole configuration folder and one to a
    // file outside the workspaces.
    QVERIFY(QFile::link(loop, loop + QStringLiteral("/sub/back")));
    // This link reaches the folder that contains "workspaces", and so the workspace being copied
    // and the copy itself.
    QVERIFY(QFile::link(m_config, loop + QStringLiteral("/config")));
    QVERIFY(writeFile(m_config + QStringLiteral("/secret.txt"), "outside"));
    // The link is named like a chart, so it cannot be told from a normal file by its name; the
    // copy has to look at the entry's type.
    QVERIFY(QFile::link(m_config + QStringLiteral("/secret.txt"), loop + QStringLiteral("/secret.chart")));

    WorkspaceManagerDialog dialog(services());
    dialog.listView()->setCurrentIndex(dialog.model()->index(loop));
    button(&dialog, "cloneBtn")->click();

    const QString copy = workspaces() + QStringLiteral("/Loop (2)");
    // The links are left out entirely, not copied as links: of "sub", "config" and "secret.chart",
    // just the real folder arrives.
    QCOMPARE(entries(copy), QStringList{QStringLiteral("sub")});
    QCOMPARE(entries(copy + QStringLiteral("/sub")), QStringList{QStringLiteral("1.chart")});

    // A workspace that is itself a link is not copied: its content is elsewhere.
    QVERIFY(QFile::link(m_config, workspaces() + QStringLiteral("/Linked")));
    dialog.listView()->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/Linked")));
    button(&dialog, "cloneBtn")->click();
    QVERIFY(!QFileInfo::exists(workspaces() + QStringLiteral("/Linked (2)")));
}

void tst_workspacemanager::renameAndDelete()
{
    makeWorkspace(QStringLiteral("Wombat"), {QStringLiteral("1.chart")});
    makeWorkspace(QStringLiteral("Wombat/sub"), {QStringLiteral("2.chart")});
    makeWorkspace(QStringLiteral("Echidna"));
    WorkspaceManagerDialog dialog(services());
    dialog.show();
    // Renaming opens an editor inside the list view, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView *view = dialog.listView();
    waitForRows(dialog.model(), view->rootIndex(), 2);

    view->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/Wombat")));
    button(&dialog, "renameBtn")->click();
    // The delegate creates the line edit as a descendant of the view when editing starts. It opens
    // with the present name in it.
    QLineEdit *editor = view->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Wombat"));
    editor->setText(QStringLiteral("Wallaroo"));
    // Return commits the edit through the delegate. That can happen in a queued call, hence the
    // wait for the renamed folder in the next step.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(workspaces() + QStringLiteral("/Wallaroo/sub/2.chart")).isFile());
    QVERIFY(!QFileInfo::exists(workspaces() + QStringLiteral("/Wombat")));

    view->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/Wallaroo")));
    // No question is asked before deleting: the folder is gone, with its subfolder and files, when
    // click() returns.
    button(&dialog, "deleteBtn")->click();
    QCOMPARE(entries(workspaces()), QStringList{QStringLiteral("Echidna")});
}

void tst_workspacemanager::noCurrentItemDoesNothing()
{
    makeWorkspace(QStringLiteral("Kowari"), {QStringLiteral("1.chart")});
    WorkspaceManagerDialog dialog(services());
    dialog.show();
    // The spy is set up before the clicks so that a wrongly sent switchTo would be counted.
    QSignalSpy switched(&dialog, &WorkspaceManagerDialog::switchTo);
    QVERIFY(!dialog.listView()->currentIndex().isValid());
    // These five work on the current item, and none is current here. newBtn and importButton are
    // left out because they create a workspace and need no selection.
    for (const char *name : {"renameBtn", "cloneBtn", "deleteBtn", "switchTo", "exportButton"})
        button(&dialog, name)->click();
    QCOMPARE(switched.count(), 0);
    QCOMPARE(entries(workspaces()), QStringList{QStringLiteral("Kowari")});
    QCOMPARE(entries(workspaces() + QStringLiteral("/Kowari")), QStringList{QStringLiteral("1.chart")});
    // A line edit in the view would mean that renaming had started without an item.
    QVERIFY(!dialog.listView()->findChild<QLineEdit *>());
}

void tst_workspacemanager::switchToAndActivation()
{
    makeWorkspace(QStringLiteral("Platypus"));
    WorkspaceManagerDialog dialog(services());
    dialog.show();
    QSignalSpy switched(&dialog, &WorkspaceManagerDialog::switchTo);
    const QModelIndex index = dialog.model()->index(workspaces() + QStringLiteral("/Platypus"));
    dialog.listView()->setCurrentIndex(index);

    button(&dialog, "switchTo")->click();
    QCOMPARE(switched.count(), 1);
    // The signal carries the full folder path, not the bare name, so receivers can use it without
    // knowing the root.
    QCOMPARE(switched.at(0).at(0).toString(), workspaces() + QStringLiteral("/Platypus"));
    // The button leaves the dialog open, unlike activating an item below, which accepts and closes
    // it.
    QVERIFY(dialog.isVisible());

    // Emitted directly in place of a double click or Return, since which of these activates an
    // item depends on the platform.
    emit dialog.listView()->activated(index);
    QCOMPARE(switched.count(), 2);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void tst_workspacemanager::previewOfTheSelectedWorkspace()
{
    makeWorkspace(QStringLiteral("Small"));
    makeWorkspace(QStringLiteral("Large"));
    makeWorkspace(QStringLiteral("None"));
    writePng(workspaces() + QStringLiteral("/Small/screenshot.png"), QSize(40, 20));
    // Chosen to be larger than the label can be, and at 4:1 wide enough that the width sets the
    // scale and not the height.
    writePng(workspaces() + QStringLiteral("/Large/screenshot.png"), QSize(4000, 1000));

    WorkspaceManagerDialog dialog(services());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *preview = dialog.findChild<QLabel *>(QStringLiteral("screenshot"));
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("name"));
    QVERIFY(preview && title);

    dialog.listView()->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/Small")));
    QCOMPARE(title->text(), QStringLiteral("<big>Small</big>"));
    // A picture smaller than the label keeps its 40 by 20 pixels; it is scaled down when needed
    // but not up.
    QCOMPARE(preview->pixmap(Qt::ReturnByValue).size(), QSize(40, 20));
    // Measured once the title is shown, which takes its line from the preview.
    QCoreApplication::processEvents();
    const QSize room = preview->size();
    // Makes sure the small picture really had room to grow. Without this, the unscaled size
    // checked above would say little.
    QVERIFY(room.width() > 40 && room.height() > 20);

    dialog.listView()->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/Large")));
    QCOMPARE(title->text(), QStringLiteral("<big>Large</big>"));
    const QSize scaled = preview->pixmap(Qt::ReturnByValue).size();
    // Scaled down to the label keeping the 4:1 aspect: the width is the limit.
    QCOMPARE(scaled.width(), room.width());
    // For a room 600 pixels wide the picture is 600 by 150. One pixel of tolerance allows for
    // rounding when the width is not a multiple of four.
    QVERIFY(qAbs(scaled.height() - room.width() / 4) <= 1);
    // The dialog did not grow to the picture.
    QCoreApplication::processEvents();
    QCOMPARE(preview->size(), room);

    dialog.listView()->setCurrentIndex(dialog.model()->index(workspaces() + QStringLiteral("/None")));
    QCOMPARE(title->text(), QStringLiteral("<big>None</big>"));
    // Selecting a workspace without a picture must also clear the old one, or "None" would be
    // shown with the picture of "Large".
    QVERIFY(preview->pixmap(Qt::ReturnByValue).isNull());
}

void tst_workspacemanager::importAndExportNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("names");

    // The second name is what the same archive gives on its second import, when the first name is
    // taken.
    QTest::newRow("spaces") << QStringLiteral("My Charts.workspace")
                            << QStringList{QStringLiteral("My Charts"), QStringLiteral("My Charts (2)")};
    QTest::newRow("first period ends the name")
        << QStringLiteral("desk.old.workspace") << QStringList{QStringLiteral("desk"), QStringLiteral("desk (2)")};
}

void tst_workspacemanager::importAndExportNames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, names);

    // The watch list is there to be left out: it is missing from the imported folder, while the
    // chart and the screenshot arrive.
    makeWorkspace(QStringLiteral("Source"), {QStringLiteral("1.chart"), QStringLiteral("screenshot.png"),
                                             QStringLiteral("list.watchlist")});
    WorkspaceManagerDialog dialog(services());
    const QString archive = m_config + QLatin1Char('/') + fileName;
    QString errorText;
    QVERIFY(dialog.exportWorkspaceToFile(QStringLiteral("Source"), archive, &errorText));
    QCOMPARE(errorText, QString());

    for (const QString &name : names) {
        // The workspace name comes from the archive's file name, not from "Source", under which it
        // was exported. "desk.old.workspace" gives "desk", then "desk (2)".
        QCOMPARE(dialog.importWorkspaceFile(archive, &errorText), name);
        QCOMPARE(entries(workspaces() + QLatin1Char('/') + name),
                 (QStringList{QStringLiteral("1.chart"), QStringLiteral("screenshot.png")}));
    }
    // Builds a path without touching the disk. The space in the name becomes a hyphen, while the
    // folder part is passed through.
    QCOMPARE(WorkspaceManagerDialog::proposedExportFileName(QStringLiteral("My Charts"), QStringLiteral("/home/u/Documents")),
             QStringLiteral("/home/u/Documents/My-Charts.workspace"));
}

void tst_workspacemanager::importFailureKeepsTheFolderAndTells()
{
    const QString archive = m_config + QStringLiteral("/Future.workspace");
    {
        // The scope closes the connection: the QSqlDatabase and QSqlQuery objects must be gone
        // before removeDatabase() is called, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("future"));
        db.setDatabaseName(archive);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA application_id = 1421298900")));
        // user_version is the number SQLite stores for the application's own use, and 2 is what
        // makes the import refuse this file. The table below is well formed, so the version is the
        // one thing that can fail.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 2")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO files VALUES ('1.chart', x'00')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("future"));

    WorkspaceManagerDialog dialog(services());
    QString errorText;
    QCOMPARE(dialog.importWorkspaceFile(archive, &errorText), QString());
    QCOMPARE(errorText, QStringLiteral("Unable to import, incompatible version"));
    // The folder named after the archive is made before the refusal and stays behind, empty. A
    // second try would therefore find the name "Future" taken.
    QCOMPARE(entries(workspaces()), QStringList{QStringLiteral("Future")});
    QCOMPARE(entries(workspaces() + QStringLiteral("/Future")), QStringList());
}

void tst_workspacemanager::exportFailureTells()
{
    makeWorkspace(QStringLiteral("Yabbie"), {QStringLiteral("1.chart")});
    WorkspaceManagerDialog dialog(services());
    // The parent folder "missing" does not exist, and exporting does not create it, so the archive
    // cannot be opened.
    const QString archive = m_config + QStringLiteral("/missing/Yabbie.workspace");
    QString errorText;
    QVERIFY(!dialog.exportWorkspaceToFile(QStringLiteral("Yabbie"), archive, &errorText));
    QCOMPARE(errorText, QStringLiteral("Unable to open %1").arg(archive));
}

void tst_workspacemanager::restoreLastIsWrittenOnClose()
{
    OrvaneSettings settings;
    // Precondition: the setting starts off. Turning it on later is then a real change that has to
    // be written.
    QVERIFY(!settings.autoloadWorkspace());
    QSignalSpy changed(&settings, &OrvaneSettings::autoloadWorkspaceChanged);

    WorkspaceManagerDialog dialog(services());
    auto *restoreLast = dialog.findChild<QCheckBox *>(QStringLiteral("restoreLast"));
    QVERIFY(restoreLast->isChecked()); // the form's default without settings
    // The dialog takes the setting's value into the check box. This order matters: a tick made
    // before setSettings() would be overwritten.
    dialog.setSettings(&settings);
    QVERIFY(!restoreLast->isChecked());

    dialog.show();
    restoreLast->setChecked(true);
    QCOMPARE(changed.count(), 0); // only on close
    // Even closing by cancel writes the check box. It is a setting of the program and not part of
    // an edit that can be dropped.
    dialog.reject();
    QCOMPARE(changed.count(), 1);
    QVERIFY(settings.autoloadWorkspace());

    // Closing again without a change writes nothing.
    dialog.show();
    dialog.accept();
    QCOMPARE(changed.count(), 1);
}

// Creates the QApplication that the dialogs need and runs the slots. As the Q_OBJECT class is
// defined in a .cpp, its moc output has to be included below, or the test would not link.
QTEST_MAIN(tst_workspacemanager)
#include "tst_workspacemanager.moc"
