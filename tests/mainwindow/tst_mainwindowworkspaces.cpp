// The workspaces concern on its own: the shared state around a bare QMainWindow and a
// sub-window area, the Workspaces menu and Revert command of the form it takes, and the
// documents and templates concerns it is handed. Saving, checking names and reading a workspace
// back are tried without building a whole main window.

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

#include "app/workspace/autosaver.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacewidget.h"
#include "mainwindow/mainwindowdocks.h"
#include "mainwindow/mainwindowdocuments.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowstudies.h"
#include "mainwindow/mainwindowtemplates.h"
#include "mainwindow/mainwindowworkspaces.h"
#include "mainwindow/workspacestore.h"
#include "resources/resources.h"
#include "support/testhome.h"

namespace {
struct WorkspacesRig
{
    WorkspacesRig()
    {
        state.services.settingsFolder = home.configPath() + QStringLiteral("/orvane");
        area = new WorkspaceWidget(&window);
        window.setCentralWidget(area);
        state.window = &window;
        state.workspace = area;
        state.autosaver = new Autosaver(&window);
        form.menuWorkspaces = new QMenu(&window);
        form.actionWorkspaceRevert = new QAction(&window);
        docks = std::make_unique<MainWindowDocks>(state);
        // Reading a workspace restores studies without the study and template menus, and a
        // new workspace's default charts are tiled by the Tile command alone.
        studies = std::make_unique<MainWindowStudies>(state, MainWindowStudies::Form());
        templates = std::make_unique<MainWindowTemplates>(state, MainWindowTemplates::Form(), studies.get());
        MainWindowDocuments::Form documentsForm;
        documentsForm.actionTiled = new QAction(&window);
        documents = std::make_unique<MainWindowDocuments>(state, documentsForm, docks.get());
        workspaces = std::make_unique<MainWindowWorkspaces>(state, form, documents.get(), templates.get());
        workspaces->createModel();
        // As the window does: activating a workspace reads it and names it on Revert.
        QObject::connect(workspaces->model(), QOverload<QModelIndex>::of(&WorkspaceModel::activeWorkspaceChanged),
                         workspaces.get(), &MainWindowWorkspaces::read);
        QObject::connect(workspaces->model(), QOverload<QString>::of(&WorkspaceModel::activeWorkspaceChanged),
                         workspaces.get(), &MainWindowWorkspaces::onActiveChanged);
    }

    QString root() const { return state.services.settingsPath(QStringLiteral("workspaces")); }

    TestHome home;
    QMainWindow window;
    MainWindowWorkspaces::Form form;
    WorkspaceWidget *area = nullptr;
    MainWindowState state;
    std::unique_ptr<MainWindowDocks> docks;
    std::unique_ptr<MainWindowStudies> studies;
    std::unique_ptr<MainWindowTemplates> templates;
    std::unique_ptr<MainWindowDocuments> documents;
    std::unique_ptr<MainWindowWorkspaces> workspaces;
};
} // namespace

class tst_MainWindowWorkspaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { orvane::initResources(); }
    void badNamesAreRefusedAndTold_data();
    void badNamesAreRefusedAndTold();
    void openingAnUnknownWorkspaceFails();
    void savedWorkspaceIsReadBack();
};

void tst_MainWindowWorkspaces::badNamesAreRefusedAndTold_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << QStringLiteral("../outside");
    QTest::newRow("separator") << QStringLiteral("a/b");
}

// A name that would lead out of the workspaces folder writes nothing and says why.
void tst_MainWindowWorkspaces::badNamesAreRefusedAndTold()
{
    QFETCH(QString, name);
    WorkspacesRig rig;
    QSignalSpy messages(rig.workspaces.get(), &MainWindowWorkspaces::messageRequested);
    QString error;
    QCOMPARE(rig.workspaces->saveTo(name, false, &error), WorkspaceSaveResult::Failed);
    QCOMPARE(error, QStringLiteral("\"%1\" is not a valid workspace name").arg(name));
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.first().first().toString().contains(error));
    QVERIFY(!QFileInfo::exists(rig.root() + QStringLiteral("/../outside")));

    rig.workspaces->saveAs(name);
    QCOMPARE(messages.count(), 2);
    QVERIFY(rig.workspaces->model()->activeWorkspaceName().isEmpty());
}

void tst_MainWindowWorkspaces::openingAnUnknownWorkspaceFails()
{
    WorkspacesRig rig;
    QSignalSpy messages(rig.workspaces.get(), &MainWindowWorkspaces::messageRequested);
    QString error;
    QVERIFY(!rig.workspaces->openNamed(QStringLiteral("nope"), &error));
    QCOMPARE(error, QStringLiteral("\"nope\" is not a workspace"));
    QCOMPARE(messages.count(), 1);
}

// Save as makes the folder, writes it and opens it, which reads it back and announces it.
void tst_MainWindowWorkspaces::savedWorkspaceIsReadBack()
{
    WorkspacesRig rig;
    QSignalSpy loaded(rig.workspaces.get(), &MainWindowWorkspaces::loaded);
    QSignalSpy messages(rig.workspaces.get(), &MainWindowWorkspaces::messageRequested);
    rig.workspaces->saveAs(QStringLiteral("Desk"));
    QCOMPARE(messages.count(), 0);
    QVERIFY(QFileInfo(rig.root() + QStringLiteral("/Desk")).isDir());
    QCOMPARE(rig.workspaces->model()->activeWorkspaceName(), QStringLiteral("Desk"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().first().toString(), QStringLiteral("Desk"));
    QCOMPARE(rig.form.actionWorkspaceRevert->text(), QStringLiteral("Revert \"Desk\""));
    // The save is the autosaver's last one.
    QVERIFY(rig.state.autosaver->lastSaved().isValid());
}

QTEST_MAIN(tst_MainWindowWorkspaces)
#include "tst_mainwindowworkspaces.moc"
